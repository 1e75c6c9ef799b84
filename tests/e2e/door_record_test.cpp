// The sysop's record of each call: one line on standard error and in the --log file,
// with the node and alias the board gave, how the call ended and the file it left; and
// where standard error is the caller's own connection (as inetd hands it over), nothing
// of it on the caller's screen.
#include <sys/stat.h>

#include "e2e/door_answers.h"
#include "e2e/door_harness.h"

namespace vrx::e2e {
namespace {

const Key EnterKey = CharKey(Enter);
const std::vector<Key> AsCourier = {EnterKey, EnterKey};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A DOOR32.SYS for a telnet caller on descriptor 5 (node 1, alias "Jane"), and --log.
DoorStart Door32WithLog(const DoorPlace& place, const std::filesystem::path& log) {
  std::ofstream(place.Base() / "door32.sys", std::ios::binary) << door::Door32{}.Text();
  DoorStart start = place.Start({"--door", (place.Base() / "door32.sys").string(), "--dir",
                                 place.AppsDir().string(), "--log", log.string()});
  start.inheritedDescriptor = 5;
  return start;
}

// Two calls on one log: each adds its line, the same as on standard error, and a log
// the program creates is the sysop's alone.
TEST(DoorRecordTest, EachCallAddsItsLineToTheLogAsOnStandardError) {
  DoorPlace logPlace;
  const std::filesystem::path log = logPlace.Base() / "calls.log";
  std::vector<Key> keys = Keys({AsCourier, PersonalAnswers, Typed("y")});
  DoorSession saving([&](const DoorPlace& place) { return Door32WithLog(place, log); });
  saving->SendKeys(keys);
  door::DoorExit exit = saving.WaitForExit();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0) << saving->Stderr();
  std::string first = saving->Stderr();
  EXPECT_EQ(RecordOn(first),
            "node 1 alias \"Jane\": saved; " + (saving.place.AppsDir() / "DA-VRX.APP").string());

  DoorSession leaving([&](const DoorPlace& place) { return Door32WithLog(place, log); });
  ExpectGolden(*leaving, "menu.txt");
  leaving->HangUp();
  ASSERT_TRUE(leaving.WaitForExit().exited);
  std::string second = leaving->Stderr();
  EXPECT_EQ(RecordOn(second),
            "node 1 alias \"Jane\": hung up; no file (the caller hung up before a save)");

  const std::string prefix = "vrxapp: ";
  ASSERT_EQ(first.rfind(prefix, 0), 0u);
  ASSERT_EQ(second.rfind(prefix, 0), 0u);
  EXPECT_EQ(ReadAll(log), first.substr(prefix.size()) + second.substr(prefix.size()));
  struct stat file {};
  ASSERT_EQ(stat(log.c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 07777, 0600u);
}

// A caller who hangs up while the credits run has an application saved: the record
// names it, whether the hang-up or the credits' end ends the call.
TEST(DoorRecordTest, AHangUpAfterTheSaveStillNamesTheFile) {
  DoorSession session([](const DoorPlace& place) { return place.Telnet(); });
  DoorCall& call = *session;
  call.SendKeys(Keys({AsCourier, PersonalAnswers, Typed("y")}));
  const std::filesystem::path file = session.place.AppsDir() / "DA-VRX.APP";
  ASSERT_TRUE(call.PumpUntil([&] { return std::filesystem::exists(file); })) << PlainTextOn(call);
  call.HangUp();
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited);
  std::string record = RecordOn(call.Stderr());
  const char* ending = exit.status == 129 ? "hung up" : "saved";
  EXPECT_EQ(record, "node - alias -: " + std::string(ending) + "; " + file.string());
}

struct CallerStderrCase {
  const char* name;
  bool folderGone;  // the folder removed once the caller is in; else one that takes no file
  const char* logged;
};

void PrintTo(const CallerStderrCase& c, std::ostream* out) {
  *out << c.name;
}

class CallerStderrTest : public ::testing::TestWithParam<CallerStderrCase> {};

// inetd hands the socket over as standard error too: a failed save, or a folder found
// unusable at start-up, shows the caller only the program's own screens and lines, and
// the reason goes to the log (and syslog) instead.
TEST_P(CallerStderrTest, ShowsTheCallerNothingOfTheRecord) {
  const CallerStderrCase& c = GetParam();
  if (!c.folderGone && !std::filesystem::is_directory("/sys")) GTEST_SKIP() << "no /sys here";
  DoorPlace logPlace;
  const std::filesystem::path log = logPlace.Base() / "calls.log";
  DoorSession session([&](const DoorPlace& place) {
    std::string folder = c.folderGone ? place.AppsDir().string() : "/sys";
    DoorStart start = place.Start({"--telnet", "--dir", folder, "--log", log.string()});
    start.stderrIsConnection = true;
    return start;
  });
  DoorCall& call = *session;
  if (c.folderGone) {
    ExpectGolden(call, "menu.txt");
    std::filesystem::remove_all(session.place.AppsDir());
    call.SendKeys(Keys({AsCourier, PersonalAnswers, Typed("y")}));
  }
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 1);
  std::string logged = ReadAll(log);
  EXPECT_NE(RecordOn("vrxapp: " + logged).find(c.logged), std::string::npos) << logged;
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
  const std::string& data = call.Data();
  for (const char* never : {"vrxapp", "No such file", "Permission denied", "node -"}) {
    EXPECT_EQ(data.find(never), std::string::npos) << never << " reached the caller";
  }
  if (c.folderGone) {
    EXPECT_TRUE(call.ScreenHolds("You idiot!")) << PlainTextOn(call);
  } else {
    EXPECT_EQ(data, "This door cannot take applications right now; please tell the sysop.\r\n");
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Endings, CallerStderrTest, ::testing::Values(
    CallerStderrCase{"SaveFails",          true,  "node - alias -: error: "},
    CallerStderrCase{"FolderTakesNoFiles", false, "node - alias -: refused: cannot save applications in /sys: "}),
    [](const ::testing::TestParamInfo<CallerStderrCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace vrx::e2e
