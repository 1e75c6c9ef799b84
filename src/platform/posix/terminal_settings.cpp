// The console's settings by termios, TIOCGWINSZ and the process groups.
#include "platform/terminal_settings.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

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

}  // namespace vrx
