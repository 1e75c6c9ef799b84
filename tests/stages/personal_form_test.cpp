// The personal details form: its screen, the 23 fields asked in order with the
// editor and rule of each, and every answer stored as returned. (Esc in a field is
// tried in form_esc_test.cpp, for both forms.)
#include "forms/personal_form.h"

#include <gtest/gtest.h>

#include <string>

#include "support/golden.h"
#include "support/scripted_device.h"

namespace vrx {
namespace {

constexpr int PersonalFieldCount = 23;

class PersonalFormTest : public ::testing::Test {
 protected:
  PersonalFormTest() {
    // As the information screen leaves it.
    console.SetColor(LightGreen, Black);
    console.SetCursorVisible(false);
  }

  ScriptedDevice device;
  Console console{device};
  ApplicationRecord record;
};

TEST_F(PersonalFormTest, EnterInEveryFieldGivesEmptyAnswersOnTheDrawnForm) {
  for (int i = 0; i < PersonalFieldCount; ++i) device.Type("\r");
  FillPersonalForm(console, record);

  ApplicationRecord expected;
  for (std::string* phone : {&expected.VoiceNumber, &expected.BoardNumber1, &expected.BoardNumber2,
                             &expected.BoardNumber3, &expected.BoardNumber4, &expected.BoardNumber5,
                             &expected.BoardNumber6}) {
    *phone = "()-";
  }
  EXPECT_EQ(record, expected);
  EXPECT_EQ(device.KeysLeft(), 0u);
  // The last field, on row 21, ends with a line end; nothing reached rows 23 to 25.
  EXPECT_EQ(console.CursorRow(), 22);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_TRUE(console.GetScreen().cursorVisible);
  EXPECT_EQ(console.Foreground(), White);
  vrx::testing::ExpectScreenMatchesGolden(console.GetScreen(), "personal_form.txt");
}

TEST_F(PersonalFormTest, EveryAnswerIsStoredAsItsEditorReturnedIt) {
  // clang-format off
  device.Type(
      "dARK aNGEL\r"            // Handle: title case
      "dax\r"                   // Abbreviation: upper case, two at most
      "john smith\r"            // RealName
      "5551234567\r"            // VoiceNumber
      "2x3\r"                   // Age: digits only
      "male\r"                  // Sex
      "USR Courier HST 14.4\r"  // ModemTypes: as typed
      "3 hrs/day\r"             // TimeToGive
      "5 Megs\r"                // UploadsPerWeek: as typed
      "yes\r"                   // CallsLongDistance
      "none, iM fReE\r"         // OtherAffiliations: as typed
      "The Dark Realm\r"        // BoardName1, then its number on the same row
      "2125550199\r"            // BoardNumber1
      "Inner Sanctum\r"         // BoardName2
      "3105550142\t"            // BoardNumber2: Tab ends a field as Enter does
      "\r"                      // BoardName3 left empty
      "123\r"                   // BoardNumber3: a short number
      "pirate's cove\r"         // BoardName4
      "1234567\r"               // BoardNumber4
      "x\r"                     // BoardName5
      "\r"                      // BoardNumber5 left empty
      "Last Stop BBS\r"         // BoardName6
      "9995550000\r");          // BoardNumber6
  // clang-format on
  FillPersonalForm(console, record);

  ApplicationRecord expected;
  expected.Handle = "Dark Angel";
  expected.Abbreviation = "DA";
  expected.RealName = "John Smith";
  expected.VoiceNumber = "(555)123-4567";
  expected.Age = "23";
  expected.Sex = "Male";
  expected.ModemTypes = "USR Courier HST 14.4";
  expected.TimeToGive = "3 Hrs/day";
  expected.UploadsPerWeek = "5 Megs";
  expected.CallsLongDistance = "Yes";
  expected.OtherAffiliations = "none, iM fReE";
  expected.BoardName1 = "The Dark Realm";
  expected.BoardNumber1 = "(212)555-0199";
  expected.BoardName2 = "Inner Sanctum";
  expected.BoardNumber2 = "(310)555-0142";
  expected.BoardName3 = "";
  expected.BoardNumber3 = "(123)-";
  expected.BoardName4 = "pirate's cove";
  expected.BoardNumber4 = "(123)456-7";
  expected.BoardName5 = "x";
  expected.BoardNumber5 = "()-";
  expected.BoardName6 = "Last Stop BBS";
  expected.BoardNumber6 = "(999)555-0000";
  EXPECT_EQ(record, expected);
  EXPECT_EQ(device.KeysLeft(), 0u);
  // Each answer in white where its field starts, the masks left as drawn.
  vrx::testing::ExpectScreenMatchesGolden(console.GetScreen(), "personal_form_filled.txt");
}

}  // namespace
}  // namespace vrx
