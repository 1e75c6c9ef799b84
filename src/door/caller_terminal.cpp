// The caller's terminal: raw mode through the local terminal's own restore routine. A
// board's pty is the door's controlling terminal, in the foreground (forkpty makes it
// so); SIGTTOU is held while the settings change all the same, so that a door started
// in the background changes them instead of stopping.
#include "door/caller_terminal.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <csignal>
#include <system_error>

#include "terminal/raw_mode.h"
#include "terminal/terminal_restore.h"

namespace vrx {

namespace {

int SetHoldingTerminalOutput(int terminal, const termios& settings) {
  sigset_t terminalOutput;
  sigemptyset(&terminalOutput);
  sigaddset(&terminalOutput, SIGTTOU);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &terminalOutput, &before);
  int set = 0;
  while ((set = tcsetattr(terminal, TCSANOW, &settings)) < 0 && errno == EINTR) {
  }
  int error = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return set;
}

}  // namespace

std::optional<int> TakeCallerTerminal(int input, int output, std::string_view undoBytes) {
  std::optional<int> terminal = TerminalOf(input, output);
  termios original{};
  if (terminal && tcgetattr(*terminal, &original) != 0) {
    throw std::system_error(errno, std::generic_category(), "the caller's terminal");
  }
  // Armed first: a signal between the two finds the way back already laid.
  ArmTerminalRestore(terminal.value_or(-1), original, output, undoBytes);
  if (!terminal) return terminal;
  termios raw = RawFrom(original);
  if (SetHoldingTerminalOutput(*terminal, raw) != 0) {
    int error = errno;
    DisarmTerminalRestore();
    throw std::system_error(error, std::generic_category(),
                            "cannot put the caller's terminal into raw mode");
  }
  return terminal;
}

void GiveBackCallerTerminal() {
  RestoreTerminalSettings();
}

std::optional<WindowSize> TerminalWindow(int terminal) {
  winsize size{};
  if (ioctl(terminal, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return WindowSize{size.ws_col, size.ws_row};
}

}  // namespace vrx
