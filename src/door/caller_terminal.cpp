// The caller's terminal: raw mode through the local terminal's own restore routine. A
// board's pty is the door's controlling terminal, in the foreground (forkpty makes it
// so); SIGTTOU is held while the settings change all the same, so that a door started
// in the background changes them instead of stopping.
#include "door/caller_terminal.h"

#include <cerrno>
#include <system_error>

#include "platform/held_signals.h"
#include "platform/terminal_settings.h"
#include "terminal/raw_mode.h"
#include "terminal/terminal_restore.h"

namespace vrx {

namespace {

bool SetHoldingTerminalOutput(int terminal, const TerminalSettings& settings) {
  TerminalStopHeld held;
  bool set = false;
  while (!(set = ApplyTerminalSettings(terminal, settings)) && errno == EINTR) {
  }
  return set;
}

}  // namespace

std::optional<int> TakeCallerTerminal(int input, int output, std::string_view undoBytes) {
  std::optional<int> terminal = TerminalOf(input, output);
  TerminalSettings original;
  if (terminal) {
    std::optional<TerminalSettings> read = ReadTerminalSettings(*terminal);
    if (!read) throw std::system_error(errno, std::generic_category(), "the caller's terminal");
    original = *read;
  }
  // Armed first: a signal between the two finds the way back already laid.
  ArmTerminalRestore(terminal.value_or(-1), original, output, undoBytes);
  if (!terminal) return terminal;
  if (!SetHoldingTerminalOutput(*terminal, original.Raw())) {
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

std::optional<CallerWindowSize> TerminalWindow(int terminal) {
  std::optional<WindowSize> size = ReadWindowSize(terminal);
  if (!size) return std::nullopt;
  return CallerWindowSize{size->columns, size->rows};
}

}  // namespace vrx
