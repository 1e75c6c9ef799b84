// What the editor targets share: a screen filled with a pattern (so that every write
// shows), keys decoded from the fuzz bytes and ended by Enter, and the checks that
// hold however an editor run ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/console.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "support/scripted_device.h"

namespace vrx::fuzz {

inline constexpr Cell PatternCell{'.', Cyan, Blue};

inline void FillWithPattern(Console& console) {
  console.SetColor(PatternCell.fg, PatternCell.bg);
  for (int row = 1; row <= WindowRows; ++row) {
    console.Locate(row, 1);
    console.Put(std::string(ScreenColumns, static_cast<char>(PatternCell.ch)));
  }
}

// A zero byte and the byte after it are one extended key; every other byte is a key.
inline void TypeRest(ScriptedDevice& device, FuzzInput& input) {
  while (!input.Empty()) {
    std::uint8_t byte = input.Byte();
    if (byte == 0) {
      device.TypeKey(ExtendedKey(input.Byte()));
    } else {
      device.TypeKey(CharKey(static_cast<char>(byte)));
    }
  }
  device.TypeKey(CharKey(Enter));
}

// Esc leaves through AbortToDos: a blank light grey screen, row 25 as it was.
inline void CheckAborted(const Screen& screen) {
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      FUZZ_CHECK(screen.At(row, column) == Cell{});
    }
  }
}

// Every cell for which `inField` is false still holds what it held before.
inline void CheckOnlyFieldChanged(const Screen& before, const Screen& after,
                                  const std::function<bool(int, int)>& inField) {
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      if (!inField(row, column)) FUZZ_CHECK(after.At(row, column) == before.At(row, column));
    }
  }
}

// An editor leaves the cursor visible at column 1 of the row below the field.
inline void CheckCursorBelow(const Screen& screen, int row) {
  FUZZ_CHECK(screen.cursorRow == row + 1 && screen.cursorColumn == 1 && screen.cursorVisible);
}

}  // namespace vrx::fuzz
