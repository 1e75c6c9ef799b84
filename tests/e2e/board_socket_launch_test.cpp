// The ways boards that hand the door a socket start it, each rebuilt as the board does
// it: Magicka appends the node and the socket to the door's command line (run through the
// README's wrapper, as its system() runs it), Mystic and Synchronet name the socket in
// DOOR32.SYS, ENiGMA½'s io: socket has the door connect to a one-off server on the
// loopback. Each carries a whole application, and a board that takes the caller back
// finds its socket as it was; a caller on descriptor 1500 is served as on 5. Then the
// descriptors no board should hand over, each refused with its reason, a caller who
// sends everything and hangs up at once, a Synch, and keep-alives that are no keys.
#include <sys/stat.h>

#include "e2e/door_answers.h"
#include "e2e/door_harness.h"
#include "support/descriptor_limit.h"

namespace vrx::e2e {
namespace {

const Key EnterKey = CharKey(Enter);
constexpr int PersonalFields = 23;
const std::vector<Key> AsCourier = {EnterKey, EnterKey};

// A courier's application without byte 255, which a connection without telnet carries
// as it is (the caller's side here would read it as telnet's IAC).
std::vector<Key> PlainApplication() {
  return Keys({AsCourier, Typed("tarn\rdd\r"), Repeated(EnterKey, PersonalFields - 2), Typed("y")});
}

std::vector<Key> FullApplication() {
  return Keys({AsCourier, PersonalAnswers, Typed("y")});
}

// The README's Magicka wrapper, with the program's path (under valgrind, behind
// valgrind's words) for /usr/bin/vrxapp and the test's folder for the applications.
std::filesystem::path WriteMagickaWrapper(const DoorPlace& place) {
  std::string program = VRXAPP_BINARY;
  if (UnderValgrind()) {
    std::string words;
    for (const std::string& word : ValgrindCommand(place.ValgrindLog())) words += word + " ";
    program = words + program;
  }
  std::filesystem::path script = place.Base() / "vrxapp-door.sh";
  std::ofstream(script) << "#!/bin/sh\n"
                        << "exec " << program << " --node \"$1\" --socket \"$2\" --dir "
                        << place.AppsDir().string() << "\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script;
}

// Magicka's socket doors: system("COMMAND NODE SOCKET"), the socket inherited.
DoorStart Magicka(const DoorPlace& place) {
  DoorStart start = place.Start({"-c", WriteMagickaWrapper(place).string() + " 3 5"});
  start.program = "/bin/sh";
  start.wrapper.clear();
  start.inheritedDescriptor = 5;
  start.boardKeepsSocket = true;
  return start;
}

// Mystic's and Synchronet's socket doors: the socket's number in DOOR32.SYS.
DoorStart Door32Socket(const DoorPlace& place) {
  std::filesystem::path file = place.Base() / "door32.sys";
  std::ofstream(file, std::ios::binary) << door::Door32{}.Text();
  DoorStart start = place.Start({"--door", file.string(), "--dir", place.AppsDir().string()});
  start.inheritedDescriptor = 5;
  start.boardKeepsSocket = true;
  return start;
}

// ENiGMA½'s io: socket, with the args line the README gives.
DoorStart EnigmaSocket(const DoorPlace& place, const char* host) {
  DoorStart start = place.Start(
      {"--connect", std::string(host) + ":{srvPort}", "--dir", place.AppsDir().string()});
  start.connectBack = true;
  return start;
}

struct LaunchCase {
  const char* name;
  DoorStart (*start)(const DoorPlace&);
  std::vector<Key> keys;
  bool telnet;
};

void PrintTo(const LaunchCase& launch, std::ostream* out) {
  *out << launch.name;
}

// The board's copy of the socket after the door: open, blocking as the board made it,
// urgent data kept apart as before, and what the board writes reaches the caller.
void ExpectBoardSocketAsItWas(DoorCall& call) {
  int board = call.BoardSocket();
  int flags = fcntl(board, F_GETFL);
  ASSERT_GE(flags, 0) << "the board's socket was closed";
  EXPECT_EQ(flags & O_NONBLOCK, 0) << "the door left the board's socket non-blocking";
  int inline_ = -1;
  socklen_t length = sizeof inline_;
  ASSERT_EQ(getsockopt(board, SOL_SOCKET, SO_OOBINLINE, &inline_, &length), 0);
  EXPECT_EQ(inline_, 0) << "the door left SO_OOBINLINE on";
  const std::string back = "Back at the board.\r\n";
  ASSERT_EQ(write(board, back.data(), back.size()), static_cast<ssize_t>(back.size()));
  EXPECT_TRUE(call.PumpUntil([&] {
    return call.Data().size() >= back.size() &&
           call.Data().compare(call.Data().size() - back.size(), back.size(), back) == 0;
  })) << "the caller never got the board's line";
  EXPECT_FALSE(call.Closed());
}

class BoardLaunchTest : public ::testing::TestWithParam<LaunchCase> {};

// The whole application, byte for byte, nothing on standard error; telnet only where the
// board's socket carries it; the board's socket as it was where the board keeps one.
TEST_P(BoardLaunchTest, CarriesAWholeApplication) {
  const LaunchCase& launch = GetParam();
  ScriptedRun saved = RunScripted(launch.keys);
  ASSERT_EQ(saved.files.size(), 1u);
  DoorSession session(launch.start);
  DoorCall& call = *session;
  ExpectGolden(call, "menu.txt");
  call.SendKeys(launch.keys);
  ASSERT_TRUE(ExpectEndedAsModel(session, saved));
  std::string record = RecordOn(call.Stderr());
  EXPECT_NE(
      record.find(": saved; " + (session.place.AppsDir() / saved.files.begin()->first).string()),
      std::string::npos)
      << record;
  EXPECT_EQ(call.TerminalFault(), "");
  if (launch.telnet) {
    EXPECT_FALSE(call.Negotiations().empty()) << "no telnet on a board's telnet socket";
  } else {
    EXPECT_EQ(call.Negotiations(), std::vector<std::string>{});
  }
  if (call.BoardSocket() >= 0) ExpectBoardSocketAsItWas(call);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Boards, BoardLaunchTest, ::testing::Values(
    LaunchCase{"MagickaNodeAndSocketAppended", Magicka,      FullApplication(),  true},
    LaunchCase{"Door32SysSocket",              Door32Socket, FullApplication(),  true},
    LaunchCase{"EnigmaIoSocket",               [](const DoorPlace& p) { return EnigmaSocket(p, "127.0.0.1"); },
                                                             PlainApplication(), false},
    LaunchCase{"EnigmaIoSocketByName",         [](const DoorPlace& p) { return EnigmaSocket(p, "localhost"); },
                                                             PlainApplication(), false}),
    [](const ::testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });
// clang-format on

// A busy board with many descriptors open hands its caller over on a high one, past
// select's fixed set of 1024: DOOR32.SYS names descriptor 1500, and the call goes as on
// descriptor 5. (The limit leaves room above it for valgrind's own descriptors.)
TEST(HighDescriptorTest, ACallerOnDescriptor1500IsServed) {
  testing::DescriptorLimitRaised limit(2047);
  if (!limit.Raised()) GTEST_SKIP() << "the hard limit forbids descriptor 2047";
  const std::vector<Key> keys = FullApplication();
  ScriptedRun saved = RunScripted(keys);
  DoorSession session([](const DoorPlace& place) {
    door::Door32 drop;
    drop.descriptor = 1500;
    std::filesystem::path file = place.Base() / "door32.sys";
    std::ofstream(file, std::ios::binary) << drop.Text();
    DoorStart start = place.Start({"--door", file.string(), "--dir", place.AppsDir().string()});
    start.inheritedDescriptor = 1500;
    return start;
  });
  DoorCall& call = *session;
  ExpectGolden(call, "menu.txt");
  call.SendKeys(keys);
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited) << "still running";
  EXPECT_EQ(exit.status, 0) << call.Stderr();
  EXPECT_EQ(FilesIn(session.place.AppsDir()), saved.files);
}

// A port where nothing listens: one line naming it and why, status 2.
TEST(ConnectOutTest, APortNobodyListensOnIsOneLineAndStatus2) {
  sockaddr_in address{};
  int listener = door::ListenOnLoopback(address);
  close(listener);  // the port is free again: a connection to it is refused
  std::string where = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  CommandResult result = RunCommand({VRXAPP_BINARY, "--connect", where});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(RecordOn(result.err),
            "node - alias -: refused: cannot connect to " + where +
                ": Connection refused; no file (refused before the first screen)");
  EXPECT_EQ(result.out, "");
}

// What fd 5 is made into for a refused start.
enum class Handed { RegularFile, ListeningSocket, UdpSocket, DevNull, DevZero, Pipe };

// How the board names fd 5.
enum class NamedBy { Door32Telnet, Door32Serial, SocketOption };

struct RefusedCase {
  const char* name;
  Handed handed;
  NamedBy namedBy;
  const char* says;
};

void PrintTo(const RefusedCase& refused, std::ostream* out) {
  *out << refused.name;
}

int MakeHanded(Handed handed, const std::filesystem::path& file) {
  sockaddr_in address{};
  int pipeEnds[2] = {-1, -1};
  switch (handed) {
    case Handed::RegularFile:
      return open(file.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    case Handed::ListeningSocket:
      return door::ListenOnLoopback(address);
    case Handed::UdpSocket:
      return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    case Handed::DevNull:
      return open("/dev/null", O_RDWR | O_CLOEXEC);
    case Handed::DevZero:
      return open("/dev/zero", O_RDWR | O_CLOEXEC);
    case Handed::Pipe:
      if (pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
      close(pipeEnds[1]);
      return pipeEnds[0];
  }
  return -1;
}

// Runs the program with `handed` as fd 5 and /dev/null on standard input and output;
// its exit status, or -1 when it did not end within 20 s (it is killed then).
int RunHanded(int handed, const std::vector<std::string>& arguments,
              const std::filesystem::path& errPath) {
  std::vector<std::string> words = {VRXAPP_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(null, 0), dup2(null, 1), dup2(err, 2), dup2(handed, 5);
    execv(argv[0], argv.data());
    _exit(127);
  }
  for (int waited = 0; waited < 2000; ++waited) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(10000);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return -1;
}

class RefusedDescriptorTest : public ::testing::TestWithParam<RefusedCase> {};

// Refused before a byte is written: status 2, one line naming the descriptor and what it
// is, nothing written into a file handed over, and no application.
TEST_P(RefusedDescriptorTest, IsRefusedWithItsReason) {
  const RefusedCase& c = GetParam();
  DoorPlace place;
  std::filesystem::path log = place.Base() / "board.log";
  int handed = MakeHanded(c.handed, log);
  ASSERT_GE(handed, 0);
  std::vector<std::string> arguments = {"--socket", "5"};
  if (c.namedBy != NamedBy::SocketOption) {
    door::Door32 file;
    file.commType = c.namedBy == NamedBy::Door32Telnet ? 2 : 1;
    std::ofstream(place.Base() / "door32.sys", std::ios::binary) << file.Text();
    arguments = {"--door", (place.Base() / "door32.sys").string()};
  }
  arguments.insert(arguments.end(), {"--dir", place.AppsDir().string()});
  int status = RunHanded(handed, arguments, place.Base() / "stderr");
  close(handed);
  EXPECT_EQ(status, 2) << "-1: still running after 20 s";
  std::string err = vrx::testing::ReadWholeFile(place.Base() / "stderr");
  EXPECT_NE(err.find(std::string("descriptor 5, ") + c.says), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  if (c.handed == Handed::RegularFile) {
    EXPECT_EQ(vrx::testing::ReadWholeFile(log), "") << "screens were written into the file";
  }
  EXPECT_EQ(FilesIn(place.AppsDir()), (std::map<std::string, std::string>{}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Descriptors, RefusedDescriptorTest, ::testing::Values(
    RefusedCase{"RegularFile",           Handed::RegularFile,     NamedBy::Door32Telnet, "is a regular file"},
    RefusedCase{"ListeningSocket",       Handed::ListeningSocket, NamedBy::Door32Telnet, "is a listening socket"},
    RefusedCase{"UdpSocket",             Handed::UdpSocket,       NamedBy::Door32Telnet, "is a datagram socket"},
    RefusedCase{"DevNull",               Handed::DevNull,         NamedBy::Door32Telnet, "is a character device"},
    RefusedCase{"DevZero",               Handed::DevZero,         NamedBy::Door32Telnet, "is a character device"},
    RefusedCase{"SerialRegularFile",     Handed::RegularFile,     NamedBy::Door32Serial, "is a regular file"},
    RefusedCase{"SerialListeningSocket", Handed::ListeningSocket, NamedBy::Door32Serial, "is a listening socket"},
    RefusedCase{"SerialDevZero",         Handed::DevZero,         NamedBy::Door32Serial, "is a character device"},
    RefusedCase{"SocketOptionFile",      Handed::RegularFile,     NamedBy::SocketOption, "is a regular file"},
    RefusedCase{"SocketOptionDevNull",   Handed::DevNull,         NamedBy::SocketOption, "is a character device"},
    RefusedCase{"SocketOptionUdp",       Handed::UdpSocket,       NamedBy::SocketOption, "is a datagram socket"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });
// clang-format on

// How a caller who has sent everything leaves.
enum class Leaving { Closes, ShutsItsSendingSide };

class LastKeysTest : public ::testing::TestWithParam<Leaving> {};

// A caller (or a script) sends the whole application and hangs up at once: the keys that
// came before the hang-up are acted on, so the application is saved as the model saves
// it and the run ends as a completed one does.
TEST_P(LastKeysTest, AWholeApplicationSentBeforeTheHangUpIsSaved) {
  std::vector<Key> keys = FullApplication();
  ScriptedRun saved = RunScripted(keys);
  ASSERT_EQ(saved.files.size(), 1u);
  DoorSession session([](const DoorPlace& place) { return place.Telnet(); });
  DoorCall& call = *session;
  call.SendKeys(keys);
  if (GetParam() == Leaving::Closes) {
    call.HangUp();
  } else {
    call.ShutSending();
  }
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited) << "still running";
  EXPECT_EQ(exit.status, 0) << call.Stderr();
  EXPECT_EQ(FilesIn(session.place.AppsDir()), saved.files);
  EXPECT_EQ(FilesIn(session.place.RunDir()), (std::map<std::string, std::string>{}));
  if (GetParam() == Leaving::ShutsItsSendingSide) {
    EXPECT_EQ(DifferencesFromModel(ShownOn(call), saved.screen), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Callers, LastKeysTest,
                         ::testing::Values(Leaving::Closes, Leaving::ShutsItsSendingSide),
                         [](const ::testing::TestParamInfo<Leaving>& info) {
                           return std::string(
                               info.param == Leaving::Closes ? "Closes" : "ShutsItsSendingSide");
                         });

// PuTTY's Synch: IAC as data, the Data Mark after it as urgent data. The key after it
// (the Enter that picks the menu's item) is not lost, and the application is whole.
TEST(TelnetSynchTest, TheKeyAfterASynchIsKept) {
  std::vector<Key> keys = FullApplication();
  ScriptedRun saved = RunScripted(keys);
  DoorSession session([](const DoorPlace& place) { return place.Telnet(); });
  DoorCall& call = *session;
  ExpectGolden(call, "menu.txt");
  // All of it at the menu: the kernel ends a read at the urgent byte, and what arrives
  // on the information screen beyond its 15 waiting keys would be dropped.
  call.Send("\xFF");
  call.SendUrgent('\xF2');
  call.SendKeys(keys);
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited) << PlainTextOn(call);
  EXPECT_EQ(exit.status, 0) << call.Stderr();
  EXPECT_EQ(FilesIn(session.place.AppsDir()), saved.files);
}

// A client's keep-alives (a NUL, telnet's NOP, option talk) are no keys: a caller who
// sends nothing else, many times a second, is still ended by the idle limit.
TEST(IdleKeepAliveTest, NoKeysButKeepAlivesStillEndTheCall) {
  DoorSession session([](const DoorPlace& place) { return place.Telnet({"--idle", "3s"}); });
  DoorCall& call = *session;
  ExpectGolden(call, "menu.txt");
  const std::string keepAlive = std::string("\0", 1) + "\xFF\xF1" + "\xFF\xFC\x18";
  bool ended = call.PumpUntil(
      [&] {
        call.Send(keepAlive);
        return call.Closed();
      },
      std::chrono::milliseconds(20000));
  ASSERT_TRUE(ended) << "the keep-alives kept the call open";
  door::DoorExit exit = session.WaitForExit();
  ASSERT_TRUE(exit.exited);
  EXPECT_EQ(exit.status, 3) << call.Stderr();
}

}  // namespace
}  // namespace vrx::e2e
