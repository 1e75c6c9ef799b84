// The one routine that puts the terminal back as it was: prepared bytes written with
// write() and the saved termios set with tcsetattr(), nothing else, so that signal
// handlers may call it. It does its work once per arming and is harmless after that.
#pragma once

#include <termios.h>

#include <string_view>

namespace vrx {

// Remembers how to undo what the program does to the terminal: the termios to set
// again on the keyboard's fd and the bytes for the output fd that undo colours,
// cursor and paste mode.
void ArmTerminalRestore(int keyboardFd, const termios& original, int outputFd,
                        std::string_view undoBytes);
// Makes the next RestoreTerminal do its work again (after a suspend and resume).
void RearmTerminalRestore();
// Makes RestoreTerminal do nothing until armed again: the terminal was not changed.
void DisarmTerminalRestore();
// Puts the terminal back if it is armed; async-signal-safe.
void RestoreTerminal();

}  // namespace vrx
