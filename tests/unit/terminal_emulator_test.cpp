// The test terminal emulator itself: the presenter's checks are only as good as its
// refusals, so each edge a real terminal could read two ways must be refused when it
// is made unambiguous, and taken as xterm takes it otherwise.
#include <gtest/gtest.h>

#include <string>

#include "support/terminal_emulator.h"

namespace vrx::testing {
namespace {

TEST(TerminalEmulator, RefusesWhatTerminalsReadTwoWaysAndOtherwiseTakesItAsXterm) {
  struct Case {
    std::string bytes;
    std::string refusal;       // when unambiguous
    int row, column, scrolls;  // like xterm
  };
  // clang-format off
  const Case cases[] = {
    {"\x1b[5;80Hxy",   "a glyph right after a glyph in the last column", 6, 2, 0},
    {"\x1b[5;80Hx\n",  "LF right after a glyph in the last column",      6, 80, 0},
    {"\x1b[5;80Hx\x1b[2D", "2D right after a glyph in the last column",  5, 78, 0},
    {"\x1b[25;1H\n",   "LF on the last row scrolls",                     25, 1, 1},
    {"\b",             "BS in column 1",                                 1, 1, 0},
    {"\x1b[99C",       "a motion past the edge to 1,100",                1, 80, 0},
    {"\x1b[30;1H",     "a motion past the edge to 30,1",                 25, 1, 0},
    {"\x1b[25;1Hx",    "a glyph on row 25",                              25, 2, 0},
    {"\x1b[5;79Hx\x1b[2b", "a glyph right after a glyph in the last column", 6, 2, 0},
    {"\x1b[5;5H\x1b[2Jx", "a glyph after erasing the whole screen",        5, 6, 0},
    {"\x1b[5;5H\x1b[2J\x1b[A", "CSI A after erasing the whole screen",     4, 5, 0},
    {"\x1b[5;5H\x1b[2J\r", "control byte 13 after erasing the whole screen", 5, 1, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    TerminalEmulator strict(Strictness::Unambiguous, ColorMode::Sixteen, true);
    EXPECT_EQ(strict.Feed(c.bytes), c.refusal) << c.bytes;
    TerminalEmulator xterm(Strictness::LikeXterm, ColorMode::Sixteen, true);
    EXPECT_EQ(xterm.Feed(c.bytes), "") << c.bytes;
    EXPECT_EQ(xterm.Row(), c.row) << c.bytes;
    EXPECT_EQ(xterm.Column(), c.column) << c.bytes;
    EXPECT_EQ(xterm.Scrolls(), c.scrolls) << c.bytes;
  }
}

TEST(TerminalEmulator, RefusesWhatThePresenterDoesNotSendInEitherStrictness) {
  struct Case {
    ColorMode mode;
    std::string bytes;
    std::string refusal;
  };
  // clang-format off
  const Case cases[] = {
    {ColorMode::Sixteen,   "\x1b[1m",            "SGR 1 in this colour mode"},
    {ColorMode::Eight,     "\x1b[92m",           "SGR 92 in this colour mode"},
    {ColorMode::TrueColor, "\x1b[32m",           "SGR 32 in this colour mode"},
    {ColorMode::TrueColor, "\x1b[38;2;1;2;3m",   "an RGB colour outside the palette"},
    {ColorMode::Sixteen,   "\x1b[1K",            "unknown CSI 1K"},
    {ColorMode::Sixteen,   "\x1b[1J",            "unknown CSI 1J"},
    {ColorMode::Sixteen,   "x\r\x1b[2b",         "REP with no glyph right before it"},
    {ColorMode::Sixteen,   "x\x1b[m\x1b[2b",     "REP with no glyph right before it"},
    {ColorMode::Sixteen,   "\x1b[?7l",           "unknown CSI ?7l"},
    {ColorMode::Sixteen,   "\x1b(B",             "an escape that is not CSI"},
    {ColorMode::Sixteen,   "\x1b[3",             "a CSI cut off at the end of the frame"},
    {ColorMode::Sixteen,   "\xe2\x96",           "a glyph cut off at the end of the frame"},
    {ColorMode::Sixteen,   "\x0f",               "control byte 15"},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (Strictness strictness : {Strictness::Unambiguous, Strictness::LikeXterm}) {
      TerminalEmulator terminal(strictness, c.mode, true);
      EXPECT_EQ(terminal.Feed(c.bytes), c.refusal) << c.bytes;
    }
  }
}

TEST(TerminalEmulator, ShowsColoursAndErasesInTheBackgroundOnlyWithBce) {
  for (bool bce : {true, false}) {
    TerminalEmulator terminal(Strictness::Unambiguous, ColorMode::Eight, bce);
    ASSERT_EQ(terminal.Feed("\x1b[1;32;44mA\x1b[22mB\x1b[K"), "");
    EXPECT_EQ(terminal.At(1, 1).glyph, U'A');
    EXPECT_EQ(terminal.At(1, 1).fg, LightGreen);  // bold is bright on eight colours
    EXPECT_EQ(terminal.At(1, 2).fg, Green);
    EXPECT_EQ(terminal.At(1, 2).bg, Blue);
    EXPECT_EQ(terminal.At(1, 80).glyph, U' ');
    EXPECT_EQ(terminal.At(1, 80).bg, bce ? Blue : -1);
    EXPECT_EQ(terminal.At(2, 1).glyph, U'?');  // never written: unknown
  }
}

TEST(TerminalEmulator, RepeatsTheGlyphBeforeRepAndErasesTheWholeScreenLeavingTheCursor) {
  TerminalEmulator terminal(Strictness::LikeXterm, ColorMode::Eight, true);
  ASSERT_EQ(terminal.Feed("\x1b[3;2H\x1b[1;32;44m\xe2\x94\x80\x1b[3bx"), "");
  for (int column = 2; column <= 5; ++column) {
    EXPECT_EQ(terminal.At(3, column).glyph, U'\u2500') << column;
    EXPECT_EQ(terminal.At(3, column).fg, LightGreen) << column;
  }
  EXPECT_EQ(terminal.At(3, 6).glyph, U'x');
  ASSERT_EQ(terminal.Feed("\x1b[2J"), "");
  EXPECT_EQ(terminal.At(1, 1).glyph, U' ');
  EXPECT_EQ(terminal.At(25, 80).bg, Blue);
  EXPECT_EQ(terminal.Row(), 3);
  EXPECT_EQ(terminal.Column(), 7);
}

TEST(TerminalEmulator, AnAnsiBbsResetGivesLightGreyOnBlack) {
  TerminalEmulator terminal(Strictness::Unambiguous, ColorMode::AnsiBbs, true);
  ASSERT_EQ(terminal.Feed("a\x1b[1;33;41mb\x1b[0mc\x1b[1md"), "");
  EXPECT_EQ(terminal.At(1, 1).fg, LightGrey);
  EXPECT_EQ(terminal.At(1, 1).bg, Black);
  EXPECT_EQ(terminal.At(1, 2).fg, Yellow);
  EXPECT_EQ(terminal.At(1, 3).fg, LightGrey);
  EXPECT_EQ(terminal.At(1, 3).bg, Black);
  EXPECT_EQ(terminal.At(1, 4).fg, White);
}

}  // namespace
}  // namespace vrx::testing
