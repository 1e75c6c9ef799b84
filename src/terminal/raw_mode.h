// Raw mode, as the program wants a terminal while it runs: every byte a key, nothing
// echoed, no signal characters, output unprocessed (TerminalSettings::Raw). The local
// terminal and a caller's terminal (a board's pty) are both put in it, and put back by
// the one restore routine.
#pragma once

#include <optional>

namespace vrx {

// The terminal among a connection's two descriptors: the input where it is one, else
// the output; none when neither is a terminal (a socket, pipes).
std::optional<int> TerminalOf(int input, int output);

}  // namespace vrx
