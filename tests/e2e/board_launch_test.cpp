// The door started as the boards that bridge the caller themselves start it: ENiGMA½'s
// way (DOOR32.SYS comm type 2 with -1, the caller on a pty it made with forkpty, cooked),
// Synchronet's standard-I/O way (comm type 0 with -1 on such a pty), and a board that
// passes the bytes through pipes (--stdio). Each runs a
// whole application, leaves the caller's terminal usable for the board, and a pty with
// exactly the settings it had. The boards that hand the door a socket are in
// board_socket_launch_test.cpp.
#include <cstring>

#include "e2e/door_answers.h"
#include "e2e/door_harness.h"

namespace vrx::e2e {
namespace {

using door::Link;

using Files = std::map<std::string, std::string>;

Files NoFiles() {
  return {};
}

const Key EnterKey = CharKey(Enter);
const Key CtrlC = CharKey('\x03');

const std::vector<Key> AsCourier = {EnterKey, EnterKey};
const std::vector<Key> AsSite = {KeyDown, EnterKey, EnterKey};

// The lines of a drop file, CR LF after each.
std::string DropFileText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A DOOR32.SYS as a board that bridges the caller writes it: handle -1.
std::string Door32WithMinusOne(int commType) {
  return DropFileText({std::to_string(commType), "-1", "115200", "Test Board", "1", "Jane Caller",
                       "Jane", "30", "546", "1", "1"});
}

// The program on a pty made with forkpty, a DOOR32.SYS of the given comm type beside it.
DoorStart OnPty(const DoorPlace& place, int commType, std::vector<std::string> more = {}) {
  std::filesystem::path file = place.Base() / "door32.sys";
  std::ofstream(file, std::ios::binary) << Door32WithMinusOne(commType);
  std::vector<std::string> arguments = {"--door", file.string(), "--dir", place.AppsDir().string()};
  arguments.insert(arguments.end(), more.begin(), more.end());
  DoorStart start = place.Start(arguments);
  start.link = Link::Pty;
  return start;
}

// Every field of the settings the pty had before the program, as they are now.
void ExpectPtyAsBefore(const DoorCall& call) {
  const termios& before = call.PtySettingsAtStart();
  termios after = call.PtySettings();
  EXPECT_TRUE(before.c_lflag & ICANON) << "the pty was not cooked to start with";
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
  EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

// Runs a whole application typed as `keys` (a "y" after them) and holds the caller's
// screen and the folder against the model.
void ExpectWholeApplication(DoorSession& session, const std::vector<Key>& keys) {
  ScriptedRun saved = RunScripted(Keys({keys, Typed("y")}));
  ASSERT_EQ(saved.files.size(), 1u);
  DoorCall& call = *session;
  ExpectGolden(call, "menu.txt");
  call.SendKeys(Keys({keys, Typed("y")}), EnterBytes::Cr);
  ASSERT_TRUE(ExpectEndedAsModel(session, saved));
  EXPECT_EQ(FilesIn(session.place.RunDir()), NoFiles());
  EXPECT_EQ(call.TerminalFault(), "");
  ExpectLeftUsable(call.Data());
}

// ENiGMA½: the caller's keys reach the program one by one, unechoed, and a Ctrl+C typed
// at the menu and in a field is a key the screen ignores, not an interrupt. The whole
// application is saved as the model saves it, and the pty is left as it was made.
TEST(EnigmaLaunchTest, ACookedPtyCarriesTheWholeApplicationAndIsPutBack) {
  DoorSession session([](const DoorPlace& place) { return OnPty(place, 2); });
  std::vector<Key> keys = Keys({{CtrlC}, AsCourier, {CtrlC}, PersonalAnswers});
  ExpectWholeApplication(session, keys);
  ExpectPtyAsBefore(*session);
}

// A pty smaller than 80×24 is the caller's window: the notice stands until the board
// makes it larger (SIGWINCH), and the menu is then drawn whole.
TEST(EnigmaLaunchTest, ThePtysWindowIsTheCallers) {
  DoorSession session([](const DoorPlace& place) {
    DoorStart start = OnPty(place, 2);
    start.window = std::make_pair(70, 20);
    return start;
  });
  DoorCall& call = *session;
  EXPECT_TRUE(WaitUntilText(call, "Please make the terminal at least 80x24."));
  call.Resize(80, 25);
  ExpectGolden(call, "menu.txt");
  call.SendKeys({CharKey(Escape)});
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 0) << call.Stderr();
  ExpectPtyAsBefore(call);
}

// The board keeps the caller after the door: the time limit's line says so, the
// caller's terminal is left usable and the pty as it was.
TEST(EnigmaLaunchTest, TheTimeLimitSendsTheCallerBackToTheBoard) {
  DoorSession session([](const DoorPlace& place) {
    return OnPty(place, 2, {"--time-limit", "5s"});
  });
  DoorCall& call = *session;
  ExpectGolden(call, "menu.txt");
  call.SendKeys(AsCourier, EnterBytes::Cr);
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 4) << call.Stderr();
  EXPECT_NE(call.Data().find("Your time is up; back to the board.\r\n"), std::string::npos)
      << call.Data().substr(call.Data().size() - std::min<std::size_t>(200, call.Data().size()));
  ExpectLeftUsable(call.Data());
  ExpectPtyAsBefore(call);
  EXPECT_EQ(FilesIn(session.place.AppsDir()), NoFiles());
}

// A signal ends the program on the pty: one that ends the run (a terminate) through the
// ordinary ending, one that kills it (a user signal) through the restore its handler
// runs. Either way the pty gets back its settings and the caller a cursor and the
// terminal's colours.
TEST(EnigmaLaunchTest, ASignalLeavesThePtyAsItWas) {
  for (int signal : {SIGTERM, SIGUSR1}) {
    DoorSession session([](const DoorPlace& place) { return OnPty(place, 2); });
    DoorCall& call = *session;
    ExpectGolden(call, "menu.txt");
    call.Signal(signal);
    door::DoorExit exit = session.WaitForExit();
    ASSERT_TRUE(exit.exited);
    EXPECT_EQ(exit.status, 128 + signal) << strsignal(signal);
    ExpectLeftUsable(call.Data());
    ExpectPtyAsBefore(call);
  }
}

// Synchronet's standard-I/O mode: comm type 0 with -1 is a caller on the board's pty,
// which has no terminal type the door could look up. The screens go as CP437 bytes,
// never UTF-8, the answers typed in CP437 are taken as such, and the pty is put back.
TEST(SynchronetLaunchTest, StandardIoWithCp437CarriesTheWholeApplicationInCp437) {
  DoorSession session([](const DoorPlace& place) {
    DoorStart start = OnPty(place, 0);
    start.environment = {"TERM"};
    return start;
  });
  ExpectWholeApplication(session, Keys({AsCourier, PersonalAnswers}));
  const std::string& data = session->Data();
  EXPECT_NE(data.find('\xDB'), std::string::npos) << "no CP437 block in the logo";
  for (const char* utf8Lead : {"\xE2\x96", "\xE2\x94", "\xE2\x95", "\xC3"}) {
    EXPECT_EQ(data.find(utf8Lead), std::string::npos) << "UTF-8 among the CP437 bytes";
  }
  ExpectPtyAsBefore(*session);
}

// --stdio: a board that does telnet or SSH itself passes the caller's bytes through
// pipes; the program speaks no telnet to them.
TEST(StdioLaunchTest, PipesCarryTheWholeApplicationAsPlainBytes) {
  DoorSession session([](const DoorPlace& place) {
    DoorStart start = place.Start({"--stdio", "--dir", place.AppsDir().string()});
    start.link = Link::Pipes;
    return start;
  });
  ExpectWholeApplication(session, Keys({AsSite, PersonalAnswers, SiteAnswers}));
  const std::string& data = session->Data();
  for (const char* negotiation : {"\xFF\xFB", "\xFF\xFD"}) {
    EXPECT_EQ(data.find(negotiation), std::string::npos) << "telnet on plain bytes";
  }
}

}  // namespace
}  // namespace vrx::e2e
