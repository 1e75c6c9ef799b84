// Any sequence of console calls keeps the cursor inside the text window (column 81
// only as "behind column 80"), never writes row 25, and a call refused with
// ConsoleError changes nothing. Each call's own promise is checked right after it.
#include <cstdint>

#include "console/console.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "support/scripted_device.h"

namespace {

using vrx::Cell;
using vrx::Console;
using vrx::Screen;

enum class Call : std::uint8_t {
  Locate,
  SetColor1,
  SetColor2,
  Put,
  PutLine,
  PutSpaces,
  Clear,
  Wait
};
constexpr int CallCount = 8;

struct State {
  Screen screen;
  int foreground;
  int background;
  bool operator==(const State&) const = default;
};

State Snapshot(const Console& console) {
  return {console.GetScreen(), console.Foreground(), console.Background()};
}

Cell CurrentBlank(const Console& console, std::uint8_t ch = ' ') {
  return Cell{ch, static_cast<std::uint8_t>(console.Foreground()),
              static_cast<std::uint8_t>(console.Background())};
}

void CheckWindow(const Console& console) {
  const Screen& screen = console.GetScreen();
  FUZZ_CHECK(screen.cursorRow >= 1 && screen.cursorRow <= vrx::WindowRows);
  FUZZ_CHECK(screen.cursorColumn >= 1 && screen.cursorColumn <= vrx::ColumnBehindRow);
  for (int column = 1; column <= vrx::ScreenColumns; ++column) {
    FUZZ_CHECK(screen.At(vrx::ScreenRows, column) == Cell{});
  }
}

// After a non-empty write the last character stands left of the cursor, in the colours.
void CheckLastWritten(const Console& console, std::uint8_t last) {
  const Screen& screen = console.GetScreen();
  FUZZ_CHECK(screen.cursorColumn >= 2);
  FUZZ_CHECK(screen.At(screen.cursorRow, screen.cursorColumn - 1) == CurrentBlank(console, last));
}

void CheckCleared(const Console& console) {
  const Screen& screen = console.GetScreen();
  FUZZ_CHECK(screen.cursorRow == 1 && screen.cursorColumn == 1);
  for (int row = 1; row <= vrx::WindowRows; ++row) {
    for (int column = 1; column <= vrx::ScreenColumns; ++column) {
      FUZZ_CHECK(screen.At(row, column) == CurrentBlank(console));
    }
  }
}

// Arguments range a little past both ends, so that refused calls come often.
void RunCall(Console& console, vrx::fuzz::FuzzInput& input) {
  switch (static_cast<Call>(input.Byte() % CallCount)) {
    case Call::Locate: {
      int row = input.Within(-1, vrx::ScreenRows + 3);
      int column = input.Within(-1, vrx::ColumnBehindRow + 3);
      console.Locate(row, column);
      FUZZ_CHECK(console.CursorRow() == row && console.CursorColumn() == column);
      break;
    }
    case Call::SetColor1:
      console.SetColor(input.Within(-1, vrx::ForegroundCount + 2));
      break;
    case Call::SetColor2:
      console.SetColor(input.Within(-1, vrx::ForegroundCount + 2),
                       input.Within(-1, vrx::BackgroundCount + 2));
      break;
    case Call::Put: {
      std::string text = input.Text(100);
      console.Put(text);
      if (!text.empty()) CheckLastWritten(console, static_cast<std::uint8_t>(text.back()));
      break;
    }
    case Call::PutLine:
      console.PutLine(input.Text(100));
      FUZZ_CHECK(console.CursorColumn() == 1);
      break;
    case Call::PutSpaces: {
      int count = static_cast<std::int8_t>(input.Byte());
      console.PutSpaces(count);
      if (count > 0) CheckLastWritten(console, ' ');
      break;
    }
    case Call::Clear:
      console.ClearScreen();
      CheckCleared(console);
      break;
    case Call::Wait:
      console.SetCursorVisible(input.Byte() & 1);
      console.PollKey();  // presents the model
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vrx::fuzz::FuzzInput input(data, size);
  vrx::ScriptedDevice device;
  Console console(device);
  while (!input.Empty()) {
    State before = Snapshot(console);
    try {
      RunCall(console, input);
    } catch (const vrx::ConsoleError&) {
      FUZZ_CHECK(Snapshot(console) == before);
    }
    CheckWindow(console);
  }
  return 0;
}
