// What a program meets when Windows gave it a console of its own (a double-click in
// Explorer, a shortcut): the window closes the moment the program ends, before its last
// line can be read, and one started from inside a zip runs in a folder that Explorer
// unpacked it to, which Windows may empty. Both are told apart here; the console a
// program shares with the shell or the board that started it needs neither.
#pragma once

#include <string>

namespace vrx {

// The calls the hold makes, as a table the tests replace.
struct OwnConsoleCalls {
  unsigned (*processCount)();       // how many processes the console has (itself included)
  bool (*errorIsConsole)();         // standard error is the console, where the last lines go
  void (*write)(const char* text);  // to standard error
  void (*waitForKey)();             // until a key is pressed; keys typed before are dropped
};
OwnConsoleCalls SystemConsoleCalls();

// What the program's last line is followed by in a console of its own (the program alone
// on it, and standard error on it), that the line be read before the window closes.
inline constexpr const char* CloseWindowPrompt = "Press any key to close this window.";

// In a console of its own, writes CloseWindowPrompt and waits for a key; elsewhere does
// nothing. True when it waited.
bool HoldOwnConsole(const OwnConsoleCalls& calls = SystemConsoleCalls());

// The current folder, in full as the system names it (C:\Users\...); "." where it
// cannot be told.
std::string CurrentFolder();

// Whether `folder` lies within the user's folder for temporary files (GetTempPathW:
// %TEMP%, where Explorer also unpacks a program started from inside a zip), which
// Windows' clean-ups may empty.
bool InTemporaryFolder(const std::string& folder);

}  // namespace vrx
