// The console window's side of the Windows family without a console: what its control
// handler does with the window's closing, whether or not the run gets to end itself;
// which consoles are the program's own and wait for a key after the last line; which
// folders are the temporary ones; the code page in which the frames fit.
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
#include "platform/held_folder.h"
#include "platform/own_console.h"
#include "platform/signal_numbers.h"
#include "platform/windows/console_control.h"
#include "platform/windows/console_glyphs.h"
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
  HeldFolder folder(scratch.Path().string());
  ASSERT_TRUE(RemoveOnCrash(folder, "half-saved.tmp"));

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

  // A drive's root named as the temporary folder makes no folder on it temporary.
  wchar_t before[MAX_PATH + 1];
  DWORD kept = GetEnvironmentVariableW(L"TMP", before, MAX_PATH + 1);
  SetEnvironmentVariableW(L"TMP", L"C:\\");
  EXPECT_FALSE(InTemporaryFolder("C:\\"));
  EXPECT_FALSE(InTemporaryFolder("C:\\users"));
  SetEnvironmentVariableW(L"TMP", kept > 0 && kept <= MAX_PATH ? before : nullptr);
}

// A stand-in console: its code page, and how wide it draws the frames' glyphs in each.
struct GlyphConsole {
  unsigned codePage = 437;
  int cellsIn437 = 1;
  int cellsElsewhere = 1;
  bool takesCodePages = true;
  int probes = 0;
};
GlyphConsole glyphs;

const GlyphCalls FakeGlyphCalls = {
    [] { return glyphs.codePage; },
    [](unsigned codePage) { return codePage == 932 || codePage == 936 || codePage == 65001; },
    [] {
      ++glyphs.probes;
      return glyphs.codePage == 437 ? glyphs.cellsIn437 : glyphs.cellsElsewhere;
    },
    [](unsigned codePage) {
      if (glyphs.takesCodePages) glyphs.codePage = codePage;
      return glyphs.takesCodePages;
    },
};

// A console whose own code page draws the frames two cells wide runs in code page 437,
// which is put back at the end; one where they stay wide is refused, its code page as
// it was. A code page of single bytes is never asked.
TEST(ConsoleGlyphs, TheFramesFitOneCellEachOrTheConsoleIsRefused) {
  struct Case {
    const char* name;
    GlyphConsole console;
    bool fits;
    unsigned during;   // the code page for the run
    unsigned putBack;  // the code page to put back at the end; 0: none
  };
  const Case cases[] = {
      {"code page 437", {437, 1, 1, true, 0}, true, 437, 0},
      {"a western code page of single bytes", {850, 1, 2, true, 0}, true, 850, 0},
      {"Japanese, in a font that draws them narrow", {932, 1, 1, true, 0}, true, 932, 0},
      {"Japanese, wide: code page 437 for the run", {932, 1, 2, true, 0}, true, 437, 932},
      {"UTF-8 in an East Asian font", {65001, 1, 2, true, 0}, true, 437, 65001},
      {"Chinese, wide even in 437", {936, 2, 2, true, 0}, false, 936, 0},
      {"a console that keeps its code page", {932, 1, 2, false, 0}, false, 932, 0},
  };
  for (const Case& c : cases) {
    glyphs = c.console;
    GlyphFit fit = FitGlyphs(FakeGlyphCalls);
    EXPECT_EQ(fit.fits, c.fits) << c.name;
    EXPECT_EQ(glyphs.codePage, c.during) << c.name;
    EXPECT_EQ(fit.codePageBefore, c.putBack) << c.name;
  }
  glyphs = {850, 1, 2, true, 0};
  FitGlyphs(FakeGlyphCalls);
  EXPECT_EQ(glyphs.probes, 0) << "a code page of single bytes was probed";
}

}  // namespace
}  // namespace vrx
