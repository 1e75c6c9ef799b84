// What a terminal does to a running program, in tmux: Ctrl+C, a terminate or a hang-up
// in the middle of a form, a window made too small and then big again, Ctrl+Z and the
// shell's fg. Each run is held against the model of the keys it was given, and the
// terminal's settings are put back at the end.
#include <csignal>

#include "e2e/tmux_harness.h"

namespace vrx::e2e {
namespace {

const Key EnterKey = CharKey(Enter);
const Key EscKey = CharKey(Escape);

class InterruptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  // Types keys that leave the program waiting for more, and waits until the pane
  // shows the screen it waits on.
  void TypeAndWait(TmuxSession& session, const std::vector<Key>& keys) {
    ScriptedRun waiting = RunScripted(keys);
    ASSERT_TRUE(waiting.waiting) << "the keys end the model's run";
    session.SendKeys(keys);
    ASSERT_EQ(session.WaitUntilShows(waiting.screen), "") << "the pane never showed the model";
  }

  // Types into a field of the form and makes the window too small: the notice stands.
  void ShrinkInAField(TmuxSession& session, const std::vector<Key>& typed) {
    ASSERT_TRUE(session.Start()) << session.Stderr();
    TypeAndWait(session, typed);
    session.Resize(70, 20);
    ASSERT_TRUE(session.WaitUntilText("Please make the terminal at least 80×24."))
        << session.CapturePlain();
  }

  // Types the keys that end the run and holds the ending against the model of all the
  // keys typed; the terminal's settings are those from before the run.
  void FinishAsTheModel(TmuxSession& session, const std::vector<Key>& typed,
                        const std::vector<Key>& ending) {
    ScriptedRun expected = RunScripted(Keys({typed, ending}));
    ASSERT_FALSE(expected.waiting);
    session.SendKeys(ending);
    ASSERT_TRUE(ExpectEndedAsModel(session, expected));
    EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
    EXPECT_EQ(session.Stderr(), "");
  }
};

// Ctrl+C typed in a form, and a terminate or a hang-up sent to the program, end the run
// alike with 128 + the signal: the screen stays, the terminal is put back and no file
// is written.
struct SignalEnding {
  const char* name;
  int signal;
  bool typed;  // Ctrl+C typed at the terminal, not a signal sent to the program
};

void PrintTo(const SignalEnding& ending, std::ostream* out) {
  *out << ending.name;
}

// clang-format off
const SignalEnding SignalEndings[] = {
  {"CtrlC",   SIGINT,  true},
  {"SIGTERM", SIGTERM, false},
  {"SIGHUP",  SIGHUP,  false},
};
// clang-format on

class SignalEndTest : public InterruptionTest,
                      public ::testing::WithParamInterface<SignalEnding> {};

TEST_P(SignalEndTest, EndsWith128PlusTheSignalAndNoFile) {
  const SignalEnding& ending = GetParam();
  TmuxSession session;
  ASSERT_TRUE(session.Start()) << session.Stderr();
  std::vector<Key> typed = Keys({{KeyDown, KeyDown, EnterKey, EnterKey}, Typed("tarn\rt")});
  ScriptedRun waiting = RunScripted(typed);
  TypeAndWait(session, typed);
  if (ending.typed) {
    session.SendTmuxKey("C-c");
  } else {
    session.SendSignal(ending.signal);
  }
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value()) << ending.name << " did not end the program";
  EXPECT_EQ(*status, 128 + ending.signal);
  EXPECT_EQ(DifferencesFromModel(session.Capture(), waiting.screen), "");
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
  EXPECT_TRUE(session.FilesWritten().empty());
  EXPECT_EQ(session.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Endings, SignalEndTest, ::testing::ValuesIn(SignalEndings),
                         [](const ::testing::TestParamInfo<SignalEnding>& info) {
                           return std::string(info.param.name);
                         });

// Too small a window shows the notice in place of the screen, and the screen comes back
// drawn whole.
TEST_F(InterruptionTest, ResizeShowsTheNoticeThenRepaintsTheWholeScreen) {
  TmuxSession session;
  std::vector<Key> typed = Keys({{EnterKey, EnterKey}, Typed("tarn\rt")});
  ASSERT_NO_FATAL_FAILURE(ShrinkInAField(session, typed));
  std::string small = session.CapturePlain();
  EXPECT_EQ(small.substr(0, small.find('\n')), "Please make the terminal at least 80×24.");
  EXPECT_EQ(small.find_first_not_of('\n', small.find('\n')), std::string::npos)
      << "more than the notice stands:\n"
      << small;

  session.Resize(TmuxSession::Columns, TmuxSession::Rows);
  ScriptedRun grown = RunScripted(typed);
  EXPECT_EQ(session.WaitUntilShows(grown.screen), "") << "the screen was not repainted whole";
  FinishAsTheModel(session, typed, Keys({Typed("\r"), {EscKey}}));
}

// Esc at the notice acts at once, as on the screen underneath: in a field it ends the
// run while the window is still too small.
TEST_F(InterruptionTest, EscAtTheNoticeInAFieldEndsAtOnce) {
  TmuxSession session;
  std::vector<Key> typed = Keys({{EnterKey, EnterKey}, Typed("tarn\rt")});
  ASSERT_NO_FATAL_FAILURE(ShrinkInAField(session, typed));
  session.SendKeys(Keys({Typed("x"), {EscKey}}));
  ScriptedRun expected = RunScripted(Keys({typed, {EscKey}}));
  ASSERT_FALSE(expected.waiting);
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "Esc waited for the window to grow";
  EXPECT_EQ(*status, expected.exitStatus) << session.Stderr();
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
  EXPECT_EQ(session.FilesWritten(), expected.files);
}

// A program started in too small a window waits at the notice; what is typed there is
// dropped but Esc, which leaves at once.
TEST_F(InterruptionTest, EscAtTheNoticeAtStartLeaves) {
  TmuxSession session;
  session.OpenAtSize(70, 20);
  ASSERT_TRUE(session.Start()) << session.Stderr();
  ASSERT_TRUE(session.WaitUntilText("Please make the terminal at least 80×24."))
      << session.CapturePlain();
  session.SendKeys(Keys({Typed("x\r"), {EscKey}}));
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "Esc did not leave; the pane shows:\n"
                                  << session.CapturePlain();
  EXPECT_EQ(*status, 0) << session.Stderr();
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
  EXPECT_TRUE(session.FilesWritten().empty());
}

// On the information screen Esc is ignored, at the notice as there: once the window has
// room again, Enter goes on to the form.
TEST_F(InterruptionTest, EscAtTheNoticeOnTheInformationScreenIsIgnored) {
  TmuxSession session;
  ASSERT_TRUE(session.Start()) << session.Stderr();
  std::vector<Key> typed = {EnterKey};
  session.SendKeys(typed);
  ASSERT_TRUE(session.WaitUntilText("Aplicati")) << session.CapturePlain();
  session.Resize(70, 20);
  ASSERT_TRUE(session.WaitUntilText("Please make the terminal")) << session.CapturePlain();
  session.SendKeys({EscKey});
  session.Resize(TmuxSession::Columns, TmuxSession::Rows);
  ASSERT_TRUE(session.WaitUntilText("Aplicati")) << session.CapturePlain();
  EXPECT_FALSE(session.Exited()) << "Esc ended the run";
  typed = Keys({typed, {EscKey}, {EnterKey}});
  ScriptedRun form = RunScripted(typed);
  ASSERT_TRUE(form.waiting);
  session.SendKeys({EnterKey});
  EXPECT_EQ(session.WaitUntilShows(form.screen), "") << "Enter did not act after the notice";
  FinishAsTheModel(session, typed, {EscKey});
}

// The job stops as a whole and the shell takes the terminal; fg brings the program
// back with its screen repainted, and the run goes on to its end.
TEST_F(InterruptionTest, CtrlZStopsTheJobAndFgRepaintsAndGoesOn) {
  if (RunCommand({"bash", "-c", "true"}).status != 0) GTEST_SKIP() << "bash is not installed";
  TmuxSession session;
  ASSERT_TRUE(session.StartInJobControlShell()) << session.Stderr();
  std::vector<Key> typed = Keys({{EnterKey, EnterKey}, Typed("tarn\r")});
  TypeAndWait(session, typed);

  session.SendTmuxKey("C-z");
  ASSERT_TRUE(session.WaitUntilText("Stopped")) << "the shell did not take over:\n"
                                                << session.CapturePlain();
  EXPECT_FALSE(session.Exited());
  EXPECT_TRUE(session.CursorShown());
  session.SendLine("fg");

  ScriptedRun waiting = RunScripted(typed);
  EXPECT_EQ(session.WaitUntilShows(waiting.screen), "") << "the screen was not repainted";
  FinishAsTheModel(session, typed, Keys({Typed("ab\r"), Repeated(EnterKey, 21), Typed("n")}));
}

}  // namespace
}  // namespace vrx::e2e
