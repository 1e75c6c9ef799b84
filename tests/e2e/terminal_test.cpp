// The built program in tmux: the pane shows exactly the cells the model holds for the
// same keys, the prompt lands below the program's text, and the terminal's settings
// are the same after the run as before, whatever the terminal type and colour mode.
#include "e2e/tmux_harness.h"

#include <csignal>

namespace vrx::e2e {
namespace {

class TerminalTest : public ::testing::TestWithParam<PaneTerminal> {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  // Runs the keys in the pane and on the scripted device and holds the two together.
  void ExpectRunMatchesModel(const std::vector<Key>& keys) {
    ScriptedRun expected = RunScripted(keys);
    ASSERT_FALSE(expected.waiting) << "the keys do not end the model's run";
    TmuxSession session(GetParam());
    ASSERT_TRUE(session.Start()) << session.Stderr();
    session.SendKeys(keys);
    ASSERT_TRUE(ExpectEndedAsModel(session, expected));
    EXPECT_EQ(session.Cursor(), std::make_pair(RowBelowText(expected.screen), 1));
    EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
  }
};

TEST_P(TerminalTest, EscInTheMenuLeavesTheModelsScreen) {
  ExpectRunMatchesModel({CharKey(Escape)});
}

// Down three times reaches "Quit to Dos" in the menu; the credits end the run.
TEST_P(TerminalTest, QuitFromTheMenuEndsWithTheModelsCredits) {
  ExpectRunMatchesModel({KeyDown, KeyDown, KeyDown, CharKey(Enter)});
}

TEST_P(TerminalTest, CtrlCEndsWithStatus130AndTheTerminalPutBack) {
  ScriptedRun waiting = RunScripted({});
  ASSERT_TRUE(waiting.waiting);
  TmuxSession session(GetParam());
  ASSERT_TRUE(session.Start()) << session.Stderr();
  ASSERT_EQ(session.WaitUntilShows(waiting.screen), "") << "the first key wait never showed";
  session.SendTmuxKey("C-c");
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "Ctrl+C did not end the program";
  EXPECT_EQ(*status, 128 + SIGINT);
  EXPECT_EQ(DifferencesFromModel(session.Capture(), waiting.screen), "");
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
  EXPECT_EQ(session.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalTest,
                         ::testing::Values(PaneTerminal{"tmux-256color", ""},  // 16 colours, no bce
                                           PaneTerminal{"linux", ""},          // 8 colours and bold
                                           PaneTerminal{"xterm-256color", "truecolor"}),
                         [](const ::testing::TestParamInfo<PaneTerminal>& info) {
                           std::string name =
                               info.param.term + (info.param.colorTerm.empty() ? "" : "_truecolor");
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

// A program that refuses to start leaves the pane and the terminal's settings as they
// were and says why in one line.
void ExpectRefusal(TmuxSession& session, const std::string& reason, int wantedStatus = 2,
                   const std::vector<std::string>& arguments = {}) {
  EXPECT_FALSE(session.Start(arguments));
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, wantedStatus);
  EXPECT_NE(session.CapturePlain().find("vrxapp-e2e-waiting"), std::string::npos)
      << "the screen was touched";
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
  std::string error = session.Stderr();
  EXPECT_EQ(error.rfind("vrxapp: " + reason, 0), 0u) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
}

TEST(TerminalRefusal, DumbTerminalLeavesThePaneUntouched) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession session(PaneTerminal{"dumb", ""});
  ExpectRefusal(session, "");
}

// Four open files: the terminal type is read (in a fourth, closed again), but the
// signal pipe needs two more.
TEST(TerminalRefusal, NoRoomForTheSignalPipeLeavesThePaneUntouched) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  if (UnderValgrind() || VRXAPP_SANITIZED) {
    GTEST_SKIP() << "valgrind and the sanitizers need more open files than the limit";
  }
  TmuxSession session;
  session.LimitOpenFiles(5);  // the standard three and the applications folder, held
  ExpectRefusal(session, "cannot make the signal pipe: ");
}

// A folder that cannot take the application is found before the terminal is taken,
// not after every answer has been typed: status 1, as for a failed save.
TEST(TerminalRefusal, AFolderThatCannotTakeTheFileIsFoundBeforeTheFirstScreen) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  {
    SCOPED_TRACE("a file system that takes no files");
    if (!std::filesystem::is_directory("/sys")) GTEST_SKIP() << "no /sys here";
    TmuxSession session;
    ExpectRefusal(session, "cannot save applications in /sys: ", 1, {"--dir", "/sys"});
  }
  if (UnderValgrind()) return;  // valgrind cannot run within the limit
  SCOPED_TRACE("a file size limit");
  TmuxSession session;
  session.SetLimits("ulimit -f 0");
  session.KeepStderrOnPane();  // a file would not take the line either
  EXPECT_FALSE(session.Start());
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 1);
  EXPECT_TRUE(
      session.WaitUntilText("vrxapp-e2e-waitingvrxapp: cannot save applications in .: "
                            "File too large"))
      << session.CapturePlain();
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
  EXPECT_TRUE(session.FilesWritten().empty());
}

}  // namespace
}  // namespace vrx::e2e
