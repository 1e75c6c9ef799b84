// The console's settings where the console is no terminal: Windows keeps a console's
// modes apart (the console window has them, platform/console_window.h), and a caller's
// socket is never a terminal, so there are no terminal settings to save, set or put
// back here. What the restore and the connection need besides works on sockets: the
// wait for writing by select, the clock by GetTickCount64, the pause by Sleep, and the
// socket's blocking mode by ioctlsocket.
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

bool WaitWritableWithin(int fd, int milliseconds) {
  if (fd < 0) return false;
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(SocketOf(fd), &writable);
  timeval timeout{milliseconds / 1000, (milliseconds % 1000) * 1000};
  return select(0, nullptr, &writable, nullptr, &timeout) > 0;
}

// From the first reading: a long has 32 bits here, which the system's uptime outgrows
// in 25 days, a run never.
long MonotonicMilliseconds() {
  static const ULONGLONG origin = GetTickCount64();
  return static_cast<long>(GetTickCount64() - origin);
}

void PauseMilliseconds(int milliseconds) {
  Sleep(static_cast<DWORD>(milliseconds));
}

// Winsock cannot tell a socket's mode: it makes every socket blocking, and boards pass
// their doors blocking sockets, so the socket is taken to have been blocking (and is
// made so again when the door gives it back). A socket inherited from a board that this
// process's Winsock does not otherwise know (under wine) takes FIONBIO all the same.
std::optional<bool> SetNonBlocking(int fd, bool nonBlocking) {
  u_long mode = nonBlocking ? 1 : 0;
  if (ioctlsocket(SocketOf(fd), NonBlockingRequest, &mode) != 0) {
    errno = ErrnoOfWinsock(WSAGetLastError());
    return std::nullopt;
  }
  return false;
}

}  // namespace vrx
