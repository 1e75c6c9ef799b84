// The phone editor on the scripted device: where the cursor stands after each digit,
// Backspace over the mask's separators, the number returned, and the mask left intact.
#include <gtest/gtest.h>

#include <string>

#include "fields/phone_field.h"
#include "support/scripted_device.h"
#include "support/stage_endings.h"

namespace vrx {
namespace {

constexpr int MaskRow = 7;
constexpr int MaskColumn = 20;  // the "("
constexpr int S = MaskColumn + 1;
const std::string Mask = "(   )   \xC4    ";  // the separator as the box character

// A mask drawn in dark grey, then the field edited in white from its first cell.
struct PhoneRun {
  ScriptedDevice device;
  Console console{device};
  Screen drawn;
  std::string number;

  PhoneRun() {
    console.SetColor(DarkGrey, Black);
    console.Locate(MaskRow, MaskColumn);
    console.Put(Mask);
    console.SetColor(White);
    console.Locate(MaskRow, S);
    drawn = console.GetScreen();
  }
  // Types keys, then Enter; returns the screen as it stood when Enter was read.
  Screen EditThenEnter(std::string_view keys) {
    device.Type(keys);
    device.TypeAfterFrame(CharKey(Enter));
    number = EditPhoneField(console);
    return device.LastPresented();
  }
  std::string MaskRowNow() const {
    return console.GetScreen().RowBytes(MaskRow, MaskColumn, static_cast<int>(Mask.size()));
  }
};

TEST(PhoneFieldTest, CursorAndResultAfterEachNumberOfDigits) {
  struct Case {
    int digits;
    int cursorColumn;
    std::string number;
  };
  const Case cases[] = {
      {0, S, "()-"},
      {1, S + 1, "(1)-"},
      {2, S + 2, "(12)-"},
      {3, S + 4, "(123)-"},  // over the ")"
      {4, S + 5, "(123)4-"},
      {5, S + 6, "(123)45-"},
      {6, S + 8, "(123)456-"},  // over the separator
      {7, S + 9, "(123)456-7"},
      {8, S + 10, "(123)456-78"},
      {9, S + 11, "(123)456-789"},
      {10, S + 12, "(123)456-7890"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    PhoneRun run;
    Screen atEnter = run.EditThenEnter(std::string("1234567890").substr(0, c.digits));
    EXPECT_EQ(atEnter.cursorRow, MaskRow);
    EXPECT_EQ(atEnter.cursorColumn, c.cursorColumn);
    EXPECT_TRUE(atEnter.cursorVisible);
    EXPECT_EQ(run.number, c.number);
  }
}

TEST(PhoneFieldTest, DigitsFillTheGroupsAndTheMaskCharactersStayAsDrawn) {
  PhoneRun run;
  run.EditThenEnter("1234567890");
  EXPECT_EQ(run.MaskRowNow(),
            "(123)456\xC4"
            "7890");
  const Screen& screen = run.console.GetScreen();
  for (int column : {MaskColumn, S + 3, S + 7}) EXPECT_EQ(screen.At(MaskRow, column).fg, DarkGrey);
  for (int column : {S, S + 2, S + 4, S + 6, S + 8, S + 11}) {
    EXPECT_EQ(screen.At(MaskRow, column).fg, White);
  }
}

TEST(PhoneFieldTest, BackspaceBlanksTheLastDigitCellAndStepsBackOverSeparators) {
  struct Case {
    std::string keys;
    std::string maskShown;
    int cursorColumn;
    std::string number;
  };
  const Case cases[] = {
      {"\b", "(   )   \xC4    ", S, "()-"},
      {"12345\b", "(123)4  \xC4    ", S + 5, "(123)4-"},
      {"123\b", "(12 )   \xC4    ", S + 2, "(12)-"},
      {"123\b9", "(129)   \xC4    ", S + 4, "(129)-"},  // and the jump over ")" again
      {"123456\b", "(123)45 \xC4    ", S + 6, "(123)45-"},
      {"1234567\b", "(123)456\xC4    ", S + 8, "(123)456-"},
      {"1234567890\b\b\b\b\b\b\b\b\b\b", "(   )   \xC4    ", S, "()-"},
      {"1234567890\b\b\b\b\b\b\b\b\b\b\b", "(   )   \xC4    ", S, "()-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PhoneRun run;
    Screen atEnter = run.EditThenEnter(c.keys);
    EXPECT_EQ(atEnter.RowBytes(MaskRow, MaskColumn, static_cast<int>(Mask.size())), c.maskShown);
    EXPECT_EQ(atEnter.cursorColumn, c.cursorColumn);
    EXPECT_EQ(run.number, c.number);
  }
  // Erasing everything leaves the mask exactly as the form drew it.
  PhoneRun erased;
  Screen atEnter = erased.EditThenEnter("123456789\b\b\b\b\b\b\b\b\b");
  for (int column = MaskColumn; column < MaskColumn + static_cast<int>(Mask.size()); ++column) {
    Cell shown = atEnter.At(MaskRow, column);
    Cell expected = erased.drawn.At(MaskRow, column);
    EXPECT_EQ(shown.ch, expected.ch) << column;
    if (column == MaskColumn || column == S + 3 || column == S + 7) {
      EXPECT_EQ(shown.fg, DarkGrey);
    }
  }
}

TEST(PhoneFieldTest, TheEleventhDigitAndEveryOtherKeyAreIgnored) {
  PhoneRun full;
  Screen atEnter = full.EditThenEnter("12345678901");
  EXPECT_EQ(full.number, "(123)456-7890");
  EXPECT_EQ(atEnter.cursorColumn, S + 12);
  EXPECT_EQ(atEnter.At(MaskRow, S + 12).ch, ' ');

  PhoneRun other;
  other.device.Type("a -.");
  other.device.TypeKey(KeyUp);
  other.device.TypeKey(KeyLeft);
  other.device.Type("\x01\x7f\x84");
  atEnter = other.EditThenEnter("");
  Screen drawn = other.drawn;
  drawn.cursorVisible = true;
  EXPECT_EQ(atEnter, drawn);
  EXPECT_EQ(other.number, "()-");
}

TEST(PhoneFieldTest, EnterOrTabEndsWithTheCursorVisibleOnTheNextRow) {
  for (std::string end : {"\r", "\t"}) {
    PhoneRun run;
    run.console.SetCursorVisible(false);
    run.device.Type("12" + end);
    EXPECT_EQ(EditPhoneField(run.console), "(12)-");
    EXPECT_EQ(run.console.GetScreen().cursorRow, MaskRow + 1);
    EXPECT_EQ(run.console.GetScreen().cursorColumn, 1);
    EXPECT_TRUE(run.console.GetScreen().cursorVisible);
  }
}

TEST(PhoneFieldTest, EscLeavesABlankLightGreyScreenAndEndsTheProgram) {
  PhoneRun run;
  run.device.Type(
      "123\x1b"
      "4\r");
  EXPECT_EQ(testing::EndingOf([&] { EditPhoneField(run.console); }), Ending::FieldEscape);
  EXPECT_TRUE(testing::IsBlankWindow(run.device.LastPresented()));
}

}  // namespace
}  // namespace vrx
