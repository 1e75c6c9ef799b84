// The README's board table, row by row: each board's drop file as its own writer writes
// it (tests/support/board_drop_files.h), where that board writes it, and the door started
// as that board starts a door (rebuilt from its public source: named at each row) with
// the row's command line. A whole application typed is saved byte for byte, in CP437 on
// the caller's side, with the record's line where the row puts it and nothing of the
// sysop's on the caller's side; the drop file's time ends a call with 4; the board's pty
// or socket is left as found.
#include <cstring>

#include "e2e/door_answers.h"
#include "e2e/door_harness.h"
#include "support/board_drop_files.h"

namespace vrx::e2e {
namespace {

using door::Link;
namespace fs = std::filesystem;

const Key EnterKey = CharKey(Enter);

// The program's words: VRXAPP_BINARY, behind valgrind's where the runs are under it.
std::string ProgramWords(const DoorPlace& place) {
  std::string words;
  if (UnderValgrind()) {
    for (const std::string& word : ValgrindCommand(place.ValgrindLog())) words += word + " ";
  }
  return words + VRXAPP_BINARY;
}

// Writes the drop file at `where` under the place's base, its line `line` (1 on) given
// `value` where a timed run asks for one; its path.
fs::path WriteDropFile(const DoorPlace& place, const std::string& where, std::string text,
                       int line = 0, const char* value = nullptr) {
  if (value) {
    std::size_t begin = 0;
    for (int at = 1; at < line; ++at) begin = text.find('\n', begin) + 1;
    std::size_t end = text.find_first_of("\r\n", begin);
    text = text.substr(0, begin) + value + text.substr(end);
  }
  fs::path path = place.Base() / where;
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A script the board runs in place of the program, with the row's own line.
fs::path WriteScript(const DoorPlace& place, const std::string& line) {
  fs::path script = place.Base() / "vrxapp-door.sh";
  std::ofstream(script) << "#!/bin/sh\n" << line << "\n";
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

std::string Log(const DoorPlace& place) {
  return (place.Base() / "vrxapp.log").string();
}

// What a run changes of the row: the drop file's time line (or the row's own limit),
// and words after the row's.
struct RowRun {
  const char* time = nullptr;
  std::vector<std::string> more;
};

// The row's words, and the run's after them.
std::vector<std::string> Words(std::vector<std::string> row, const RowRun& run) {
  row.insert(row.end(), run.more.begin(), run.more.end());
  return row;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += " " + word;
  return line;
}

// Where the row's record goes besides the --log file every row names: standard error
// where that is the board's, else nowhere (standard error being the caller's, or the
// caller's side's).
enum class RecordIn { Stderr, Log };

struct Board {
  const char* name;
  const char* who;  // the record's node and alias
  RecordIn record;
  bool telnetOnTheWire;  // the board leaves telnet to the door
  int timeLine;          // the drop file's time line, and what a timed run writes there
  const char* timeValue;
  // The door started as the board starts it, the drop file's time line as given.
  DoorStart (*start)(const DoorPlace& place, const RowRun& run);
};

void PrintTo(const Board& board, std::ostream* out) {
  *out << board.name;
}

// Synchronet, a native program with I/O by socket (src/sbbs3/xtrn.cpp, external(), Unix:
// fork, standard input and output /dev/null, standard error a pipe it logs, the passthru
// socket by its number): the row's command line, `--door %f --dir DIR`.
DoorStart SynchronetSocket(const DoorPlace& place, const RowRun& run) {
  fs::path file =
      WriteDropFile(place, "node3/DOOR32.SYS", testing::SynchronetSocketDoor32, 9, run.time);
  DoorStart start = place.Start(Words(
      {"--door", file.string(), "--dir", place.AppsDir().string(), "--log", Log(place)}, run));
  start.inheritedDescriptor = 12;
  start.boardKeepsSocket = true;
  start.callerTelnet = false;  // the passthru: the board has taken telnet out
  start.stderrToPipe = true;
  return start;
}

// Synchronet with I/O by standard input and output: forkpty, cooked, the caller's size,
// standard error the logging pipe, which also reaches the caller.
DoorStart SynchronetStdio(const DoorPlace& place, const RowRun& run) {
  fs::path file =
      WriteDropFile(place, "node3/DOOR32.SYS", testing::SynchronetStdioDoor32, 9, run.time);
  DoorStart start = place.Start(Words(
      {"--door", file.string(), "--dir", place.AppsDir().string(), "--log", Log(place)}, run));
  start.link = Link::Pty;
  start.stderrToPipe = true;
  return start;
}

// ENiGMA½'s io: stdio (core/door.js: node-pty's forkpty, cooked, the caller's size, all
// three standard descriptors the pty; the working directory the program's own folder).
DoorStart EnigmaStdio(const DoorPlace& place, const RowRun& run) {
  fs::path file = WriteDropFile(place, "drop/node3/door32.sys", testing::EnigmaDoor32);
  DoorStart start =
      place.Start(Words({"--door", file.string(), "--dir", place.AppsDir().string(), "--time-limit",
                         run.time ? run.time : "30", "--log", Log(place)},
                        run));
  start.link = Link::Pty;
  start.stderrIsConnection = true;
  start.directory = fs::path(VRXAPP_BINARY).parent_path();
  return start;
}

// ENiGMA½'s io: socket: a one-off server whose port is {srvPort}; the door connects to
// it. Its three standard descriptors are still one pty, which nobody reads (/dev/null
// here).
DoorStart EnigmaSocket(const DoorPlace& place, const RowRun& run) {
  fs::path file = WriteDropFile(place, "drop/node3/door32.sys", testing::EnigmaDoor32);
  DoorStart start = place.Start(Words(
      {"--connect", "127.0.0.1:{srvPort}", "--door", file.string(), "--dir",
       place.AppsDir().string(), "--time-limit", run.time ? run.time : "30", "--log", Log(place)},
      run));
  start.connectBack = true;
  start.callerTelnet = false;
  start.stderrIsConnection = true;
  return start;
}

// Maximus NG's xtern_door32 (src/max/core/xspawn.c: fork, the session's local socket
// kept at its number, which carries the caller's telnet as maxtel relays it; the
// standard descriptors Maximus' own console, /dev/null here): `--door %#/door32.sys`.
DoorStart MaximusDoor32(const DoorPlace& place, const RowRun& run) {
  fs::path file =
      WriteDropFile(place, "run/tmp/node01/door32.sys", testing::MaximusDoor32, 9, run.time);
  DoorStart start = place.Start(Words(
      {"--door", file.string(), "--dir", place.AppsDir().string(), "--log", Log(place)}, run));
  start.stderrIsConnection = true;  // all three Maximus' console
  start.inheritedDescriptor = 5;
  start.localSocket = true;
  start.boardKeepsSocket = true;
  return start;
}

// Maximus NG's xtern_run: openpty with no size and the kernel's cooked settings, all
// three standard descriptors the pty: `--door %#/Dorinfo1.Def --node %k`.
DoorStart MaximusPty(const DoorPlace& place, const RowRun& run) {
  fs::path file =
      WriteDropFile(place, "run/tmp/node01/Dorinfo1.Def", testing::MaximusDorinfo1, 12, run.time);
  DoorStart start = place.Start(Words({"--door", file.string(), "--dir", place.AppsDir().string(),
                                       "--node", "1", "--log", Log(place)},
                                      run));
  start.link = Link::Pty;
  start.window.reset();
  start.stderrIsConnection = true;
  return start;
}

// Magicka with stdio = false (src/doors.c: execvp of "COMMAND NODE SOCKET", every
// descriptor inherited, the caller's telnet socket among them): the README's script.
DoorStart Magicka(const DoorPlace& place, const RowRun& run) {
  WriteDropFile(place, "magicka/node3/door32.sys", testing::MagickaDoor32, 9, run.time);
  fs::path script =
      WriteScript(place, "exec " + ProgramWords(place) + " --door " +
                             (place.Base() / "magicka").string() + "/node\"$1\"/door32.sys --dir " +
                             place.AppsDir().string() + " --log " + Log(place) + Joined(run.more));
  DoorStart start = place.Start({"3", "7"});
  start.program = script;
  start.wrapper.clear();
  start.inheritedDescriptor = 7;
  start.boardKeepsSocket = true;
  return start;
}

// Mystic on Linux (mystic/bbs_common.pas ShellDOS: /bin/sh -c with the node's pty, made
// by forkpty with no size, cooked for the door, as all three standard descriptors):
// menu command D3, `--door %Pdoor32.sys`.
DoorStart MysticLinux(const DoorPlace& place, const RowRun& run) {
  fs::path file = WriteDropFile(place, "temp3/door32.sys", testing::MysticDoor32, 9, run.time);
  DoorStart start = place.Start(Words(
      {"--door", file.string(), "--dir", place.AppsDir().string(), "--log", Log(place)}, run));
  start.link = Link::Pty;
  start.window.reset();
  start.stderrIsConnection = true;
  return start;
}

// WWIV 5 on Linux, Exec Mode STDIO (bbs/exec_unix.cpp: forkpty with the TTYDEF cooked
// settings and 80×25, /bin/bash -c, all three standard descriptors the pty): `--door %E`.
DoorStart WwivStdio(const DoorPlace& place, const RowRun& run) {
  fs::path file =
      WriteDropFile(place, "e/1/temp/door32.sys", testing::WwivLinuxDoor32, 9, run.time);
  DoorStart start = place.Start(Words(
      {"--door", file.string(), "--dir", place.AppsDir().string(), "--log", Log(place)}, run));
  start.link = Link::Pty;
  start.stderrIsConnection = true;
  return start;
}

// Envy (Envy/Door.cpp runExternal: openpty 80×24 made raw, the script execvp'd with the
// node as its one argument, standard error Envy's own): the README's script.
DoorStart Envy(const DoorPlace& place, const RowRun& run) {
  WriteDropFile(place, "envy/tmp/1/door32.sys", testing::EnvyDoor32, 9, run.time);
  fs::path script =
      WriteScript(place, "exec " + ProgramWords(place) + " --door \"" +
                             (place.Base() / "envy").string() + "/tmp/$1/door32.sys\" --dir " +
                             place.AppsDir().string() + " --log " + Log(place) + Joined(run.more));
  DoorStart start = place.Start({"1"});
  start.program = script;
  start.wrapper.clear();
  start.link = Link::Pty;
  start.window = std::make_pair(80, 24);
  start.rawPty = true;
  return start;
}

// ViSiON/3 (internal/menu/door_handler_native.go: exec.Command with the session as
// standard input, output and error, which Go makes a pipe in and one pipe out for both):
// `"commands": [PROGRAM, "--door", "{DROPFILE}", ...]`.
DoorStart Vision3(const DoorPlace& place, const RowRun& run) {
  fs::path file =
      WriteDropFile(place, "vision3_node1/DOOR32.SYS", testing::Vision3Door32, 9, run.time);
  DoorStart start = place.Start(Words(
      {"--door", file.string(), "--dir", place.AppsDir().string(), "--log", Log(place)}, run));
  start.link = Link::Pipes;
  start.stderrIsConnection = true;
  return start;
}

// clang-format off
const Board Boards[] = {
  {"SynchronetSocket", "node 3 alias \"Tarn\"",     RecordIn::Stderr, false, 9,  "-1", SynchronetSocket},
  {"SynchronetStdio",  "node 3 alias \"Tarn\"",     RecordIn::Log,    false, 9,  "-1", SynchronetStdio},
  {"EnigmaStdio",      "node 3 alias \"Tarn\"",     RecordIn::Log,    false, 0,  "3s", EnigmaStdio},
  {"EnigmaSocket",     "node 3 alias \"Tarn\"",     RecordIn::Log,    false, 0,  "3s", EnigmaSocket},
  {"MaximusDoor32",    "node 1 alias \"Jane Doe\"", RecordIn::Log,    true,  9,  "-1", MaximusDoor32},
  {"MaximusPty",       "node 1 alias \"JANE DOE\"", RecordIn::Log,    false, 12, "-1", MaximusPty},
  {"Magicka",          "node 3 alias \"tarn\"",     RecordIn::Stderr, true,  9,  "-1", Magicka},
  {"MysticLinux",      "node 3 alias \"Tarn\"",     RecordIn::Log,    false, 9,  "-1", MysticLinux},
  {"WwivStdio",        "node 1 alias \"JANE\"",     RecordIn::Log,    false, 9,  "3",  WwivStdio},
  {"Envy",             "node 1 alias \"jane\"",     RecordIn::Stderr, false, 9,  "-1", Envy},
  {"Vision3",          "node 1 alias \"Jane\"",     RecordIn::Log,    false, 9,  "-1", Vision3},
};
// clang-format on

// The record's line in the --log file, without its time and the caller's address; the
// same line on standard error where that is the board's.
std::string RecordOf(const Board& board, DoorSession& session) {
  std::string logged = RecordOn("vrxapp: " + vrx::testing::ReadWholeFile(Log(session.place)));
  if (board.record == RecordIn::Stderr) {
    EXPECT_EQ(RecordOn(session->Stderr()), logged);
  }
  return logged;
}

// What the caller's side carries: the screens in CP437, nothing of the sysop's, and
// telnet only where the board leaves it to the door.
void ExpectOnlyTheScreens(const Board& board, DoorCall& call) {
  const std::string& data = call.Data();
  EXPECT_EQ(data.find("vrxapp"), std::string::npos) << "the sysop's words reached the caller";
  for (const char* utf8Lead : {"\xE2\x96", "\xE2\x94", "\xE2\x95", "\xC3"}) {
    EXPECT_EQ(data.find(utf8Lead), std::string::npos) << "UTF-8 among the CP437 bytes";
  }
  if (board.telnetOnTheWire) {
    EXPECT_FALSE(call.Negotiations().empty()) << "no telnet where the door does it";
  } else {
    for (const char* negotiation : {"\xFF\xFB", "\xFF\xFC", "\xFF\xFD", "\xFF\xFE"}) {
      EXPECT_EQ(data.find(negotiation), std::string::npos) << "telnet where the board does it";
    }
  }
}

// Every field of the pty's settings as the board made them.
void ExpectPtyAsFound(DoorCall& call) {
  const termios& before = call.PtySettingsAtStart();
  termios after = call.PtySettings();
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
}

// The board's socket as the board handed it over: open, blocking, still carrying bytes.
void ExpectSocketAsFound(DoorCall& call) {
  int flags = fcntl(call.BoardSocket(), F_GETFL);
  ASSERT_GE(flags, 0) << "the board's socket was closed";
  EXPECT_EQ(flags & O_NONBLOCK, 0) << "the board's socket was left non-blocking";
  const std::string back = "Back at the board.\r\n";
  ASSERT_EQ(write(call.BoardSocket(), back.data(), back.size()), static_cast<ssize_t>(back.size()));
  EXPECT_TRUE(call.PumpUntil([&] {
    return call.Data().size() >= back.size() &&
           call.Data().compare(call.Data().size() - back.size(), back.size(), back) == 0;
  })) << "the caller never got the board's line";
}

void ExpectBoardAsFound(DoorCall& call) {
  if (call.BoardSocket() >= 0) ExpectSocketAsFound(call);
  if (call.IsPty()) ExpectPtyAsFound(call);
}

class BoardTableTest : public ::testing::TestWithParam<Board> {};

TEST_P(BoardTableTest, AWholeApplicationIsSavedAsTheModelSavesIt) {
  const Board& board = GetParam();
  std::vector<Key> keys = Keys({{EnterKey, EnterKey}, PersonalAnswers, Typed("y")});
  ScriptedRun saved = RunScripted(keys);
  ASSERT_EQ(saved.files.size(), 1u);
  DoorSession session([&](const DoorPlace& place) { return board.start(place, {}); });
  DoorCall& call = *session;
  ExpectGolden(call, "menu.txt");
  call.SendKeys(keys, board.telnetOnTheWire ? EnterBytes::CrNul : EnterBytes::Cr);
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited) << "still running";
  EXPECT_EQ(exit.status, 0) << call.Stderr();
  EXPECT_EQ(DifferencesFromModel(ShownOn(call), saved.screen), "");
  EXPECT_EQ(FilesIn(session.place.AppsDir()), saved.files);
  std::string file = (session.place.AppsDir() / saved.files.begin()->first).string();
  EXPECT_EQ(RecordOf(board, session), std::string(board.who) + ": saved; " + file);
  if (board.record == RecordIn::Log) {
    EXPECT_EQ(call.Stderr(), "") << "standard error is the caller's";
  }
  ExpectOnlyTheScreens(board, call);
  ExpectLeftUsable(call.Data());
  ExpectBoardAsFound(call);
}

TEST_P(BoardTableTest, TheCallersTimeEndsTheCallWithFour) {
  const Board& board = GetParam();
  DoorSession session([&](const DoorPlace& place) {
    return board.start(place, {board.timeValue, {}});
  });
  DoorCall& call = *session;
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited) << "still running";
  EXPECT_EQ(exit.status, 4) << call.Stderr();
  EXPECT_NE(call.Data().find("Your time is up; back to the board.\r\n"), std::string::npos);
  EXPECT_EQ(RecordOf(board, session),
            std::string(board.who) + ": time; no file (the caller's time ran out before a save)");
  ExpectOnlyTheScreens(board, call);
  ExpectBoardAsFound(call);
}

// The endings a caller brings about, each with its status and the record's ending: Esc
// at the menu, a hang-up at the menu, and the idle limit (made short for the run, so that
// it may come before the menu is on the screen).
TEST_P(BoardTableTest, EachEndingEndsWithItsStatus) {
  const Board& board = GetParam();
  struct Ending {
    const char* name;
    int status;
    const char* recorded;
  };
  const Ending endings[] = {
      {"Esc at the menu", 0, ": declined: Esc at the menu; no file (not saved)"},
      {"a hang-up", 129, ": hung up; no file (the caller hung up before a save)"},
      {"the idle limit", 3, ": idle; no file (the idle limit ended the call before a save)"},
  };
  for (const Ending& ending : endings) {
    bool idle = ending.status == 3;
    RowRun run{nullptr,
               idle ? std::vector<std::string>{"--idle", "2s"} : std::vector<std::string>{}};
    DoorSession session([&](const DoorPlace& place) { return board.start(place, run); });
    DoorCall& call = *session;
    if (!idle) ExpectGolden(call, "menu.txt");  // the idle limit may come before it
    if (ending.status == 0) call.SendKeys({CharKey(Escape)});
    if (ending.status == 129) call.HangUp();
    door::DoorExit exit = session.WaitForExit();
    ASSERT_TRUE(exit.exited) << ending.name << ": still running";
    EXPECT_EQ(exit.status, ending.status) << ending.name;
    EXPECT_EQ(RecordOf(board, session), std::string(board.who) + ending.recorded) << ending.name;
    if (ending.status != 129) ExpectOnlyTheScreens(board, call);
    if (ending.status != 129) ExpectBoardAsFound(call);
  }
}

// ENiGMA½ converts the door's output for a caller on a UTF-8 terminal, and hands that
// caller's keys on as UTF-8; a BBS terminal program sends CP437. Through the one
// setting of the row both callers' applications are the same file.
TEST(BoardKeysTest, ACallerOnAUtf8TerminalSavesWhatACp437CallerSaves) {
  // clang-format off
  const std::vector<Key> utf8Answers = Keys({
      Typed("dark AVENGER of doom!\r"), Typed("da\r"),
      Cp437Typed("j\xC3\xBCrgen b\xC3\xA4" "cker\r"),                        // ü, ä
      Typed("5559"), {CharKey(Backspace)}, Typed("1234567\r"), Typed("2a3\r"), Typed("male\t"),
      Cp437Typed("USR\xC2\xA0" "Courier HST 14.4\r"),                         // no-break space
      Typed("4 hrs/day\r"), Typed("20 megs\r"), Typed("yes\r"), Typed("none, ever\r"),
      Typed("The Pit\r2125550001\r"), Typed("Elite Lair\r310555000\t"), Typed("\r\r"),
      Cp437Typed("F\xC3\xBCsion Bbs\r7185550004\r"), Typed("\r\r"),
      Typed("Last Stop\r12345678901\r"),
  });
  // clang-format on
  ScriptedRun saved = RunScripted(Keys({{EnterKey, EnterKey}, PersonalAnswers, Typed("y")}));
  ASSERT_EQ(saved.files.size(), 1u);
  for (const std::vector<Key>* answers : {&PersonalAnswers, &utf8Answers}) {
    DoorSession session([](const DoorPlace& place) { return EnigmaStdio(place, {}); });
    ExpectGolden(*session, "menu.txt");
    session->SendKeys(Keys({{EnterKey, EnterKey}, *answers, Typed("y")}), EnterBytes::Cr);
    ASSERT_TRUE(session.WaitForExit().exited) << "still running";
    EXPECT_EQ(FilesIn(session.place.AppsDir()), saved.files)
        << (answers == &utf8Answers ? "UTF-8" : "CP437") << " caller";
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardTableTest, ::testing::ValuesIn(Boards),
                         [](const ::testing::TestParamInfo<Board>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vrx::e2e
