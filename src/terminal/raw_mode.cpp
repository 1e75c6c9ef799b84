// Raw mode's settings, kept in one place for the local terminal and a caller's pty.
#include "terminal/raw_mode.h"

#include <unistd.h>

#include <cstring>

namespace vrx {

termios RawFrom(const termios& original) {
  termios raw = original;
  raw.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | PARMRK);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN | ISIG);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::optional<int> TerminalOf(int input, int output) {
  if (isatty(input) != 0) return input;
  if (isatty(output) != 0) return output;
  return std::nullopt;
}

}  // namespace vrx
