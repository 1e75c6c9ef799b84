// The information screen: its drawing, the shades of the ten information lines, and
// the banner frame by frame, its pauses, and its one key read per cycle.
#include "forms/info_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden.h"
#include "support/scripted_device.h"

namespace vrx {
namespace {

constexpr int FramesPerCycle = 18;
constexpr int BannerRow = 20;
constexpr int WindowLeft = 34;  // window cell 1
constexpr char BannerText[] = "Smack it!";
// The fixed colour of window cells 1 to 9.
// clang-format off
constexpr std::uint8_t WindowColour[] = {
  LightGreen, Green, DarkGrey, DarkGrey, DarkGrey, DarkGrey, DarkGrey, Green, LightGreen,
};
// clang-format on

class InfoScreenTest : public ::testing::Test {
 protected:
  InfoScreenTest() {
    // As the menu leaves it.
    console.SetColor(LightGrey, Black);
    console.SetCursorVisible(false);
  }

  // The screen as drawn, before any banner frame.
  static Screen DrawnScreen() {
    ScriptedDevice device;
    Console console(device);
    device.Type("\r");
    ShowInfoScreen(console);
    return console.GetScreen();
  }

  ScriptedDevice device;
  Console console{device};
};

TEST_F(InfoScreenTest, EnterTypedAheadLeavesBeforeTheFirstFrame) {
  device.Type("\r");
  ShowInfoScreen(console);
  EXPECT_TRUE(device.Pauses().empty());
  EXPECT_EQ(console.GetScreen().RowBytes(BannerRow), std::string(80, ' '));
  EXPECT_FALSE(console.GetScreen().cursorVisible);
  vrx::testing::ExpectScreenMatchesGolden(console.GetScreen(), "info_screen.txt");
}

// Every cell of rows 8 to 17, blanks included: the indent with the first visible
// character light green, the next green, the middle dark grey, the next-to-last
// green, the last with the blanks after it light green; nothing beyond.
TEST_F(InfoScreenTest, InformationLinesKeepTheirExtentAndShades) {
  struct Extent {
    int row, lightGreenTo, green, darkGreyTo, secondGreen, lastTo, firstVisible, lastVisible;
  };
  // clang-format off
  const Extent extents[] = {
    { 8, 2, 3, 76, 77, 78, 2, 78},
    { 9, 3, 4, 74, 75, 80, 3, 76},
    {10, 2, 3, 76, 77, 79, 2, 78},
    {11, 2, 3, 73, 74, 75, 2, 75},
    {12, 2, 3, 75, 76, 78, 2, 77},
    {13, 2, 3, 76, 77, 78, 2, 78},
    {14, 5, 6, 71, 72, 75, 5, 73},
    {15, 3, 4, 74, 75, 77, 3, 76},
    {16, 2, 3, 76, 77, 80, 2, 78},
    {17, 2, 3, 75, 76, 77, 2, 77},
  };
  // clang-format on
  Screen screen = DrawnScreen();
  for (const Extent& e : extents) {
    SCOPED_TRACE("row " + std::to_string(e.row));
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& cell = screen.At(e.row, column);
      bool visible = column >= e.firstVisible && column <= e.lastVisible;
      if (!visible) {
        EXPECT_EQ(cell.ch, ' ') << "column " << column;
      }
      if (column == e.firstVisible || column == e.firstVisible + 1 || column == e.lastVisible - 1 ||
          column == e.lastVisible) {
        EXPECT_NE(cell.ch, ' ') << "column " << column;
      }
      std::uint8_t expected = column <= e.lightGreenTo  ? LightGreen
                              : column == e.green       ? Green
                              : column <= e.darkGreyTo  ? DarkGrey
                              : column == e.secondGreen ? Green
                              : column <= e.lastTo      ? LightGreen
                                                        : LightGrey;  // untouched
      EXPECT_EQ(cell.fg, expected) << "column " << column;
    }
  }
  // The line ends of rows 9 and 16, given behind column 80, move down one row only.
  EXPECT_EQ(screen.RowBytes(18), std::string(80, ' '));
  EXPECT_EQ(screen.At(19, 1).ch, 0xC0);  // └
}

// In frame k, character j of "Smack it!" stands in window cell j + k - 9 when that
// cell is 1 to 9, in the cell's fixed colour; every other window cell is blank. The
// brackets stand in every frame, and nothing outside them ever changes.
TEST_F(InfoScreenTest, EachFrameShowsTheTextSlidThroughTheWindow) {
  Screen drawn = DrawnScreen();
  device.TypeAfterPause(2 * FramesPerCycle, "\r");
  ShowInfoScreen(console);

  const std::vector<Screen>& frames = device.ScreensAtPauses();
  ASSERT_EQ(frames.size(), 2u * FramesPerCycle);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    int k = static_cast<int>(i) % FramesPerCycle + 1;
    SCOPED_TRACE("frame " + std::to_string(k) + " of cycle " +
                 std::to_string(i / FramesPerCycle + 1));
    const Screen& screen = frames[i];
    for (int cell = 1; cell <= 9; ++cell) {
      const Cell& shown = screen.At(BannerRow, WindowLeft + cell - 1);
      int j = cell - k + 9;
      if (j < 1 || j > 9) {
        EXPECT_EQ(shown.ch, ' ') << "cell " << cell;
        continue;
      }
      EXPECT_EQ(shown.ch, BannerText[j - 1]) << "cell " << cell;
      EXPECT_EQ(shown.fg, WindowColour[cell - 1]) << "cell " << cell;
    }
    EXPECT_EQ(screen.RowBytes(BannerRow, 32, 2), "-[");
    EXPECT_EQ(screen.RowBytes(BannerRow, 43, 2), "]-");
    for (int column : {32, 33, 43, 44}) EXPECT_EQ(screen.At(BannerRow, column).fg, DarkGrey);
    for (int row = 1; row <= ScreenRows; ++row) {
      for (int column = 1; column <= ScreenColumns; ++column) {
        if (row == BannerRow && column >= 32 && column <= 44) continue;
        ASSERT_EQ(screen.At(row, column), drawn.At(row, column))
            << "row " << row << " column " << column;
      }
    }
  }
}

TEST_F(InfoScreenTest, CyclePausesSeventeenStepsAndHoldsTheWholeTextOnce) {
  device.TypeAfterPause(2 * FramesPerCycle, "\r");
  ShowInfoScreen(console);
  std::vector<long> cycle(FramesPerCycle, 5000);
  cycle[8] = 50000;  // frame 9
  std::vector<long> expected = cycle;
  expected.insert(expected.end(), cycle.begin(), cycle.end());
  EXPECT_EQ(device.Pauses(), expected);
}

// A device that scribbles over row 20 of its console once the given pause has been
// recorded, to show what the next cycle draws again.
class ScribblingDevice : public ScriptedDevice {
 public:
  explicit ScribblingDevice(std::size_t atPause) : atPause_(atPause) {}
  void Attach(Console& console) { console_ = &console; }
  void Pause(long count) override {
    ScriptedDevice::Pause(count);
    if (Pauses().size() != atPause_) return;
    console_->SetColor(White);
    console_->Locate(BannerRow, 30);
    console_->Put(std::string(17, 'X'));  // columns 30 to 46
  }

 private:
  Console* console_ = nullptr;
  std::size_t atPause_;
};

TEST(InfoScreenBannerTest, EveryCycleRedrawsTheBracketsAndEmptiesTheWindow) {
  ScribblingDevice device(FramesPerCycle);
  Console console(device);
  device.Attach(console);
  device.TypeAfterPause(FramesPerCycle + 1, "\r");
  ShowInfoScreen(console);

  const Screen& frame1 = device.ScreensAtPauses()[FramesPerCycle];
  EXPECT_EQ(frame1.RowBytes(BannerRow, 30, 17), "XX-[!        ]-XX");
  for (int column = 32; column <= 44; ++column) {
    std::uint8_t expected = column == WindowLeft ? LightGreen : DarkGrey;
    EXPECT_EQ(frame1.At(BannerRow, column).fg, expected) << "column " << column;
  }
}

struct ScriptedKey {
  int afterPauses;
  Key key;
};

struct KeyCase {
  const char* name;
  std::vector<ScriptedKey> keys;
  int cycles;
};

class BannerKeyTest : public InfoScreenTest, public ::testing::WithParamInterface<KeyCase> {};

// The banner reads one key before each cycle and never during one; only Enter acts.
// While it runs at most 15 keys wait: one typed beyond them is dropped, Enter too.
TEST_P(BannerKeyTest, EachKeyReadCostsOneCycleUntilEnter) {
  for (const ScriptedKey& key : GetParam().keys) device.TypeAfterPause(key.afterPauses, key.key);
  ShowInfoScreen(console);
  EXPECT_EQ(device.Pauses().size(), static_cast<std::size_t>(GetParam().cycles * FramesPerCycle));
  EXPECT_EQ(device.KeyReads(), GetParam().cycles + 1);
  EXPECT_EQ(device.KeysLeft(), 0u);
  EXPECT_EQ(device.WaitingKeyLimit(), std::nullopt) << "the limit outlived the screen";
}

const Key Enter = "\r";

// `count` x keys typed at the pause `at`, then `then`.
std::vector<ScriptedKey> Xs(int count, int at, const std::vector<ScriptedKey>& then) {
  std::vector<ScriptedKey> keys(count, {at, "x"});
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, BannerKeyTest, ::testing::Values(
  KeyCase{"EnterTypedAhead",         {{0, Enter}},                                               0},
  KeyCase{"EscIsDropped",            {{0, "\x1b"}, {0, Enter}},                                  1},
  KeyCase{"OtherKeysTypedAhead",     {{0, "a"}, {0, " "}, {0, "\n"}, {0, "\t"}, {0, Enter}},     4},
  KeyCase{"ExtendedKeysNeverEnter",  {{0, KeyUp}, {0, ExtendedKey(13)}, {0, Enter}},             2},
  KeyCase{"EnterDuringACycle",       {{5, Enter}},                                               1},
  KeyCase{"EnterAfterTheLastPause",  {{18, Enter}},                                              1},
  KeyCase{"KeysTypedDuringFrames",   {{3, "x"}, {4, Enter}},                                     2},
  KeyCase{"EnterBehindAnotherKey",   {{20, "y"}, {20, Enter}},                                   3},
  // A flood in the first cycle: 15 keys wait and cost 15 more cycles, the Enter among
  // the dropped; the Enter typed at the end of them acts.
  KeyCase{"FloodWaitsFifteenKeys",   Xs(30, 1, {{1, Enter}, {16 * FramesPerCycle, Enter}}),     16},
  KeyCase{"FifteenWaitWithEnter",    Xs(14, 1, {{1, Enter}}),                                   15},
  // Keys typed before the screen came up were typed with room for them: all wait.
  KeyCase{"TypedAheadAllWait",       Xs(20, 0, {{0, Enter}}),                                   20}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A paste is one event however long it is: it costs one cycle, or one more for the
// part that comes while a cycle runs, and its text never reaches the banner.
TEST_F(InfoScreenTest, APasteIsDroppedWholeAsOneKey) {
  struct PasteCase {
    const char* name;
    std::vector<ScriptedKey> keys;
    int cycles;
  };
  std::vector<ScriptedKey> longPaste = {{0, PasteBegins}};
  for (int i = 0; i < 1000; ++i) longPaste.push_back({0, "x"});
  longPaste.insert(longPaste.end(), {{0, PasteEnds}, {0, Enter}});
  const PasteCase cases[] = {
      {"a long paste, then Enter", longPaste, 1},
      {"a paste that goes on during a cycle",
       {{0, PasteBegins}, {0, "a"}, {5, "b"}, {5, PasteEnds}, {5, Enter}},
       2},
      {"two pastes",
       {{0, PasteBegins}, {0, PasteEnds}, {0, PasteBegins}, {0, PasteEnds}, {0, Enter}},
       2},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDevice pasted;
    Console pastedConsole(pasted);
    for (const ScriptedKey& key : c.keys) pasted.TypeAfterPause(key.afterPauses, key.key);
    ShowInfoScreen(pastedConsole);
    EXPECT_EQ(pasted.Pauses().size(), static_cast<std::size_t>(c.cycles * FramesPerCycle));
    EXPECT_EQ(pasted.KeysLeft(), 0u);
  }
}

}  // namespace
}  // namespace vrx
