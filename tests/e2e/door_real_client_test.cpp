// The program served by socat as inetd would serve it, reached by an unmodified telnet
// client through luit -encoding CP437 in a tmux pane, as a person on a BBS terminal
// would reach it: the fixed screens stand on the pane as their golden files say, and an
// application typed through it is saved byte for byte.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include "e2e/door_answers.h"
#include "e2e/door_harness.h"

namespace vrx::e2e {
namespace {

const Key EnterKey = CharKey(Enter);

bool Installed(const std::string& tool) {
  return RunCommand({"sh", "-c", "command -v " + tool}).status == 0;
}

// Why this machine cannot run the test; empty when it can. The luit of x11-utils (1.1.1)
// knows no CP437 and would show every character above 127 wrong.
std::string WhatIsMissing() {
  for (const char* tool : {"tmux", "socat", "telnet", "luit"}) {
    if (!Installed(tool)) {
      return std::string(tool) + " is not installed (the packages: tmux, socat, telnet, luit)";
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

// socat listening on 127.0.0.1, starting `vrxapp --telnet --dir DIR` for each caller
// on the connection it accepted (as a socket pair of its own, which it relays).
class SocatServer {
 public:
  SocatServer(const DoorPlace& place) {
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

  int Port() const { return child_.Port(); }

 private:
  ListeningChild child_;
};

void ExpectPaneGolden(TmuxSession& session, const std::string& name) {
  std::string golden = vrx::testing::ReadGolden(name);
  ASSERT_FALSE(golden.empty()) << "missing golden file " << name;
  ShownScreen shown =
      session.WaitUntilCapture([&](ShownScreen& capture) { return PaneText(capture) == golden; });
  EXPECT_EQ(PaneText(shown), golden) << "the pane never showed " << name;
}

TEST(RealClientTest, TelnetThroughLuitShowsTheScreensAndSavesTheApplication) {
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
  SocatServer server(place);
  ASSERT_GT(server.Port(), 0) << "socat did not listen";
  {
    TmuxSession session;
    // The door takes a reset as the light grey on black a BBS caller's terminal gives.
    session.TakeDefaultColorsAs(LightGrey, Black);
    ASSERT_TRUE(session.StartCommand("luit -encoding CP437 telnet 127.0.0.1 " +
                                     std::to_string(server.Port())));
    // The title stands half a second; the tmux and loopback tests hold it to its golden
    // file. Through luit and telnet the screens that wait for a key are held to theirs.
    ExpectPaneGolden(session, "menu.txt");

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
  EXPECT_EQ(FilesIn(place.AppsDir()), saved.files);
  if (UnderValgrind()) ExpectCleanValgrindLog(place.ValgrindLog());
}

}  // namespace
}  // namespace vrx::e2e
