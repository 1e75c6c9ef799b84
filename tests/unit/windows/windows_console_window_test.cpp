// The console window's side of the Windows family without a console: what its control
// handler does with the window's closing, whether or not the run gets to end itself;
// which consoles are the program's own and wait for a key after the last line; which
// folders are the temporary ones.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/console_window.h"
#include "platform/crash_cleanup.h"
#include "platform/own_console.h"
#include "platform/signal_numbers.h"
#include "platform/windows/console_control.h"
#include "support/scratch_directory.h"

namespace vrx {
namespace {

unsigned endedWith = 0;
void NoteEnd(unsigned status) {
  endedWith = status;
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A close the run does not end in time has the handler remove the half-saved file and
// end the process with the hang-up's status; one it ends in time ends it with the
// status the run ended with, wherever the main thread is by then (waiting for a key to
// close the window, say). Ctrl+Break is left to the run. (The state is the process's:
// the cases run in this order, in one test.)
TEST(ConsoleWindowControl, AClosedWindowEndsWithTheRunsStatusOr129) {
  testing::ScratchDirectory scratch;
  std::string temporary = (scratch.Path() / "half-saved.tmp").string();
  { std::ofstream(temporary) << "half"; }
  ASSERT_TRUE(RemoveOnCrash(temporary.c_str()));

  EXPECT_FALSE(TakeConsoleControl(CTRL_SHUTDOWN_EVENT + 1, 0, NoteEnd));
  EXPECT_TRUE(TakeConsoleControl(CTRL_BREAK_EVENT, 0, NoteEnd));
  EXPECT_EQ(endedWith, 0u);
  EXPECT_TRUE(Exists(temporary));

  EXPECT_TRUE(TakeConsoleControl(CTRL_CLOSE_EVENT, 0, NoteEnd));
  EXPECT_FALSE(Exists(temporary));
  EXPECT_EQ(endedWith, 128u + InterruptSignal) << "the first ending noted gives the status";

  ConsoleEndingDone(0);
  endedWith = 99;
  EXPECT_TRUE(TakeConsoleControl(CTRL_CLOSE_EVENT, 0, NoteEnd));
  EXPECT_EQ(endedWith, 0u);
}

// What the hold's calls saw.
struct Seen {
  unsigned processes = 1;
  bool errorIsConsole = true;
  std::string written;
  int keysWaitedFor = 0;
};
Seen seen;

const OwnConsoleCalls FakeCalls = {
    [] { return seen.processes; },
    [] { return seen.errorIsConsole; },
    [](const char* text) { seen.written += text; },
    [] { ++seen.keysWaitedFor; },
};

// Only a console of the program's own (Windows made it for a double-click; the program
// is alone on it) closes with the program, and only there, with the last line on it,
// does the line wait for a key. A shell's or a board's console stays.
TEST(OwnConsole, OnlyAWindowOfItsOwnWaitsForAKeyAfterTheLastLine) {
  struct Case {
    const char* name;
    unsigned processes;
    bool errorIsConsole;
    bool waits;
  };
  const Case cases[] = {
      {"a double-click: the program alone on its console", 1, true, true},
      {"from cmd or PowerShell: the shell on the console too", 2, true, false},
      {"started by a board that shares its console", 3, true, false},
      {"its own console, standard error into a file", 1, false, false},
      {"no console at all (GetConsoleProcessList fails)", 0, false, false},
  };
  for (const Case& c : cases) {
    seen = {c.processes, c.errorIsConsole, {}, 0};
    EXPECT_EQ(HoldOwnConsole(FakeCalls), c.waits) << c.name;
    EXPECT_EQ(seen.written, c.waits ? CloseWindowPrompt : "") << c.name;
    EXPECT_EQ(seen.keysWaitedFor, c.waits ? 1 : 0) << c.name;
  }
}

// The user's folder for temporary files and whatever lies in it, in any case and with
// its separator or without; a folder beside it whose name begins the same is not.
TEST(OwnConsole, AFolderInTheTemporaryFolderIsTold) {
  testing::ScratchDirectory scratch;  // made in the temporary folder
  std::string temporary = std::filesystem::temp_directory_path().string();
  while (!temporary.empty() && temporary.back() == '\\') temporary.pop_back();
  std::string upper = temporary;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    std::string folder;
    bool temporary;
  };
  const Case cases[] = {
      {temporary, true},
      {temporary + "\\", true},
      {upper + "\\Temp1_vrxapp-1.0.0-windows.zip\\vrxapp-1.0.0", true},
      {scratch.Path().string(), true},
      {CurrentFolder(), true},
      {".", true},
      {temporary + "2", false},
      {temporary + "\\..", false},
      {"C:\\", false},
      {"Z:\\srv\\bbs", false},
  };
  for (const Case& c : cases) EXPECT_EQ(InTemporaryFolder(c.folder), c.temporary) << c.folder;
}

}  // namespace
}  // namespace vrx
