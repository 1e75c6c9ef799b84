// The one routine that puts the terminal back as it was: prepared bytes written with
// plain writes and the saved settings set again, nothing else, so that signal
// handlers may call it. It never waits on the terminal for long: a terminal that
// takes no output gets what it took within a moment, and its settings all the same.
// With nothing armed (no terminal yet, or a connection instead) it does nothing.
#pragma once

#include <string_view>

#include "platform/terminal_settings.h"

namespace vrx {

// How long putting the terminal back may wait for a terminal that does not take the
// bytes; the settings are put back after at the latest.
inline constexpr int RestoreTimeLimitMilliseconds = 200;

// Remembers how to undo what the program does to the terminal: the settings to set
// again on the keyboard's fd (-1: none to set) and the bytes for the output fd that
// undo colours, cursor and paste mode.
void ArmTerminalRestore(int keyboardFd, const TerminalSettings& original, int outputFd,
                        std::string_view undoBytes);
// Makes the next RestoreTerminal do its work again, putting back `original` (after a
// resume, the settings the user has now).
void RearmTerminalRestore(const TerminalSettings& original);
// The terminal is no longer ours to put back (the job ended while it was stopped).
void DisarmTerminalRestore();
// Puts the terminal back if it is armed; async-signal-safe. Its work is done when it
// returns, so a fault that cuts it short runs it again from the fault's handler.
void RestoreTerminal();
// Puts back only the settings, if armed; async-signal-safe. For a caller's connection,
// whose last bytes (the undo bytes among them) go out the connection's own paced way.
void RestoreTerminalSettings();
// The normal way out: writes lastBytes (the last frame, the cursor parked), then puts
// the terminal back, with the signals from outside held meanwhile. The same time limit
// covers both.
void RestoreTerminalAfter(std::string_view lastBytes);

}  // namespace vrx
