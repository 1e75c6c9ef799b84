// The console window device over a fake console: the keys the console reports mapped
// to the PC's, the screen written as the rectangles that changed, the cursor, the
// small-window notice and its keys, Ctrl+C and the console's endings, pauses.
#include <gtest/gtest.h>

#include <deque>

#include "console/program_end.h"
#include "device/console_window_device.h"

namespace vrx {
namespace {

struct Written {
  int row, column, rows, columns;
  std::vector<ConsoleCell> cells;
};

class FakeConsole : public ConsoleWindow {
 public:
  void Write(int row, int column, int rows, int columns,
             const std::vector<ConsoleCell>& cells) override {
    ASSERT_EQ(cells.size(), static_cast<std::size_t>(rows * columns));
    writes.push_back({row, column, rows, columns, cells});
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        Cell(row + r, column + c) = cells[static_cast<std::size_t>(r * columns + c)];
      }
    }
  }
  void SetCursor(int row, int column, bool visible) override {
    cursorRow = row, cursorColumn = column, cursorVisible = visible;
  }
  ConsoleSize Size() override { return size; }
  ConsoleInput Wait(std::optional<std::chrono::steady_clock::time_point> deadline) override {
    ++waits;
    if (inputs.empty()) {
      if (!deadline) ADD_FAILURE() << "a wait for ever with nothing to come";
      return {};
    }
    ConsoleInput input = inputs.front();
    inputs.pop_front();
    if (input.resized) size = nextSize;
    return input;
  }
  void Restore() override { ++restores; }

  ConsoleCell& Cell(int row, int column) {
    return cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
  }
  void Type(std::vector<ConsoleKey> keys) { inputs.push_back({std::move(keys), false, {}}); }
  void ResizeTo(ConsoleSize newSize) {
    nextSize = newSize;
    inputs.push_back({{}, true, {}});
  }

  ConsoleSize size{80, 25};
  ConsoleSize nextSize;
  std::vector<ConsoleCell> cells = std::vector<ConsoleCell>(80 * 50, ConsoleCell{u'?', 0});
  std::vector<Written> writes;
  std::deque<ConsoleInput> inputs;
  int cursorRow = 0, cursorColumn = 0;
  bool cursorVisible = true;
  int waits = 0, restores = 0;
};

ConsoleKey Vk(std::uint16_t virtualKey, char16_t character = 0, std::uint32_t control = 0) {
  return {virtualKey, character, control};
}

TEST(ConsoleKeys, MapByVirtualKeyAndControlState) {
  struct Case {
    const char* name;
    ConsoleKey reported;
    std::optional<Key> pc;
  };
  const Case cases[] = {
      {"Esc without its character, as wine reports it", Vk(VkEscape), CharKey(Escape)},
      {"Esc with its character", Vk(VkEscape, 27), CharKey(Escape)},
      {"Enter", Vk(VkReturn, 13), CharKey(Enter)},
      {"Backspace", Vk(VkBack, 8), CharKey(Backspace)},
      {"Tab", Vk(VkTab, 9), CharKey(Tab)},
      {"Shift+Tab", Vk(VkTab, 9, ShiftPressed), ExtendedKey(0x0F)},
      {"a letter", Vk('A', u'a'), CharKey('a')},
      {"a capital", Vk('A', u'A', ShiftPressed), CharKey('A')},
      {"a code page 437 letter", Vk(0xDE, u'\u00e4'), CharKey('\x84')},
      {"a character code page 437 lacks", Vk('E', u'\u20ac'), std::nullopt},
      {"Ctrl+C, processed input off", Vk('C', 3, LeftCtrlPressed), CharKey(3)},
      {"Up", Vk(VkUp), ExtendedKey(ScanUp)},
      {"Down on the keypad, NumLock off", Vk(VkDown, 0, 0x0100), ExtendedKey(ScanDown)},
      {"Delete", Vk(VkDelete), ExtendedKey(ScanDel)},
      {"Ctrl+Left", Vk(VkLeft, 0, RightCtrlPressed), ExtendedKey(0x73)},
      {"F1", Vk(VkF1), ExtendedKey(ScanF1)},
      {"F10", Vk(VkF1 + 9), ExtendedKey(ScanF10)},
      {"Shift+F2", Vk(VkF1 + 1, 0, ShiftPressed), ExtendedKey(0x55)},
      {"F12", Vk(VkF12), ExtendedKey(ScanF12)},
      {"Shift alone", Vk(VkShift, 0, ShiftPressed), std::nullopt},
      {"Alt alone", Vk(VkMenu, 0, LeftAltPressed), std::nullopt},
      {"Alt+X is ignored, as on the PC", Vk('X', u'x', LeftAltPressed), std::nullopt},
      {"Alt+Esc", Vk(VkEscape, 0, LeftAltPressed), std::nullopt},
      {"AltGr types its character", Vk('Q', u'@', RightAltPressed | LeftCtrlPressed), CharKey('@')},
  };
  for (const Case& c : cases) EXPECT_EQ(PcKeyOf(c.reported), c.pc) << c.name;
}

TEST(ConsoleWindowDevice, WritesTheScreenThenOnlyTheRectangleThatChanged) {
  FakeConsole console;
  ConsoleWindowDevice device(console);
  Screen screen;
  screen.At(3, 5) = {0xDB, LightRed, Blue};
  screen.cursorRow = 3, screen.cursorColumn = 6;
  device.Present(screen);
  ASSERT_EQ(console.writes.size(), 1u);
  EXPECT_EQ(console.writes[0].rows, ScreenRows);
  EXPECT_EQ(console.writes[0].columns, ScreenColumns);
  EXPECT_EQ(console.Cell(3, 5), (ConsoleCell{u'\u2588', 0x1C}));
  EXPECT_EQ(console.Cell(1, 1), (ConsoleCell{u' ', 0x07}));
  EXPECT_EQ(console.cursorRow, 3);
  EXPECT_EQ(console.cursorColumn, 6);

  screen.At(7, 10).ch = 'x';
  screen.At(8, 12).ch = 'y';
  screen.cursorVisible = false;
  screen.cursorColumn = ColumnBehindRow;
  device.Present(screen);
  ASSERT_EQ(console.writes.size(), 2u);
  const Written& second = console.writes[1];
  EXPECT_EQ((std::vector<int>{second.row, second.column, second.rows, second.columns}),
            (std::vector<int>{7, 10, 2, 3}));
  EXPECT_EQ(console.Cell(8, 12).glyph, u'y');
  EXPECT_EQ(console.cursorColumn, ScreenColumns);
  EXPECT_FALSE(console.cursorVisible);

  device.Present(screen);
  EXPECT_EQ(console.writes.size(), 2u) << "nothing changed, nothing written";
}

TEST(ConsoleWindowDevice, ReadsKeysInOrderAndPollsWithoutWaiting) {
  FakeConsole console;
  ConsoleWindowDevice device(console);
  EXPECT_EQ(device.PollKey(), Key{});
  console.Type({Vk('A', u'a'), Vk(VkShift, 0, ShiftPressed), Vk(VkEscape)});
  EXPECT_TRUE(device.KeyWaiting());
  EXPECT_EQ(device.WaitKey(), CharKey('a'));
  EXPECT_EQ(device.PollKey(), CharKey(Escape));
  EXPECT_FALSE(device.KeyWaiting());
}

TEST(ConsoleWindowDevice, CtrlCAndTheConsolesEndingsEndTheRunWithTheirNumbers) {
  struct Case {
    ConsoleInput input;
    int number;
  };
  const Case cases[] = {
      {{{Vk('C', 3, LeftCtrlPressed)}, false, ConsoleEnding::None}, 2},
      {{{}, false, ConsoleEnding::Break}, 2},
      {{{}, false, ConsoleEnding::Closed}, 1},
      {{{}, false, ConsoleEnding::Shutdown}, 15},
  };
  for (const Case& c : cases) {
    FakeConsole console;
    console.inputs.push_back(c.input);
    ConsoleWindowDevice device(console);
    try {
      device.WaitKey();
      ADD_FAILURE() << "no ending for " << c.number;
    } catch (const ProgramInterrupted& interrupted) {
      EXPECT_EQ(interrupted.signal, c.number);
    }
  }
}

TEST(ConsoleWindowDevice, ASmallWindowShowsTheNoticeDropsKeysButEscAndRedrawsWhenLarge) {
  FakeConsole console;
  ConsoleWindowDevice device(console);
  Screen screen;
  screen.At(1, 1).ch = 'A';
  device.Present(screen);
  console.ResizeTo({60, 20});
  console.Type({Vk('B', u'b'), Vk(VkEscape)});
  EXPECT_EQ(device.WaitKey(), CharKey(Escape)) << "only Esc passes the notice";
  EXPECT_EQ(console.Cell(1, 1).glyph, u'P');
  EXPECT_EQ(console.Cell(1, 37).glyph, u'\u00d7');

  console.ResizeTo({80, 25});
  console.Type({Vk('C', u'c')});
  EXPECT_EQ(device.WaitKey(), CharKey('c'));
  EXPECT_EQ(console.Cell(1, 1).glyph, u'A') << "drawn whole again";
  EXPECT_EQ(console.Cell(1, 2).glyph, u' ');
}

TEST(ConsoleWindowDevice, WaitsForRoomAtStartOrLeavesOnEsc) {
  FakeConsole console;
  console.size = {79, 25};
  console.ResizeTo({80, 24});
  ConsoleWindowDevice device(console);
  EXPECT_TRUE(device.WaitForRoom());

  FakeConsole small;
  small.size = {40, 10};
  small.Type({Vk(VkEscape)});
  ConsoleWindowDevice leaving(small);
  EXPECT_FALSE(leaving.WaitForRoom());
  EXPECT_EQ(small.Cell(1, 1).glyph, u'P');
  leaving.Close();
  EXPECT_EQ(small.restores, 1);
}

TEST(ConsoleWindowDevice, APauseQueuesWhatIsTypedMeanwhile) {
  FakeConsole console;
  ConsoleWindowDevice device(console);
  console.Type({Vk('Z', u'z')});
  device.Pause(100);
  EXPECT_GE(console.waits, 1);
  EXPECT_EQ(device.PollKey(), CharKey('z'));
}

}  // namespace
}  // namespace vrx
