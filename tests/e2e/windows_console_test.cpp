// vrxapp.exe, the Windows build, in tmux under wine: wine's console carries the
// program's cells to the pane, tmux's keys reach it as console key events. Every
// golden screen stands on the pane, a whole application saves byte for byte as the
// model of the same keys does (which the Linux build is held to), and Esc and Ctrl+C
// end it with their statuses. The Windows build is the one `make windows` makes
// (VRXAPP_WINDOWS_BUILD names another); without it, or without wine, the tests skip,
// unless VRXAPP_WINDOWS_E2E=1 (as `make windows-test` sets) says they must run.
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/tmux_harness.h"
#include "e2e/windows_build.h"
#include "platform/own_console.h"
#include "support/golden.h"
#include "support/scratch_directory.h"

namespace vrx::e2e {
namespace {

const Key EnterKey = CharKey(Enter);
const Key EscKey = CharKey(Escape);

// The user's temporary folder in the Windows build's wine prefix, as this system names
// it: C:\users\NAME\Temp.
std::filesystem::path WineTemporaryFolder() {
  const passwd* user = getpwuid(getuid());
  return WindowsBuild() / "wine-prefix" / "drive_c" / "users" / (user ? user->pw_name : "root") /
         "Temp";
}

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

  // Starts vrxapp.exe in the pane, as a double-click does: the program alone on a
  // console wine makes for it; true once it has taken the console. `shell` starts it
  // from a console's shell instead (cmd's), as a user at a prompt does; `folder` is
  // where it runs, else the session's own folder.
  bool Start(TmuxSession& session, const std::string& shell = "",
             const std::filesystem::path& folder = {}) {
    // wine leaves light grey on black to the terminal's own colours.
    session.TakeDefaultColorsAs(LightGrey, Black);
    std::filesystem::path build = WindowsBuild();
    std::string program = "'" + (build / "run-wine").string() + "' " + shell + " '" +
                          (build / "vrxapp.exe").string() + "'";
    // A subshell changes folder: the session's files stay where the session looks.
    if (!folder.empty()) program = "(cd '" + folder.string() + "' && " + program + ")";
    // wine's console takes the terminal to start blank and draws only what differs
    // from blank: the pane is cleared first.
    return session.StartCommand("printf '\\033[H\\033[2J'; " + program);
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

// Every ending leaves the console as the terminal is left: the last screen whole (the
// model's) and the cursor at column 1 below it, where the next line begins: the saved
// line on its own row there, the credit line above it untouched, and in a window of the
// program's own the prompt to close it on the row after.
TEST_F(WindowsConsoleTest, EveryEndingLeavesTheLastScreenWholeAndTheCursorBelowIt) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    bool interrupted;  // by Ctrl+C once the keys are in
    const char* saved;
  };
  const Case cases[] = {
      {"Esc at the menu", {EscKey}, false, nullptr},
      {"Ctrl+C in a field", Keys({{EnterKey, EnterKey}, Typed("abc")}), true, nullptr},
      {"a save",
       Keys({{EnterKey, EnterKey},
             Typed("handle\rhx\r"),
             Repeated(EnterKey, PersonalFields - 2),
             Typed("y")}),
       false, "HX-VRX.APP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRun expected = RunScripted(c.keys);
    ASSERT_EQ(expected.waiting, c.interrupted) << "the keys do not end the model's run";
    TmuxSession session;
    session.KeepStderrOnPane();
    ASSERT_TRUE(Start(session)) << session.CapturePlain();
    ASSERT_TRUE(session.WaitUntilText("Apply as")) << session.CapturePlain();
    session.SendKeys(c.keys);
    if (c.interrupted) {
      ASSERT_TRUE(session.WaitUntilText("Abc")) << session.CapturePlain();
      session.SendBytes("\x03");
    }
    ASSERT_TRUE(session.WaitUntilText(CloseWindowPrompt)) << session.CapturePlain();
    std::vector<std::string> lines;
    std::istringstream plain(session.CapturePlain());
    for (std::string line; std::getline(plain, line);) lines.push_back(line);
    int row = RowBelowText(expected.screen);
    ShownScreen shown = session.Capture();
    auto blank = [&](int taken) {
      for (int column = 1; column <= ScreenColumns; ++column) {
        shown.cells[(taken - 1) * ScreenColumns + column - 1] = {U' ', -1, Black, true};
      }
    };
    ASSERT_GE(lines.size(), static_cast<std::size_t>(row + 1));
    if (c.saved) {
      EXPECT_EQ(lines[row - 1], "vrxapp: saved " + WinePath(session.Dir() / c.saved));
      blank(row++);
    }
    EXPECT_EQ(lines[row - 1].rfind(CloseWindowPrompt, 0), 0u) << lines[row - 1];
    blank(row);
    EXPECT_EQ(DifferencesFromModel(shown, expected.screen), "");
    session.SendKeys(Typed("x"));
    std::optional<int> status = session.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "still running; the pane shows:\n" << session.CapturePlain();
    EXPECT_EQ(*status, c.interrupted ? 130 : 0);
  }
}

// Started by a double-click the program is alone on its console, which closes with it:
// its last line (the saved file's, the folder named as it is, letters beyond ASCII too)
// waits for a key, which closes the window. Started from a console's shell (cmd),
// nothing waits.
TEST_F(WindowsConsoleTest, AWindowOfItsOwnWaitsForAKeyAfterTheLastLine) {
  const std::vector<Key> keys = Keys({{EnterKey, EnterKey},
                                      Typed("handle\rhx\r"),
                                      Repeated(EnterKey, PersonalFields - 2),
                                      Typed("y")});
  TmuxSession own;
  own.KeepStderrOnPane();
  const std::filesystem::path folder = own.Dir() / "J\u00fcrgen";
  std::filesystem::create_directory(folder);
  ASSERT_TRUE(Start(own, "", folder)) << own.CapturePlain();
  ASSERT_TRUE(own.WaitUntilText("Apply as")) << own.CapturePlain();
  own.SendKeys(keys);
  ASSERT_TRUE(own.WaitUntilText(CloseWindowPrompt)) << own.CapturePlain();
  std::string shown = own.CapturePlain();
  EXPECT_NE(shown.find("vrxapp: saved " + WinePath(folder / "HX-VRX.APP")), std::string::npos)
      << shown;
  EXPECT_LT(shown.find("vrxapp: saved "), shown.find(CloseWindowPrompt)) << shown;
  EXPECT_FALSE(own.Exited()) << "the window closed before a key was pressed";
  own.SendKeys(Typed("x"));
  std::optional<int> status = own.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still waiting; the pane shows:\n" << own.CapturePlain();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(FilesIn(folder).count("HX-VRX.APP"), 1u);

  TmuxSession shared;
  shared.KeepStderrOnPane();
  ASSERT_TRUE(Start(shared, "cmd /c")) << shared.CapturePlain();
  ASSERT_TRUE(shared.WaitUntilText("Apply as")) << shared.CapturePlain();
  shared.SendKeys({EscKey});
  status = shared.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; the pane shows:\n" << shared.CapturePlain();
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(shared.CapturePlain().find(CloseWindowPrompt), std::string::npos);
}

// A door run at a console (a board's, or the one Windows makes for a door it starts):
// the console is the sysop's, never the caller's, who comes on a socket. A drop file
// that cannot be read is told there as the record, with the reason. The rule itself,
// over a console whose one screen buffer is standard output and error, is a unit test
// that needs a console, which wine gives only in a terminal: it runs in the pane.
TEST_F(WindowsConsoleTest, AConsoleIsTheSysopsAndNeverTheCallers) {
  if (std::string missing = MissingOfWindowsBuild({"tests/unit_tests.exe"}); !missing.empty()) {
    if (WindowsRunRequired()) FAIL() << missing;
    GTEST_SKIP() << missing;
  }
  const std::filesystem::path build = WindowsBuild();
  const std::string wine = "'" + (build / "run-wine").string() + "' ";
  TmuxSession door;
  door.KeepStderrOnPane();
  door.StartCommand(wine + "'" + (build / "vrxapp.exe").string() + "' --door missing.sys");
  std::optional<int> status = door.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; the pane shows:\n" << door.CapturePlain();
  EXPECT_EQ(*status, 2);
  std::string shown = door.CapturePlain();
  EXPECT_NE(shown.find("vrxapp: "), std::string::npos) << shown;
  EXPECT_NE(shown.find("refused: missing."), std::string::npos) << shown;  // the pane wraps
  EXPECT_EQ(shown.find("This door cannot"), std::string::npos) << shown;

  TmuxSession rule;
  rule.KeepStderrOnPane();
  rule.StartCommand(
      wine + "'" + (build / "tests" / "unit_tests.exe").string() +
      "' --gtest_color=no --gtest_filter=Winsock.AConsoleAsStandardErrorIsNeverTheCallers");
  status = rule.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; the pane shows:\n" << rule.CapturePlain();
  shown = rule.CapturePlain();
  EXPECT_EQ(*status, 0) << shown;
  EXPECT_NE(shown.find("[  PASSED  ] 1 test."), std::string::npos) << shown;
  EXPECT_EQ(shown.find("SKIPPED"), std::string::npos) << shown;
}

// Before the first screen the current folder is tried, and where it cannot keep the
// file it is named in full, with what to do: a folder that takes no file, and the
// temporary folder a program started from inside a zip runs in (Explorer unpacks it
// into the user's temporary folder), which Windows may empty. Nothing is saved there.
TEST_F(WindowsConsoleTest, ACurrentFolderThatCannotKeepTheFileIsToldInPlainWords) {
  std::filesystem::path unpacked = WineTemporaryFolder() / "Temp1_vrxapp-windows.zip";
  std::filesystem::create_directories(unpacked);
  struct Case {
    std::filesystem::path folder;
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {unpacked,
       {"vrxapp: the current folder, C:\\users\\",
        "\\Temp\\Temp1_vrxapp-windows.zip, is a temporary folder that Windows may empty",
        "extract the zip to a folder of your own", "or name a folder with --dir"}},
      {"/sys",
       {"vrxapp: cannot save applications in the current folder, Z:\\sys: ",
        "; start vrxapp.exe from a folder you can write to, or name one with --dir"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder.string());
    TmuxSession session;
    EXPECT_FALSE(Start(session, "", c.folder)) << "it took the console";
    std::optional<int> status = session.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    for (const std::string& words : c.told) {
      EXPECT_NE(session.Stderr().find(words), std::string::npos) << session.Stderr();
    }
  }
  EXPECT_TRUE(FilesIn(unpacked).empty());
  std::filesystem::remove_all(unpacked);
}

// The classic console's window made shorter while the buffer keeps its size, as a user
// drags its edge: no event comes, and the next wait finds it by the window's rectangle;
// the notice stands until the window is large again, then the screen comes back whole.
TEST_F(WindowsConsoleTest, AShorterWindowThatSendsNoEventShowsTheNotice) {
  if (std::string missing = MissingOfWindowsBuild({"tests/console_resizer.exe"});
      !missing.empty()) {
    if (WindowsRunRequired()) FAIL() << missing;
    GTEST_SKIP() << missing;
  }
  testing::ScratchDirectory control("vrxapp-console-window");
  auto resize = [&](const char* size) {
    std::ofstream(control.Path() / "WINDOW.tmp") << size;
    std::filesystem::rename(control.Path() / "WINDOW.tmp", control.Path() / "WINDOW");
  };
  TmuxSession session;
  ASSERT_TRUE(Start(session, "'" + (WindowsBuild() / "tests" / "console_resizer.exe").string() +
                                 "' '" + WinePath(control.Path()) + "'"))
      << session.CapturePlain();
  ASSERT_TRUE(session.WaitUntilText("Apply as")) << session.CapturePlain();
  session.SendKeys({EnterKey});
  ASSERT_TRUE(session.WaitUntilText("Smack it!")) << session.CapturePlain();
  resize("60 20");  // the banner's next step finds it
  EXPECT_TRUE(session.WaitUntilText("Please make the terminal at least 80\u00d724."))
      << session.CapturePlain();
  resize("80 25");
  ASSERT_TRUE(session.WaitUntilText("Smack it!")) << session.CapturePlain();
  EXPECT_EQ(session.CapturePlain().find("Please make the terminal"), std::string::npos)
      << session.CapturePlain();
  session.SendKeys({EnterKey});
  ASSERT_TRUE(session.WaitUntilText("HANDLE:")) << session.CapturePlain();
  session.SendKeys({EscKey});
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; the pane shows:\n" << session.CapturePlain();
  EXPECT_EQ(*status, 0) << session.Stderr();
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
