// The logo and the main menu on the scripted device: the logo against the rows,
// columns, colours and free cells it must keep; the first menu screen; the keys and
// the highlight and cursor they leave; keys typed ahead during the title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp437.h"
#include "flow/logo_art.h"
#include "flow/main_menu.h"
#include "flow/title_reveal.h"
#include "support/golden.h"
#include "support/scripted_device.h"

namespace vrx {
namespace {

struct Ink {  // foreground/background
  int foreground;
  int background;
  friend bool operator==(const Ink&, const Ink&) = default;
};
// A cell shows something when it holds a glyph or a coloured background.
bool Shows(const Cell& cell) {
  return cell.ch != ' ' || cell.bg != Black;
}

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console.SetColor(LightGrey, Black);
    console.ClearScreen();
    console.SetCursorVisible(false);
  }
  const Screen& GetScreen() const { return console.GetScreen(); }
  std::pair<int, int> Cursor() const { return {console.CursorRow(), console.CursorColumn()}; }

  ScriptedDevice device;
  Console console{device};
};

// Where the logo may stand, row by row: the first and last column it uses, and the
// colours allowed in each stretch of columns. A stretch marked `filled` must show in
// every cell; cells of the row outside every stretch must show nothing.
struct Stretch {
  int from;
  int to;
  std::vector<Ink> inks;
  bool filled = false;
};
struct LogoRule {
  int row;
  int first;
  int last;
  std::vector<Stretch> stretches;
};

const std::vector<LogoRule>& LogoRules() {
  // clang-format off
  static const std::vector<LogoRule> rules = {
      {3, 49, 55, {{49, 55, {{15, 0}}}}},
      {4, 46, 56, {{46, 56, {{15, 0}}}}},
      {5, 17, 57, {{17, 57, {{15, 0}}}}},
      {6, 15, 55, {{15, 55, {{15, 0}}}}},
      {7, 13, 56, {{13, 56, {{15, 0}, {10, 0}}}}},
      {8, 12, 54, {{12, 17, {{15, 0}}}, {19, 54, {{10, 2}, {2, 0}, {10, 0}}}}},
      {9, 13, 55, {{13, 17, {{15, 0}}}, {19, 53, {{10, 2}, {2, 0}, {8, 0}}}, {55, 55, {{15, 0}}}}},
      {10, 19, 55, {{19, 53, {{10, 2}, {2, 0}}}, {55, 55, {{7, 0}}}}},
      {11, 17, 55, {{17, 17, {{7, 0}}}, {19, 54, {{2, 0}, {8, 0}, {10, 2}}}, {55, 55, {{7, 0}}}}},
      {12, 17, 56, {{17, 17, {{7, 0}}}, {19, 26, {{2, 0}, {10, 2}}}, {27, 29, {{0, 2}}, true},
                    {30, 54, {{2, 0}, {10, 2}}}, {55, 56, {{7, 0}}}}},
      {13, 17, 57, {{17, 57, {{7, 0}, {2, 0}}}}},
      {14, 21, 58, {{21, 58, {{7, 0}, {2, 0}}}}},
      {15, 21, 56, {{21, 56, {{7, 0}}}}},
      {16, 21, 55, {{21, 21, {{7, 0}}}, {43, 55, {{7, 0}}}}},  // columns 22 to 42 are the menu's
      {17, 48, 53, {{48, 53, {{7, 0}}}}},
  };
  // clang-format on
  return rules;
}

const Stretch* StretchOf(const LogoRule& rule, int column) {
  for (const Stretch& stretch : rule.stretches) {
    if (column >= stretch.from && column <= stretch.to) return &stretch;
  }
  return nullptr;
}

bool Allows(const Stretch& stretch, const Cell& cell) {
  Ink ink{cell.fg, cell.bg};
  for (const Ink& allowed : stretch.inks) {
    if (allowed == ink) return true;
  }
  return false;
}

TEST_F(MainMenuTest, LogoKeepsToItsRowsColumnsAndColours) {
  DrawLogo(console);
  const Screen& screen = GetScreen();
  for (const LogoRule& rule : LogoRules()) {
    int first = 0;
    int last = 0;
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& cell = screen.At(rule.row, column);
      const Stretch* stretch = StretchOf(rule, column);
      if (stretch && stretch->filled) {
        EXPECT_TRUE(Shows(cell) && cell.ch != ' ')
            << "row " << rule.row << ", column " << column << " must hold a glyph";
      }
      if (!Shows(cell)) continue;
      if (first == 0) first = column;
      last = column;
      ASSERT_NE(stretch, nullptr) << "row " << rule.row << ", column " << column;
      EXPECT_TRUE(Allows(*stretch, cell)) << "row " << rule.row << ", column " << column
                                          << ": colours " << int(cell.fg) << "/" << int(cell.bg);
    }
    EXPECT_EQ(first, rule.first) << "row " << rule.row;
    EXPECT_EQ(last, rule.last) << "row " << rule.row;
  }
}

TEST_F(MainMenuTest, LogoAlternatesWhiteAndLightGreenInRow7) {
  DrawLogo(console);
  std::vector<std::uint8_t> runs;
  for (int column = 13; column <= 56; ++column) {
    const Cell& cell = GetScreen().At(7, column);
    if (Shows(cell) && (runs.empty() || runs.back() != cell.fg)) runs.push_back(cell.fg);
  }
  EXPECT_GE(runs.size(), 3u) << "white and light green in alternating runs";
}

TEST_F(MainMenuTest, LogoUsesOnlyBlockAndShadeCharactersAndLeavesTheRestBlank) {
  constexpr Cp437Text blockCharacters(" █▄▀▐▌░▒▓");
  const std::string allowed(blockCharacters.View());
  DrawLogo(console);
  const Screen& screen = GetScreen();
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& cell = screen.At(row, column);
      bool insideLogo = row >= 3 && row <= 17 && column >= 12 && column <= 58;
      if (!insideLogo) {
        EXPECT_FALSE(Shows(cell)) << "row " << row << ", column " << column;
        continue;
      }
      EXPECT_NE(allowed.find(static_cast<char>(cell.ch)), std::string::npos)
          << "row " << row << ", column " << column;
    }
  }
  EXPECT_EQ(Cursor(), std::make_pair(19, 1));
}

TEST_F(MainMenuTest, LogoLeavesFreeEveryCellTheMenuWrites) {
  struct Free {
    int row;
    int from;
    int to;
  };
  DrawLogo(console);
  for (Free free : {Free{16, 22, 42}, Free{17, 22, 45}, Free{18, 1, 80}, Free{19, 22, 37}}) {
    for (int column = free.from; column <= free.to; ++column) {
      EXPECT_FALSE(Shows(GetScreen().At(free.row, column)))
          << "row " << free.row << ", column " << column;
    }
  }
}

TEST_F(MainMenuTest, FirstScreenShowsLogoAndItemsWithTheFirstHighlighted) {
  device.Type("\x1b");
  EXPECT_EQ(MainMenu(console), MenuChoice::Escaped);
  vrx::testing::ExpectScreenMatchesGolden(GetScreen(), "menu.txt");
  EXPECT_EQ(Cursor(), std::make_pair(16, 43));
  EXPECT_FALSE(GetScreen().cursorVisible);
  EXPECT_EQ(console.Foreground(), LightGreen);
  EXPECT_EQ(console.Background(), Black);
  EXPECT_TRUE(device.Pauses().empty());
}

// The item drawn light green, or 0 when none or more than one is.
int HighlightedItem(const Screen& screen) {
  int found = 0;
  for (int item = 1; item <= MenuItemCount; ++item) {
    std::uint8_t fg = screen.At(MenuTopRow + item, 27).fg;
    if (fg == LightGreen) {
      if (found != 0) return 0;
      found = item;
    } else if (fg != Green) {
      return 0;
    }
  }
  return found;
}

TEST_F(MainMenuTest, KeysMoveTheHighlightAndPickOrLeave) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    MenuChoice choice;
    int highlighted;
    std::pair<int, int> cursor;  // (16, 43) only while nothing was redrawn
  };
  const Key enter = CharKey(Enter), esc = CharKey(Escape);
  // Every key but Up, Down, Enter and Esc; H and P are the arrows' scan codes alone.
  // clang-format off
  const std::vector<Key> ignored = {
      KeyLeft, KeyRight, ExtendedKey(ScanHome), ExtendedKey(ScanPgDn), ExtendedKey(ScanDel),
      ExtendedKey(ScanF1), CharKey('a'), CharKey('Z'), CharKey('7'), CharKey(' '),
      CharKey(Tab), CharKey(Backspace), CharKey('H'), CharKey('P')};
  // clang-format on
  std::vector<Key> ignoredThenEnter = ignored;
  ignoredThenEnter.push_back(enter);
  std::vector<Key> downIgnoredThenEnter = {KeyDown};
  downIgnoredThenEnter.insert(downIgnoredThenEnter.end(), ignored.begin(), ignored.end());
  downIgnoredThenEnter.push_back(enter);

  const Case cases[] = {
      {"Enter at once", {enter}, MenuChoice::Courier, 1, {16, 43}},
      {"Up from item 1 wraps", {KeyUp, enter}, MenuChoice::Quit, 4, {20, 1}},
      {"Down to item 4, then wraps",
       {KeyDown, KeyDown, KeyDown, KeyDown, enter},
       MenuChoice::Courier,
       1,
       {17, 1}},
      {"Down three times", {KeyDown, KeyDown, KeyDown, enter}, MenuChoice::Quit, 4, {20, 1}},
      {"Down then Enter", {KeyDown, enter}, MenuChoice::Site, 2, {18, 1}},
      {"Up twice", {KeyUp, KeyUp, enter}, MenuChoice::Member, 3, {19, 1}},
      {"Up and Down in turn", {KeyUp, KeyDown, enter}, MenuChoice::Courier, 1, {17, 1}},
      {"Down and Up in turn", {KeyDown, KeyUp, enter}, MenuChoice::Courier, 1, {17, 1}},
      {"Esc on item 1", {esc}, MenuChoice::Escaped, 1, {16, 43}},
      {"Esc on item 2", {KeyDown, esc}, MenuChoice::Escaped, 2, {18, 1}},
      {"Esc on item 3", {KeyDown, KeyDown, esc}, MenuChoice::Escaped, 3, {19, 1}},
      {"Esc on item 4", {KeyUp, esc}, MenuChoice::Escaped, 4, {20, 1}},
      {"ignored keys cause no redraw", ignoredThenEnter, MenuChoice::Courier, 1, {16, 43}},
      {"ignored keys after a move", downIgnoredThenEnter, MenuChoice::Site, 2, {18, 1}},
  };
  for (const Case& c : cases) {
    ScriptedDevice script;
    Console menuConsole(script);
    menuConsole.SetCursorVisible(false);
    for (const Key& key : c.keys) script.TypeKey(key);
    EXPECT_EQ(MainMenu(menuConsole), c.choice) << c.name;
    EXPECT_EQ(HighlightedItem(menuConsole.GetScreen()), c.highlighted) << c.name;
    EXPECT_EQ(std::make_pair(menuConsole.CursorRow(), menuConsole.CursorColumn()), c.cursor)
        << c.name;
    EXPECT_EQ(script.KeysLeft(), 0u) << c.name;
  }
}

TEST_F(MainMenuTest, RedrawChangesOnlyTheHighlightAndNothingScrolls) {
  device.Type("\x1b");
  MainMenu(console);
  const std::string first = GetScreen().ToText();

  ScriptedDevice script;
  Console moved(script);
  script.TypeKey(KeyUp);    // to item 4: the redraw's line end lands on row 20
  script.TypeKey(KeyDown);  // and back to item 1
  script.TypeKey(CharKey(Escape));
  MainMenu(moved);
  EXPECT_EQ(moved.GetScreen().ToText(), first);
}

TEST_F(MainMenuTest, HighlightOnTheLastItemLeavesEverythingAboveInPlace) {
  device.Type("\x1b");
  MainMenu(console);
  Screen first = GetScreen();

  ScriptedDevice script;
  Console moved(script);
  script.TypeKey(KeyUp);
  script.TypeKey(CharKey(Escape));
  MainMenu(moved);
  const Screen& screen = moved.GetScreen();
  for (int row = 1; row <= 15; ++row) {
    EXPECT_EQ(screen.RowGlyphs(row), first.RowGlyphs(row)) << "row " << row;
  }
  for (int row = 20; row <= WindowRows; ++row) {
    EXPECT_EQ(screen.RowBytes(row), std::string(ScreenColumns, ' ')) << "row " << row;
  }
  EXPECT_EQ(HighlightedItem(screen), 4);
  EXPECT_EQ(std::make_pair(moved.CursorRow(), moved.CursorColumn()), std::make_pair(20, 1));
}

TEST_F(MainMenuTest, EnterTypedDuringTheTitleRevealPicksTheFirstItem) {
  device.TypeAfterPause(5, CharKey(Enter));
  TitleReveal(console);
  EXPECT_EQ(MainMenu(console), MenuChoice::Courier);
  EXPECT_EQ(HighlightedItem(GetScreen()), 1);
  EXPECT_EQ(Cursor(), std::make_pair(16, 43));
  EXPECT_EQ(device.Pauses().size(), 25u) << "the reveal ran to its end";
}

}  // namespace
}  // namespace vrx
