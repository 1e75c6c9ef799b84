// The credits on the scripted device: the line brightening over three pauses, the
// final screen with nothing of the one before, and the ending.
#include <gtest/gtest.h>

#include <string>

#include "flow/credits_screen.h"
#include "support/golden.h"
#include "support/scripted_device.h"

namespace vrx {
namespace {

class CreditsScreenTest : public ::testing::Test {
 protected:
  // Leaves a busy screen behind, as a form would: text in several colours, the
  // cursor shown somewhere in the middle.
  void SetUp() override {
    console.SetColor(LightGrey, Black);
    console.ClearScreen();
    for (int row = 1; row <= WindowRows; ++row) {
      console.Locate(row, 1);
      console.SetColor(row % 16, Black);
      console.Put(std::string(ScreenColumns, static_cast<char>('A' + row)));
    }
    console.SetColor(White, Black);
    console.Locate(12, 40);
    console.SetCursorVisible(true);
    device.Type("\r\x1b");  // keys left over: the credits must not read them
  }

  Ending RunCredits() { return CreditsScreen(console); }

  ScriptedDevice device;
  Console console{device};
};

TEST_F(CreditsScreenTest, LineBrightensOverThreePausesThenTheProgramEnds) {
  EXPECT_EQ(RunCredits(), Ending::Credits);
  EXPECT_EQ(device.Pauses(), (std::vector<long>{5000, 5000, 5000}));
  const std::uint8_t colours[] = {DarkGrey, LightGrey, White};
  ASSERT_EQ(device.ScreensAtPauses().size(), 3u);
  for (int step = 0; step < 3; ++step) {
    const Screen& screen = device.ScreensAtPauses()[step];
    EXPECT_EQ(screen.RowBytes(1, 1, 21), "-[- Coded by Tarn -]-") << "step " << step;
    for (int column = 5; column <= 17; ++column) {
      EXPECT_EQ(screen.At(1, column).fg, colours[step]) << "step " << step << ", column " << column;
    }
    EXPECT_EQ(screen.At(1, 1).fg, DarkGrey);
    EXPECT_EQ(screen.At(1, 21).fg, DarkGrey);
  }
  EXPECT_EQ(device.KeyReads(), 0);
  EXPECT_EQ(device.KeysLeft(), 2u);
}

TEST_F(CreditsScreenTest, FinalScreenHoldsOnlyTheCreditLineWithTheCursorHiddenAtTheTop) {
  RunCredits();
  const Screen& screen = device.LastPresented();
  vrx::testing::ExpectScreenMatchesGolden(screen, "credits.txt");
  EXPECT_EQ(screen, console.GetScreen()) << "the end presents the final screen";
  EXPECT_FALSE(screen.cursorVisible);
  EXPECT_EQ(screen.cursorRow, 1);
  EXPECT_EQ(screen.cursorColumn, 1);
  for (int row = 2; row <= WindowRows; ++row) {
    EXPECT_EQ(screen.RowBytes(row), std::string(ScreenColumns, ' ')) << "row " << row;
  }
}

}  // namespace
}  // namespace vrx
