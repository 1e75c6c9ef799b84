// Raw mode, as the program wants a terminal while it runs: every byte a key, nothing
// echoed, no signal characters, output unprocessed. The local terminal and a caller's
// terminal (a board's pty) are both put in it, and put back by the one restore routine.
#pragma once

#include <termios.h>

#include <optional>

namespace vrx {

// The raw settings made from a terminal's own. No ISIG: the interrupt, suspend and quit
// characters arrive as keys, so that a paste holding one of them cannot end the program.
termios RawFrom(const termios& original);

// Equal as far as the terminal's behaviour goes.
bool SameSettings(const termios& a, const termios& b);

// The terminal among a connection's two descriptors: the input where it is one, else
// the output; none when neither is a terminal (a socket, pipes).
std::optional<int> TerminalOf(int input, int output);

}  // namespace vrx
