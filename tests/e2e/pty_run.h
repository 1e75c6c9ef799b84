// The program run on a pty of the test's own, the test holding the master side: it reads
// the program's output when it likes, or not at all, and types by writing to it.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/tmux_harness.h"

namespace vrx::e2e {

// The program on the slave side of a new pty, as the leader of its own session, so
// that the pty is its controlling terminal and it stands in the foreground.
struct PtyRun {
  pid_t pid = -1;
  int master = -1;
};

inline PtyRun StartOnPty(const std::filesystem::path& directory) {
  PtyRun run;
  run.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (run.master < 0 || grantpt(run.master) != 0 || unlockpt(run.master) != 0) return run;
  std::string slaveName = ptsname(run.master);
  run.pid = fork();
  if (run.pid == 0) {
    setsid();
    int slave = open(slaveName.c_str(), O_RDWR);
    winsize size{TmuxSession::Rows, TmuxSession::Columns, 0, 0};
    ioctl(slave, TIOCSWINSZ, &size);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(slave, 0), dup2(slave, 1), dup2(quiet, 2);
    if (chdir(directory.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLORTERM");
    execl(VRXAPP_BINARY, VRXAPP_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  return run;
}

inline bool InRawMode(int master) {
  termios settings{};
  return tcgetattr(master, &settings) == 0 && (settings.c_lflag & ICANON) == 0;
}

}  // namespace vrx::e2e
