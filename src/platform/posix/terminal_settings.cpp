// The console's settings by termios, TIOCGWINSZ and the process groups; the restore's
// wait by poll, or by pselect where poll cannot wait on a terminal (macOS); both are
// async-signal-safe.
#include "platform/terminal_settings.h"

#include "vrxapp_features.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>

namespace vrx {

namespace {

static_assert(sizeof(termios) <= sizeof(TerminalSettings::storage) &&
              alignof(termios) <= alignof(std::max_align_t));

termios& Of(TerminalSettings& settings) {
  return *std::launder(reinterpret_cast<termios*>(settings.storage));
}

const termios& Of(const TerminalSettings& settings) {
  return *std::launder(reinterpret_cast<const termios*>(settings.storage));
}

}  // namespace

TerminalSettings TerminalSettings::Raw() const {
  TerminalSettings made = *this;
  termios& raw = Of(made);
  raw.c_iflag &= ~tcflag_t{BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | PARMRK};
  raw.c_oflag &= ~tcflag_t{OPOST};
  raw.c_lflag &= ~tcflag_t{ECHO | ECHONL | ICANON | IEXTEN | ISIG};
  raw.c_cflag &= ~tcflag_t{CSIZE | PARENB};
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return made;
}

char TerminalSettings::EraseCharacter() const {
  return static_cast<char>(Of(*this).c_cc[VERASE]);
}

std::optional<char> TerminalSettings::SignalCharacter(SignalKey which) const {
  int index = which == SignalKey::Interrupt ? VINTR : which == SignalKey::Quit ? VQUIT : VSUSP;
  auto c = static_cast<char>(Of(*this).c_cc[index]);
  if (c == static_cast<char>(_POSIX_VDISABLE)) return std::nullopt;
  return c;
}

bool TerminalSettings::SameAs(const TerminalSettings& other) const {
  const termios& a = Of(*this);
  const termios& b = Of(other);
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool IsTerminal(int fd) {
  return isatty(fd) != 0;
}

std::optional<TerminalSettings> ReadTerminalSettings(int fd) {
  TerminalSettings settings;
  new (settings.storage) termios{};
  if (tcgetattr(fd, &Of(settings)) != 0) return std::nullopt;
  return settings;
}

bool ApplyTerminalSettings(int fd, const TerminalSettings& settings) {
  return tcsetattr(fd, TCSANOW, &Of(settings)) == 0;
}

std::optional<WindowSize> ReadWindowSize(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return WindowSize{size.ws_row, size.ws_col};
}

void DiscardTerminalOutput(int fd) {
  tcflush(fd, TCOFLUSH);
}

bool InForeground(int fd) {
  pid_t foreground = tcgetpgrp(fd);
  return foreground < 0 || foreground == getpgrp();
}

int OpenOwnTerminalWriter(int fd) {
  char name[256];
  if (ttyname_r(fd, name, sizeof name) != 0) return -1;
  return open(name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool WaitWritableWithin(int fd, int milliseconds) {
  if (fd < 0) return false;
#if VRXAPP_HAVE_POLL_WAITS_ON_TERMINALS
  pollfd writable{fd, POLLOUT, 0};
  return poll(&writable, 1, milliseconds) > 0;
#else
  // Nothing may allocate here, so select's set is the fixed one: a terminal beyond it
  // is tried again a moment later instead.
  if (fd >= FD_SETSIZE) {
    PauseMilliseconds(std::min(milliseconds, 1));
    return false;
  }
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(fd, &writable);
  timespec timeout{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1'000'000};
  return pselect(fd + 1, nullptr, &writable, nullptr, &timeout, nullptr) > 0;
#endif
}

long MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void PauseMilliseconds(int milliseconds) {
  timespec moment{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1'000'000};
  nanosleep(&moment, nullptr);
}

std::optional<bool> SetNonBlocking(int fd, bool nonBlocking) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return std::nullopt;
  bool was = (flags & O_NONBLOCK) != 0;
  int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (wanted != flags && fcntl(fd, F_SETFL, wanted) != 0) return std::nullopt;
  return was;
}

}  // namespace vrx
