// The sysop's record of each call: one line on standard error and in the --log file,
// with the node and alias the board gave, how the call ended and the file it left; and
// where standard error is the caller's own connection (as inetd hands it over), nothing
// of it on the caller's screen.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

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

// What stands at the --log path before the call.
struct LogCase {
  const char* name;
  std::function<std::string(const std::filesystem::path& base)> make;  // the path
  const char* problem;      // what the record says of it, after "--log PATH: "
  bool withReader = false;  // a reader holds the path open (a FIFO)
};

void PrintTo(const LogCase& c, std::ostream* out) {
  *out << c.name;
}

class LogRefusalTest : public ::testing::TestWithParam<LogCase> {};

// A --log that is no regular file is refused before anything reaches the caller, with
// the reason in the record on standard error and status 2: a link is never followed
// (nothing is made at its target), a FIFO or a device never waited on or written.
TEST_P(LogRefusalTest, ALogThatIsNoRegularFileIsRefusedAtTheStart) {
  const LogCase& c = GetParam();
  DoorPlace logPlace;
  const std::filesystem::path base = logPlace.Base();
  std::ofstream(base / "other.log") << "the sysop's own\n";
  int reader = -1;
  const std::string log = c.make(base);
  if (c.withReader) reader = open(log.c_str(), O_RDONLY | O_NONBLOCK);
  DoorSession session([&](const DoorPlace& place) { return place.Telnet({"--log", log}); });
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited) << "the door hangs on its --log";
  EXPECT_EQ(exit.status, 2);
  EXPECT_EQ(session->Data(), "");
  EXPECT_EQ(RecordOn(session->Stderr()), "node - alias -: refused: --log " + log + ": " +
                                             c.problem +
                                             "; no file (refused before the first screen)");
  EXPECT_FALSE(std::filesystem::exists(base / "planted"));
  EXPECT_EQ(ReadAll(base / "other.log"), "the sysop's own\n");
  if (reader >= 0) {
    char byte;
    EXPECT_LE(read(reader, &byte, 1), 0) << "the FIFO was written";
    close(reader);
  }
}

std::string Made(int result, const std::filesystem::path& path) {
  return result == 0 ? path.string() : "";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Paths, LogRefusalTest, ::testing::Values(
    LogCase{"DanglingLink",    [](const std::filesystem::path& b) { return Made(symlink((b / "planted").c_str(), (b / "calls.log").c_str()), b / "calls.log"); },
            "is a symbolic link, which the log never follows"},
    LogCase{"LinkToAFile",     [](const std::filesystem::path& b) { return Made(symlink((b / "other.log").c_str(), (b / "calls.log").c_str()), b / "calls.log"); },
            "is a symbolic link, which the log never follows"},
    LogCase{"FifoWithNoReader", [](const std::filesystem::path& b) { return Made(mkfifo((b / "calls.log").c_str(), 0600), b / "calls.log"); },
            "is a FIFO, not a regular file"},
    LogCase{"FifoWithAReader", [](const std::filesystem::path& b) { return Made(mkfifo((b / "calls.log").c_str(), 0600), b / "calls.log"); },
            "is a FIFO, not a regular file", true},
    LogCase{"Directory",       [](const std::filesystem::path& b) { return Made(mkdir((b / "calls.log").c_str(), 0700), b / "calls.log"); },
            "is a directory, not a regular file"},
    LogCase{"DevFull",         [](const std::filesystem::path&) { return std::string("/dev/full"); },
            "is a character device, not a regular file"}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });
// clang-format on

// A log file that cannot take the record (here it has reached the file size limit) is
// said so on standard error, after the record itself; the call ends as it would have.
TEST(DoorRecordTest, ARecordTheLogCannotTakeIsSaidSoOnStandardError) {
  if (RunCommand({"sh", "-c", "command -v prlimit"}).status != 0) {
    GTEST_SKIP() << "prlimit (util-linux) is not installed";
  }
  constexpr int Limit = 64 * 1024;
  DoorPlace logPlace;
  const std::filesystem::path log = logPlace.Base() / "calls.log";
  std::ofstream(log) << std::string(Limit, 'x');
  DoorSession session([&](const DoorPlace& place) {
    DoorStart start = place.Telnet({"--log", log.string()});
    std::vector<std::string> limited = {"prlimit", "--fsize=" + std::to_string(Limit), "--"};
    start.wrapper.insert(start.wrapper.begin(), limited.begin(), limited.end());
    return start;
  });
  ExpectGolden(*session, "menu.txt");
  session->SendKeys({CharKey(Escape)});
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0);
  std::string err = session->Stderr();
  std::size_t first = err.find('\n') + 1;
  EXPECT_EQ(RecordOn(err.substr(0, first)),
            "node - alias -: declined: Esc at the menu; no file (not saved)");
  EXPECT_EQ(err.substr(first), "vrxapp: --log " + log.string() +
                                   ": the record could not be appended: File too large\n");
  EXPECT_EQ(std::filesystem::file_size(log), static_cast<std::uintmax_t>(Limit));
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
