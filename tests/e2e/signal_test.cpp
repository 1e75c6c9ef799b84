// Signals from outside, limits and a terminal that takes no output, in tmux: each run
// ends with the status its signal documents, the terminal's settings as they were
// before, and no file left behind, not even a temporary one.
#include <sys/syscall.h>

#include <csignal>
#include <functional>

#include "e2e/tmux_harness.h"

namespace vrx::e2e {
namespace {

const Key EnterKey = CharKey(Enter);
const Key EscKey = CharKey(Escape);

// With the terminal's output stopped, the program has a frame it cannot send: it
// waits for keys and for the output together, never in a write.
void ExpectWaitingNotWriting(pid_t pid) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  ASSERT_TRUE(in >> number);
  EXPECT_NE(number, SYS_write) << "the program blocked in a write";
}

struct SignalCase {
  const char* name;
  const char* limits;                     // the shell's limits for the run
  std::function<void(TmuxSession&)> act;  // done once the menu stands
  int status;                             // the documented exit status
  const char* paneHolds;                  // text the last screen holds, or nullptr
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name;
}

void Send(TmuxSession& session, int signal) {
  ASSERT_EQ(kill(session.Pid(), signal), 0) << strsignal(signal);
}

// clang-format off
const SignalCase Cases[] = {
  // Ignored: the run goes on to its end.
  {"BrokenPipeIsIgnored", "",
   [](TmuxSession& s) { Send(s, SIGPIPE); s.SendKeys({EscKey}); },                     0,   nullptr},
  {"UserSignalPutsTheTerminalBackAndDies", "",
   [](TmuxSession& s) { Send(s, SIGUSR1); },                                           128 + SIGUSR1, nullptr},
  {"AlarmPutsTheTerminalBackAndDies", "",
   [](TmuxSession& s) { Send(s, SIGALRM); },                                           128 + SIGALRM, nullptr},
  // The terminal stops taking output; the program keeps its frame and waits.
  {"TerminateWhileTheOutputIsStopped", "",
   [](TmuxSession& s) {
     s.SetOutputStopped(true);
     s.SendKeys({KeyDown});
     ExpectWaitingNotWriting(s.Pid());
     Send(s, SIGTERM);
   },                                                                                   128 + SIGTERM, nullptr},
  // Keys still count while the output is stopped: Esc ends the menu.
  {"EscWhileTheOutputIsStopped", "",
   [](TmuxSession& s) {
     s.SetOutputStopped(true);
     s.SendKeys({KeyDown, KeyDown});
     ExpectWaitingNotWriting(s.Pid());
     s.SendKeys({EscKey});
   },                                                                                   0,   nullptr},
};
// clang-format on

class SignalTest : public ::testing::TestWithParam<SignalCase> {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(SignalTest, EndsWithItsStatusTheTerminalPutBackAndNoFile) {
  const SignalCase& c = GetParam();
  if (*c.limits != '\0' && UnderValgrind()) GTEST_SKIP() << "valgrind cannot run within the limits";
  TmuxSession session;
  session.SetLimits(c.limits);
  ASSERT_TRUE(session.Start()) << session.Stderr();
  ScriptedRun menu = RunScripted({});
  ASSERT_EQ(session.WaitUntilShows(menu.screen), "") << "the menu never showed";
  c.act(session);
  std::optional<int> status = session.WaitForExit();
  session.SetOutputStopped(false);
  ASSERT_TRUE(status.has_value()) << "still running; the pane shows:\n" << session.CapturePlain();
  EXPECT_EQ(*status, c.status) << session.Stderr();
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
  EXPECT_TRUE(session.FilesWritten().empty());
  if (c.paneHolds) {
    EXPECT_TRUE(session.WaitUntilText(c.paneHolds)) << session.CapturePlain();
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.name);
                         });

// Starts the program from an interactive shell and stops it with Ctrl+Z at the menu.
void SuspendAtTheMenu(TmuxSession& session, const ScriptedRun& menu) {
  ASSERT_TRUE(session.StartInJobControlShell()) << session.Stderr();
  ASSERT_EQ(session.WaitUntilShows(menu.screen), "") << "the menu never showed";
  session.SendTmuxKey("C-z");
  ASSERT_TRUE(session.WaitUntilText("Stopped")) << session.CapturePlain();
}

// `kill %1` of a job stopped with Ctrl+Z ends it where it stands, in the background,
// without taking the terminal back from the shell.
TEST(SuspendedJob, KillEndsItWithoutTouchingTheTerminal) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  if (RunCommand({"bash", "-c", "true"}).status != 0) GTEST_SKIP() << "bash is not installed";
  TmuxSession session;
  ScriptedRun menu = RunScripted({});
  ASSERT_NO_FATAL_FAILURE(SuspendAtTheMenu(session, menu));
  session.SendLine("kill %1");
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; the pane shows:\n" << session.CapturePlain();
  EXPECT_EQ(*status, 128 + SIGTERM);
  EXPECT_EQ(session.SttyOfShellCommand(), session.SttyBefore());
  EXPECT_TRUE(session.FilesWritten().empty());
}

// A job started in the background stops before it touches the terminal, and runs as
// usual once brought to the foreground; the settings at the end are the shell's.
TEST(SuspendedJob, StartedInTheBackgroundItWaitsForTheForeground) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  if (UnderValgrind()) GTEST_SKIP() << "a program under valgrind does not stop on SIGTSTP";
  if (RunCommand({"bash", "-c", "true"}).status != 0) GTEST_SKIP() << "bash is not installed";
  TmuxSession session;
  ASSERT_TRUE(session.StartInBackgroundThenForeground()) << session.CapturePlain();
  ScriptedRun menu = RunScripted({});
  ASSERT_EQ(session.WaitUntilShows(menu.screen), "") << "the menu never showed";
  session.SendKeys({EscKey});
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; the pane shows:\n" << session.CapturePlain();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(session.SttyAfter(), session.ShellSettings());
}

// Settings the user changes while the job is suspended are the ones put back at the end.
TEST(SuspendedJob, SettingsChangedWhileSuspendedAreTheOnesPutBack) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  if (RunCommand({"bash", "-c", "true"}).status != 0) GTEST_SKIP() << "bash is not installed";
  TmuxSession session;
  ScriptedRun menu = RunScripted({});
  ASSERT_NO_FATAL_FAILURE(SuspendAtTheMenu(session, menu));
  session.SendLine("stty -echoctl");
  std::string changed = session.SttyOfShellCommand();
  ASSERT_NE(changed, session.SttyBefore());
  session.SendLine("fg");
  ASSERT_EQ(session.WaitUntilShows(menu.screen), "") << "the menu was not repainted";
  session.SendKeys({EscKey});
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; the pane shows:\n" << session.CapturePlain();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(session.SttyAfter(), changed);
}

// A run that ends while the window is too small leaves no size notice behind.
TEST(LastScreen, AnEndWhileTheNoticeStandsClearsIt) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession session;
  ASSERT_TRUE(session.Start()) << session.Stderr();
  ScriptedRun menu = RunScripted({});
  ASSERT_EQ(session.WaitUntilShows(menu.screen), "") << "the menu never showed";
  session.Resize(70, 20);
  ASSERT_TRUE(session.WaitUntilText("Please make the terminal")) << session.CapturePlain();
  session.SendTmuxKey("C-c");
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 128 + SIGINT);
  EXPECT_EQ(session.CapturePlain().find("Please make the terminal"), std::string::npos)
      << session.CapturePlain();
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
}

}  // namespace
}  // namespace vrx::e2e
