// The console's settings where the console is no terminal: Windows keeps a console's
// modes apart (the console window has them, platform/console_window.h), and a caller's
// socket is never a terminal, so there are no terminal settings to save, set or put
// back here.
#include "platform/terminal_settings.h"

#include "platform/windows/handles.h"
#include "platform/windows/winsock_errors.h"

#include <cerrno>
#include <cstring>

namespace vrx {

TerminalSettings TerminalSettings::Raw() const {
  return *this;
}

char TerminalSettings::EraseCharacter() const {
  return '\b';
}

std::optional<char> TerminalSettings::SignalCharacter(SignalKey) const {
  return std::nullopt;
}

bool TerminalSettings::SameAs(const TerminalSettings& other) const {
  return std::memcmp(storage, other.storage, sizeof storage) == 0;
}

bool IsTerminal(int) {
  return false;
}

std::optional<TerminalSettings> ReadTerminalSettings(int) {
  errno = ENOTTY;
  return std::nullopt;
}

bool ApplyTerminalSettings(int, const TerminalSettings&) {
  errno = ENOTTY;
  return false;
}

std::optional<WindowSize> ReadWindowSize(int) {
  return std::nullopt;
}

void DiscardTerminalOutput(int) {}

bool InForeground(int) {
  return true;
}

int OpenOwnTerminalWriter(int) {
  return -1;
}

}  // namespace vrx
