// The presenter: the exact bytes of small frames (motions, colours only where they
// change, glyphs, cursor), the three colour modes, and, replayed through a small
// terminal emulator, random sequences of screens shown exactly on every kind of
// terminal the presenter knows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/presenter.h"

namespace vrx {
namespace {

// Enough of an xterm to replay what the presenter sends: cursor motions with the
// deferred wrap of the last column, SGR colours, erasing with or without the
// background colour, UTF-8 glyphs. Anything else fails the test.
class Emulator {
 public:
  Emulator(int rows, int columns, bool backgroundColorErase, ColorMode mode)
      : rows_(rows),
        columns_(columns),
        bce_(backgroundColorErase),
        mode_(mode),
        cells_(rows * columns) {}

  struct Shown {
    char32_t glyph = U' ';
    int fg = -1;  // -1: the terminal's default
    int bg = -1;
  };

  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = Escape(bytes, i);
      } else if (b == '\r') {
        column_ = 1, pending_ = false, ++i;
      } else if (b == '\n') {
        LineFeed(), ++i;
      } else if (b == '\b') {
        column_ = std::max(1, column_ - 1), pending_ = false, ++i;
      } else if (b == 0x0F) {
        ++i;  // shift-in, part of some sgr0 strings
      } else {
        ASSERT_GE(b, 0x20) << "control byte " << int(b);
        i = Glyph(bytes, i);
      }
    }
  }

  const Shown& At(int row, int column) const { return cells_[(row - 1) * columns_ + column - 1]; }
  int Row() const { return row_; }
  int Column() const { return column_; }
  bool CursorVisible() const { return cursorVisible_; }
  bool Underline() const { return underline_; }
  int Scrolls() const { return scrolls_; }

 private:
  Shown& Cell(int row, int column) { return cells_[(row - 1) * columns_ + column - 1]; }

  int ShownForeground() const {
    if (mode_ == ColorMode::Eight && bold_ && fg_ >= 0 && fg_ < 8) return fg_ + 8;
    return fg_;
  }
  Shown Blank() const { return Shown{U' ', fg_, bce_ ? bg_ : -1}; }

  void LineFeed() {
    pending_ = false;
    if (row_ < rows_) {
      ++row_;
      return;
    }
    ++scrolls_;
    cells_.erase(cells_.begin(), cells_.begin() + columns_);
    cells_.resize(rows_ * columns_, Blank());
  }

  std::size_t Glyph(std::string_view bytes, std::size_t i) {
    auto lead = static_cast<unsigned char>(bytes[i]);
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t codePoint = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
    if (pending_) {
      column_ = 1;
      LineFeed();
    }
    Cell(row_, column_) = Shown{codePoint, ShownForeground(), bg_};
    if (column_ == columns_) {
      pending_ = true;
    } else {
      ++column_;
    }
    return i + length;
  }

  std::size_t Escape(std::string_view bytes, std::size_t i) {
    if (bytes.substr(i, 3) == "\x1b(B") return i + 3;
    EXPECT_EQ(bytes[i + 1], '[') << "unexpected escape at " << i;
    std::size_t end = i + 2;
    while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
    std::string parameters(bytes.substr(i + 2, end - i - 2));
    Csi(parameters, bytes[end]);
    return end + 1;
  }

  static std::vector<int> Numbers(const std::string& parameters) {
    std::vector<int> numbers{0};
    for (char c : parameters) {
      if (c == ';') {
        numbers.push_back(0);
      } else {
        numbers.back() = numbers.back() * 10 + (c - '0');
      }
    }
    return numbers;
  }

  void Csi(const std::string& parameters, char final) {
    std::string sequence = parameters + final;
    if (sequence == "?25l") return void(cursorVisible_ = false);
    if (sequence == "?25h") return void(cursorVisible_ = true);
    if (sequence == "4 q") return void(underline_ = true);
    ASSERT_EQ(parameters.find_first_not_of("0123456789;"), std::string::npos)
        << "unexpected CSI " << parameters << final;
    std::vector<int> n = Numbers(parameters);
    int first = std::max(n[0], 1);
    switch (final) {
      case 'H':
        MoveTo(first, n.size() > 1 ? std::max(n[1], 1) : 1);
        break;
      case 'G':
        MoveTo(row_, first);
        break;
      case 'd':
        MoveTo(first, column_);
        break;
      case 'C':
        MoveTo(row_, std::min(column_ + first, columns_));
        break;
      case 'D':
        MoveTo(row_, std::max(column_ - first, 1));
        break;
      case 'A':
        MoveTo(std::max(row_ - first, 1), column_);
        break;
      case 'B':
        MoveTo(std::min(row_ + first, rows_), column_);
        break;
      case 'J':
        ASSERT_EQ(n[0], 0);
        for (int c = column_; c <= columns_; ++c) Cell(row_, c) = Blank();
        for (int r = row_ + 1; r <= rows_; ++r) {
          for (int c = 1; c <= columns_; ++c) Cell(r, c) = Blank();
        }
        break;
      case 'K':
        ASSERT_EQ(n[0], 0);
        for (int c = column_; c <= columns_; ++c) Cell(row_, c) = Blank();
        break;
      case 'm':
        Sgr(n);
        break;
      default:
        FAIL() << "unexpected CSI final " << final;
    }
  }

  void MoveTo(int row, int column) { row_ = row, column_ = column, pending_ = false; }

  void Sgr(const std::vector<int>& n) {
    for (std::size_t k = 0; k < n.size(); ++k) {
      int p = n[k];
      if (p == 0) {
        fg_ = bg_ = -1, bold_ = false;
      } else if (p == 1) {
        bold_ = true;
      } else if (p == 22) {
        bold_ = false;
      } else if (p >= 30 && p <= 37) {
        fg_ = p - 30;
      } else if (p >= 90 && p <= 97) {
        fg_ = p - 90 + 8;
      } else if (p >= 40 && p <= 47) {
        bg_ = p - 40;
      } else if ((p == 38 || p == 48) && k + 4 < n.size() && n[k + 1] == 2) {
        std::uint32_t rgb = (n[k + 2] << 16) | (n[k + 3] << 8) | n[k + 4];
        int color = -1;
        for (int c = 0; c < 16; ++c) {
          if (PcPalette[c] == rgb) color = c;
        }
        ASSERT_GE(color, 0) << "RGB not of the palette";
        (p == 38 ? fg_ : bg_) = color;
        k += 4;
      } else {
        FAIL() << "unexpected SGR " << p;
      }
    }
  }

  int rows_, columns_;
  bool bce_;
  ColorMode mode_;
  std::vector<Shown> cells_;
  int row_ = 1, column_ = 1;
  bool pending_ = false;
  int fg_ = -1, bg_ = -1;
  bool bold_ = false;
  bool cursorVisible_ = true;
  bool underline_ = false;
  int scrolls_ = 0;
};

bool IsBlankGlyph(char32_t glyph) {
  return glyph == U' ';
}

// Rows 1 to 24 and the cursor as the model holds them; fg is not compared under blanks.
void ExpectShows(const Emulator& terminal, const Screen& screen, const std::string& where) {
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& want = screen.At(row, column);
      const Emulator::Shown& got = terminal.At(row, column);
      char32_t glyph = GlyphOf(want.ch);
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
  EXPECT_EQ(presenter.Frame(screen), "\x1b[3DXbY");  // back from behind "abc", then one run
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
    {ColorMode::Eight,     LightGrey,  Black, LightGreen, Black, "\x1b[1;32m"},
    {ColorMode::Eight,     LightGreen, Black, Green,      Black, "\x1b[22m"},
    {ColorMode::Eight,     Green,      Black, DarkGrey,   Black, "\x1b[1;30m"},
    {ColorMode::Eight,     DarkGrey,   Black, White,      Black, "\x1b[37m"},
    {ColorMode::Eight,     -1,         -1,    LightGrey,  Black, "\x1b[37;40m"},
    {ColorMode::TrueColor, LightGrey,  Black, DarkGrey,   Black, "\x1b[38;2;85;85;85m"},
    {ColorMode::TrueColor, LightGrey,  Black, LightGreen, Brown, "\x1b[38;2;85;255;85;48;2;170;85;0m"},
    {ColorMode::TrueColor, -1,         -1,    Green,      LightGrey, "\x1b[38;2;0;170;0;48;2;170;170;170m"},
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
    Emulator terminal(c.terminalRows, 80, true, ColorMode::Sixteen);
    Screen screen = BlankScreen();
    if (c.textRow > 0) Write(screen, c.textRow, 3, "text", White);
    screen.At(10, 1).bg = Black;  // a black blank is no text
    terminal.Feed(presenter.Frame(screen));
    terminal.Feed(presenter.Park(c.terminalRows));
    EXPECT_EQ(terminal.Row(), c.cursorRow) << c.textRow;
    EXPECT_EQ(terminal.Column(), 1) << c.textRow;
    EXPECT_EQ(terminal.Scrolls(), c.scrolls) << c.textRow;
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
    Emulator terminal(25, kind.columns, kind.caps.backgroundColorErase, kind.caps.colorMode);
    std::mt19937 random(7);
    Screen screen = BlankScreen();
    for (int frame = 0; frame < 300; ++frame) {
      Mutate(screen, random);
      if (frame % 97 == 50) presenter.Invalidate();
      terminal.Feed(presenter.Frame(screen));
      ExpectShows(terminal, screen, kind.name + ", frame " + std::to_string(frame));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace vrx
