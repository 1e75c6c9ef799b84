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

// One byte picks the colour mode and which of the terminal's abilities it has, one more
// whether it repeats glyphs; a caller's ANSI-BBS terminal has its own fixed set.
TerminalCaps CapsFrom(std::uint8_t bits, std::uint8_t more) {
  constexpr vrx::ColorMode Modes[] = {vrx::ColorMode::Sixteen, vrx::ColorMode::Eight,
                                      vrx::ColorMode::TrueColor, vrx::ColorMode::AnsiBbs};
  vrx::ColorMode mode = Modes[bits % 4];
  bits /= 4;
  if (mode == vrx::ColorMode::AnsiBbs) {
    return vrx::AnsiBbsCaps(bits & 1 ? vrx::CellEncoding::Cp437 : vrx::CellEncoding::Utf8);
  }
  TerminalCaps caps = vrx::AnsiCaps(mode);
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
  caps.repeatGlyph = more & 1;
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

// A control byte would act on a code page 437 terminal instead of showing: it goes out as
// a question mark.
char32_t ShownGlyph(std::uint8_t ch, vrx::CellEncoding cells) {
  if (cells == vrx::CellEncoding::Cp437 && ch != 0 && (ch < 0x20 || ch == 0x7F)) return U'?';
  return vrx::GlyphOf(ch);
}

void CheckShows(const TerminalEmulator& terminal, const Screen& screen, bool underlineWanted,
                vrx::CellEncoding cells) {
  for (int row = 1; row <= vrx::WindowRows; ++row) {
    for (int column = 1; column <= vrx::ScreenColumns; ++column) {
      const vrx::Cell& want = screen.At(row, column);
      const TerminalEmulator::Shown& got = terminal.At(row, column);
      char32_t glyph = ShownGlyph(want.ch, cells);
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
             bool underlineWanted, vrx::CellEncoding cells) {
  std::string bytes = presenter.Frame(screen);
  if (cells == vrx::CellEncoding::Cp437) bytes = vrx::testing::Cp437AsUtf8(bytes);
  std::string fault = terminal.Feed(bytes);
  if (!fault.empty()) std::fprintf(stderr, "the terminal refused: %s\n", fault.c_str());
  FUZZ_CHECK(fault.empty());
  CheckShows(terminal, screen, underlineWanted, cells);
  FUZZ_CHECK(presenter.Frame(screen).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  std::uint8_t bits = input.Byte();
  TerminalCaps caps = CapsFrom(bits, input.Byte());
  bool underlineWanted = !caps.underlineCursor.empty();
  vrx::Presenter presenter(caps);
  TerminalEmulator terminal(Strictness::Unambiguous, caps.colorMode, caps.backgroundColorErase);
  Screen screen;
  while (!input.Empty()) {
    Op op = static_cast<Op>(input.Byte() % OpCount);
    if (op == Op::Present) {
      Present(presenter, terminal, screen, underlineWanted, caps.cellEncoding);
    } else if (op == Op::Invalidate) {
      presenter.Invalidate();
      terminal.Scramble();
    } else {
      Edit(screen, op, input);
    }
  }
  Present(presenter, terminal, screen, underlineWanted, caps.cellEncoding);
  return 0;
}
