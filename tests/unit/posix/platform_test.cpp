// The platform floor on this system, on every feature set: the native one with every
// feature Linux has, the portable one with only the fallbacks, and FreeBSD's and macOS's,
// whose features Linux lacks are declared by a stand-in and answer nothing here
// (vrxapp_features.h says which).
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/descriptors.h"
#include "platform/file_operations.h"
#include "platform/held_folder.h"
#include "platform/held_signals.h"
#include "platform/output_queue.h"
#include "platform/posix/signal_waits.h"
#include "platform/self_pipe.h"
#include "platform/signal_table.h"
#include "platform/system_log.h"
#include "platform/terminal_settings.h"
#include "platform/wait.h"
#include "support/descriptor_limit.h"
#include "support/scratch_directory.h"
#include "vrxapp_features.h"

namespace vrx {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class Pipe {
 public:
  Pipe() { EXPECT_TRUE(MakeSelfPipe(ends_)); }
  ~Pipe() {
    close(ends_.read);
    close(ends_.write);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int Read() const { return ends_.read; }
  int Write() const { return ends_.write; }
  void Put(const std::string& bytes) const {
    ASSERT_EQ(write(ends_.write, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

 private:
  PipeEnds ends_;
};

TEST(SelfPipe, BothEndsNeverBlockAndCloseOnExec) {
  Pipe pipe;
  for (int fd : {pipe.Read(), pipe.Write()}) {
    EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << fd;
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << fd;
  }
  char byte;
  EXPECT_EQ(read(pipe.Read(), &byte, 1), -1);  // empty: answers at once
  EXPECT_EQ(errno, EAGAIN);
}

TEST(Wait, WakesForWhatBecameReadableOnly) {
  Pipe input;
  Pipe wake;
  input.Put("k");
  Woken woken = WaitFor({input.Read(), wake.Read(), -1, false}, std::nullopt, "waiting");
  EXPECT_TRUE(woken.input);
  EXPECT_FALSE(woken.wake);

  Pipe quiet;
  wake.Put("s");
  woken =
      WaitFor({quiet.Read(), wake.Read(), -1, false}, Clock::now() + milliseconds(500), "waiting");
  EXPECT_FALSE(woken.input);
  EXPECT_TRUE(woken.wake);
}

TEST(Wait, EndsWithNothingWokenWhenTheDeadlinePasses) {
  Pipe input;
  Pipe wake;
  for (auto deadline : {Clock::now() - milliseconds(5), Clock::now() + milliseconds(30)}) {
    Woken woken = WaitFor({input.Read(), wake.Read(), -1, false}, deadline, "waiting");
    EXPECT_FALSE(woken.Any());
    EXPECT_GE(Clock::now(), deadline);  // never back early
  }
}

TEST(Wait, WatchesTheOutputOnlyWhileThereIsSomethingToSend) {
  Pipe input;
  Pipe output;
  Woken woken = WaitFor({input.Read(), -1, output.Write(), true}, std::nullopt, "waiting");
  EXPECT_TRUE(woken.output);
  EXPECT_FALSE(woken.input);
  woken = WaitFor({input.Read(), -1, output.Write(), false}, Clock::now(), "waiting");
  EXPECT_FALSE(woken.Any());
}

// A pseudo-terminal: the program's side (a terminal) and the other.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(grantpt(master_), 0);
    EXPECT_EQ(unlockpt(master_), 0);
    terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal_, 0);
  }
  ~Pty() {
    close(terminal_);
    close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int Master() const { return master_; }
  int Terminal() const { return terminal_; }

 private:
  int master_ = -1;
  int terminal_ = -1;
};

// What macOS's poll cannot do: wait on a terminal until a line is typed.
TEST(Wait, WaitsOnATerminal) {
  Pty pty;
  const int terminal = pty.Terminal();
  EXPECT_FALSE(
      WaitFor({terminal, -1, -1, false}, Clock::now() + milliseconds(20), "waiting").Any());
  ASSERT_EQ(write(pty.Master(), "y\n", 2), 2);
  EXPECT_TRUE(WaitFor({terminal, -1, -1, false}, std::nullopt, "waiting").input);
}

TEST(TerminalSettings, RawModeOnAndBackAgain) {
  Pty pty;
  std::optional<TerminalSettings> original = ReadTerminalSettings(pty.Terminal());
  ASSERT_TRUE(original);
  TerminalSettings raw = original->Raw();
  EXPECT_FALSE(raw.SameAs(*original));
  EXPECT_EQ(raw.EraseCharacter(), original->EraseCharacter());
  ASSERT_TRUE(ApplyTerminalSettings(pty.Terminal(), raw));
  // Raw: a byte comes at once, no line needed, and nothing is echoed.
  ASSERT_EQ(write(pty.Master(), "k", 1), 1);
  char byte = 0;
  ASSERT_TRUE(WaitFor({pty.Terminal(), -1, -1, false}, std::nullopt, "waiting").input);
  ASSERT_EQ(read(pty.Terminal(), &byte, 1), 1);
  EXPECT_EQ(byte, 'k');
  EXPECT_FALSE(
      WaitFor({pty.Master(), -1, -1, false}, Clock::now() + milliseconds(20), "echo").input);
  std::optional<TerminalSettings> now = ReadTerminalSettings(pty.Terminal());
  ASSERT_TRUE(now);
  EXPECT_TRUE(now->SameAs(raw));
  ASSERT_TRUE(ApplyTerminalSettings(pty.Terminal(), *original));
  now = ReadTerminalSettings(pty.Terminal());
  ASSERT_TRUE(now);
  EXPECT_TRUE(now->SameAs(*original));
}

TEST(TerminalSettings, TheSignalCharactersAndOneTurnedOff) {
  Pty pty;
  termios cooked{};
  ASSERT_EQ(tcgetattr(pty.Terminal(), &cooked), 0);
  cooked.c_cc[VINTR] = 0x03;
  cooked.c_cc[VSUSP] = 0x1a;
  cooked.c_cc[VQUIT] = _POSIX_VDISABLE;
  ASSERT_EQ(tcsetattr(pty.Terminal(), TCSANOW, &cooked), 0);
  std::optional<TerminalSettings> settings = ReadTerminalSettings(pty.Terminal());
  ASSERT_TRUE(settings);
  using Key = TerminalSettings::SignalKey;
  EXPECT_EQ(settings->SignalCharacter(Key::Interrupt), std::optional<char>('\x03'));
  EXPECT_EQ(settings->SignalCharacter(Key::Suspend), std::optional<char>('\x1a'));
  EXPECT_EQ(settings->SignalCharacter(Key::Quit), std::nullopt);
}

TEST(TerminalSettings, SizeWriterAndWhatIsNoTerminal) {
  Pty pty;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(ioctl(pty.Master(), TIOCSWINSZ, &size), 0);
  std::optional<WindowSize> window = ReadWindowSize(pty.Terminal());
  ASSERT_TRUE(window);
  EXPECT_EQ(window->rows, 25);
  EXPECT_EQ(window->columns, 80);
  EXPECT_TRUE(IsTerminal(pty.Terminal()));
  EXPECT_TRUE(InForeground(pty.Terminal()));  // not our controlling terminal

  int writer = OpenOwnTerminalWriter(pty.Terminal());
  ASSERT_GE(writer, 0);
  EXPECT_NE(fcntl(writer, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(fcntl(pty.Terminal(), F_GETFL) & O_NONBLOCK, 0);  // the shared one untouched
  close(writer);

  Pipe pipe;
  EXPECT_FALSE(IsTerminal(pipe.Read()));
  EXPECT_FALSE(ReadTerminalSettings(pipe.Read()));
  EXPECT_FALSE(ReadWindowSize(pipe.Read()));
  EXPECT_EQ(OpenOwnTerminalWriter(pipe.Write()), -1);
}

TEST(TerminalSettings, TheRestoresWaitAndTheNonBlockingFlag) {
  Pipe pipe;
  EXPECT_TRUE(WaitWritableWithin(pipe.Write(), 1000));
  EXPECT_EQ(SetNonBlocking(pipe.Write(), false), std::optional<bool>(true));
  EXPECT_EQ(fcntl(pipe.Write(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(SetNonBlocking(pipe.Write(), true), std::optional<bool>(false));
  const std::string block(4096, 'x');
  while (write(pipe.Write(), block.data(), block.size()) > 0) {
  }
  EXPECT_FALSE(WaitWritableWithin(pipe.Write(), 10));  // full: the time runs out
  EXPECT_FALSE(SetNonBlocking(-1, true));
}

TEST(Wait, AnUnusableDescriptorIsAnErrorOrReadsAsReady) {
  Pipe pipe;
  int gone = dup(pipe.Read());
  close(gone);
  // poll says POLLNVAL (a read then fails at once); select refuses the wait.
  try {
    EXPECT_TRUE(WaitFor({gone, -1, -1, false}, std::nullopt, "waiting").input);
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code().value(), EBADF);
  }
}

TEST(Descriptors, BytesBothWaysAndAPeerThatHasGone) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  bool socket = true;
  EXPECT_EQ(WriteSome(ends[0], "hello", 5, socket), 5);
  EXPECT_EQ(socket, VRXAPP_HAVE_MSG_NOSIGNAL == 1);
  char bytes[8];
  EXPECT_EQ(ReadSome(ends[1], bytes, sizeof bytes), 5);
  EXPECT_EQ(std::string(bytes, 5), "hello");
  close(ends[1]);
  // Where send can refuse SIGPIPE it is left at its default, which would end the test;
  // elsewhere the program ignores it, as here.
  if (!VRXAPP_HAVE_MSG_NOSIGNAL) std::signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(WriteSome(ends[0], "gone", 4, socket), -1);
  EXPECT_EQ(errno, EPIPE);
  if (!VRXAPP_HAVE_MSG_NOSIGNAL) std::signal(SIGPIPE, SIG_DFL);
  close(ends[0]);

  Pipe pipe;
  socket = true;
  EXPECT_EQ(WriteSome(pipe.Write(), "p", 1, socket), 1);
  EXPECT_FALSE(socket);  // no socket: the plain way from now on
  EXPECT_TRUE(IsOpenDescriptor(pipe.Read()));
  int gone = dup(pipe.Read());
  close(gone);
  EXPECT_FALSE(IsOpenDescriptor(gone));
}

// Each hold or ignore puts back exactly what was there before it.
TEST(HeldSignals, TheTerminalStopAndTheBrokenPipeOnlyWhileTheyLive) {
  auto blocked = [](int signal) {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, signal) == 1;
  };
  ASSERT_FALSE(blocked(SIGTTOU));
  {
    TerminalStopHeld held;
    EXPECT_TRUE(blocked(SIGTTOU));
  }
  EXPECT_FALSE(blocked(SIGTTOU));

  struct sigaction mine {};
  mine.sa_handler = [](int) {};
  sigemptyset(&mine.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGPIPE, &mine, &before), 0);
  struct sigaction now {};
  {
    BrokenPipeSignalIgnored ignored;
    sigaction(SIGPIPE, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
  }
  sigaction(SIGPIPE, nullptr, &now);
  EXPECT_EQ(now.sa_handler, mine.sa_handler);
  sigaction(SIGPIPE, &before, nullptr);
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SystemLog, TheAppendingFileAndWhichFileADescriptorIs) {
  testing::ScratchDirectory scratch;
  { std::ofstream("log") << "before\n"; }
  int log = OpenAppendingFile("log").fd;
  ASSERT_GT(log, StandardError);
  EXPECT_EQ(fcntl(log, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(fcntl(log, F_GETFD) & FD_CLOEXEC, 0);
  int other = open("log", O_WRONLY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(write(other, "BEFORE", 6), 6);  // over the first line: the log still appends
  ASSERT_EQ(write(log, "after\n", 6), 6);
  std::ifstream in("log");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "BEFORE\nafter\n");
  EXPECT_EQ(IdentityOf(log), IdentityOf(other));
  Pipe pipe;
  EXPECT_NE(IdentityOf(log), IdentityOf(pipe.Read()));
  EXPECT_EQ(IdentityOf(-1), std::nullopt);
  close(other);
  close(log);
  AppendingFile missing = OpenAppendingFile("no such folder/log");
  EXPECT_EQ(missing.fd, -1);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_EQ(missing.kind, std::nullopt);
}

// Only a regular file is a record file: what else stands at the path is seen for what it
// is, never followed, never waited on, and left as it was.
TEST(SystemLog, NothingButARegularFileIsAppendedTo) {
  testing::ScratchDirectory scratch;
  std::ofstream("target") << "kept";
  int reader = -1;
  struct Case {
    const char* name;
    std::function<std::string()> make;  // the path
    FileKind kind;
  };
  const Case cases[] = {
      {"a dangling link", [] { return symlink("planted", "dangling") == 0 ? "dangling" : ""; },
       FileKind::SymbolicLink},
      {"a link to a file", [] { return symlink("target", "link") == 0 ? "link" : ""; },
       FileKind::SymbolicLink},
      {"a FIFO with no reader", [] { return mkfifo("lonely", 0600) == 0 ? "lonely" : ""; },
       FileKind::Fifo},
      {"a FIFO with a reader",
       [&] {
         if (mkfifo("read", 0600) != 0) return "";
         reader = open("read", O_RDONLY | O_NONBLOCK);
         return "read";
       },
       FileKind::Fifo},
      {"a directory", [] { return mkdir("folder", 0700) == 0 ? "folder" : ""; },
       FileKind::Directory},
      {"/dev/full", [] { return "/dev/full"; }, FileKind::CharacterDevice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.make();
    ASSERT_FALSE(path.empty());
    AppendingFile file = OpenAppendingFile(path);
    EXPECT_EQ(file.fd, -1);
    EXPECT_EQ(file.kind, c.kind);
  }
  EXPECT_FALSE(std::filesystem::exists("planted"));
  EXPECT_EQ(Contents("target"), "kept");
  close(reader);
}

TEST(Descriptors, WhatIsNoDirectory) {
  testing::ScratchDirectory scratch;
  const std::string directory = scratch.Path().string();
  std::ofstream(directory + "/file") << "x";
  EXPECT_EQ(HeldFolder(directory).Error(), 0);
  EXPECT_EQ(HeldFolder(directory + "/file").Error(), ENOTDIR);
  EXPECT_EQ(HeldFolder(directory + "/missing").Error(), ENOENT);
  EXPECT_EQ(FreeBytes(HeldFolder(directory + "/missing")), std::nullopt);
}

// The unnamed route where the build has one, and the named one in both.
TEST(SaveOperations, TheUnnamedFileOnlyWhereTheBuildHasOne) {
  testing::ScratchDirectory scratch;
  const std::string directory = scratch.Path().string();
  const HeldFolder folder(directory);
  FileOperations operations = SystemFileOperations();
  int fd = operations.createUnnamed(folder, 0644);
  if (!(VRXAPP_HAVE_O_TMPFILE && VRXAPP_HAVE_PROC_LINKAT)) {
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, EOPNOTSUPP);
    EXPECT_EQ(operations.link(0, folder, "x"), -1);
    EXPECT_EQ(errno, EOPNOTSUPP);
    return;
  }
  ASSERT_GE(fd, 0) << std::strerror(errno);
  ASSERT_EQ(operations.write(fd, "unnamed", 7), 7);
  ASSERT_EQ(operations.flush(fd), 0);
  ASSERT_EQ(operations.link(fd, folder, "form.txt"), 0);
  EXPECT_EQ(operations.link(fd, folder, "form.txt"), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(operations.close(fd), 0);
  EXPECT_EQ(Contents(directory + "/form.txt"), "unnamed");
}

TEST(SaveOperations, TheNamedTemporaryIsExclusiveAndTakesNoTakenName) {
  testing::ScratchDirectory scratch;
  const std::string directory = scratch.Path().string();
  const HeldFolder folder(directory);
  const std::string temporary = ".vrxapp-temporary.tmp";
  FileOperations operations = SystemFileOperations();
  ASSERT_EQ(symlink("elsewhere", (directory + "/link").c_str()), 0);
  EXPECT_EQ(operations.createExclusive(folder, "link", 0600), -1);  // never followed
  EXPECT_EQ(errno, EEXIST);

  int fd = operations.createExclusive(folder, temporary, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(operations.createExclusive(folder, temporary, 0600), -1);
  EXPECT_EQ(errno, EEXIST);
  ASSERT_EQ(operations.setPermissions(fd, 0640), 0);
  ASSERT_EQ(operations.write(fd, "named", 5), 5);
  ASSERT_EQ(operations.flush(fd), 0);
  ASSERT_EQ(operations.close(fd), 0);

  std::ofstream(directory + "/kept.txt") << "older";
  EXPECT_EQ(operations.linkName(folder, temporary, "kept.txt"), -1);
  EXPECT_EQ(errno, EEXIST);
  ASSERT_EQ(operations.linkName(folder, temporary, "free.txt"), 0);
  ASSERT_EQ(operations.rename(folder, temporary, "kept.txt"), 0);
  SyncDirectory(folder);
  EXPECT_EQ(Contents(directory + "/kept.txt"), "named");
  EXPECT_EQ(Contents(directory + "/free.txt"), "named");
  std::vector<std::string> names;
  ASSERT_EQ(operations.listNames(folder, names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"free.txt", "kept.txt", "link"}));
  EXPECT_EQ(operations.remove(folder, "free.txt"), 0);
  EXPECT_FALSE(IsAppendOnlyDirectory(folder));
}

// The folder is the one opened, whatever its path comes to name: renamed, it is still
// written in and says where it is now; swapped for a link, the link's target gets
// nothing.
TEST(SaveOperations, TheHeldFolderIsTheOneOpenedWhateverItsPathNamesLater) {
  testing::ScratchDirectory scratch;
  const std::filesystem::path here = std::filesystem::canonical(scratch.Path());
  std::filesystem::create_directory("apps");
  std::filesystem::create_directory("elsewhere");
  const HeldFolder folder("apps");
  ASSERT_TRUE(folder.Held()) << std::strerror(folder.Error());
  EXPECT_EQ(folder.PathNow(), (here / "apps").string());
  std::filesystem::rename("apps", "apps.old");
  std::filesystem::create_directory_symlink("elsewhere", "apps");
  FileOperations operations = SystemFileOperations();
  int fd = operations.createExclusive(folder, "form.txt", 0600);
  ASSERT_GE(fd, 0);
  operations.close(fd);
  SyncDirectory(folder);
  EXPECT_TRUE(std::filesystem::exists("apps.old/form.txt"));
  EXPECT_TRUE(std::filesystem::is_empty("elsewhere"));
  if (std::filesystem::exists("/proc/self/fd")) {
    EXPECT_EQ(folder.PathNow(), (here / "apps.old").string());
  }
  EXPECT_TRUE(FreeBytes(folder).has_value());
}

// Whether a connection's count can be had here: Linux's own call, or another system's
// where the build runs on that system (a stand-in's call answers nothing).
constexpr bool ConnectionQueueHere = VRXAPP_HAVE_SIOCOUTQ ||
                                     (VRXAPP_HAVE_FIONWRITE && !VRXAPP_STANDIN_FIONWRITE) ||
                                     (VRXAPP_HAVE_SO_NWRITE && !VRXAPP_STANDIN_SO_NWRITE);

// A count is the system's to give (a local peer takes at once): here only whether a
// socket and a terminal answer where the build can ask, and what is neither never does.
TEST(OutputQueue, ASocketAndATerminalAnswerWhereTheBuildCanAPipeNever) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  EXPECT_EQ(ConnectionOutputQueue(ends[0]).has_value(), ConnectionQueueHere);
  Pty pty;
  EXPECT_EQ(TerminalOutputQueue(pty.Terminal()).has_value(), VRXAPP_HAVE_TIOCOUTQ == 1);
  Pipe pipe;
  EXPECT_FALSE(ConnectionOutputQueue(pipe.Write()));
  EXPECT_FALSE(TerminalOutputQueue(pipe.Write()));
  close(ends[0]);
  close(ends[1]);
}

void Marker(int) {}

struct sigaction ActionOf(int signal) {
  struct sigaction now {};
  sigaction(signal, nullptr, &now);
  return now;
}

// Each signal the table takes is the table's while it is installed, and has the handler
// it had before once it is uninstalled: the real-time signals too, whatever their
// numbers (FreeBSD's run past NSIG). A broken pipe stays ignored.
TEST(SignalTable, PutsBackEveryHandlerItReplaced) {
  std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,  SIGWINCH, SIGTSTP,
                              SIGCONT, SIGQUIT, SIGUSR1, SIGALRM,  SIGPIPE};
  SignalRange realtime = RealtimeSignals();
  EXPECT_EQ(realtime.first <= realtime.last, VRXAPP_HAVE_SIGRTMIN == 1);
  for (int signal = realtime.first; signal <= realtime.last; ++signal) signals.push_back(signal);
  std::map<int, struct sigaction> before;
  for (int signal : signals) {
    struct sigaction mine {};
    mine.sa_handler = Marker;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(signal, &mine, &before[signal]), 0) << signal;
  }
  ASSERT_TRUE(InstallSignalTable(nullptr));
  for (int signal : signals) EXPECT_NE(ActionOf(signal).sa_handler, Marker) << signal;
  UninstallSignalTable();
  for (int signal : signals) {
    EXPECT_EQ(ActionOf(signal).sa_handler, signal == SIGPIPE ? SIG_IGN : Marker) << signal;
    sigaction(signal, &before[signal], nullptr);
  }
}

// A board with many descriptors open hands the caller over on a high one: the wait
// serves it as any other, a pipe's and a terminal's input and a pipe's output alike.
TEST(Wait, ServesDescriptorsBeyondSelectsFixedSet) {
  testing::DescriptorLimitRaised limit(1502);
  if (!limit.Raised()) GTEST_SKIP() << "the hard limit forbids descriptor 1502";
  Pipe pipe;
  Pty pty;
  ASSERT_EQ(dup2(pipe.Read(), 1500), 1500);
  ASSERT_EQ(dup2(pty.Terminal(), 1501), 1501);
  ASSERT_EQ(dup2(pipe.Write(), 1502), 1502);
  for (int input : {1500, 1501}) {
    EXPECT_FALSE(WaitFor({input, -1, -1, false}, Clock::now() + milliseconds(20), "waiting").Any())
        << input;
  }
  pipe.Put("k");
  ASSERT_EQ(write(pty.Master(), "y\n", 2), 2);
  for (int input : {1500, 1501}) {
    EXPECT_TRUE(WaitFor({input, -1, -1, false}, std::nullopt, "waiting").input) << input;
  }
  EXPECT_TRUE(WaitFor({-1, -1, 1502, true}, std::nullopt, "waiting").output);
  for (int fd : {1500, 1501, 1502}) close(fd);
}

}  // namespace
}  // namespace vrx
