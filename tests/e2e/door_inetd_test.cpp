// The program under a real super-server: openbsd-inetd listening on 127.0.0.1 with the
// line that contrib/inetd.conf ships (the port, the user, the program's path and the
// folder made this test's own), a caller through it, and the sysop's record in the
// --log file. inetd hands the socket over as standard error too, so a save that fails
// must show the caller only the program's own screens.
#include <pwd.h>
#include <signal.h>

#include "e2e/door_answers.h"
#include "e2e/door_harness.h"

namespace vrx::e2e {
namespace {

const Key EnterKey = CharKey(Enter);
constexpr const char* Inetd = "/usr/sbin/inetd";

// CI sets this: a skip there would hide the only super-server the door is tried under.
bool MustRun() {
  const char* value = std::getenv("VRXAPP_REQUIRE_INETD");
  return value != nullptr && std::string_view(value) == "1";
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The words of the one service line in the shipped inetd.conf.
std::vector<std::string> ShippedLine() {
  std::ifstream conf(std::string(VRXAPP_CONTRIB_DIR) + "/inetd.conf");
  for (std::string line; std::getline(conf, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    return words;
  }
  return {};
}

// inetd in the foreground (-i) as the test's child, with a configuration of its own:
// the shipped line, served on 127.0.0.1 at a free port as this test's user, with this
// build's program, the folder and a log of the test's own.
class InetdServer {
 public:
  InetdServer(const DoorPlace& place, const std::filesystem::path& log)
      : InetdServer(place, std::vector<std::string>{"--log", log.string()}) {}

  // The shipped line with `more` words after it.
  InetdServer(const DoorPlace& place, const std::vector<std::string>& more) {
    std::vector<std::string> words = ShippedLine();
    if (words.size() < 7) {
      ADD_FAILURE() << "contrib/inetd.conf holds no service line";
      return;
    }
    words[4] = getpwuid(geteuid())->pw_name;
    EXPECT_EQ(words[5], "/usr/bin/vrxapp") << "the shipped line names another path";
    words[5] = VRXAPP_BINARY;
    for (std::string& word : words) {
      if (word == "/srv/bbs/vrx-apps") word = place.AppsDir().string();
    }
    words.insert(words.end(), more.begin(), more.end());
    std::filesystem::path conf = place.Base() / "inetd.conf";
    std::filesystem::path err = place.Base() / "inetd.err";
    bool listening = child_.Start([&](int port) {
      words[0] = "127.0.0.1:" + std::to_string(port);
      std::ofstream out(conf);
      for (const std::string& word : words) out << word << ' ';
      out << '\n';
      out.close();
      int null = open("/dev/null", O_RDWR);
      int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(null, 0), dup2(null, 1), dup2(errFd, 2);
      execl(Inetd, "inetd", "-i", conf.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    });
    if (!listening) ADD_FAILURE() << "inetd did not listen: " << ReadAll(err);
  }

  int Port() const { return child_.Port(); }

 private:
  ListeningChild child_;
};

// The test needs the real super-server; CI forbids its skip.
#define SKIP_WITHOUT_INETD()                                                               \
  do {                                                                                     \
    if (access(Inetd, X_OK) != 0) {                                                        \
      std::string missing = "openbsd-inetd is not installed (the package: openbsd-inetd)"; \
      if (MustRun()) FAIL() << missing << "; VRXAPP_REQUIRE_INETD=1 forbids the skip";     \
      GTEST_SKIP() << missing;                                                             \
    }                                                                                      \
  } while (false)

// A caller through inetd: the whole application saved byte for byte, the screens as the
// model's, the record in the log. Then a caller whose save fails (the folder taken away
// once the caller is in): the error trap's screen, not a byte of the reason, which is in
// the log.
TEST(InetdTest, ACallerThroughInetdSeesOnlyTheScreensAndTheLogTellsTheSysop) {
  SKIP_WITHOUT_INETD();
  std::vector<Key> keys = Keys({{EnterKey, EnterKey}, PersonalAnswers, Typed("y")});
  ScriptedRun saved = RunScripted(keys);
  ASSERT_EQ(saved.files.size(), 1u);

  DoorPlace place;
  const std::filesystem::path log = place.Base() / "calls.log";
  InetdServer server(place, log);
  ASSERT_GT(server.Port(), 0);
  DoorStart start;
  start.serverPort = server.Port();
  {
    DoorCall call(start);
    call.SendKeys(keys);
    ASSERT_TRUE(call.WaitForExit().exited) << "the call did not end";
    EXPECT_EQ(DifferencesFromModel(ShownOn(call), saved.screen), "");
    EXPECT_EQ(call.Data().find("vrxapp"), std::string::npos) << "the record reached the caller";
  }
  EXPECT_EQ(FilesIn(place.AppsDir()), saved.files);
  std::string record = "node - alias -: saved; " + (place.AppsDir() / "DA-VRX.APP").string();
  EXPECT_EQ(RecordOn("vrxapp: " + ReadAll(log)), record);
  EXPECT_EQ(AddressOn(ReadAll(log)).rfind("127.0.0.1:", 0), 0u) << "no caller's address";

  {
    DoorCall call(start);
    ExpectGolden(call, "menu.txt");
    std::filesystem::remove_all(place.AppsDir());
    call.SendKeys(keys);
    ASSERT_TRUE(call.WaitForExit().exited) << "the call did not end";
    EXPECT_TRUE(call.ScreenHolds("You idiot!")) << PlainTextOn(call);
    for (const char* never : {"vrxapp", "No such file", "DA-VRX.APP"}) {
      EXPECT_EQ(call.Data().find(never), std::string::npos) << never << " reached the caller";
    }
  }
  std::string logged = ReadAll(log);
  std::size_t second = logged.find('\n') + 1;
  EXPECT_EQ(RecordOn("vrxapp: " + logged.substr(0, second)), record);
  std::string failed = RecordOn("vrxapp: " + logged.substr(second));
  EXPECT_EQ(failed.rfind("node - alias -: error: ", 0), 0u) << logged;
  EXPECT_NE(failed.find("No such file or directory"), std::string::npos) << logged;
}

// How a caller leaves: the endings the caller chooses, the last screen answered at once.
struct Leaving {
  const char* name;
  std::vector<Key> keys;
};

// Each ending under inetd, with a caller whose client answers every timing mark the
// moment it reads it: the caller reads the end of the connection in order every time,
// never a reset (what the door had not read of the caller's would reset it).
TEST(InetdTest, EveryEndingClosesTheConnectionInOrder) {
  SKIP_WITHOUT_INETD();
  const Leaving leavings[] = {
      {"Esc in a field", Keys({{EnterKey, EnterKey}, {CharKey(Escape)}})},
      {"N at the site save question",
       Keys({{KeyDown, EnterKey, EnterKey}, PersonalAnswers, SiteAnswers, Typed("n")})},
  };
  DoorPlace place;
  InetdServer server(place, place.Base() / "calls.log");
  ASSERT_GT(server.Port(), 0);
  DoorStart start;
  start.serverPort = server.Port();
  constexpr int Rounds = 20;
  for (int round = 0; round < Rounds; ++round) {
    const Leaving& leaving = leavings[round % 2];
    DoorCall call(start);
    call.SendKeys(leaving.keys);
    ASSERT_TRUE(call.WaitForExit().exited) << leaving.name << ": the call did not end";
    EXPECT_FALSE(call.WasReset()) << leaving.name << ", round " << round << ": a reset";
  }
  EXPECT_EQ(FilesIn(place.AppsDir()), (std::map<std::string, std::string>{}));
}

struct BadStart {
  const char* name;
  // The words after the shipped line's, APPS and BASE standing for the place's folders.
  std::vector<std::string> words;
  const char* logged;  // what the record in BASE/calls.log says, or "" where none is kept
};

void PrintTo(const BadStart& bad, std::ostream* out) {
  *out << bad.name;
}

// The place's folders for APPS and BASE in the words.
std::vector<std::string> InPlace(const DoorPlace& place, std::vector<std::string> words) {
  for (std::string& word : words) {
    for (auto [name, folder] : {std::pair{"APPS", place.AppsDir()}, {"BASE", place.Base()}}) {
      if (std::size_t at = word.find(name); at != std::string::npos) {
        word.replace(at, std::string(name).size(), folder.string());
      }
    }
  }
  return words;
}

// What the caller's side of a door that cannot start may carry: one plain line, none of
// the sysop's words or paths; the reason in the record.
void ExpectOneLineForTheCaller(const DoorPlace& place, const DoorCall& call, const BadStart& bad) {
  const std::string& data = call.Data();
  EXPECT_EQ(data.find("vrxapp"), std::string::npos) << data;
  EXPECT_EQ(data.find(place.Base().string()), std::string::npos) << "a path reached the caller";
  EXPECT_EQ(data.rfind("This door cannot start right now; please tell the sysop.", 0), 0u) << data;
  EXPECT_LE(std::count(data.begin(), data.end(), '\n'), 1) << data;
  std::string logged = ReadAll(place.Base() / "calls.log");
  if (*bad.logged == '\0') return;
  EXPECT_NE(RecordOn("vrxapp: " + logged).find(bad.logged), std::string::npos) << logged;
}

// clang-format off
const BadStart BadStarts[] = {
  {"MissingDropFile", {"--log", "BASE/calls.log", "--door", "BASE/node1/door32.sys"},
   "refused: BASE/node1/door32.sys: No such file or directory"},
  {"WrongOption",     {"--log", "BASE/calls.log", "--frobnicate"},
   "refused: unknown option '--frobnicate'"},
  {"LogUnwritable",   {"--log", "BASE/no/such/folder/calls.log"}, ""},
};
// clang-format on

class BadStartTest : public ::testing::TestWithParam<BadStart> {};

// On a board's pty, which is standard error too (ENiGMA½, Maximus, Mystic, WWIV).
TEST_P(BadStartTest, OnABoardsPtyTheCallerGetsOneLineAndNoPath) {
  const BadStart& bad = GetParam();
  DoorSession session([&](const DoorPlace& place) {
    std::vector<std::string> arguments = InPlace(place, bad.words);
    if (std::find(arguments.begin(), arguments.end(), "--door") == arguments.end()) {
      arguments.insert(arguments.begin(), {"--door", (place.Base() / "door32.sys").string()});
    }
    DoorStart start = place.Start(arguments);
    start.link = door::Link::Pty;
    start.stderrIsConnection = true;
    return start;
  });
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 2);
  std::string logged = bad.logged;
  ExpectOneLineForTheCaller(session.place, *session,
                            {bad.name, {}, InPlace(session.place, {logged})[0].c_str()});
}

// Under inetd, which hands the caller's socket over as standard error too.
TEST_P(BadStartTest, UnderInetdTheCallerGetsOneLineAndNoPath) {
  SKIP_WITHOUT_INETD();
  const BadStart& bad = GetParam();
  DoorPlace place;
  InetdServer server(place, InPlace(place, bad.words));
  ASSERT_GT(server.Port(), 0);
  DoorStart start;
  start.serverPort = server.Port();
  DoorCall call(start);
  ASSERT_TRUE(call.WaitForExit().exited) << "the call did not end";
  std::string logged = InPlace(place, {bad.logged})[0];
  ExpectOneLineForTheCaller(place, call, {bad.name, {}, logged.c_str()});
}

INSTANTIATE_TEST_SUITE_P(Starts, BadStartTest, ::testing::ValuesIn(BadStarts),
                         [](const ::testing::TestParamInfo<BadStart>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vrx::e2e
