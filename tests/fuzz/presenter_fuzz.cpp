// The presenter on any sequence of screens, for every kind of terminal it knows: the
// bytes of each frame, replayed on a strict terminal, show rows 1 to 24 and the cursor
// exactly as the model holds them, and a frame with nothing changed costs no byte.
#include <cstdio>

#include "../support/terminal_emulator.h"
#include "console/cp437.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace {

using vrx::Screen;
using vrx::TerminalCaps;
using vrx::fuzz::FuzzInput;
using vrx::testing::Strictness;
using vrx::testing::TerminalEmulator;

enum class Op : std::uint8_t { Cell, Run, Clear, Cursor, Present, Invalidate };
constexpr int OpCount = 6;

// One byte picks the colour mode and which of the terminal's abilities it has.
TerminalCaps CapsFrom(std::uint8_t bits) {
  constexpr vrx::ColorMode Modes[] = {vrx::ColorMode::Sixteen, vrx::ColorMode::Eight,
                                      vrx::ColorMode::TrueColor};
  TerminalCaps caps = vrx::AnsiCaps(Modes[bits % 3]);
  bits /= 3;
  caps.backgroundColorErase = bits & 1;
  if (bits & 2) caps.clearToLineEnd.clear();
  caps.columnAddress = !(bits & 4);
  caps.rowAddress = !(bits & 8);
  if (bits & 16) {
    caps.cursorAddress = [](int row, int column) {
      return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    };
  }
  if (bits & 32) caps.underlineCursor.clear();
  return caps;
}

vrx::Cell CellFrom(FuzzInput& input) {
  return {input.Byte(), static_cast<std::uint8_t>(input.Within(0, vrx::ForegroundCount)),
          static_cast<std::uint8_t>(input.Within(0, vrx::BackgroundCount))};
}

void Edit(Screen& screen, Op op, FuzzInput& input) {
  switch (op) {
    case Op::Cell: {
      int row = input.Within(1, vrx::WindowRows);
      screen.At(row, input.Within(1, vrx::ScreenColumns)) = CellFrom(input);
      break;
    }
    case Op::Run: {
      int row = input.Within(1, vrx::WindowRows);
      int column = input.Within(1, vrx::ScreenColumns);
      int length = input.Within(1, vrx::ScreenColumns);
      vrx::Cell cell = CellFrom(input);
      for (int c = column; c < column + length && c <= vrx::ScreenColumns; ++c) {
        screen.At(row, c) = cell;
      }
      break;
    }
    case Op::Clear: {
      vrx::Cell blank{' ', vrx::LightGrey, static_cast<std::uint8_t>(input.Within(0, 8))};
      for (int row = 1; row <= vrx::WindowRows; ++row) {
        for (int column = 1; column <= vrx::ScreenColumns; ++column) screen.At(row, column) = blank;
      }
      break;
    }
    case Op::Cursor:
      screen.cursorRow = input.Within(1, vrx::WindowRows);
      screen.cursorColumn = input.Within(1, vrx::ColumnBehindRow);
      screen.cursorVisible = input.Byte() & 1;
      break;
    default:
      break;
  }
}

void CheckShows(const TerminalEmulator& terminal, const Screen& screen, bool underlineWanted) {
  for (int row = 1; row <= vrx::WindowRows; ++row) {
    for (int column = 1; column <= vrx::ScreenColumns; ++column) {
      const vrx::Cell& want = screen.At(row, column);
      const TerminalEmulator::Shown& got = terminal.At(row, column);
      char32_t glyph = vrx::GlyphOf(want.ch);
      FUZZ_CHECK(got.glyph == glyph);
      FUZZ_CHECK(got.bg == want.bg);
      if (glyph != U' ') FUZZ_CHECK(got.fg == want.fg);
    }
  }
  FUZZ_CHECK(terminal.CursorVisible() == screen.cursorVisible);
  if (!screen.cursorVisible) return;
  FUZZ_CHECK(terminal.Row() == screen.cursorRow);
  FUZZ_CHECK(terminal.Column() == std::min(screen.cursorColumn, vrx::ScreenColumns));
  FUZZ_CHECK(!terminal.Behind());
  if (underlineWanted) FUZZ_CHECK(terminal.Underline());
}

void Present(vrx::Presenter& presenter, TerminalEmulator& terminal, const Screen& screen,
             bool underlineWanted) {
  std::string fault = terminal.Feed(presenter.Frame(screen));
  if (!fault.empty()) std::fprintf(stderr, "the terminal refused: %s\n", fault.c_str());
  FUZZ_CHECK(fault.empty());
  CheckShows(terminal, screen, underlineWanted);
  FUZZ_CHECK(presenter.Frame(screen).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  TerminalCaps caps = CapsFrom(input.Byte());
  bool underlineWanted = !caps.underlineCursor.empty();
  vrx::Presenter presenter(caps);
  TerminalEmulator terminal(Strictness::Unambiguous, caps.colorMode, caps.backgroundColorErase);
  Screen screen;
  while (!input.Empty()) {
    Op op = static_cast<Op>(input.Byte() % OpCount);
    if (op == Op::Present) {
      Present(presenter, terminal, screen, underlineWanted);
    } else if (op == Op::Invalidate) {
      presenter.Invalidate();
      terminal.Scramble();
    } else {
      Edit(screen, op, input);
    }
  }
  Present(presenter, terminal, screen, underlineWanted);
  return 0;
}
