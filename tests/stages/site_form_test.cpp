// The site details form: its screen, the 22 fields asked in order with the editor and
// rule of each, and every answer stored as returned. (Esc in a field is tried in
// form_esc_test.cpp, for both forms.)
#include "forms/site_form.h"

#include <gtest/gtest.h>

#include <string>

#include "support/golden.h"
#include "support/scripted_device.h"

namespace vrx {
namespace {

constexpr int SiteFieldCount = 22;

class SiteFormTest : public ::testing::Test {
 protected:
  SiteFormTest() {
    // As the personal form leaves it, its answers still on the screen.
    console.SetColor(White, Black);
    console.Locate(3, 9);
    console.Put("Dark Angel");
    console.Locate(22, 1);
    record.Handle = "Dark Angel";
  }

  ScriptedDevice device;
  Console console{device};
  ApplicationRecord record;
};

TEST_F(SiteFormTest, EnterInEveryFieldGivesEmptyAnswersOnTheDrawnForm) {
  for (int i = 0; i < SiteFieldCount; ++i) device.Type("\r");
  SiteForm(console, record);

  ApplicationRecord expected;
  expected.Handle = "Dark Angel";  // the personal answers stay
  for (std::string* phone : {&expected.NodeNumber1, &expected.NodeNumber2, &expected.NodeNumber3,
                             &expected.NodeNumber4, &expected.NodeNumber5}) {
    *phone = "()-";
  }
  EXPECT_EQ(record, expected);
  EXPECT_EQ(device.KeysLeft(), 0u);
  EXPECT_EQ(console.CursorRow(), 19);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_TRUE(console.GetScreen().cursorVisible);
  vrx::testing::ExpectScreenMatchesGolden(console.GetScreen(), "site_form.txt");
}

TEST_F(SiteFormTest, EveryAnswerIsStoredAsItsEditorReturnedIt) {
  // clang-format off
  device.Type(
      "the dark realm\r"  // SiteBoardName: title case
      "renegade\r"        // SiteSoftware
      "1a23\r"            // SiteNodeCount: two digits at most
      "ElItE 3.0\r"       // SiteNup: as typed
      "2125550199\r"      // NodeNumber1
      "14400\r"           // NodeBaud1
      "2125550198\r"      // NodeNumber2
      "9 6o00\r"          // NodeBaud2: digits only
      "\r"                // NodeNumber3 left empty
      "\r"                // NodeBaud3
      "21255501989\r"     // NodeNumber4: the eleventh digit is ignored
      "288000\r"          // NodeBaud4: five digits at most
      "12345\r"           // NodeNumber5
      "2400\r"            // NodeBaud5
      "dark angel\r"      // SysOp1
      "\r"                // SysOp2
      "the reaper\r"      // CoSysOp1, back up on row 12
      "zERO cOOL\r"       // CoSysOp2
      "\r"                // CoSysOp3
      "y\r"               // PositionHq
      "yes\r"             // PositionDistro
      "xyzw\r");          // PositionMemberBoard: three at most
  // clang-format on
  SiteForm(console, record);

  ApplicationRecord expected;
  expected.Handle = "Dark Angel";
  expected.SiteBoardName = "The Dark Realm";
  expected.SiteSoftware = "Renegade";
  expected.SiteNodeCount = "12";
  expected.SiteNup = "ElItE 3.0";
  expected.NodeNumber1 = "(212)555-0199";
  expected.NodeBaud1 = "14400";
  expected.NodeNumber2 = "(212)555-0198";
  expected.NodeBaud2 = "9600";
  expected.NodeNumber3 = "()-";
  expected.NodeBaud3 = "";
  expected.NodeNumber4 = "(212)555-0198";
  expected.NodeBaud4 = "28800";
  expected.NodeNumber5 = "(123)45-";
  expected.NodeBaud5 = "2400";
  expected.SysOp1 = "Dark Angel";
  expected.SysOp2 = "";
  expected.CoSysOp1 = "The Reaper";
  expected.CoSysOp2 = "Zero Cool";
  expected.CoSysOp3 = "";
  expected.PositionHq = "Y";
  expected.PositionDistro = "Yes";
  expected.PositionMemberBoard = "Xyz";
  EXPECT_EQ(record, expected);
  EXPECT_EQ(device.KeysLeft(), 0u);
  // The answers in white inside their boxes; the ─ of the masks on rows 8 to 11 stays.
  vrx::testing::ExpectScreenMatchesGolden(console.GetScreen(), "site_form_filled.txt");
}

}  // namespace
}  // namespace vrx
