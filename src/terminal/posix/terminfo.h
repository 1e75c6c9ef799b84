// The terminal's capabilities as terminfo knows them (libtinfo, shipped with ncurses),
// which POSIX systems keep for their terminals.
#pragma once

#include <optional>

#include "device/terminal_caps.h"

namespace vrx {

// Reads the caps of the terminal on fd from terminfo and the environment. Empty when
// the terminal cannot address the cursor (TERM=dumb and the like).
std::optional<TerminalCaps> ReadTerminalCaps(int fd);

}  // namespace vrx
