// The text editor on the scripted device: what each mode takes and how it changes
// case, the length limit, Backspace, the ways a field ends, and the cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fields/text_field.h"
#include "support/scripted_device.h"
#include "support/stage_endings.h"

namespace vrx {
namespace {

constexpr int FieldRow = 5;
constexpr int FieldColumn = 10;

// One field at FieldRow, FieldColumn in white on black, as the forms place it.
struct FieldRun {
  ScriptedDevice device;
  Console console{device};
  std::string text;

  FieldRun() {
    console.SetColor(White, Black);
    console.Locate(FieldRow, FieldColumn);
  }
  std::string Edit(std::string_view keys, float maxLength, float mode) {
    device.Type(keys);
    text = EditTextField(console, maxLength, mode);
    return text;
  }
  std::string Edit(std::string_view keys, float maxLength, FieldMode mode) {
    device.Type(keys);
    text = EditTextField(console, maxLength, mode);
    return text;
  }
  const Screen& ScreenNow() const { return console.GetScreen(); }
  std::string Echo(int length) const { return ScreenNow().RowBytes(FieldRow, FieldColumn, length); }
};

struct ModeCase {
  FieldMode mode;
  std::string typed;
  std::string expected;
};

// 0x7F is the key that Ctrl+Backspace gives; 0x84 is ä.
const ModeCase ModeCases[] = {
    {FieldMode::AsTyped, "aZ 9-\x7f\x84", "aZ 9-\x7f\x84"},
    {FieldMode::Upper, "aZ 9-\x7f\x84z", "AZ 9-\x7f\x84Z"},
    {FieldMode::Lower, "aZ 9-\x7f\x84Z", "az 9-\x7f\x84z"},
    {FieldMode::Digits, "a1 -2\x7f\x84Z3", "123"},
    {FieldMode::UpperNoDigits,
     "a1Z -\x7f\x84"
     "9b",
     "AZ -\x7f\x84"
     "B"},
    {FieldMode::LowerNoDigits,
     "a1Z -\x7f\x84"
     "9B",
     "az -\x7f\x84"
     "b"},
    {FieldMode::YesNo, "yNa1 \x7f\x84nY-", "YNNY"},
    {FieldMode::TitleCase,
     "\x84"
     "A b\x7f"
     "Cd",
     "\x84"
     "a B\x7f"
     "cd"},
};

TEST(TextFieldTest, EachModeConvertsAndFiltersAsItsRuleSays) {
  for (const ModeCase& c : ModeCases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    FieldRun run;
    EXPECT_EQ(run.Edit(c.typed + "\r", 30, c.mode), c.expected);
    EXPECT_EQ(run.Echo(static_cast<int>(c.expected.size()) + 1), c.expected + " ");
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(run.ScreenNow().At(FieldRow, FieldColumn + static_cast<int>(i)).fg, White);
    }
  }
}

TEST(TextFieldTest, ModesOtherThanOneToSevenExactlyTakeEverythingAsTyped) {
  const std::string typed = "aZ 9-\x7f\x84";
  for (float mode : {0.0f, -1.0f, 8.0f, 1.5f, 6.999f, 100.0f, std::nanf("")}) {
    SCOPED_TRACE(mode);
    FieldRun run;
    EXPECT_EQ(run.Edit(typed + "\r", 30, mode), typed);
  }
  FieldRun exact;
  EXPECT_EQ(exact.Edit("ab\r", 30, 1.0f), "AB");
}

TEST(TextFieldTest, TitleCaseCapitalisesTheFirstLetterAndEachAfterASpace) {
  struct Case {
    std::string typed;
    std::string expected;
  };
  const Case cases[] = {
      {"jOHN sMITH", "John Smith"},
      {"ab c\bd", "Ab D"},  // deleting back to a space: the next letter is a capital again
      {"ab\b\bxY", "Xy"},   // deleting everything: the field starts again
      {" joe", " Joe"},     // a leading space stays
      {"a  b", "A  B"},
      {"o'neil-smith", "O'neil-smith"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    FieldRun run;
    EXPECT_EQ(run.Edit(c.typed + "\r", 30, FieldMode::TitleCase), c.expected);
  }
}

TEST(TextFieldTest, AcceptsCharactersWhileTheTextIsShorterThanTheLimit) {
  struct Case {
    float maxLength;
    std::string typed;
    std::string expected;
  };
  const Case cases[] = {
      {3, "abcde", "abc"}, {1, "ab", "a"}, {2.5f, "abcd", "abc"}, {0, "ab", ""}, {-1, "ab", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxLength);
    FieldRun run;
    EXPECT_EQ(run.Edit(c.typed + "\r", c.maxLength, FieldMode::AsTyped), c.expected);
    EXPECT_EQ(run.Echo(static_cast<int>(c.typed.size())),
              c.expected + std::string(c.typed.size() - c.expected.size(), ' '));
  }
}

TEST(TextFieldTest, AtTheLimitKeysAreDroppedButBackspaceMakesRoomForOneMore) {
  FieldRun full;
  EXPECT_EQ(full.Edit("abcd\b\r", 3, FieldMode::AsTyped), "ab");
  EXPECT_EQ(full.Echo(4), "ab  ");

  FieldRun again;
  EXPECT_EQ(again.Edit("abcd\bxy\r", 3, FieldMode::AsTyped), "abx");
  EXPECT_EQ(again.Echo(4), "abx ");
}

TEST(TextFieldTest, BackspaceBlanksTheLastCellInTheCurrentColourAndLeavesTheCursorOnIt) {
  FieldRun run;
  run.device.Type("abc\b");
  run.device.TypeAfterFrame(CharKey(Enter));
  run.Edit("", 10, FieldMode::AsTyped);
  // The screen presented when Enter was read: right after the Backspace.
  const Screen& atEnter = run.device.LastPresented();
  EXPECT_EQ(atEnter.RowBytes(FieldRow, FieldColumn, 3), "ab ");
  EXPECT_EQ(atEnter.At(FieldRow, FieldColumn + 2).fg, White);
  EXPECT_EQ(atEnter.cursorRow, FieldRow);
  EXPECT_EQ(atEnter.cursorColumn, FieldColumn + 2);
}

TEST(TextFieldTest, BackspaceOnAnEmptyFieldChangesNothing) {
  FieldRun run;
  run.console.Locate(FieldRow, FieldColumn - 1);
  run.console.Put(":");
  run.device.Type("\b\b");
  run.device.TypeAfterFrame(CharKey(Enter));
  Screen before = run.ScreenNow();
  run.Edit("", 10, FieldMode::AsTyped);
  Screen atEnter = run.device.LastPresented();
  before.cursorVisible = atEnter.cursorVisible;
  EXPECT_EQ(atEnter, before);
  EXPECT_EQ(run.text, "");
}

TEST(TextFieldTest, ControlAndExtendedKeysAreIgnored) {
  FieldRun run;
  run.device.Type("a\x01\x1f\x07");
  run.device.TypeKey(KeyUp);
  run.device.TypeKey(KeyDown);
  run.device.TypeKey(ExtendedKey(ScanF1));
  run.device.Type("b\r");
  EXPECT_EQ(run.Edit("", 30, FieldMode::AsTyped), "ab");
  EXPECT_EQ(run.Echo(3), "ab ");
}

TEST(TextFieldTest, EnterOrTabEndsTheFieldWithTheCursorVisibleOnTheNextRow) {
  for (std::string end : {"\r", "\t"}) {
    FieldRun run;
    run.console.SetCursorVisible(false);
    EXPECT_EQ(run.Edit("ab" + end, 30, FieldMode::AsTyped), "ab");
    EXPECT_EQ(run.ScreenNow().cursorRow, FieldRow + 1);
    EXPECT_EQ(run.ScreenNow().cursorColumn, 1);
    EXPECT_TRUE(run.ScreenNow().cursorVisible);
    EXPECT_TRUE(run.device.LastPresented().cursorVisible);  // shown while typing
    EXPECT_EQ(run.device.KeysLeft(), 0u);
  }
  FieldRun untouched;
  EXPECT_EQ(untouched.Edit("\t", 30, FieldMode::Digits), "");
}

TEST(TextFieldTest, EscLeavesABlankLightGreyScreenAndEndsTheProgram) {
  FieldRun run;
  run.console.Put("typed so far");
  EXPECT_EQ(testing::EndingOf([&] {
              run.Edit(
                  "abc\x1b"
                  "def\r",
                  3, FieldMode::Upper);
            }),
            Ending::FieldEscape);
  EXPECT_TRUE(testing::IsBlankWindow(run.device.LastPresented()));
  EXPECT_EQ(run.device.KeysLeft(), 4u);  // nothing after Esc was read
}

}  // namespace
}  // namespace vrx
