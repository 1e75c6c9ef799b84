// vrxapp.exe, the Windows build, in tmux under wine: wine's console carries the
// program's cells to the pane, tmux's keys reach it as console key events. Every
// golden screen stands on the pane, a whole application saves byte for byte as the
// model of the same keys does (which the Linux build is held to), and Esc and Ctrl+C
// end it with their statuses. The Windows build is the one `make windows` makes
// (VRXAPP_WINDOWS_BUILD names another); without it, or without wine, the tests skip,
// unless VRXAPP_WINDOWS_E2E=1 (as `make windows-test` sets) says they must run.
#include "e2e/tmux_harness.h"
#include "e2e/windows_build.h"
#include "support/golden.h"

namespace vrx::e2e {
namespace {

const Key EnterKey = CharKey(Enter);
const Key EscKey = CharKey(Escape);

// Why the tests cannot run here, or empty.
std::string MissingForWindows() {
  if (!TmuxAvailable()) return "tmux is not installed";
  return MissingOfWindowsBuild({"vrxapp.exe"});
}

class WindowsConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing = MissingForWindows();
    if (missing.empty()) return;
    if (WindowsRunRequired()) FAIL() << missing;
    GTEST_SKIP() << missing;
  }

  // Starts vrxapp.exe in the pane; true once the pane shows the title.
  bool Start(TmuxSession& session) {
    // wine leaves light grey on black to the terminal's own colours.
    session.TakeDefaultColorsAs(LightGrey, Black);
    std::filesystem::path build = WindowsBuild();
    // wine's console takes the terminal to start blank and draws only what differs
    // from blank: the pane is cleared first.
    return session.StartCommand("printf '\\033[H\\033[2J'; '" + (build / "run-wine").string() +
                                "' '" + (build / "vrxapp.exe").string() + "'");
  }

  // Waits until the pane's text is the golden screen `name`.
  static void ExpectGolden(TmuxSession& session, const std::string& name) {
    std::string golden = vrx::testing::ReadGolden(name);
    ASSERT_FALSE(golden.empty()) << "missing golden file " << name;
    ShownScreen shown =
        session.WaitUntilCapture([&](ShownScreen& capture) { return PaneText(capture) == golden; });
    EXPECT_EQ(PaneText(shown), golden) << "the pane never showed " << name;
  }
};

constexpr int PersonalFields = 23;
constexpr int SiteFields = 22;

TEST_F(WindowsConsoleTest, EveryFixedScreenStandsOnThePaneAsItsGoldenFile) {
  TmuxSession session;
  ASSERT_TRUE(Start(session)) << session.Stderr();
  ExpectGolden(session, "title.txt");
  ExpectGolden(session, "menu.txt");
  session.SendKeys({KeyDown, EnterKey});
  ASSERT_TRUE(session.WaitUntilText("Smack it!")) << session.CapturePlain();
  session.SendKeys({EnterKey});
  ExpectGolden(session, "personal_form.txt");
  EXPECT_EQ(session.Cursor(), std::make_pair(3, 9));
  session.SendKeys(Repeated(EnterKey, PersonalFields));
  ExpectGolden(session, "site_form.txt");
  session.SendKeys(Keys({Repeated(EnterKey, SiteFields), Typed("y")}));
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; the pane shows:\n" << session.CapturePlain();
  EXPECT_EQ(*status, 0) << session.Stderr();
  ExpectGolden(session, "credits.txt");
  EXPECT_EQ(session.FilesWritten()["-VRX.APP"].size(), 999u);
}

// A courier's whole application, typed: the pane is the model's last screen, and the
// file is the model's byte for byte.
TEST_F(WindowsConsoleTest, AWholeApplicationIsSavedAsTheModelSavesIt) {
  std::vector<Key> keys = Keys({{EnterKey, EnterKey},
                                Typed("dark AVENGER\rda\r5551234567\r23\rmale\r"),
                                Typed("USR Courier HST 14.4\r4 hrs/day\r20 megs\ryes\rnone\r"),
                                Repeated(EnterKey, PersonalFields - 10),
                                Typed("y")});
  ScriptedRun expected = RunScripted(keys);
  ASSERT_FALSE(expected.waiting) << "the keys do not end the model's run";
  ASSERT_EQ(expected.files.size(), 1u);

  TmuxSession session;
  ASSERT_TRUE(Start(session)) << session.Stderr();
  ASSERT_TRUE(session.WaitUntilText("Apply as")) << session.CapturePlain();
  session.SendKeys(keys);
  ASSERT_TRUE(ExpectEndedAsModel(session, expected));
}

TEST_F(WindowsConsoleTest, EscAtTheMenuEndsWithZeroAndNoFile) {
  TmuxSession session;
  ASSERT_TRUE(Start(session)) << session.Stderr();
  ASSERT_TRUE(session.WaitUntilText("Apply as")) << session.CapturePlain();
  session.SendKeys({EscKey});
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; the pane shows:\n" << session.CapturePlain();
  EXPECT_EQ(*status, 0) << session.Stderr();
  EXPECT_TRUE(session.FilesWritten().empty());
}

TEST_F(WindowsConsoleTest, CtrlCInAFieldEndsWith130AndNoFile) {
  TmuxSession session;
  ASSERT_TRUE(Start(session)) << session.Stderr();
  ASSERT_TRUE(session.WaitUntilText("Apply as")) << session.CapturePlain();
  session.SendKeys({EnterKey, EnterKey});
  ASSERT_TRUE(session.WaitUntilText("HANDLE:")) << session.CapturePlain();
  session.SendKeys(Typed("abc"));
  session.SendBytes("\x03");
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; the pane shows:\n" << session.CapturePlain();
  EXPECT_EQ(*status, 130) << session.Stderr();
  EXPECT_TRUE(session.FilesWritten().empty());
}

// A window too small at the start: the notice, and Esc leaves. (wine reports no size
// change later, so the notice's coming and going is tested over a fake console.)
TEST_F(WindowsConsoleTest, ASmallWindowAtTheStartShowsTheNoticeAndEscLeaves) {
  TmuxSession session;
  session.OpenAtSize(60, 20);
  ASSERT_TRUE(Start(session)) << session.Stderr();
  ASSERT_TRUE(session.WaitUntilText("Please make the terminal at least 80\u00d724."))
      << session.CapturePlain();
  session.SendKeys({EscKey});
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; the pane shows:\n" << session.CapturePlain();
  EXPECT_EQ(*status, 0) << session.Stderr();
  EXPECT_TRUE(session.FilesWritten().empty());
}

}  // namespace
}  // namespace vrx::e2e
