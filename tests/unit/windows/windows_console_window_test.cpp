// The console window's side of the Windows family without a console: what its control
// handler does with the window's closing, whether or not the run gets to end itself.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/console_window.h"
#include "platform/crash_cleanup.h"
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

}  // namespace
}  // namespace vrx
