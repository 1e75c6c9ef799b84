// Callers at once on the loopback: every saving caller's file byte for byte as the
// model writes it, none from a caller who hung up, no temporary file left; each program
// ends as its caller did. (The benchmark runs the same with 50 and 50.)
#include "e2e/door_load.h"
#include "e2e/door_harness.h"

namespace vrx::e2e {
namespace {

TEST(DoorLoadTest, CallersAtOnceEachLeaveTheirOwnFileOrNone) {
  int callers = UnderValgrind() ? 3 : 12;
  DoorPlace place;
  door::LoadResult load = door::RunLoad(callers, callers, place.Telnet(), place.AppsDir());
  ASSERT_EQ(load.wanted.size(), static_cast<std::size_t>(callers));
  EXPECT_EQ(load.found, load.wanted);
  for (const door::CallerResult& caller : load.callers) {
    EXPECT_TRUE(caller.reached) << caller.abbreviation;
    EXPECT_TRUE(caller.exit.exited) << caller.abbreviation;
    EXPECT_EQ(caller.exit.status, caller.hangsUp ? 129 : 0) << caller.abbreviation;
    EXPECT_EQ(caller.terminalFault, "") << caller.abbreviation;
  }
  EXPECT_EQ(FilesIn(place.RunDir()), (std::map<std::string, std::string>{}));
}

}  // namespace
}  // namespace vrx::e2e
