// A caller's connection that is a terminal: a board's pty, in the cooked mode forkpty
// leaves it in (line editing, echo, signal characters). For the call it is put in raw
// mode, as the local terminal is, with the restore armed first, so that every ending,
// signals and crashes included, puts back exactly the settings it had. Its window is the
// caller's while telnet reports none.
#pragma once

#include <optional>
#include <string_view>

#include "door/telnet.h"

namespace vrx {

// Arms the restore for a caller's connection: the undo bytes go to `output` should the
// program die by a signal, and where the connection is a terminal its settings are put
// back too, the terminal made raw meanwhile. Returns that terminal; none for a socket or
// pipes. Throws std::system_error, with nothing changed and nothing armed, when the
// terminal will not give or take its settings.
std::optional<int> TakeCallerTerminal(int input, int output, std::string_view undoBytes);

// Puts the terminal's settings back; the caller's connection has sent its own last
// bytes. Safe to call twice, and where nothing was armed.
void GiveBackCallerTerminal();

// The window the terminal reports; none where it reports none (0×0, as a pty made
// without a size has).
std::optional<CallerWindowSize> TerminalWindow(int terminal);

}  // namespace vrx
