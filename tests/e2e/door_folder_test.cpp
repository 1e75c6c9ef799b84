// The applications folder as a door holds it: opened at the start and written in to
// the end, whatever its path names meanwhile; bounded by --max-apps and --keep-free,
// with a caller turned away at the start, never after typing; and a flood of savers of
// one abbreviation that leaves the next applicant a name.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <set>
#include <thread>

#include "e2e/door_load.h"
#include "output/application_file.h"

#include "e2e/door_answers.h"
#include "e2e/door_harness.h"

namespace vrx::e2e {
namespace {

namespace fs = std::filesystem;

const Key EnterKey = CharKey(Enter);
const std::vector<Key> AsCourier = {EnterKey, EnterKey};

// What happens to the folder's path once the caller is at the menu.
struct SwapCase {
  const char* name;
  bool removed;       // the folder removed, not renamed away
  const char* saved;  // where the file is, under the place's base; nullptr: nowhere
};

void PrintTo(const SwapCase& c, std::ostream* out) {
  *out << c.name;
}

class FolderSwapTest : public ::testing::TestWithParam<SwapCase> {};

// The folder's path is made a link to another folder during the call: the file goes
// into the folder that was checked at the start (renamed, it is still that one), or,
// where that folder is gone, nowhere, and never into the link's target.
TEST_P(FolderSwapTest, TheFileGoesOnlyIntoTheFolderCheckedAtTheStart) {
  const SwapCase& c = GetParam();
  std::vector<Key> keys = Keys({AsCourier, PersonalAnswers, Typed("y")});
  ScriptedRun model = RunScripted(keys);
  ASSERT_EQ(model.files.size(), 1u);
  DoorSession session([](const DoorPlace& place) { return place.Telnet(); });
  DoorCall& call = *session;
  const fs::path base = session.place.Base();
  const fs::path apps = session.place.AppsDir();
  ExpectGolden(call, "menu.txt");
  fs::create_directory(base / "elsewhere");
  if (c.removed) {
    fs::remove_all(apps);
  } else {
    fs::rename(apps, base / "apps.old");
  }
  fs::create_directory_symlink(base / "elsewhere", apps);
  call.SendKeys(keys);
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited);
  EXPECT_TRUE(fs::is_empty(base / "elsewhere"));
  std::string record = RecordOn(call.Stderr());
  if (c.saved) {
    EXPECT_EQ(exit.status, 0) << call.Stderr();
    EXPECT_EQ(FilesIn(base / c.saved), model.files);
    EXPECT_EQ(record, "node - alias -: saved; " + (base / c.saved / "DA-VRX.APP").string());
  } else {
    EXPECT_EQ(exit.status, 1);
    EXPECT_TRUE(call.ScreenHolds("You idiot!")) << PlainTextOn(call);
    EXPECT_EQ(record, "node - alias -: error: DA-VRX.APP: the folder " + apps.string() +
                          " was removed (No such file or directory); no file (the program failed)");
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Swaps, FolderSwapTest, ::testing::Values(
    SwapCase{"RenamedAwayAndALinkInItsPlace", false, "apps.old"},
    SwapCase{"RemovedAndALinkInItsPlace",     true,  nullptr}),
    [](const ::testing::TestParamInfo<SwapCase>& info) { return std::string(info.param.name); });
// clang-format on

// A --dir that is no folder (nothing there, a file, a FIFO, which is never waited on)
// turns the caller away at once, with the reason in the record and status 2.
TEST(FolderBoundTest, ADirThatIsNoFolderIsRefusedAtOnce) {
  struct Case {
    const char* name;
    std::function<bool(const fs::path&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) { return true; }, "No such file or directory"},
      {"file", [](const fs::path& p) { return !!(std::ofstream(p) << "x"); }, "Not a directory"},
      {"FIFO", [](const fs::path& p) { return mkfifo(p.c_str(), 0600) == 0; }, "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorPlace place;
    const fs::path dir = place.Base() / "notafolder";
    ASSERT_TRUE(c.make(dir));
    DoorSession session([&](const DoorPlace& own) {
      return own.Start({"--telnet", "--dir", dir});
    });
    door::DoorExit exit = session.WaitForExit();
    ASSERT_TRUE(exit.exited) << "the door waits on its --dir";
    EXPECT_EQ(exit.status, 2);
    EXPECT_EQ(session->Data(), "");
    EXPECT_EQ(RecordOn(session->Stderr()), "node - alias -: refused: --dir " + dir.string() + ": " +
                                               c.reason +
                                               "; no file (refused before the first screen)");
  }
}

// What the folder holds and what bounds it, and whether a caller is served.
struct BoundCase {
  const char* name;
  std::vector<std::string> arguments;  // after --telnet --dir APPS
  std::vector<std::string> files;      // in the folder before the call
  int applications;                    // and this many more, ZZ-nnnnn.APP
  const char* refusal;                 // in the record's reason; nullptr: served
};

void PrintTo(const BoundCase& c, std::ostream* out) {
  *out << c.name;
}

class FolderBoundTest : public ::testing::TestWithParam<BoundCase> {};

// A folder at its bound turns a new caller away before the first screen, in one plain
// line, with the reason in the record and status 1; below it the caller is served.
// Only .APP files count, in any case.
TEST_P(FolderBoundTest, ACallerIsServedOrTurnedAwayAtTheStart) {
  const BoundCase& c = GetParam();
  DoorSession session([&](const DoorPlace& place) {
    for (const std::string& name : c.files) std::ofstream(place.AppsDir() / name) << "older";
    for (int n = 0; n < c.applications; ++n) {
      std::ofstream(place.AppsDir() / ("ZZ-" + std::to_string(10000 + n) + ".APP")) << "older";
    }
    return place.Telnet(c.arguments);
  });
  DoorCall& call = *session;
  const fs::path apps = session.place.AppsDir();
  if (!c.refusal) {
    ExpectGolden(call, "menu.txt");
    call.SendKeys({CharKey(Escape)});
    door::DoorExit exit = session.WaitForExit();
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 0) << call.Stderr();
    return;
  }
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 1);
  EXPECT_EQ(call.Data(),
            "This door cannot take applications right now; please tell the sysop.\r\n");
  std::string record = RecordOn(call.Stderr());
  std::string wanted =
      "node - alias -: refused: cannot save applications in " + apps.string() + ": ";
  EXPECT_EQ(record.rfind(wanted, 0), 0u) << record;
  EXPECT_NE(record.find(c.refusal, wanted.size()), std::string::npos) << record;
  EXPECT_NE(record.find("; no file (refused before the first screen)"), std::string::npos)
      << record;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Bounds, FolderBoundTest, ::testing::Values(
    BoundCase{"AtTheMostGiven",     {"--max-apps", "3"}, {"AB-VRX.APP", "CD-VRX02.APP", "ef-vrx.app"}, 0,
              "it holds 3 application files, the most --max-apps allows"},
    BoundCase{"BelowTheMostGiven",  {"--max-apps", "3"}, {"AB-VRX.APP", "CD-VRX02.APP", "notes.txt", "x.APPS"}, 0,
              nullptr},
    BoundCase{"AtTheDefaultMost",   {},                  {}, 1000,
              "it holds 1000 application files, the most --max-apps allows"},
    BoundCase{"BelowTheDefaultMost", {},                 {}, 999,
              nullptr},
    BoundCase{"LessFreeThanKept",   {"--keep-free", "1000000G"}, {}, 0,
              "bytes free, less than --keep-free 1073741824000000"},
    BoundCase{"MoreFreeThanKept",   {"--keep-free", "1K"}, {}, 0,
              nullptr}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });
// clang-format on

// The keys of a whole courier application with the abbreviation AB, as plain bytes,
// and the Y that saves it.
std::string SaverBytes() {
  std::string bytes;
  for (const Key& key : door::CourierApplication("AB")) bytes += key;
  return bytes + "y";
}

// `count` savers of AB at once, each a program on plain bytes (--stdio) that gets its
// keys through a pipe that then closes, as a script would send them; their screens go
// into one pipe that is read and dropped, their records into one file. The records.
std::vector<std::string> RunSavers(int count, const fs::path& apps, const fs::path& records,
                                   const std::vector<std::string>& more) {
  const std::string keys = SaverBytes();
  int screens[2];
  if (pipe(screens) != 0) return {};
  std::vector<pid_t> savers;
  for (int n = 0; n < count; ++n) {
    int input[2];
    if (pipe(input) != 0) break;
    pid_t pid = fork();
    if (pid == 0) {
      dup2(input[0], 0);
      dup2(screens[1], 1);
      int err = open(records.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      dup2(err, 2);
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      std::vector<std::string> words = {VRXAPP_BINARY, "--stdio", "--dir", apps.string()};
      words.insert(words.end(), more.begin(), more.end());
      std::vector<char*> argv;
      for (std::string& word : words) argv.push_back(word.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(input[0]);
    if (write(input[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) break;
    close(input[1]);
    savers.push_back(pid);
  }
  close(screens[1]);
  std::thread drain([fd = screens[0]] {
    char buffer[65536];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
  });
  for (pid_t pid : savers) waitpid(pid, nullptr, 0);
  drain.join();
  close(screens[0]);
  std::vector<std::string> lines;
  std::ifstream in(records);
  for (std::string line; std::getline(in, line);) lines.push_back(RecordOn(line + "\n"));
  return lines;
}

// Savers of one abbreviation flood the folder, then an applicant calls who gives the
// same one. Each saver, and the applicant, has the application saved under a name of
// its own, or is turned away at the start: none fails after typing. With the folder
// unbounded enough every one is saved, the applicant under the 201st name; at a bound
// of 150 the applicant is turned away (savers already on when the bound was reached
// may pass it).
TEST(FloodOfSaversTest, TwoHundredSaversOfOneAbbreviationThenARealApplicant) {
  // The savers run the program as it is built (never under valgrind); a sanitized build
  // holds far more memory a process.
  const int savers = VRXAPP_SANITIZED ? 50 : 200;
  for (bool bounded : {false, true}) {
    SCOPED_TRACE(bounded ? "--max-apps 150" : "the default bound");
    DoorPlace place;
    const fs::path apps = place.AppsDir();
    std::vector<std::string> more;
    if (bounded) more = {"--max-apps", std::to_string(savers * 3 / 4)};
    std::vector<std::string> records = RunSavers(savers, apps, place.Base() / "records", more);
    ASSERT_EQ(records.size(), static_cast<std::size_t>(savers));
    std::set<std::string> saved;
    for (const std::string& record : records) {
      const std::string savedPrefix = "node - alias -: saved; " + apps.string() + "/";
      if (record.rfind(savedPrefix, 0) == 0) {
        EXPECT_TRUE(saved.insert(record.substr(savedPrefix.size())).second) << record;
        continue;
      }
      EXPECT_TRUE(bounded) << record;
      EXPECT_EQ(record.rfind("node - alias -: refused: cannot save applications in ", 0), 0u)
          << record;
    }
    NameSpace names = ApplicationFileNames("AB");
    std::map<std::string, std::string> files = FilesIn(apps);
    EXPECT_EQ(files.size(), saved.size());
    for (std::size_t n = 0; n < saved.size(); ++n) EXPECT_EQ(saved.count(names.name(n)), 1u) << n;
    const std::string wanted = door::ModelFiles(door::CourierApplication("AB")).begin()->second;
    for (const auto& [name, bytes] : files) EXPECT_EQ(bytes, wanted) << name;

    DoorSession applicant([&](const DoorPlace& own) {
      std::vector<std::string> arguments = {"--telnet", "--dir", apps.string()};
      arguments.insert(arguments.end(), more.begin(), more.end());
      return own.Start(arguments);
    });
    std::string expectedName = names.name(saved.size());
    if (!bounded || saved.size() < static_cast<std::size_t>(savers * 3 / 4)) {
      applicant->SendKeys(Keys({door::CourierApplication("AB"), Typed("y")}));
      door::DoorExit exit = applicant.WaitForExit();
      ASSERT_TRUE(exit.exited);
      EXPECT_EQ(RecordOn(applicant->Stderr()),
                "node - alias -: saved; " + (apps / expectedName).string());
      EXPECT_EQ(FilesIn(apps)[expectedName], wanted);
    } else {
      door::DoorExit exit = applicant.WaitForExit();
      ASSERT_TRUE(exit.exited);
      EXPECT_EQ(exit.status, 1);
      EXPECT_EQ(applicant->Data(),
                "This door cannot take applications right now; please tell the sysop.\r\n");
    }
    std::printf("[   NOTE   ] %s: %zu of %d savers saved, the applicant %s\n",
                bounded ? "bounded" : "unbounded", saved.size(), savers,
                FilesIn(apps).count(expectedName) ? ("as " + expectedName).c_str() : "turned away");
  }
}

}  // namespace
}  // namespace vrx::e2e
