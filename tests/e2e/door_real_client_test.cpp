// The program reached by an unmodified telnet client through luit -encoding CP437 in a
// tmux pane, as a person on a BBS terminal would reach it, on two servers: the Linux
// program served by socat as inetd would serve it, and vrxapp.exe under wine, the door
// of a Windows board (the Windows build's test_board.exe) on the caller's socket. The
// fixed screens stand on the pane as their golden files say, and an application typed
// through it is saved byte for byte.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include "e2e/door_answers.h"
#include "e2e/door_harness.h"
#include "e2e/windows_build.h"

namespace vrx::e2e {
namespace {

const Key EnterKey = CharKey(Enter);

bool Installed(const std::string& tool) {
  return RunCommand({"sh", "-c", "command -v " + tool}).status == 0;
}

// Why this machine has no real client for the test; empty when it has. The luit of
// x11-utils (1.1.1) knows no CP437 and would show every character above 127 wrong.
std::string WhatIsMissing() {
  for (const char* tool : {"tmux", "telnet", "luit"}) {
    if (!Installed(tool)) {
      return std::string(tool) + " is not installed (the packages: tmux, telnet, luit)";
    }
  }
  if (RunCommand({VRXAPP_LUIT_PROBE}).status != 0) {
    return "luit -encoding CP437 does not turn CP437 into Unicode (x11-utils' luit knows no "
           "CP437; the package luit has one that does)";
  }
  return {};
}

// CI sets this: there the test is the only one with a real client, and must not skip.
bool MustRun() {
  const char* value = std::getenv("VRXAPP_REQUIRE_REAL_CLIENT");
  return value != nullptr && std::string_view(value) == "1";
}

// A server of calls on 127.0.0.1, started for one test.
class Server {
 public:
  virtual ~Server() = default;
  // The port it listens on; none (0 or less) when it could not listen.
  virtual int Port() const = 0;
  // What the server says once the caller saw the call end.
  virtual void ExpectCallEnded() {}
  // What it wrote of its own, for a failure's message.
  virtual std::string Said() const { return {}; }
};

// socat listening on 127.0.0.1, starting `vrxapp --telnet --dir DIR` for each caller
// on the connection it accepted (as a socket pair of its own, which it relays).
class SocatServer : public Server {
 public:
  explicit SocatServer(const DoorPlace& place) : valgrindLog_(place.ValgrindLog()) {
    // socat reads commas in its EXEC words as its own options: the command goes in a script.
    std::string command = "exec";
    if (UnderValgrind()) {
      for (const std::string& word : ValgrindCommand(place.ValgrindLog()))
        command += " '" + word + "'";
    }
    command +=
        std::string(" '") + VRXAPP_BINARY + "' --telnet --dir '" + place.AppsDir().string() + "'";
    std::filesystem::path script = place.Base() / "serve.sh";
    std::ofstream(script) << "#!/bin/sh\n" << command << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::string exec = "EXEC:" + script.string();
    child_.Start([&](int port) {
      std::string listen = "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork";
      execlp("socat", "socat", listen.c_str(), exec.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    });
  }

  int Port() const override { return child_.Port(); }

  // Under valgrind, each program socat started left its log.
  void ExpectCallEnded() override {
    if (UnderValgrind()) ExpectCleanValgrindLog(valgrindLog_);
  }

  static std::string WhatIsMissing() {
    return Installed("socat") ? "" : "socat is not installed (the package: socat)";
  }

 private:
  std::filesystem::path valgrindLog_;
  ListeningChild child_;
};

// The Windows build's test_board.exe under wine: it takes one caller, runs vrxapp.exe
// as its door on the caller's socket, hangs up once the door ended and exits with the
// door's status. What it and the door say goes to board.log in the place.
class WindowsBoardServer : public Server {
 public:
  explicit WindowsBoardServer(const DoorPlace& place) : log_(place.Base() / "board.log") {
    std::filesystem::path build = WindowsBuild();
    const std::string wine = (build / "run-wine").string();
    const std::string board = (build / TestBoard).string();
    const std::string program = WinePath(build / "vrxapp.exe");
    const std::string apps = WinePath(place.AppsDir());
    const std::string work = WinePath(place.RunDir());
    const std::string log = log_.string();
    child_.Start(
        [&](int port) {
          char portText[16];
          std::snprintf(portText, sizeof portText, "%d", port);
          int none = open("/dev/null", O_RDONLY);
          int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
          if (none < 0 || out < 0) _exit(127);
          dup2(none, STDIN_FILENO);
          dup2(out, STDOUT_FILENO);
          dup2(out, STDERR_FILENO);
          execl(wine.c_str(), wine.c_str(), board.c_str(), portText, program.c_str(), apps.c_str(),
                work.c_str(), static_cast<char*>(nullptr));
          _exit(127);
        },
        WineLimit);
  }

  int Port() const override { return child_.Port(); }

  void ExpectCallEnded() override {
    std::optional<int> status = child_.WaitForExit(WineLimit);
    ASSERT_TRUE(status.has_value()) << "test_board.exe still runs; it said:\n" << Said();
    EXPECT_EQ(*status, 0) << "test_board.exe said:\n" << Said();
    // The door's record names the caller of the DOOR32.SYS the board wrote.
    EXPECT_NE(Said().find("node 1 alias \"Jane\": saved; "), std::string::npos) << Said();
  }

  std::string Said() const override { return testing::ReadWholeFile(log_); }

  static std::string WhatIsMissing() { return MissingOfWindowsBuild({"vrxapp.exe", TestBoard}); }

 private:
  static constexpr const char* TestBoard = "tests/test_board.exe";
  // wine makes its prefix at the first start in a build, which takes a while; a loaded
  // machine makes it longer.
  static constexpr std::chrono::seconds WineLimit{240};

  std::filesystem::path log_;
  ListeningChild child_;
};

// One of the servers: what the machine lacks for it, whether it must run then, and
// how to start it.
struct ServerKind {
  const char* name;
  std::string (*whatIsMissing)();
  bool (*mustRun)();
  const char* mustRunSetting;  // the setting of the environment that says so
  std::unique_ptr<Server> (*start)(const DoorPlace&);
};

void PrintTo(const ServerKind& kind, std::ostream* out) {
  *out << kind.name;
}

const ServerKind Servers[] = {
    {"Socat", &SocatServer::WhatIsMissing, &MustRun, "VRXAPP_REQUIRE_REAL_CLIENT=1",
     [](const DoorPlace& place) -> std::unique_ptr<Server> {
       return std::make_unique<SocatServer>(place);
     }},
    {"WindowsBoardUnderWine", &WindowsBoardServer::WhatIsMissing, &WindowsRunRequired,
     "VRXAPP_WINDOWS_E2E=1",
     [](const DoorPlace& place) -> std::unique_ptr<Server> {
       return std::make_unique<WindowsBoardServer>(place);
     }},
};

void ExpectPaneGolden(TmuxSession& session, const std::string& name) {
  std::string golden = vrx::testing::ReadGolden(name);
  ASSERT_FALSE(golden.empty()) << "missing golden file " << name;
  ShownScreen shown =
      session.WaitUntilCapture([&](ShownScreen& capture) { return PaneText(capture) == golden; });
  EXPECT_EQ(PaneText(shown), golden) << "the pane never showed " << name;
}

class RealClientTest : public ::testing::TestWithParam<ServerKind> {};

TEST_P(RealClientTest, TelnetThroughLuitShowsTheScreensAndSavesTheApplication) {
  const ServerKind& kind = GetParam();
  if (std::string missing = kind.whatIsMissing(); !missing.empty()) {
    if (kind.mustRun()) FAIL() << missing << "; " << kind.mustRunSetting << " forbids the skip";
    GTEST_SKIP() << missing;
  }
  if (std::string missing = WhatIsMissing(); !missing.empty()) {
    if (MustRun()) FAIL() << missing << "; VRXAPP_REQUIRE_REAL_CLIENT=1 forbids the skip";
    GTEST_SKIP() << missing;
  }
  std::vector<Key> asking = Keys({{KeyDown, EnterKey, EnterKey}, PersonalAnswers, SiteAnswers});
  ScriptedRun model = RunScripted(asking);
  ASSERT_TRUE(model.waiting);
  ScriptedRun saved = RunScripted(Keys({asking, Typed("y")}));
  ASSERT_EQ(saved.files.size(), 1u);

  DoorPlace place;
  std::unique_ptr<Server> server = kind.start(place);
  ASSERT_GT(server->Port(), 0) << "the server did not listen; it said:\n" << server->Said();
  {
    TmuxSession session;
    // The door takes a reset as the light grey on black a BBS caller's terminal gives.
    session.TakeDefaultColorsAs(LightGrey, Black);
    ASSERT_TRUE(session.StartCommand("luit -encoding CP437 telnet 127.0.0.1 " +
                                     std::to_string(server->Port())));
    // The title stands half a second; the tmux and loopback tests hold it to its golden
    // file. Through luit and telnet the screens that wait for a key are held to theirs.
    ExpectPaneGolden(session, "menu.txt");
    ASSERT_FALSE(HasFailure()) << "no menu; the server said:\n" << server->Said();

    session.SendKeys({KeyDown, EnterKey});
    std::string info = vrx::testing::ReadGolden("info_screen.txt");
    ShownScreen shown = session.WaitUntilCapture([&](ShownScreen& capture) {
      BlankBannerWindow(capture);
      return PaneText(capture) == info;
    });
    EXPECT_EQ(PaneText(shown), info);

    session.SendKeys({EnterKey});
    ExpectPaneGolden(session, "personal_form.txt");
    session.SendKeys(PersonalAnswers);
    ExpectPaneGolden(session, "site_form.txt");
    session.SendKeys(SiteAnswers);
    EXPECT_EQ(session.WaitUntilShows(model.screen), "") << "the filled forms differ";
    session.SendKeys(Typed("y"));
    EXPECT_TRUE(session.WaitForExit().has_value())
        << "telnet did not see the call end; the pane shows:\n"
        << session.CapturePlain();
  }
  server->ExpectCallEnded();
  EXPECT_EQ(FilesIn(place.AppsDir()), saved.files);
}

INSTANTIATE_TEST_SUITE_P(Servers, RealClientTest, ::testing::ValuesIn(Servers),
                         [](const ::testing::TestParamInfo<ServerKind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vrx::e2e
