// The presenter: the exact bytes of small frames (motions, colours only where they
// change, glyphs, cursor), the three colour modes, and, replayed through a small
// terminal emulator, random sequences of screens shown exactly on every kind of
// terminal the presenter knows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "device/presenter.h"
#include "support/terminal_emulator.h"

namespace vrx {
namespace {

using testing::Strictness;
using Emulator = testing::TerminalEmulator;

bool IsBlankGlyph(char32_t glyph) {
  return glyph == U' ';
}

// What a terminal shows for a cell's byte: a control byte would act on a code page 437
// terminal, so it goes out as a question mark.
char32_t ShownGlyph(std::uint8_t ch, CellEncoding cells) {
  if (cells == CellEncoding::Cp437 && ch != 0 && (ch < 0x20 || ch == 0x7F)) return U'?';
  return GlyphOf(ch);
}

// Rows 1 to 24 and the cursor as the model holds them; fg is not compared under blanks.
void ExpectShows(const Emulator& terminal, const Screen& screen, const std::string& where,
                 CellEncoding cells = CellEncoding::Utf8) {
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& want = screen.At(row, column);
      const Emulator::Shown& got = terminal.At(row, column);
      char32_t glyph = ShownGlyph(want.ch, cells);
      ASSERT_EQ(got.glyph, glyph) << where << " at " << row << "," << column;
      ASSERT_EQ(got.bg, want.bg) << where << " at " << row << "," << column;
      if (!IsBlankGlyph(glyph)) {
        ASSERT_EQ(got.fg, want.fg) << where << " at " << row << "," << column;
      }
    }
  }
  ASSERT_EQ(terminal.CursorVisible(), screen.cursorVisible) << where;
  if (screen.cursorVisible) {
    ASSERT_EQ(terminal.Row(), screen.cursorRow) << where;
    ASSERT_EQ(terminal.Column(), std::min(screen.cursorColumn, ScreenColumns)) << where;
  }
}

Screen BlankScreen(bool cursorVisible = false) {
  Screen screen;
  screen.cursorVisible = cursorVisible;
  return screen;
}

void Write(Screen& screen, int row, int column, std::string_view cp437, int fg, int bg = Black) {
  for (char c : cp437) {
    screen.At(row, column++) = Cell{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(fg),
                                    static_cast<std::uint8_t>(bg)};
  }
}

// A presenter that has already drawn a blank screen, light grey on black.
class PresenterTest : public ::testing::Test {
 protected:
  void SetUp() override { presenter.Frame(screen); }

  Presenter presenter{AnsiCaps(ColorMode::Sixteen)};
  Screen screen = BlankScreen();
};

TEST(PresenterFirstFrame, ClearsInTheScreensBackgroundAndSetsTheCursor) {
  Presenter presenter(AnsiCaps(ColorMode::Sixteen));
  EXPECT_EQ(presenter.Frame(BlankScreen()), "\x1b[m\x1b[37;40m\x1b[H\x1b[J\x1b[?25l");
}

TEST_F(PresenterTest, UnchangedScreenSendsNothing) {
  EXPECT_EQ(presenter.Frame(screen), "");
}

TEST_F(PresenterTest, ChangedRunsGetOneMotionAndColoursOnlyWhereTheyChange) {
  Write(screen, 3, 30, "Hi", LightGreen);
  Write(screen, 3, 34, "yo", LightGreen);
  Write(screen, 3, 41, "ok", LightGreen);
  Write(screen, 4, 1, "Go", Green);
  EXPECT_EQ(presenter.Frame(screen),
            "\x1b[3;30H\x1b[92mHi"  // the jump, then the colour once
            "  yo"                  // two blanks: cheaper to write again than to jump
            "\x1b[5Cok"             // five: cheaper to jump
            "\r\n\x1b[32mGo");      // column 1 of the next row
}

TEST_F(PresenterTest, ShortUnchangedGapIsRewrittenInsteadOfJumpedOver) {
  Write(screen, 5, 10, "abc", LightGrey);
  presenter.Frame(screen);
  Write(screen, 5, 10, "XbY", LightGrey);
  // Back from behind "abc" (three Backspaces are shorter than CUB), then one run.
  EXPECT_EQ(presenter.Frame(screen), "\b\b\bXbY");
}

TEST_F(PresenterTest, GlyphsGoOutAsUtf8) {
  std::string cp437 = "\xDB\xB0\x7F\x84\xC9\x01";
  Write(screen, 1, 1, cp437, LightGrey);
  EXPECT_EQ(presenter.Frame(screen), "█░⌂ä╔☺");  // the clear left the cursor at 1,1
}

TEST_F(PresenterTest, BlanksThatOnlyChangeForegroundAreLeftAlone) {
  Write(screen, 7, 1, "     ", White);  // blanks: the foreground does not show
  EXPECT_EQ(presenter.Frame(screen), "");
}

TEST_F(PresenterTest, RowEndBlankedInOneBackgroundIsErased) {
  Write(screen, 2, 1, std::string(80, '#'), LightGrey);
  presenter.Frame(screen);
  Write(screen, 2, 30, std::string(51, ' '), LightGrey, Green);
  EXPECT_EQ(presenter.Frame(screen), "\x1b[30G\x1b[42m\x1b[K");
}

TEST_F(PresenterTest, CursorIsPlacedShownAsUnderlineAndBehindColumn80StaysIn80) {
  screen.cursorVisible = true;
  screen.cursorRow = 6;
  screen.cursorColumn = ColumnBehindRow;
  EXPECT_EQ(presenter.Frame(screen), "\x1b[6;80H\x1b[?25h\x1b[4 q");
  screen.cursorColumn = 1;
  EXPECT_EQ(presenter.Frame(screen), "\r");
  screen.cursorVisible = false;
  EXPECT_EQ(presenter.Frame(screen), "\x1b[?25l");
  EXPECT_EQ(presenter.Frame(screen), "");
}

TEST_F(PresenterTest, Row25IsNeverWritten) {
  Write(screen, 25, 1, "row 25", White);
  EXPECT_EQ(presenter.Frame(screen), "");
}

TEST_F(PresenterTest, InvalidateRepaintsEverything) {
  Write(screen, 12, 40, "x", White);
  presenter.Frame(screen);
  presenter.Invalidate();
  EXPECT_EQ(presenter.Frame(screen), "\x1b[m\x1b[37;40m\x1b[H\x1b[J\x1b[12;40H\x1b[97mx\x1b[?25l");
}

TEST(PresenterColours, SgrInEachColourMode) {
  struct Case {
    ColorMode mode;
    int fromFg, fromBg, fg, bg;
    std::string sgr;
  };
  // clang-format off
  const Case cases[] = {
    {ColorMode::Sixteen,   LightGrey,  Black, LightGreen, Black, "\x1b[92m"},
    {ColorMode::Sixteen,   LightGrey,  Black, DarkGrey,   Green, "\x1b[90;42m"},
    {ColorMode::Sixteen,   -1,         -1,    Green,      Black, "\x1b[32;40m"},
    {ColorMode::Sixteen,   White,      Black, White,      Black, ""},
    {ColorMode::Sixteen,   -1,         -1,    Blue,       Red,   "\x1b[34;41m"},
    {ColorMode::Sixteen,   Black,      Black, LightCyan,  Brown, "\x1b[96;43m"},
    {ColorMode::Sixteen,   Black,      Cyan,  Yellow,     Cyan,  "\x1b[93m"},
    {ColorMode::Eight,     LightGrey,  Black, LightGreen, Black, "\x1b[1;32m"},
    {ColorMode::Eight,     LightGreen, Black, Green,      Black, "\x1b[22m"},
    {ColorMode::Eight,     Green,      Black, DarkGrey,   Black, "\x1b[1;30m"},
    {ColorMode::Eight,     DarkGrey,   Black, White,      Black, "\x1b[37m"},
    {ColorMode::Eight,     -1,         -1,    LightGrey,  Black, "\x1b[37;40m"},
    {ColorMode::Eight,     Blue,       Black, LightRed,   Blue,  "\x1b[1;31;44m"},
    {ColorMode::Monochrome, LightGrey, Black, LightGreen, Black, "\x1b[1m"},
    {ColorMode::Monochrome, LightGreen, Black, White,     Green, ""},
    {ColorMode::Monochrome, LightGreen, Black, Green,     Black, "\x1b[m"},
    {ColorMode::Monochrome, -1,        -1,    LightGrey,  Black, ""},
    {ColorMode::Monochrome, -1,        -1,    DarkGrey,   Black, "\x1b[1m"},
    {ColorMode::TrueColor, LightGrey,  Black, DarkGrey,   Black, "\x1b[38;2;85;85;85m"},
    {ColorMode::TrueColor, LightGrey,  Black, LightGreen, Brown, "\x1b[38;2;85;255;85;48;2;170;85;0m"},
    {ColorMode::TrueColor, -1,         -1,    Green,      LightGrey, "\x1b[38;2;0;170;0;48;2;170;170;170m"},
    {ColorMode::AnsiBbs,   LightGrey,  Black, LightGreen, Black, "\x1b[1;32m"},
    {ColorMode::AnsiBbs,   LightGreen, Blue,  Green,      Blue,  "\x1b[0;32;44m"},  // no SGR 22
    {ColorMode::AnsiBbs,   White,      Black, Brown,      Red,   "\x1b[0;33;41m"},
    {ColorMode::AnsiBbs,   Green,      Black, DarkGrey,   Black, "\x1b[1;30m"},
    {ColorMode::AnsiBbs,   DarkGrey,   Black, White,      Cyan,  "\x1b[37;46m"},
    {ColorMode::AnsiBbs,   -1,         -1,    Yellow,     Black, "\x1b[1;33m"},  // after a reset
    {ColorMode::AnsiBbs,   White,      Black, LightGrey,  Black, "\x1b[0m"},
    {ColorMode::AnsiBbs,   White,      Blue,  LightGrey,  Blue,  "\x1b[0;44m"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(SgrChange(c.mode, c.fromFg, c.fromBg, c.fg, c.bg), c.sgr)
        << int(c.mode) << ": " << c.fromFg << "/" << c.fromBg << " -> " << c.fg << "/" << c.bg;
  }
}

TEST(PresenterPark, CursorGoesBelowTheLowestTextInTheTerminalsColours) {
  struct Case {
    int textRow;  // 0: no text
    int terminalRows;
    int cursorRow;
    int scrolls;
  };
  for (Case c : {Case{0, 25, 1, 0}, Case{5, 25, 6, 0}, Case{24, 25, 25, 0}, Case{24, 24, 24, 1}}) {
    Presenter presenter(AnsiCaps(ColorMode::Sixteen));
    Emulator terminal(Strictness::LikeXterm, ColorMode::Sixteen, true, c.terminalRows);
    Screen screen = BlankScreen();
    if (c.textRow > 0) Write(screen, c.textRow, 3, "text", White);
    screen.At(10, 1).bg = Black;  // a black blank is no text
    ASSERT_EQ(terminal.Feed(presenter.Frame(screen)), "") << c.textRow;
    ASSERT_EQ(terminal.Feed(presenter.Park(c.terminalRows)), "") << c.textRow;
    EXPECT_EQ(terminal.Row(), c.cursorRow) << c.textRow;
    EXPECT_EQ(terminal.Column(), 1) << c.textRow;
    EXPECT_EQ(terminal.Scrolls(), c.scrolls) << c.textRow;
  }
}

// Where the colours are reset right behind the park, only a scroll, which fills the new
// row in the colours set, is preceded by a reset.
TEST(PresenterPark, ResetsOnlyBeforeAScrollWhenAResetFollows) {
  for (int terminalRows : {25, 24}) {
    Presenter presenter(AnsiCaps(ColorMode::Sixteen));
    Screen screen = BlankScreen();
    Write(screen, 24, 3, "text", White);
    presenter.Frame(screen);
    std::string park = presenter.Park(terminalRows, true);
    EXPECT_EQ(park.starts_with("\x1b[m"), terminalRows == 24) << park;
    EXPECT_TRUE(park.ends_with("\n")) << park;
  }
}

TEST(PresenterNotice, OneLineCutToTheTerminalsWidth) {
  Presenter presenter(AnsiCaps(ColorMode::Sixteen));
  EXPECT_EQ(presenter.SizeNotice(80),
            "\x1b[m\x1b[H\x1b[JPlease make the terminal at least 80×24.\x1b[?25l");
  EXPECT_EQ(presenter.SizeNotice(11), "\x1b[m\x1b[H\x1b[JPlease make\x1b[?25l");
  // After the notice the next frame repaints everything.
  EXPECT_EQ(presenter.Frame(BlankScreen()).substr(0, 3), "\x1b[m");
}

TEST(PresenterAnsiBbs, CellsAreTheirBytesAndMotionsAreTheOldestOnes) {
  Presenter presenter(AnsiBbsCaps(CellEncoding::Cp437));
  Screen screen = BlankScreen();
  // A reset gives light grey on black; after erasing the whole screen the cursor stands
  // at home on one terminal and where it was on another.
  EXPECT_EQ(presenter.Frame(screen), "\x1b[0m\x1b[2J\x1b[?25l");
  Write(screen, 1, 1, "\xDB\xB0\x84\xC9\x01\x7F\xFF", LightGrey);
  EXPECT_EQ(presenter.Frame(screen), "\x1b[H\xDB\xB0\x84\xC9??\xFF");
  // Down in the same column: no bare line feed, which a telnet client may turn into CR LF;
  // no CHA or VPA either.
  Write(screen, 3, 8, "x", LightGrey);
  Write(screen, 3, 40, "y", LightGrey);
  EXPECT_EQ(presenter.Frame(screen), "\x1b[2Bx\x1b[31Cy");
  Write(screen, 4, 1, "z", LightGrey);
  EXPECT_EQ(presenter.Frame(screen), "\r\nz");
  screen.cursorVisible = true;  // shown, with no cursor shape
  screen.cursorRow = screen.cursorColumn = 1;
  EXPECT_EQ(presenter.Frame(screen), "\x1b[H\x1b[?25h");
  // One column left is CUB, never a backspace, which an ANSI renderer may draw.
  screen.cursorColumn = 3;
  presenter.Frame(screen);
  screen.cursorColumn = 2;
  EXPECT_EQ(presenter.Frame(screen), "\x1b[D");
  EXPECT_EQ(presenter.SizeNotice(80),
            "\x1b[0m\x1b[2J\x1b[HPlease make the terminal at least 80x24.\x1b[?25l");
}

// A run of one glyph goes as the glyph and a REP where the terminal has it and that is
// shorter; cells that already show it are written again only on the way to one that
// does not.
TEST(PresenterRepeat, RunsOfOneGlyphGoAsRepWhereThatIsShorter) {
  TerminalCaps caps = AnsiCaps(ColorMode::Sixteen);
  caps.repeatGlyph = true;
  Presenter presenter(caps);
  Screen screen = BlankScreen();
  presenter.Frame(screen);
  for (int column = 1; column <= 80; ++column) screen.At(2, column) = Cell{0xC4, DarkGrey, Black};
  Write(screen, 3, 1, "aaaa", LightGrey);
  EXPECT_EQ(presenter.Frame(screen), "\n\naaaa\x1b[2H\x1b[90m\u2500\x1b[79b");
  screen.At(2, 5) = screen.At(2, 80) = Cell{0xCD, DarkGrey, Black};
  screen.At(2, 6) = Cell{0xCD, DarkGrey, Black};
  EXPECT_EQ(presenter.Frame(screen), "\x1b[5G\u2550\u2550\x1b[80G\u2550");
  Write(screen, 3, 1, "bbbbbbbb", LightGrey);
  EXPECT_EQ(presenter.Frame(screen), "\r\n\x1b[37mb\x1b[7b");
}

// Random sequences of screens, each drawn over the last, replayed through the emulator
// on each kind of terminal.
struct Terminal {
  std::string name;
  TerminalCaps caps;
  int columns;
};

std::vector<Terminal> Terminals() {
  std::vector<Terminal> terminals;
  terminals.push_back({"16 colours", AnsiCaps(ColorMode::Sixteen), 80});
  TerminalCaps repeating = AnsiCaps(ColorMode::Sixteen);
  repeating.repeatGlyph = true;
  terminals.push_back({"16 colours with REP", repeating, 80});
  terminals.push_back({"REP, wider than 80", repeating, 100});
  terminals.push_back({"8 colours", AnsiCaps(ColorMode::Eight), 80});
  terminals.push_back({"24-bit", AnsiCaps(ColorMode::TrueColor), 80});
  terminals.push_back({"wider than 80", AnsiCaps(ColorMode::Sixteen), 100});
  TerminalCaps noBce = AnsiCaps(ColorMode::Sixteen);
  noBce.backgroundColorErase = false;
  terminals.push_back({"no bce", noBce, 80});
  TerminalCaps cupOnly = AnsiCaps(ColorMode::Sixteen);
  cupOnly.cursorAddress = [](int row, int column) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  };
  cupOnly.clearToLineEnd.clear();
  cupOnly.columnAddress = cupOnly.rowAddress = false;
  terminals.push_back({"cup only", cupOnly, 80});
  terminals.push_back({"ANSI-BBS, code page 437", AnsiBbsCaps(CellEncoding::Cp437), 80});
  terminals.push_back({"ANSI-BBS, UTF-8", AnsiBbsCaps(CellEncoding::Utf8), 80});
  return terminals;
}

void Mutate(Screen& screen, std::mt19937& random) {
  auto pick = [&random](int n) { return static_cast<int>(random() % n); };
  switch (pick(7)) {
    case 0: {  // clear in a background
      std::uint8_t bg = static_cast<std::uint8_t>(pick(3) == 0 ? pick(8) : Black);
      for (Cell& cell : screen.cells) cell = Cell{' ', LightGrey, bg};
      break;
    }
    case 1: {  // a long row of box characters
      int row = 1 + pick(25);
      for (int c = 1; c <= 80; ++c) screen.At(row, c) = Cell{0xC4, DarkGrey, Black};
      break;
    }
    case 2: {  // the same text in a new colour, as the animations do
      int row = 1 + pick(24), column = 1 + pick(80);
      std::uint8_t fg = static_cast<std::uint8_t>(pick(16));
      for (int n = pick(20); n >= 0 && column <= 80; --n) screen.At(row, column++).fg = fg;
      break;
    }
    default: {  // pieces of text
      for (int k = pick(8); k >= 0; --k) {
        int row = 1 + pick(24), column = 1 + pick(80);
        std::uint8_t fg = static_cast<std::uint8_t>(pick(16));
        std::uint8_t bg = static_cast<std::uint8_t>(pick(4) == 0 ? pick(8) : Black);
        for (int n = pick(12); n >= 0 && column <= 80; --n, ++column) {
          std::uint8_t ch = static_cast<std::uint8_t>(pick(3) == 0 ? ' ' : pick(256));
          screen.At(row, column) = Cell{ch, fg, bg};
        }
      }
    }
  }
  screen.cursorVisible = pick(3) != 0;
  screen.cursorRow = 1 + pick(24);
  screen.cursorColumn = 1 + pick(81);
}

TEST(PresenterReplay, RandomScreensAreShownExactlyOnEveryTerminal) {
  for (const Terminal& kind : Terminals()) {
    Presenter presenter(kind.caps);
    Emulator terminal(Strictness::LikeXterm, kind.caps.colorMode, kind.caps.backgroundColorErase,
                      25, kind.columns);
    std::mt19937 random(7);
    Screen screen = BlankScreen();
    for (int frame = 0; frame < 300; ++frame) {
      Mutate(screen, random);
      if (frame % 97 == 50) presenter.Invalidate();
      std::string bytes = presenter.Frame(screen);
      CellEncoding cells = kind.caps.cellEncoding;
      if (cells == CellEncoding::Cp437) bytes = testing::Cp437AsUtf8(bytes);
      ASSERT_EQ(terminal.Feed(bytes), "") << kind.name << ", frame " << frame;
      ExpectShows(terminal, screen, kind.name + ", frame " + std::to_string(frame), cells);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Frames cut to a few bytes, a newer screen often taking over before the last part:
// each part goes on from what the ones before showed, and once the screens stop
// changing the terminal shows the newest exactly. Room for the whole frame changes
// nothing: the bytes are those of an uncut frame.
TEST(PresenterReplay, FramesInPartsEndOnTheNewestScreenOnEveryTerminal) {
  for (const Terminal& kind : Terminals()) {
    Presenter presenter(kind.caps), uncut(kind.caps);
    Emulator terminal(Strictness::LikeXterm, kind.caps.colorMode, kind.caps.backgroundColorErase,
                      25, kind.columns);
    std::mt19937 random(5);
    auto feed = [&](std::string bytes) {
      if (kind.caps.cellEncoding == CellEncoding::Cp437) bytes = testing::Cp437AsUtf8(bytes);
      return terminal.Feed(bytes);
    };
    Screen screen = BlankScreen();
    for (int frame = 0; frame < 200; ++frame) {
      Mutate(screen, random);
      if (frame % 89 == 40) presenter.Invalidate();
      for (auto parts = random() % 4; parts > 0; --parts) {
        std::string part = presenter.Frame(screen, 1 + random() % 60);
        ASSERT_EQ(feed(part), "") << kind.name << ", frame " << frame;
        if (!presenter.Cut()) break;
        EXPECT_FALSE(part.empty());
      }
    }
    int parts = 0;
    for (bool cut = true; cut; cut = presenter.Cut(), ++parts) {
      ASSERT_EQ(feed(presenter.Frame(screen, 8)), "") << kind.name;
      ASSERT_LT(parts, 100) << kind.name;
    }
    ExpectShows(terminal, screen, kind.name + ", at the end", kind.caps.cellEncoding);
    // With room for everything, a frame is what it would be uncut.
    Screen next = screen;
    Mutate(next, random);
    uncut.Frame(screen);
    presenter.Invalidate();
    presenter.Frame(screen);
    EXPECT_EQ(presenter.Frame(next, 100'000), uncut.Frame(next)) << kind.name;
    EXPECT_FALSE(presenter.Cut());
  }
}

// A terminal without colours is sent no colour at all (the emulator refuses any SGR
// but 0 and 1); the glyphs stand, and the bright foregrounds are bold.
TEST(PresenterReplay, WithoutColoursGlyphsAndBrightnessStand) {
  TerminalCaps caps = AnsiCaps(ColorMode::Monochrome);
  caps.backgroundColorErase = false;
  Presenter presenter(caps);
  Emulator terminal(Strictness::LikeXterm, ColorMode::Monochrome, false);
  std::mt19937 random(11);
  Screen screen = BlankScreen();
  for (int frame = 0; frame < 200; ++frame) {
    Mutate(screen, random);
    ASSERT_EQ(terminal.Feed(presenter.Frame(screen)), "") << "frame " << frame;
    for (int row = 1; row <= WindowRows; ++row) {
      for (int column = 1; column <= ScreenColumns; ++column) {
        const Cell& want = screen.At(row, column);
        char32_t glyph = GlyphOf(want.ch);
        ASSERT_EQ(terminal.At(row, column).glyph, glyph) << frame << ": " << row << "," << column;
        if (IsBlankGlyph(glyph)) continue;
        ASSERT_EQ(terminal.At(row, column).fg, want.fg & 8)
            << frame << ": " << row << "," << column;
      }
    }
  }
}

}  // namespace
}  // namespace vrx
