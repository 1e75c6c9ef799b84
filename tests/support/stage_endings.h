// Helpers shared by the stage tests: running a stage to its ending and telling
// a screen that AbortToDos left.
#pragma once

#include <optional>

#include "console/console.h"
#include "console/program_end.h"
#include "console/screen.h"

namespace vrx::testing {

// Runs a stage; the ending it threw, or nothing when it returned.
template <typename Stage>
std::optional<Ending> EndingOf(Stage&& stage) {
  try {
    stage();
  } catch (const ProgramEnd& end) {
    return end.ending;
  }
  return std::nullopt;
}

// Rows 1 to 24 all blank, light grey on black.
inline bool IsBlankWindow(const Screen& screen) {
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      if (screen.At(row, column) != Cell{' ', LightGrey, Black}) return false;
    }
  }
  return true;
}

}  // namespace vrx::testing
