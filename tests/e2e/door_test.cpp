// The program as a door over a loopback telnet connection: every fixed screen as the
// caller's CP437 terminal shows it, whole applications saved into the applications
// folder byte for byte as the model saves them (two callers with one abbreviation
// included), a folder that cannot take them found at start, and the endings only a
// connection has: hang-up, idle limit, time limit, a small window, a board's drop files.
#include <sys/stat.h>

#include <set>

#include "e2e/door_answers.h"
#include "e2e/door_harness.h"

namespace vrx::e2e {
namespace {

const Key EnterKey = CharKey(Enter);
const Key EscKey = CharKey(Escape);

constexpr int PersonalFields = 23;
constexpr int SiteFields = 22;

const std::vector<Key> AsCourier = {EnterKey, EnterKey};
const std::vector<Key> AsSite = {KeyDown, EnterKey, EnterKey};

std::map<std::string, std::string> NoFiles() {
  return {};
}

// The program offers echo and no go-aheads and asks for the window; the caller's side
// saw nothing it could not show.
void ExpectCleanTelnet(const DoorCall& call) {
  std::vector<std::string> seen = call.Negotiations();
  for (const char* wanted : {"WILL 1", "WILL 3", "DO 31"}) {
    EXPECT_NE(std::count(seen.begin(), seen.end(), wanted), 0) << "never sent: " << wanted;
  }
  EXPECT_EQ(call.TerminalFault(), "");
}

TEST(DoorScreenTest, EveryFixedScreenReachesTheCallerAsItsGoldenFile) {
  DoorSession session([](const DoorPlace& place) { return place.Telnet(); });
  DoorCall& call = *session;
  ExpectGolden(call, "title.txt");
  ExpectGolden(call, "menu.txt");
  EXPECT_FALSE(call.Terminal().CursorVisible());

  call.SendKeys({KeyDown, EnterKey});
  const Screen filled = BannerFilledModel();
  EXPECT_EQ(WaitUntilShows(call, filled), "") << "the banner never stood full";
  ShownScreen shown = ShownOn(call);
  BlankBannerWindow(shown);
  EXPECT_EQ(PaneText(shown), vrx::testing::ReadGolden("info_screen.txt"));

  call.SendKeys({EnterKey});
  ExpectGolden(call, "personal_form.txt");
  EXPECT_EQ(std::make_pair(call.Terminal().Row(), call.Terminal().Column()), std::make_pair(3, 9));
  EXPECT_TRUE(call.Terminal().CursorVisible());

  call.SendKeys(Repeated(EnterKey, PersonalFields));
  ExpectGolden(call, "site_form.txt");

  call.SendKeys(Keys({Repeated(EnterKey, SiteFields), Typed("y")}));
  ExpectGolden(call, "credits.txt");
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0) << call.Stderr();
  EXPECT_TRUE(call.Closed()) << "the program ended without closing the connection";
  ExpectCleanTelnet(call);
  EXPECT_EQ(FilesIn(session.place.AppsDir()).count("-VRX.APP"), 1u);
  EXPECT_EQ(FilesIn(session.place.RunDir()), NoFiles());
}

struct ApplicationCase {
  const char* name;
  std::vector<Key> keys;
  EnterBytes enter;
};

void PrintTo(const ApplicationCase& application, std::ostream* out) {
  *out << application.name;
}

class DoorApplicationTest : public ::testing::TestWithParam<ApplicationCase> {};

// The filled form stands on the caller's screen as in the model, and the file in the
// applications folder is the model's, byte for byte; nothing is written elsewhere.
TEST_P(DoorApplicationTest, TypedInFullIsSavedIntoTheFolderByteForByte) {
  const ApplicationCase& application = GetParam();
  ScriptedRun asking = RunScripted(application.keys);
  ASSERT_TRUE(asking.waiting) << "the model does not ask to save";
  ScriptedRun saved = RunScripted(Keys({application.keys, Typed("y")}));
  ASSERT_EQ(saved.files.size(), 1u);
  ASSERT_EQ(saved.files.begin()->first, "DA-VRX.APP");
  ASSERT_NE(saved.files.begin()->second.find("USR\xFF"), std::string::npos)
      << "byte 255 is not in the model's file, so the test does not try it";

  DoorSession session([](const DoorPlace& place) { return place.Telnet(); });
  DoorCall& call = *session;
  call.SendKeys(application.keys, application.enter);
  EXPECT_EQ(WaitUntilShows(call, asking.screen), "") << "the filled form differs";
  call.SendKeys(Typed("y"));
  ASSERT_TRUE(ExpectEndedAsModel(session, saved));
  EXPECT_EQ(FilesIn(session.place.RunDir()), NoFiles());
  EXPECT_EQ(RecordOn(call.Stderr()),
            "node - alias -: saved; " + (session.place.AppsDir() / "DA-VRX.APP").string());
  ExpectCleanTelnet(call);
  ExpectLeftUsable(call.Data());
}

INSTANTIATE_TEST_SUITE_P(
    Applications, DoorApplicationTest,
    ::testing::Values(ApplicationCase{"CourierEnterAsCrNul", Keys({AsCourier, PersonalAnswers}),
                                      EnterBytes::CrNul},
                      ApplicationCase{"SiteEnterAsCrLf",
                                      Keys({AsSite, PersonalAnswers, SiteAnswers}),
                                      EnterBytes::CrLf}),
    [](const ::testing::TestParamInfo<ApplicationCase>& info) {
      return std::string(info.param.name);
    });

// A caller cannot make the program write outside its folder: an abbreviation with a
// slash names no file there, the save fails as it does locally (the error trap, status
// 1), and nothing is written anywhere.
TEST(DoorSaveTest, AnAbbreviationWithASlashWritesNothing) {
  std::vector<Key> keys =
      Keys({AsCourier, Typed("tarn\ra/\r"), Repeated(EnterKey, PersonalFields - 2), Typed("y")});
  ScriptedRun model = RunScripted(keys);
  ASSERT_FALSE(model.waiting);
  ASSERT_EQ(model.exitStatus, 1);

  DoorSession session([](const DoorPlace& place) { return place.Telnet(); });
  DoorCall& call = *session;
  call.SendKeys(keys);
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 1);
  EXPECT_NE(call.Stderr().find("A/-VRX.APP"), std::string::npos) << call.Stderr();
  EXPECT_EQ(DifferencesFromModel(ShownOn(call), model.screen), "");
  EXPECT_EQ(FilesIn(session.place.AppsDir()), NoFiles());
  EXPECT_EQ(FilesIn(session.place.RunDir()), NoFiles());
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(session.place.Base())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = {"apps", "run", "stderr"};
  if (UnderValgrind()) expected.push_back("valgrind.log");
  EXPECT_EQ(names, expected);
}

// The permission bits of a file.
unsigned PermissionsOf(const std::filesystem::path& path) {
  return static_cast<unsigned>(std::filesystem::status(path).permissions() &
                               std::filesystem::perms::mask);
}

// Two callers who typed the same abbreviation answer Y together: each leaves a whole
// file, the later under the next free name, readable by its owner only or as the
// sysop's --file-mode says.
TEST(DoorSaveTest, TwoCallersWithOneAbbreviationLeaveTwoWholeFiles) {
  std::vector<Key> asking[2];
  std::string wanted[2];
  const char* handles[2] = {"alice\r", "bob\r"};
  for (int caller = 0; caller < 2; ++caller) {
    asking[caller] = Keys(
        {AsCourier, Typed(handles[caller]), Typed("dd\r"), Repeated(EnterKey, PersonalFields - 2)});
    ScriptedRun saved = RunScripted(Keys({asking[caller], Typed("y")}));
    ASSERT_EQ(saved.files.size(), 1u);
    wanted[caller] = saved.files.begin()->second;
  }
  ASSERT_NE(wanted[0], wanted[1]);
  const Screen question = RunScripted(asking[0]).screen;

  DoorSession first([](const DoorPlace& place) { return place.Telnet(); });
  const std::filesystem::path folder = first.place.AppsDir();
  DoorSession second([&](const DoorPlace& place) {
    return place.Start({"--telnet", "--dir", folder.string(), "--file-mode", "640"});
  });
  first->SendKeys(asking[0]);
  second->SendKeys(asking[1]);
  ASSERT_EQ(WaitUntilShows(*first, question), "");
  ASSERT_EQ(WaitUntilShows(*second, RunScripted(asking[1]).screen), "");
  first->SendKeys(Typed("y"));
  second->SendKeys(Typed("y"));
  std::set<std::string> records;
  for (DoorSession* session : {&first, &second}) {
    door::DoorExit exit = session->WaitForExit();
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 0) << (*session)->Stderr();
    records.insert(RecordOn((*session)->Stderr()));
  }
  EXPECT_EQ(records, std::set<std::string>(
                         {"node - alias -: saved; " + (folder / "DD-VRX.APP").string(),
                          "node - alias -: saved; " + (folder / "DD-VRX02.APP").string()}));
  std::map<std::string, std::string> files = FilesIn(folder);
  ASSERT_EQ(files.size(), 2u);
  ASSERT_EQ(files.count("DD-VRX.APP") + files.count("DD-VRX02.APP"), 2u);
  EXPECT_EQ(std::set<std::string>({files["DD-VRX.APP"], files["DD-VRX02.APP"]}),
            std::set<std::string>(std::begin(wanted), std::end(wanted)));
  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(PermissionsOf(folder / name), bytes == wanted[0] ? 0600u : 0640u) << name;
  }
}

// A folder the program cannot write in: read-only by its mode, or, for root, whom no
// mode stops, immutable (chattr +i). Unlocked again on leaving the scope.
class LockedFolder {
 public:
  explicit LockedFolder(std::filesystem::path path) : path_(std::move(path)) {
    std::filesystem::create_directory(path_);
    if (geteuid() != 0) {
      std::filesystem::permissions(
          path_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
      locked_ = true;
      return;
    }
    locked_ = RunCommand({"chattr", "+i", path_.string()}).status == 0;
    immutable_ = locked_;
  }
  ~LockedFolder() {
    if (immutable_) RunCommand({"chattr", "-i", path_.string()});
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  }
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;

  bool Locked() const { return locked_; }

 private:
  std::filesystem::path path_;
  bool locked_ = false;
  bool immutable_ = false;
};

// A folder that cannot take the file is found before the first screen: the caller is
// told in one plain line, the reason goes to the sysop's record, status 1.
TEST(DoorSaveTest, AFolderThatCannotTakeTheFileIsFoundBeforeTheFirstScreen) {
  DoorPlace place;
  LockedFolder locked(place.Base() / "locked");
  std::vector<std::string> folders;
  if (locked.Locked()) folders.push_back((place.Base() / "locked").string());
  if (std::filesystem::is_directory("/sys")) folders.push_back("/sys");  // takes no files
  if (folders.empty()) GTEST_SKIP() << "no folder here can be made to refuse files";
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    DoorSession session([&](const DoorPlace& own) {
      return own.Start({"--telnet", "--dir", folder});
    });
    door::DoorExit exit = session.WaitForExit();
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 1);
    EXPECT_EQ(session->Data(),
              "This door cannot take applications right now; please tell the sysop.\r\n");
    std::string err = session->Stderr();
    EXPECT_EQ(RecordOn(err).rfind(
                  "node - alias -: refused: cannot save applications in " + folder + ": ", 0),
              0u)
        << err;
  }
  EXPECT_TRUE(std::filesystem::is_empty(place.Base() / "locked"));
}

struct FloodCase {
  const char* name;
  std::string bytes;
};

void PrintTo(const FloodCase& flood, std::ostream* out) {
  *out << flood.name;
}

class CallerFloodTest : public ::testing::TestWithParam<FloodCase> {};

// Megabytes from a caller, a subnegotiation of that size or keys faster than the menu
// takes them, leave the program's memory as it was, and an Esc after them still ends
// the program. (Under valgrind and the sanitizers freed memory is held back on purpose,
// so there only the Esc is checked.)
TEST_P(CallerFloodTest, LeavesMemoryAsItWasAndEscStillEndsTheProgram) {
  DoorSession session([](const DoorPlace& place) { return place.Telnet(); });
  DoorCall& call = *session;
  ExpectGolden(call, "menu.txt");
  long before = call.PeakResidentKb();
  call.Send(GetParam().bytes);
  call.SendKeys({CharKey(Escape)});
  long peak = before;
  call.PumpUntil(
      [&] {
        long now = call.PeakResidentKb();  // 0 once the program has ended
        peak = std::max(peak, now);
        return now == 0;
      },
      std::chrono::milliseconds(60000));
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0) << call.Stderr();
  if (!UnderValgrind() && !VRXAPP_SANITIZED) {
    EXPECT_LT(peak - before, 2048) << "kB grown with " << GetParam().bytes.size() << " bytes";
  }
}

constexpr std::size_t FloodBytes = 8 << 20;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Floods, CallerFloodTest, ::testing::Values(
    FloodCase{"HugeSubnegotiation", "\xFF\xFA\x18" + std::string(FloodBytes, 'x') + "\xFF\xF0"},
    FloodCase{"KeysFasterThanTheMenu", std::string(FloodBytes, 'a')}),
    [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });
// clang-format on

// A flood on the information screen: 1,000 keys and an Enter in one write, sent while
// a round of the banner holds its full "Smack it!". Fifteen of them wait (the Enter is
// dropped with the rest) and each costs a round; an Enter typed two rounds later waits
// behind the thirteen left, so the form comes after exactly 15 more rounds, each seen
// as its hold. Kept whole, the flood would cost 1,000 rounds (some 23 minutes).
TEST(CallerFloodTest, OnTheInformationScreenCostsExactlyFifteenRounds) {
  DoorSession session([](const DoorPlace& place) { return place.Telnet(); });
  DoorCall& call = *session;
  ExpectGolden(call, "menu.txt");
  call.SendKeys({EnterKey});
  auto holds = [&] { return PlainTextOn(call).find("Smack it!") != std::string::npos; };
  auto inTheForm = [&] { return PlainTextOn(call).find("HANDLE:") != std::string::npos; };
  ASSERT_TRUE(call.PumpUntil(holds)) << PlainTextOn(call);
  call.Send(std::string(1000, 'x') + "\r");
  // The rounds after the one holding now, each counted when its hold comes up.
  int rounds = 0;
  bool held = true;
  while (!inTheForm()) {
    ASSERT_TRUE(call.PumpUntil([&] { return holds() != held || inTheForm(); }))
        << "the banner stands still after " << rounds << " rounds:\n"
        << PlainTextOn(call);
    held = holds();
    if (held && ++rounds == 2) call.SendKeys({EnterKey});
  }
  EXPECT_EQ(rounds, 15);
  call.SendKeys({CharKey(Escape)});
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0) << call.Stderr();
}

// An application saved before, which no ending of a later call may touch.
const char* const OlderName = "DA-VRX.APP";
const char* const OlderBytes = "an older application\r\n";

void PutOlderApplication(const DoorPlace& place) {
  std::ofstream(place.AppsDir() / OlderName, std::ios::binary) << OlderBytes;
}

std::map<std::string, std::string> OnlyTheOlderApplication() {
  return {{OlderName, OlderBytes}};
}

// Where a call stands when it ends: the keys typed, and what the caller's screen shows
// once the program has taken them.
struct Stage {
  const char* name;
  std::vector<Key> keys;
  const char* shows;  // a text on the screen, or nullptr for the model's screen
};

void PrintTo(const Stage& stage, std::ostream* out) {
  *out << stage.name;
}

// clang-format off
std::vector<Stage> Stages() {
  return {
    {"Menu",         {},                                              nullptr},
    {"Banner",       {KeyDown, EnterKey},                             "Aplicati"},
    {"MidForm",      Keys({AsCourier, Typed("tarn\rda\rjo")}),        nullptr},
    {"SaveQuestion", Keys({AsCourier, Typed("tarn\rda\r"),
                           Repeated(EnterKey, PersonalFields - 2)}),  nullptr},
  };
}
// clang-format on

void ReachStage(DoorCall& call, const Stage& stage) {
  call.SendKeys(stage.keys);
  if (stage.shows) {
    ASSERT_TRUE(WaitUntilText(call, stage.shows)) << PlainTextOn(call);
    return;
  }
  ScriptedRun model = RunScripted(stage.keys);
  ASSERT_TRUE(model.waiting);
  ASSERT_EQ(WaitUntilShows(call, model.screen), "");
}

struct HangUpCase {
  Stage stage;
  bool reset;  // the line drops (a reset) rather than the caller closing it
};

void PrintTo(const HangUpCase& hangUp, std::ostream* out) {
  *out << hangUp.stage.name << (hangUp.reset ? " reset" : " closed");
}

class HangUpTest : public ::testing::TestWithParam<HangUpCase> {};

// The program ends at once as for SIGHUP, writes no file and leaves no temporary one,
// and the older application stays as it was.
TEST_P(HangUpTest, EndsWithStatus129AndNoFile) {
  DoorSession session([](const DoorPlace& place) {
    PutOlderApplication(place);
    return place.Telnet();
  });
  DoorCall& call = *session;
  ReachStage(call, GetParam().stage);
  call.HangUp(GetParam().reset);
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited) << "the program did not notice the hang-up";
  EXPECT_EQ(exit.status, 129) << call.Stderr();
  EXPECT_EQ(RecordOn(call.Stderr()),
            "node - alias -: hung up; no file (the caller hung up before a save)");
  EXPECT_EQ(FilesIn(session.place.AppsDir()), OnlyTheOlderApplication());
  EXPECT_EQ(FilesIn(session.place.RunDir()), NoFiles());
}

std::vector<HangUpCase> HangUps() {
  std::vector<HangUpCase> cases;
  for (const Stage& stage : Stages()) cases.push_back({stage, false});
  cases.push_back({Stages()[2], true});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Stages, HangUpTest, ::testing::ValuesIn(HangUps()),
                         [](const ::testing::TestParamInfo<HangUpCase>& info) {
                           return std::string(info.param.stage.name) +
                                  (info.param.reset ? "Reset" : "Closed");
                         });

struct LimitCase {
  const char* name;
  std::vector<std::string> arguments;
  Stage stage;
  int status;
};

void PrintTo(const LimitCase& limit, std::ostream* out) {
  *out << limit.name;
}

class LimitTest : public ::testing::TestWithParam<LimitCase> {};

// A limit reached: one line to the caller, the connection closed, the limit's status,
// nothing saved and the older application as it was.
TEST_P(LimitTest, EndsWithALineToTheCallerAndNoFile) {
  const LimitCase& limit = GetParam();
  DoorSession session([&](const DoorPlace& place) {
    PutOlderApplication(place);
    return place.Telnet(limit.arguments);
  });
  DoorCall& call = *session;
  ReachStage(call, limit.stage);
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited) << "the limit did not end the program";
  EXPECT_EQ(exit.status, limit.status) << call.Stderr();
  EXPECT_TRUE(call.Closed());
  EXPECT_EQ(call.TerminalFault(), "");
  // After the last escape sequence: one line of words.
  const std::string& data = call.Data();
  std::size_t escape = data.rfind('\x1b');
  std::string told = data;
  if (escape != std::string::npos) {
    told = data.substr(std::min(vrx::testing::CsiFinal(data, escape + 2) + 1, data.size()));
  }
  ASSERT_FALSE(told.empty()) << "nothing after the last screen";
  EXPECT_NE(told.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos)
      << "the caller was not told why the call ended: " << told;
  EXPECT_EQ(told.back(), '\n') << told;
  EXPECT_EQ(RecordOn(call.Stderr())
                .rfind(limit.status == 3 ? "node - alias -: idle; no file"
                                         : "node - alias -: time; no file",
                       0),
            0u)
      << call.Stderr();
  EXPECT_EQ(FilesIn(session.place.AppsDir()), OnlyTheOlderApplication());
  EXPECT_EQ(FilesIn(session.place.RunDir()), NoFiles());
}

// Limits of seconds, each long enough for the program to get to its stage first even
// under valgrind on a busy machine (the title alone stands some 1.5 s).
// clang-format off
INSTANTIATE_TEST_SUITE_P(Limits, LimitTest, ::testing::Values(
    LimitCase{"IdleInTheMenu",    {"--idle", "4s"},       Stages()[0], 3},
    LimitCase{"IdleMidForm",      {"--idle", "4s"},       Stages()[2], 3},
    LimitCase{"TimeUpInTheForm",  {"--time-limit", "5s"}, Stages()[2], 4},
    LimitCase{"TimeUpInTheBanner", {"--time-limit", "5s"}, Stages()[1], 4}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });
// clang-format on

// A caller whose window is 70×20.
DoorStart InASmallWindow(const DoorPlace& place) {
  DoorStart start = place.Telnet();
  start.window = std::make_pair(70, 20);
  return start;
}

// A caller whose window is 70×20 is asked for a larger one in place of the screen; once
// the window reports 80×25 the menu is drawn whole.
TEST(DoorWindowTest, SmallWindowShowsTheNoticeUntilItGrows) {
  DoorSession session(InASmallWindow);
  DoorCall& call = *session;
  ASSERT_TRUE(WaitUntilText(call, "Please make the terminal at least 80"))
      << PlainTextOn(call) << call.TerminalFault();
  call.PumpUntilQuiet(std::chrono::milliseconds(700));
  std::string text = PlainTextOn(call);
  EXPECT_EQ(text.find("Apply"), std::string::npos) << "the menu shows beside the notice:\n" << text;

  call.Resize(80, 25);
  ExpectGolden(call, "menu.txt");
}

// At the start the caller's window is reported while the title runs: the notice stands
// at once, what is typed at it is dropped (none of it reaches the screens hidden
// underneath) and Esc leaves at once.
TEST(DoorWindowTest, EscAtTheNoticeAtStartLeaves) {
  DoorSession session(InASmallWindow);
  DoorCall& call = *session;
  ASSERT_TRUE(WaitUntilText(call, "Please make the terminal at least 80")) << PlainTextOn(call);
  call.SendKeys(Keys({{KeyDown, EnterKey}, {EscKey}}));
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited) << "Esc did not leave";
  EXPECT_EQ(exit.status, 0) << call.Stderr();
  EXPECT_EQ(FilesIn(session.place.AppsDir()), NoFiles());
}

class NoticeTest : public ::testing::TestWithParam<Stage> {};

// The window shrinks in the middle of the call: while the notice stands, Esc does at once
// what it does on the screen underneath. At the menu and in a field it ends the run; on
// the information screen and at the save question it is ignored, and once the window
// has room again the run goes on where it stood.
TEST_P(NoticeTest, EscAtTheNoticeActsAsOnTheScreenUnderneath) {
  const Stage& stage = GetParam();
  DoorSession session([](const DoorPlace& place) {
    PutOlderApplication(place);
    return place.Telnet();
  });
  DoorCall& call = *session;
  ReachStage(call, stage);
  call.Resize(70, 20);
  ASSERT_TRUE(WaitUntilText(call, "Please make the terminal at least 80")) << PlainTextOn(call);
  call.SendKeys({EscKey});
  ScriptedRun model = RunScripted(Keys({stage.keys, {EscKey}}));
  if (!model.waiting) {
    door::DoorExit exit = session.WaitForExit();
    ASSERT_TRUE(exit.exited) << "Esc waited for the window to grow";
    EXPECT_EQ(exit.status, model.exitStatus) << call.Stderr();
    EXPECT_EQ(FilesIn(session.place.AppsDir()), OnlyTheOlderApplication());
    return;
  }
  call.Resize(80, 25);
  if (stage.shows) {
    ASSERT_TRUE(WaitUntilText(call, stage.shows)) << PlainTextOn(call);
  } else {
    ASSERT_EQ(WaitUntilShows(call, model.screen), "");
  }
  EXPECT_FALSE(call.WaitForExit(std::chrono::milliseconds(0)).exited) << "Esc ended the run";
}

INSTANTIATE_TEST_SUITE_P(Stages, NoticeTest, ::testing::ValuesIn(Stages()),
                         [](const ::testing::TestParamInfo<Stage>& info) {
                           return std::string(info.param.name);
                         });

// DOOR32.SYS with the given drop file written, the socket inherited as fd 5.
DoorStart Door32Start(const DoorPlace& place, const door::Door32& file) {
  std::ofstream(place.Base() / "door32.sys", std::ios::binary) << file.Text();
  DoorStart start = place.Start(
      {"--door", (place.Base() / "door32.sys").string(), "--dir", place.AppsDir().string()});
  start.inheritedDescriptor = 5;
  return start;
}

// What a board's DOOR32.SYS says of the caller's connection, and how the call goes.
enum class Carried {
  Telnet,         // comm type 2: the whole call, with telnet
  RawBytes,       // comm type 1, a serial line: the same call without a word of telnet
  ToldInOneLine,  // emulation 0, a plain ASCII terminal: one plain line, status 2
};

struct DropFileCase {
  const char* name;
  door::Door32 file;
  Carried carried;
};

void PrintTo(const DropFileCase& c, std::ostream* out) {
  *out << c.name;
}

door::Door32 SerialLine() {
  door::Door32 file;
  file.commType = 1;
  return file;
}

door::Door32 PlainAscii() {
  door::Door32 file;
  file.emulation = 0;
  return file;
}

class DoorDropFileTest : public ::testing::TestWithParam<DropFileCase> {};

// The socket the drop file names, inherited as fd 5, carries the call: a courier's
// application typed in full is saved as the model saves it. A caller whose terminal
// cannot show the screens is told so in one plain line, and nothing is saved.
TEST_P(DoorDropFileTest, TheDropFilesConnectionCarriesTheCall) {
  const DropFileCase& c = GetParam();
  DoorSession session([&](const DoorPlace& place) { return Door32Start(place, c.file); });
  DoorCall& call = *session;
  if (c.carried == Carried::ToldInOneLine) {
    door::DoorExit exit = session.WaitForExit();
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 2);
    const std::string& told = call.Data();
    EXPECT_EQ(told.find('\x1b'), std::string::npos) << "not plain: " << told;
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_EQ(FilesIn(session.place.AppsDir()), NoFiles());
    return;
  }
  std::vector<Key> keys =
      Keys({AsCourier, Typed("tarn\rdd\r"), Repeated(EnterKey, PersonalFields - 2), Typed("y")});
  ScriptedRun saved = RunScripted(keys);
  ASSERT_EQ(saved.files.size(), 1u);
  ExpectGolden(call, "menu.txt");
  call.SendKeys(keys);
  ASSERT_TRUE(ExpectEndedAsModel(session, saved));
  if (c.carried == Carried::Telnet) {
    ExpectCleanTelnet(call);
  } else {
    EXPECT_EQ(call.Negotiations(), std::vector<std::string>{});
    EXPECT_EQ(call.TerminalFault(), "");
  }
}

// clang-format off
const DropFileCase DropFiles[] = {
  {"Door32Socket", door::Door32{}, Carried::Telnet},
  {"SerialLine",   SerialLine(),   Carried::RawBytes},
  {"PlainAscii",   PlainAscii(),   Carried::ToldInOneLine},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(DropFiles, DoorDropFileTest, ::testing::ValuesIn(DropFiles),
                         [](const ::testing::TestParamInfo<DropFileCase>& info) {
                           return std::string(info.param.name);
                         });

// The lines of a drop file, CR LF after each.
std::string DropFileText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A board that hands the caller over on standard input and output, the telnet part done
// itself, with the drop file it writes.
struct StdioDropFile {
  const char* name;
  const char* fileName;
  std::string text;
};

void PrintTo(const StdioDropFile& drop, std::ostream* out) {
  *out << drop.name;
}

// clang-format off
const StdioDropFile StdioDropFiles[] = {
  // ENiGMA½: comm type 2 with -1, the caller on a pty it bridges.
  {"Door32WithMinusOne", "door32.sys", DropFileText({
      "2", "-1", "115200", "Enigma Test Board", "1", "Jane Caller", "Jane", "30", "546", "1",
      "1"})},
  {"DoorSys", "DOOR.SYS", DropFileText({
      "COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "Jane Caller", "Anywhere",
      "555-0100", "555-0100", "NOPE", "30", "12", "12/21/26", "3600", "60", "GR", "25", "N",
      "1", "1", "01/01/99", "1", "Z", "0", "0", "0", "999999", "01/01/90", "X:\\MAIN\\",
      "X:\\GEN\\", "Sysop", "Jane", "00:05", "Y", "N", "Y", "7", "60", "07/07/90", "09:15",
      "09:15", "9999", "0", "0", "0", "None", "0", "0"})},
  {"DorInfo", "DORINFO1.DEF", DropFileText({
      "Test Board", "The", "Sysop", "COM1", "38400 BAUD,N,8,1", "0", "JANE", "CALLER",
      "ANYWHERE", "1", "30", "60", "-1"})},
  {"ChainTxt", "chain.txt", DropFileText({
      "1", "JANE", "Jane Caller", "", "30", "F", "0", "12/01/26", "80", "25", "30", "0", "0",
      "1", "1", "3600.00", "/bbs/gfiles/", "/bbs/data/", "node.log", "38400", "1",
      "Test Board", "The Sysop", "36000", "60", "0", "0", "0", "0", "8N1"})},
};
// clang-format on

class StdioDropFileTest : public ::testing::TestWithParam<StdioDropFile> {};

// Each board's drop file with the caller on standard input and output: a whole
// application, byte for byte, as plain bytes without a word of telnet.
TEST_P(StdioDropFileTest, CarriesTheWholeCallAsPlainBytes) {
  std::vector<Key> keys =
      Keys({AsCourier, Typed("tarn\rdd\r"), Repeated(EnterKey, PersonalFields - 2)});
  ScriptedRun saved = RunScripted(Keys({keys, Typed("y")}));
  ASSERT_EQ(saved.files.size(), 1u);

  DoorSession session([](const DoorPlace& place) {
    std::filesystem::path file = place.Base() / GetParam().fileName;
    std::ofstream(file, std::ios::binary) << GetParam().text;
    return place.Start({"--door", file.string(), "--dir", place.AppsDir().string()});
  });
  DoorCall& call = *session;
  ExpectGolden(call, "menu.txt");
  call.SendKeys(Keys({keys, Typed("y")}));
  ASSERT_TRUE(ExpectEndedAsModel(session, saved));
  EXPECT_EQ(call.Negotiations(), std::vector<std::string>{});
  EXPECT_EQ(call.TerminalFault(), "");
}

INSTANTIATE_TEST_SUITE_P(Boards, StdioDropFileTest, ::testing::ValuesIn(StdioDropFiles),
                         [](const ::testing::TestParamInfo<StdioDropFile>& info) {
                           return std::string(info.param.name);
                         });

struct BadDoorCase {
  const char* name;
  const char* fileName;             // as the board names the drop file
  std::optional<std::string> text;  // none: the file is missing
  const char* says;                 // what the line on standard error holds
  bool fifo = false;                // a FIFO of that name that no one writes, in place of a file
};

void PrintTo(const BadDoorCase& bad, std::ostream* out) {
  *out << bad.name;
}

class BadDropFileTest : public ::testing::TestWithParam<BadDoorCase> {};

// One line on standard error, status 2, and not a byte to the caller.
TEST_P(BadDropFileTest, RefusesOnStandardErrorAndSendsTheCallerNothing) {
  DoorSession session([](const DoorPlace& place) {
    std::filesystem::path file = place.Base() / GetParam().fileName;
    if (GetParam().text) std::ofstream(file, std::ios::binary) << *GetParam().text;
    if (GetParam().fifo && mkfifo(file.c_str(), 0600) != 0) ADD_FAILURE() << "no FIFO";
    DoorStart start = place.Start({"--door", file.string(), "--dir", place.AppsDir().string()});
    start.inheritedDescriptor = 5;
    return start;
  });
  DoorCall& call = *session;
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 2);
  std::string err = call.Stderr();
  EXPECT_NE(err.find(GetParam().says), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  call.HangUp();
  EXPECT_EQ(call.BytesReceived(), 0u);
  EXPECT_EQ(FilesIn(session.place.AppsDir()), NoFiles());
}

std::string WithCommType(int commType) {
  door::Door32 file;
  file.commType = commType;
  return file.Text();
}

std::string WithDescriptor(int descriptor) {
  door::Door32 file;
  file.descriptor = descriptor;
  return file.Text();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Refusals, BadDropFileTest, ::testing::Values(
    BadDoorCase{"Missing",           "door32.sys",   std::nullopt,      "No such file"},
    BadDoorCase{"UnknownCommType",   "door32.sys",   WithCommType(7),   "DOOR32.SYS line 1 is out of range"},
    BadDoorCase{"DescriptorNotOpen", "door32.sys",   WithDescriptor(9), "descriptor 9, is not open"},
    BadDoorCase{"DorInfoBadLine",    "DORINFO1.DEF", DropFileText({"Test Board", "The", "Sysop", "COM1", "fast"}),
                                                                        "DORINFO1.DEF line 5 is not a rate"},
    BadDoorCase{"Door32ReadAsItsName", "door32.sys", StdioDropFiles[2].text,
                                                                        "DOOR32.SYS line 1 is not a number"},
    BadDoorCase{"Fifo",              "door32.sys",   std::nullopt,      "is a FIFO", true}),
    [](const ::testing::TestParamInfo<BadDoorCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace vrx::e2e
