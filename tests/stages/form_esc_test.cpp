// Esc in a field of either form: the program ends on a blank screen at once, and what
// was typed in that field is not stored. One row for each form's first and last field.
#include <gtest/gtest.h>

#include <string>

#include "forms/personal_form.h"
#include "forms/site_form.h"
#include "support/scripted_device.h"
#include "support/stage_endings.h"

namespace vrx {
namespace {

constexpr int PersonalFieldCount = 23;
constexpr int SiteFieldCount = 22;

// As the information screen leaves the console for the personal form.
void AfterInfoScreen(Console& console) {
  console.SetColor(LightGreen, Black);
  console.SetCursorVisible(false);
}

// As the personal form leaves it for the site form, its answers still on the screen.
void AfterPersonalForm(Console& console) {
  console.SetColor(White, Black);
  console.Locate(3, 9);
  console.Put("Dark Angel");
  console.Locate(22, 1);
}

struct EscCase {
  const char* name;
  void (*before)(Console&);
  void (*form)(Console&, ApplicationRecord&);
  int answered;  // fields answered with Enter before "ab" and Esc are typed
  std::string ApplicationRecord::*escaped;
};

void PrintTo(const EscCase& c, std::ostream* out) {
  *out << c.name;
}

// clang-format off
const EscCase Cases[] = {
  {"PersonalFirstField", AfterInfoScreen,   FillPersonalForm, 0,                      &ApplicationRecord::Handle},
  {"PersonalLastField",  AfterInfoScreen,   FillPersonalForm, PersonalFieldCount - 1, &ApplicationRecord::BoardNumber6},
  {"SiteFirstField",     AfterPersonalForm, SiteForm,         0,                      &ApplicationRecord::SiteBoardName},
  {"SiteLastField",      AfterPersonalForm, SiteForm,         SiteFieldCount - 1,     &ApplicationRecord::PositionMemberBoard},
};
// clang-format on

class FormEscTest : public ::testing::TestWithParam<EscCase> {};

TEST_P(FormEscTest, EscEndsTheProgramOnABlankScreen) {
  const EscCase& c = GetParam();
  ScriptedDevice device;
  Console console{device};
  ApplicationRecord record;
  c.before(console);
  for (int i = 0; i < c.answered; ++i) device.Type("\r");
  device.Type("ab\x1b");
  std::optional<Ending> ending = vrx::testing::EndingOf([&] { c.form(console, record); });
  EXPECT_EQ(ending, Ending::FieldEscape);
  EXPECT_TRUE(vrx::testing::IsBlankWindow(console.GetScreen()));
  EXPECT_EQ(record.*c.escaped, "");  // what was typed there is not stored
}

INSTANTIATE_TEST_SUITE_P(Fields, FormEscTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vrx
