// The whole program in tmux at 80×25: every way it ends, held cell for cell against
// the model of the same keys; each fixed screen held against its golden file while
// it stands; and whole applications typed in and saved, checked byte for byte.
#include <map>

#include "e2e/tmux_harness.h"
#include "support/golden.h"

namespace vrx::e2e {
namespace {

const Key EnterKey = CharKey(Enter);
const Key EscKey = CharKey(Escape);
const Key BackspaceKey = CharKey(Backspace);

constexpr int PersonalFields = 23;
constexpr int SiteFields = 22;

// Picks in the menu, the Enter that leaves the information screen included.
const std::vector<Key> AsCourier = {EnterKey, EnterKey};
const std::vector<Key> AsSite = {KeyDown, EnterKey, EnterKey};
const std::vector<Key> AsMember = {KeyDown, KeyDown, EnterKey, EnterKey};

// A personal form with nothing typed but the abbreviation.
std::vector<Key> PersonalForm(std::string_view abbreviation) {
  return Keys(
      {Typed("\r"), Typed(abbreviation), Typed("\r"), Repeated(EnterKey, PersonalFields - 2)});
}

struct EndingCase {
  const char* name;
  std::vector<Key> keys;
  const char* file;         // the one file the run leaves, or nullptr for none
  const char* stderrHolds;  // what standard error names, or nullptr when it stays empty
};

void PrintTo(const EndingCase& ending, std::ostream* out) {
  *out << ending.name;
}

// A personal form answered at the save question.
std::vector<Key> Answered(const std::vector<Key>& pick, std::string_view abbreviation,
                          std::string_view answer) {
  return Keys({pick, PersonalForm(abbreviation), Typed(answer)});
}

std::vector<EndingCase> Endings() {
  std::vector<Key> siteForms = Keys({AsSite, PersonalForm("ss"), Repeated(EnterKey, SiteFields)});
  // clang-format off
  return {
    {"EscInTheMenu",    {EscKey},                                      nullptr,      nullptr},
    {"QuitToDos",       {KeyUp, EnterKey},                             nullptr,      nullptr},
    {"EscInAField",     Keys({AsCourier, Typed("tarn\rt"), {EscKey}}), nullptr,      nullptr},
    {"PersonalSaveYes", Answered(AsMember, "vx", "y"),                 "VX-VRX.APP", nullptr},
    {"PersonalSaveNo",  Answered(AsCourier, "ab", "n"),                nullptr,      nullptr},
    {"SiteSaveYes",     Keys({siteForms, Typed("Y")}),                 "SS-VRX.APP", nullptr},
    {"SiteSaveNo",      Keys({siteForms, Typed("N")}),                 nullptr,      nullptr},
    {"FailedSave",      Answered(AsCourier, "a/", "y"),                nullptr,      "A/-VRX.APP:"},
  };
  // clang-format on
}

// What standard error says after a save: the file with its full path.
std::string SavedLine(const TmuxSession& session, const std::string& file) {
  return "vrxapp: saved " + (std::filesystem::canonical(session.Dir()) / file).string();
}

class EndingTest : public ::testing::TestWithParam<EndingCase> {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
};

// The screen left behind, the prompt's place, the exit status, the files and what
// standard error says are those of the model; the terminal is as it was before.
TEST_P(EndingTest, EndsAsTheModelWithTheTerminalPutBack) {
  const EndingCase& ending = GetParam();
  ScriptedRun expected = RunScripted(ending.keys);
  ASSERT_FALSE(expected.waiting) << "the keys do not end the model's run";
  std::map<std::string, std::string> noFiles;
  if (ending.file) {
    ASSERT_EQ(expected.files.size(), 1u);
    EXPECT_EQ(expected.files.begin()->first, ending.file);
  } else {
    EXPECT_EQ(expected.files, noFiles);
  }

  TmuxSession session;
  ASSERT_TRUE(session.Start()) << session.Stderr();
  session.SendKeys(ending.keys);
  ASSERT_TRUE(ExpectEndedAsModel(session, expected));
  EXPECT_EQ(session.Cursor(), std::make_pair(RowBelowText(expected.screen), 1));
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
  if (ending.stderrHolds) {
    EXPECT_EQ(session.Stderr(), "vrxapp: " + expected.failure + "\n");
    EXPECT_NE(session.Stderr().find(ending.stderrHolds), std::string::npos) << session.Stderr();
  } else if (ending.file) {
    EXPECT_EQ(session.Stderr(), SavedLine(session, ending.file) + "\n");
  } else {
    EXPECT_EQ(session.Stderr(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingTest, ::testing::ValuesIn(Endings()),
                         [](const ::testing::TestParamInfo<EndingCase>& info) {
                           return std::string(info.param.name);
                         });

// Standard error on the terminal itself: the saved line stands on the row below the
// last screen, which is otherwise the model's, and the prompt comes after it.
TEST(SavedLineTest, StandsBelowTheLastScreenOnceTheTerminalIsBack) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  std::vector<Key> keys = Answered(AsCourier, "ab", "y");
  ScriptedRun expected = RunScripted(keys);
  ASSERT_FALSE(expected.waiting) << "the keys do not end the model's run";

  TmuxSession session;
  session.KeepStderrOnPane();
  ASSERT_TRUE(session.Start());
  session.SendKeys(keys);
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; the pane shows:\n" << session.CapturePlain();
  EXPECT_EQ(*status, 0);
  int row = RowBelowText(expected.screen);
  std::vector<std::string> lines;
  std::istringstream plain(session.CapturePlain());
  for (std::string line; std::getline(plain, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), static_cast<std::size_t>(row));
  EXPECT_EQ(lines[row - 1], SavedLine(session, "AB-VRX.APP"));
  ShownScreen shown = session.Capture();
  for (int column = 1; column <= ScreenColumns; ++column) {
    shown.cells[(row - 1) * ScreenColumns + column - 1] = {U' ', -1, Black, true};
  }
  EXPECT_EQ(DifferencesFromModel(shown, expected.screen), "");
  EXPECT_EQ(session.Cursor(), std::make_pair(row + 1, 1));
}

// Alt chords as a terminal sends them, each in one write: Alt+a and rxvt's Alt+Down at
// the menu do nothing; the plain Down after them moves, and Esc alone ends the run.
TEST(AltChordTest, AltChordsAtTheMenuDoNothing) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  ScriptedRun expected = RunScripted({KeyDown, EscKey});
  ASSERT_FALSE(expected.waiting);
  TmuxSession session;
  ASSERT_TRUE(session.Start()) << session.Stderr();
  session.SendBytes(
      "\x1b"
      "a");
  session.SendBytes("\x1b\x1b[B");
  session.SendBytes("\x1b[B");
  session.SendBytes("\x1b");
  ASSERT_TRUE(ExpectEndedAsModel(session, expected));
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
}

// The banner window: all that moves on the information screen.
void BlankBannerWindow(ShownScreen& shown) {
  for (int column = 32; column <= 44; ++column) {
    shown.cells[(20 - 1) * ScreenColumns + column - 1] = {U' ', -1, Black, true};
  }
}

// One run from the title to the credits, the pane held against each golden screen at
// the moment it stands: the title during its hold, the menu, the forms and the
// information screen while they wait (the banner at its full "Smack it!"), the credits
// at the end.
TEST(GoldenScreenTest, EveryFixedScreenStandsOnThePaneAsItsGoldenFile) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  auto expectGolden = [](TmuxSession& session, const std::string& name,
                         void (*mask)(ShownScreen&) = nullptr) {
    std::string golden = vrx::testing::ReadGolden(name);
    ASSERT_FALSE(golden.empty()) << "missing golden file " << name;
    ShownScreen shown = session.WaitUntilCapture([&](ShownScreen& capture) {
      if (mask) mask(capture);
      return PaneText(capture) == golden;
    });
    EXPECT_EQ(PaneText(shown), golden) << "the pane never showed " << name;
  };

  TmuxSession session;
  ASSERT_TRUE(session.Start()) << session.Stderr();
  expectGolden(session, "title.txt");
  expectGolden(session, "menu.txt");
  EXPECT_FALSE(session.CursorShown());

  session.SendKeys({KeyDown, EnterKey});
  const Screen filled = BannerFilledModel();
  ASSERT_EQ(filled.RowBytes(20, 32, 13), "-[Smack it!]-");
  ShownScreen shown = session.WaitUntilCapture(
      [&](const ShownScreen& capture) { return DifferencesFromModel(capture, filled).empty(); });
  EXPECT_EQ(DifferencesFromModel(shown, filled), "") << "the banner never stood full";
  BlankBannerWindow(shown);
  EXPECT_EQ(PaneText(shown), vrx::testing::ReadGolden("info_screen.txt"));

  session.SendKeys({EnterKey});  // read when the banner's cycle ends
  expectGolden(session, "personal_form.txt");
  EXPECT_EQ(session.Cursor(), std::make_pair(3, 9));
  EXPECT_TRUE(session.CursorShown());

  session.SendKeys(Repeated(EnterKey, PersonalFields));
  expectGolden(session, "site_form.txt");
  EXPECT_EQ(session.Cursor(), std::make_pair(5, 13));

  session.SendKeys(Keys({Repeated(EnterKey, SiteFields), Typed("y")}));
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; the pane shows:\n" << session.CapturePlain();
  EXPECT_EQ(*status, 0);
  expectGolden(session, "credits.txt");
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
  // Every answer empty: the site layout's bare labels.
  EXPECT_EQ(session.FilesWritten()["-VRX.APP"].size(), 999u);
}

// Typed as UTF-8 at the keyboard, with the keys that edit on the way: a Backspace,
// keys a field refuses, more than a field takes, Tab to end a field.
// clang-format off
const std::vector<Key> PersonalAnswers = Keys({
    Typed("dark AVENGER of doom!\r"),  // 21 characters, 20 taken
    Typed("da\r"),
    Typed("jürgen bäcker\r"),
    Typed("5559"), {BackspaceKey}, Typed("1234567\r"),
    Typed("2a3\r"),
    Typed("male\t"),
    Typed("USR Courier HST 14.4\r"),
    Typed("4 hrs/day\r"),
    Typed("20 megs\r"),
    Typed("yes\r"),
    Typed("none, ever\r"),
    Typed("The Pit\r2125550001\r"),
    Typed("Elite Lair\r310555000\t"),
    Typed("\r\r"),
    Typed("Füsion Bbs\r7185550004\r"),
    Typed("\r\r"),
    Typed("Last Stop\r12345678901\r"),
});
// clang-format on

// The answer lines of those keys, labels as the personal layout spells them.
const std::vector<std::string> PersonalLines = {
    "Handle         : Dark Avenger Of Doom",
    "2 Letter Abb   : DA",
    "Real Name      : J\x81rgen B\x84"
    "cker",
    "Voice Number   : (555)123-4567",
    "Age            : 23",
    "Sex            : Male",
    "Modem Type(s)  : USR Courier HST 14.4",
    "How Much Time? : 4 Hrs/day",
    "U/L's Weekly   : 20 megs",
    "Call Ld?       : Yes",
    "Past Affil's   : none, ever",
    "Board Name 1   : The Pit",
    "Board Number 1 : (212)555-0001",
    "Board Name 2   : Elite Lair",
    "Board Number 2 : (310)555-000",  // nine digits: the last group as typed
    "Board Name 3   : ",
    "Board Number 3 : ()-",
    "Board Name 4   : F\x81sion Bbs",
    "Board Number 4 : (718)555-0004",
    "Board Name 5   : ",
    "Board Number 5 : ()-",
    "Board Name 6   : Last Stop",
    "board Number 6 : (123)456-7890",
};

std::string FileOf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Types the application, waits until the pane shows the model's filled form and
// question, answers Y and checks the file the program leaves.
void ExpectApplicationSaved(const std::vector<Key>& keys, const std::string& name,
                            const std::string& bytes) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  ScriptedRun asking = RunScripted(keys);
  ASSERT_TRUE(asking.waiting) << "the model does not ask to save";
  ScriptedRun saved = RunScripted(Keys({keys, Typed("y")}));

  TmuxSession session;
  ASSERT_TRUE(session.Start()) << session.Stderr();
  session.SendKeys(keys);
  EXPECT_EQ(session.WaitUntilShows(asking.screen), "") << "the filled form differs";
  session.SendKeys(Typed("y"));
  std::optional<int> status = session.WaitForExit();
  ASSERT_TRUE(status.has_value()) << "still running; the pane shows:\n" << session.CapturePlain();
  EXPECT_EQ(*status, 0) << session.Stderr();
  EXPECT_EQ(DifferencesFromModel(session.Capture(), saved.screen), "");
  EXPECT_EQ(session.SttyAfter(), session.SttyBefore());
  std::map<std::string, std::string> files = session.FilesWritten();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.begin()->first, name);
  EXPECT_EQ(files.begin()->second, bytes);
}

struct PersonalCase {
  const char* name;
  std::vector<Key> pick;
  std::string heading;
};

void PrintTo(const PersonalCase& application, std::ostream* out) {
  *out << application.name;
}

class PersonalApplicationTest : public ::testing::TestWithParam<PersonalCase> {};

TEST_P(PersonalApplicationTest, TypedInFullIsSavedByteForByte) {
  std::vector<std::string> lines = {GetParam().heading};
  lines.insert(lines.end(), PersonalLines.begin(), PersonalLines.end());
  ExpectApplicationSaved(Keys({GetParam().pick, PersonalAnswers}), "DA-VRX.APP", FileOf(lines));
}

INSTANTIATE_TEST_SUITE_P(
    Applications, PersonalApplicationTest,
    ::testing::Values(
        PersonalCase{"Courier", AsCourier, "                     VRX Courier Application"},
        PersonalCase{"Member", AsMember, "                     VRX Member Application"}),
    [](const ::testing::TestParamInfo<PersonalCase>& info) {
      return std::string(info.param.name);
    });

TEST(SiteApplicationTest, TypedInFullIsSavedByteForByte) {
  // clang-format off
  std::vector<Key> siteAnswers = Keys({
      Typed("the pit\r"),
      Typed("telegard 2.7\r"),
      Typed("2x\r"),
      Typed("SeCrEt nUp\r"),
      Typed("2125550001\r14400\r"),
      Typed("2125550002\r96a00\r"),
      Typed("\r\r\r\r\r\r"),  // nodes 3 to 5 left empty
      Typed("tarn\r\r"),
      Typed("zorro\räx\r\r"),
      Typed("x\ryes\r\r"),
  });
  // clang-format on
  std::vector<std::string> lines = {"                         -/-\\- VRX Information -/-\\-"};
  lines.insert(lines.end(), PersonalLines.begin(), PersonalLines.end());
  lines[2] = "2 letter Abb   : DA";
  lines[23] = "Board Number 6 : (123)456-7890";
  for (const char* line : {
           "                  -/-\\- VRX Distro Information -/-\\-",
           "Board Name     : The Pit",
           "Software       : Telegard 2.7",
           "Total Node(s)  : 2",
           "Nup(if one)    : SeCrEt nUp",
           "Node 1 Number  : (212)555-0001",
           "Node 1 Baud    : 14400",
           "Node 2 Number  : (212)555-0002",
           "Node 2 Baud    : 9600",
           "Node 3 Number  : ()-",
           "Node 3 Baud    : ",
           "Node 4 Number  : ()-",
           "Node 4 Baud    : ",
           "Node 5 Number  : ()-",
           "Node 5 Baud    : ",
           "SysOp #1       : Tarn",
           "SysOp #2       : ",
           "CoSysOp #1     : Zorro",
           "CoSysOp #2     : \x84x",
           "CoSysOp #3     : ",
           "Headquater?    : X",
           "Slamm Site?    : Yes",
           "Member Site?   : ",
       }) {
    lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 47u);
  ExpectApplicationSaved(Keys({AsSite, PersonalAnswers, siteAnswers}), "DA-VRX.APP", FileOf(lines));
}

}  // namespace
}  // namespace vrx::e2e
