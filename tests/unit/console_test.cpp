// The console rules: column 80 and the deferred line end, the fit rule, the scroll of
// rows 1 to 24, ClearScreen's background, SetColor with one argument, bad arguments.
#include <gtest/gtest.h>

#include "console/console.h"
#include "support/scripted_device.h"

namespace vrx {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  std::string Row(int row) { return console.GetScreen().RowBytes(row); }
  std::pair<int, int> Cursor() { return {console.CursorRow(), console.CursorColumn()}; }

  ScriptedDevice device;
  Console console{device};
};

TEST_F(ConsoleTest, PutWritesInCurrentColoursAndLeavesCursorBehindText) {
  console.SetColor(LightGreen, Green);
  console.Locate(3, 10);
  console.Put("ab");
  EXPECT_EQ(console.GetScreen().At(3, 10), (Cell{'a', LightGreen, Green}));
  EXPECT_EQ(console.GetScreen().At(3, 11), (Cell{'b', LightGreen, Green}));
  EXPECT_EQ(Cursor(), std::make_pair(3, 12));
}

TEST_F(ConsoleTest, CharacterInColumn80LeavesCursorBehindTheRow) {
  console.Locate(5, 80);
  console.Put("x");
  EXPECT_EQ(Cursor(), std::make_pair(5, ColumnBehindRow));
  console.Put("y");  // the next character wraps
  EXPECT_EQ(console.GetScreen().At(6, 1).ch, 'y');
  EXPECT_EQ(Cursor(), std::make_pair(6, 2));
}

TEST_F(ConsoleTest, LineEndBehindColumn80MovesDownOneRowOnly) {
  console.Locate(5, 1);
  console.PutLine(std::string(80, '#'));
  EXPECT_EQ(Cursor(), std::make_pair(6, 1));
  console.PutLine("next");
  EXPECT_EQ(Row(6).substr(0, 4), "next");
  EXPECT_EQ(Cursor(), std::make_pair(7, 1));
}

TEST_F(ConsoleTest, TextThatDoesNotFitStartsOnTheNextRow) {
  struct Case {
    int column;
    int length;
    int expectedRow;
    int expectedColumn;
  };
  for (Case c : {Case{71, 10, 2, 71}, Case{72, 10, 3, 1}, Case{1, 85, 3, 1}}) {
    console.ClearScreen();
    console.Locate(2, c.column);
    console.Put(std::string(c.length, 'z'));
    const Screen& screen = console.GetScreen();
    EXPECT_EQ(screen.At(c.expectedRow, c.expectedColumn).ch, 'z')
        << "column " << c.column << ", length " << c.length;
  }
  // A text of 85 characters from column 1 wraps character by character.
  EXPECT_EQ(console.GetScreen().At(3, 5).ch, 'z');
  EXPECT_EQ(Cursor(), std::make_pair(3, 6));
}

TEST_F(ConsoleTest, EmptyTextFitsBehindColumn80) {
  console.Locate(4, 80);
  console.Put("x");
  console.Put("");
  EXPECT_EQ(Cursor(), std::make_pair(4, ColumnBehindRow));
}

TEST_F(ConsoleTest, LineEndOnRow24ScrollsRowsOneTo24AndLeavesRow25) {
  console.Locate(1, 1);
  console.Put("top");
  console.Locate(24, 1);
  console.SetColor(White, Green);
  console.PutLine("bottom");
  EXPECT_EQ(Row(23).substr(0, 6), "bottom");
  EXPECT_EQ(Row(1).substr(0, 3), "   ");
  EXPECT_EQ(Row(24), std::string(80, ' '));
  EXPECT_EQ(console.GetScreen().At(24, 1).bg, Green);  // the new row in the current colours
  EXPECT_EQ(console.GetScreen().At(25, 1), Cell{});
  EXPECT_EQ(Cursor(), std::make_pair(24, 1));
}

TEST_F(ConsoleTest, WrapFromRow24Scrolls) {
  console.Locate(24, 80);
  console.Put("ab");  // does not fit: starts on the next row, which scrolls
  EXPECT_EQ(Row(24).substr(0, 2), "ab");
  EXPECT_EQ(Cursor(), std::make_pair(24, 3));
}

TEST_F(ConsoleTest, ClearScreenBlanksWindowInCurrentBackgroundAndHomesCursor) {
  console.Locate(10, 10);
  console.Put("text");
  console.SetColor(White, Green);
  console.ClearScreen();
  for (int row = 1; row <= WindowRows; ++row) {
    EXPECT_EQ(Row(row), std::string(80, ' '));
    EXPECT_EQ(console.GetScreen().At(row, 40).bg, Green);
  }
  EXPECT_EQ(console.GetScreen().At(25, 1).bg, Black);
  EXPECT_EQ(Cursor(), std::make_pair(1, 1));
}

TEST_F(ConsoleTest, SetColorWithOneArgumentKeepsBackground) {
  console.SetColor(LightGreen, Green);
  console.SetColor(DarkGrey);
  EXPECT_EQ(console.Foreground(), DarkGrey);
  EXPECT_EQ(console.Background(), Green);
}

TEST_F(ConsoleTest, PutSpacesWritesBlanksInCurrentColours) {
  console.SetColor(White, Green);
  console.Locate(2, 5);
  console.PutSpaces(3);
  EXPECT_EQ(console.GetScreen().At(2, 7), (Cell{' ', White, Green}));
  EXPECT_EQ(Cursor(), std::make_pair(2, 8));
}

TEST_F(ConsoleTest, ArgumentsOutsideScreenOrPaletteAreErrors) {
  EXPECT_THROW(console.Locate(0, 1), ConsoleError);
  EXPECT_THROW(console.Locate(25, 1), ConsoleError);  // row 25 is outside the window
  EXPECT_THROW(console.Locate(1, 81), ConsoleError);
  EXPECT_THROW(console.SetColor(16), ConsoleError);
  EXPECT_THROW(console.SetColor(7, 8), ConsoleError);
  EXPECT_THROW(console.SetColor(-1, 0), ConsoleError);
  EXPECT_EQ(console.Foreground(), LightGrey);
}

// A key read presents the model only when no key is waiting; a pause always does.
TEST_F(ConsoleTest, WaitingPresentsTheModelUnlessAKeyWaits) {
  device.Type("kl");
  console.Put("ab");
  EXPECT_EQ(console.WaitKey(), "k");
  EXPECT_EQ(console.PollKey(), "l");
  EXPECT_EQ(device.PresentCount(), 0) << "keys typed ahead are read without a frame";
  device.TypeAfterFrame(CharKey('m'));
  EXPECT_EQ(console.WaitKey(), "m");
  EXPECT_EQ(console.PollKey(), "");
  EXPECT_EQ(device.PresentCount(), 2);
  EXPECT_EQ(device.LastPresented(), console.GetScreen());
  console.Put("cd");
  console.Pause(5000);
  EXPECT_EQ(device.ScreensAtPauses().back().RowBytes(1, 1, 4), "abcd");
  EXPECT_EQ(device.Pauses(), std::vector<long>{5000});
}

TEST_F(ConsoleTest, EndProgramPresentsAndUnwindsWithTheEnding) {
  console.Put("last");
  try {
    console.EndProgram(Ending::Credits);
    FAIL() << "EndProgram returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.ending, Ending::Credits);
  }
  EXPECT_EQ(device.LastPresented().RowBytes(1, 1, 4), "last");
}

}  // namespace
}  // namespace vrx
