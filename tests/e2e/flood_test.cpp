// A flood of typed bytes on a terminal of our own (a pty the test drives): 20 MB
// typed during the title. The program's memory stays small, since keys beyond its
// queue are dropped, and a SIGTERM afterwards ends it at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/tmux_harness.h"
#include "support/scratch_directory.h"

namespace vrx::e2e {
namespace {

// The sanitizers' shadow memory is no measure of the program's own.
constexpr bool MemoryIsMeasurable = !VRXAPP_SANITIZED;

// The program on the slave side of a new pty, as the leader of its own session, so
// that the pty is its controlling terminal and it stands in the foreground.
struct PtyRun {
  pid_t pid = -1;
  int master = -1;
};

PtyRun StartOnPty(const std::filesystem::path& directory) {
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

// The peak resident memory of a process, in kB (VmHWM).
long PeakResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

bool InRawMode(int master) {
  termios settings{};
  return tcgetattr(master, &settings) == 0 && (settings.c_lflag & ICANON) == 0;
}

TEST(FloodTest, TwentyMegabytesTypedDuringTheTitleKeepMemorySmallAndSigtermActsAtOnce) {
  if (UnderValgrind()) GTEST_SKIP() << "a flood of 20 MB is beyond the emulator's pace";
  testing::ScratchDirectory scratch("vrxapp-flood");
  PtyRun run = StartOnPty(scratch.Path());
  ASSERT_GT(run.pid, 0);
  // What the program draws is read and dropped, so that its output never blocks.
  std::thread drain([master = run.master] {
    char buffer[65536];
    while (read(master, buffer, sizeof buffer) > 0) {
    }
  });
  auto start = std::chrono::steady_clock::now();
  while (!InRawMode(run.master) &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(InRawMode(run.master)) << "the program never took the terminal";

  constexpr std::size_t FloodBytes = 20 * 1024 * 1024;
  const std::string chunk(64 * 1024, 'a');
  auto floodStart = std::chrono::steady_clock::now();
  for (std::size_t sent = 0; sent < FloodBytes;) {
    ssize_t written = write(run.master, chunk.data(), chunk.size());
    ASSERT_GT(written, 0) << "the terminal stopped taking input";
    sent += static_cast<std::size_t>(written);
  }
  double floodSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStart).count();
  long peakKb = PeakResidentKb(run.pid);

  auto termSent = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(run.pid, SIGTERM), 0);
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(run.pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - termSent < std::chrono::seconds(10)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  double endSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - termSent).count();
  if (ended == 0) {
    kill(run.pid, SIGKILL);
    waitpid(run.pid, &status, 0);
  }
  close(run.master);
  drain.join();
  std::printf(
      "[   NOTE   ] flood taken in %.2f s, peak resident %ld kB, SIGTERM acted on in %.1f ms\n",
      floodSeconds, peakKb, endSeconds * 1000);

  ASSERT_EQ(ended, run.pid) << "SIGTERM did not end the program";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM);
  // Bounds far above what it takes, to tell a fault from a slow machine.
  EXPECT_LT(endSeconds, 1.0);
  if (MemoryIsMeasurable) {
    EXPECT_LT(peakKb, 10 * 1024);
  }
}

}  // namespace
}  // namespace vrx::e2e
