// The title reveal on the scripted device: the wave's states at chosen steps, the
// subtitle's three colours, the record of pauses, the finished screen, and that it
// reads no keys.
#include <gtest/gtest.h>

#include <string>

#include "flow/title_reveal.h"
#include "support/golden.h"
#include "support/scripted_device.h"

namespace vrx {
namespace {

// The foreground of each cell as a hex digit, "." under a blank (as in golden files).
std::string Foregrounds(const Screen& screen, int row, int column, int length) {
  std::string out;
  for (int c = column; c < column + length; ++c) {
    const Cell& cell = screen.At(row, c);
    out += cell.ch == ' ' ? '.' : "0123456789ABCDEF"[cell.fg];
  }
  return out;
}

class TitleRevealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console.SetColor(LightGrey, Black);
    console.ClearScreen();
    console.SetCursorVisible(false);
  }

  ScriptedDevice device;
  Console console{device};
};

TEST_F(TitleRevealTest, ScreenAfterChosenStepsShowsTheWaveAndTheSubtitle) {
  struct Case {
    int step;  // 1 to 21 the wave, 22 to 24 the subtitle
    std::string title;
    std::string titleColours;
    std::string subtitleColours;
  };
  const std::string noSubtitle(11, '.');
  const Case cases[] = {
      {1, "d                  ", "8..................", noSubtitle},
      {2, "dr                 ", "78.................", noSubtitle},
      {3, "Dra                ", "F78................", noSubtitle},
      {19, "Dravel Tolvane Vorn", "FFFFFF.FFFFFFF.FF78", noSubtitle},
      {21, "Dravel Tolvane Vorn", "FFFFFF.FFFFFFF.FFFF", noSubtitle},
      {22, "Dravel Tolvane Vorn", "FFFFFF.FFFFFFF.FFFF", "88888888888"},
      {23, "Dravel Tolvane Vorn", "FFFFFF.FFFFFFF.FFFF", "77777777777"},
      {24, "Dravel Tolvane Vorn", "FFFFFF.FFFFFFF.FFFF", "FFFFFFFFFFF"},
  };
  TitleReveal(console);
  const std::vector<Screen>& screens = device.ScreensAtPauses();
  ASSERT_EQ(screens.size(), 25u);
  for (const Case& c : cases) {
    const Screen& screen = screens[c.step - 1];
    EXPECT_EQ(screen.RowBytes(10, 30, 19), c.title) << "step " << c.step;
    EXPECT_EQ(Foregrounds(screen, 10, 30, 19), c.titleColours) << "step " << c.step;
    EXPECT_EQ(Foregrounds(screen, 11, 34, 11), c.subtitleColours) << "step " << c.step;
    EXPECT_EQ(screen.RowBytes(10, 1, 29), std::string(29, ' ')) << "step " << c.step;
    EXPECT_EQ(screen.RowBytes(10, 49, 32), std::string(32, ' ')) << "step " << c.step;
  }
  EXPECT_EQ(screens[24], screens[23]) << "the hold changes nothing";
}

TEST_F(TitleRevealTest, PausesAreTwentyFourStepsThenTheHold) {
  TitleReveal(console);
  std::vector<long> expected(24, 5000);
  expected.push_back(50000);
  EXPECT_EQ(device.Pauses(), expected);
}

TEST_F(TitleRevealTest, FinishedTitleStandsWhiteOnBlackWithTheCursorHidden) {
  TitleReveal(console);
  vrx::testing::ExpectScreenMatchesGolden(console.GetScreen(), "title.txt");
  EXPECT_EQ(console.Foreground(), White);
  EXPECT_EQ(console.Background(), Black);
  EXPECT_FALSE(console.GetScreen().cursorVisible);
}

TEST_F(TitleRevealTest, KeysTypedBeforeOrDuringTheRevealAreLeftForTheMenu) {
  device.Type("\r\x1b");
  device.TypeAfterPause(3, CharKey(Enter));
  TitleReveal(console);
  EXPECT_EQ(device.KeyReads(), 0);
  EXPECT_EQ(device.KeysLeft(), 3u);
  EXPECT_EQ(device.Pauses().size(), 25u);
}

}  // namespace
}  // namespace vrx
