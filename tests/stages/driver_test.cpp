// The driver's endings on the scripted device.
#include <gtest/gtest.h>

#include "console/scripted_device.h"
#include "flow/driver.h"

namespace vrx {
namespace {

TEST(DriverTest, EscInTheMenuEndsWithLogoAndMenuLeftAsDrawn) {
  ScriptedDevice device;
  Console console(device);
  device.Type("\x1b");
  Outcome outcome = RunProgram(console);
  EXPECT_EQ(outcome.ending, Ending::MenuEscape);
  EXPECT_EQ(outcome.exitStatus, 0);
  EXPECT_EQ(outcome.choice, MenuChoice::Escaped);
  EXPECT_EQ(console.Foreground(), LightGrey);
  EXPECT_FALSE(console.GetScreen().cursorVisible);
}

}  // namespace
}  // namespace vrx
