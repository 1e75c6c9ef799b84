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
  InetdServer(const DoorPlace& place, const std::filesystem::path& log) {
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
    words.push_back("--log");
    words.push_back(log.string());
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

// A caller through inetd: the whole application saved byte for byte, the screens as the
// model's, the record in the log. Then a caller whose save fails (the folder taken away
// once the caller is in): the error trap's screen, not a byte of the reason, which is in
// the log.
TEST(InetdTest, ACallerThroughInetdSeesOnlyTheScreensAndTheLogTellsTheSysop) {
  if (access(Inetd, X_OK) != 0) {
    std::string missing = "openbsd-inetd is not installed (the package: openbsd-inetd)";
    if (MustRun()) FAIL() << missing << "; VRXAPP_REQUIRE_INETD=1 forbids the skip";
    GTEST_SKIP() << missing;
  }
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

}  // namespace
}  // namespace vrx::e2e
