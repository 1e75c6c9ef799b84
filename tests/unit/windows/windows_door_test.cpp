// The door on the Windows family of the platform floor: which handles may carry a call,
// the console's control events noted as the endings they stand for, the self-pipe's
// sockets, where the sysop's record goes when standard error is the caller's socket,
// the record file appended to, the caller's socket given back, and the connection out.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>  // before windows.h, which would bring the older Winsock

#include <windows.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "door/connect_out.h"
#include "door/connection_device.h"
#include "door/descriptor_check.h"
#include "door/sysop_log.h"
#include "platform/descriptors.h"
#include "platform/self_pipe.h"
#include "platform/signal_numbers.h"
#include "platform/signal_table.h"
#include "platform/system_log.h"
#include "platform/wait.h"
#include "platform/windows/console_control.h"
#include "support/socket_pair.h"
#include "support/windows/loopback_sockets.h"

namespace vrx {
namespace {

using namespace std::chrono_literals;

int Fd(SOCKET socket) {
  return static_cast<int>(socket);
}

int Fd(HANDLE handle) {
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(handle));
}

class Winsock : public ::testing::Test {
 protected:
  void SetUp() override { testing::StartWinsock(); }
  void TearDown() override {
    for (SOCKET socket : sockets_) closesocket(socket);
    for (HANDLE handle : handles_) CloseHandle(handle);
  }
  int Owned(SOCKET socket) {
    sockets_.push_back(socket);
    return Fd(socket);
  }
  int Owned(HANDLE handle) {
    handles_.push_back(handle);
    return Fd(handle);
  }
  // A socket on the loopback listening on a port of its own; the port in `address`.
  SOCKET Listening(sockaddr_in& address) {
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    bind(listener, reinterpret_cast<sockaddr*>(&address), length);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    return listener;
  }
  std::string TemporaryPath(const char* name) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string path = std::string(folder) + name;
    std::remove(path.c_str());
    return path;
  }

 private:
  std::vector<SOCKET> sockets_;
  std::vector<HANDLE> handles_;
};

struct Kind {
  const char* name;
  std::function<int()> make;
  const char* asTelnet;      // the problem for a telnet socket; nullptr: none
  const char* asByteStream;  // the problem for plain bytes; nullptr: none
};

// A pipe carries no call here (the wait is on sockets alone), but is told for what it is.
TEST_F(Winsock, EachHandleServesWhatItCan) {
  sockaddr_in address{};
  SOCKET listener = Listening(address);
  Owned(listener);
  SOCKET connecting = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  Owned(connecting);
  ASSERT_EQ(connect(connecting, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  SOCKET accepted = accept(listener, nullptr, nullptr);
  Owned(accepted);
  std::string path = TemporaryPath("vrxapp-descriptor-check.txt");
  HANDLE pipeRead = nullptr;
  HANDLE pipeWrite = nullptr;
  ASSERT_TRUE(CreatePipe(&pipeRead, &pipeWrite, nullptr, 0));
  Owned(pipeWrite);
  const std::string notSocket = ", not a terminal, a pipe or a connected socket";
  // clang-format off
  const Kind kinds[] = {
    {"connected socket", [&] { return Fd(accepted); },                                  nullptr, nullptr},
    {"listening socket", [&] { return Fd(listener); },                                  "is a listening socket", "is a listening socket"},
    {"unconnected",      [&] { return Owned(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)); },
                                                                                        "is a socket that is not connected", "is a socket that is not connected"},
    {"datagram socket",  [&] { return Owned(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)); },
                                                                                        "is a datagram socket", "is a datagram socket"},
    {"pipe",             [&] { return Owned(pipeRead); },                               "is a pipe", nullptr},
    {"regular file",     [&] { return Owned(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                        CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr)); },
                                                                                        "is a regular file", "is a regular file"},
    {"NUL",              [&] { return Owned(CreateFileA("NUL", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)); },
                                                                                        "is a character device", "is a character device"},
    {"closed handle",    [] { return 0x3FFFFFC; },                                      "is not open", "is not open"},
  };
  // clang-format on
  for (const Kind& kind : kinds) {
    int fd = kind.make();
    auto expect = [&](DescriptorNeed need, const char* problem, const std::string& wanted) {
      std::optional<std::string> found = DescriptorProblem(fd, need);
      if (!problem) {
        EXPECT_EQ(found, std::nullopt) << kind.name;
        return;
      }
      std::string expected = problem;
      if (expected != "is not open") expected += wanted;
      EXPECT_EQ(found.value_or("none"), expected) << kind.name;
    };
    expect(DescriptorNeed::ConnectedSocket, kind.asTelnet, ", not a connected socket");
    expect(DescriptorNeed::ByteStream, kind.asByteStream, notSocket);
  }
}

// Ctrl+C and Ctrl+Break interrupt, the window's closing hangs up, log-off and shut-down
// terminate; the first ending stays the one noted, and each wakes the wait. (The ending
// noted stays for the process: ctest runs each test in a process of its own.)
TEST_F(Winsock, ConsoleEventsAreNotedAsTheirSignals) {
  ASSERT_TRUE(InstallSignalTable(nullptr));
  Watched wake;
  wake.wake = SignalWakeFd();
  EXPECT_FALSE(WaitFor(wake, std::chrono::steady_clock::now(), "the test").wake);
  EXPECT_FALSE(NoteConsoleControl(CTRL_SHUTDOWN_EVENT + 1, 0));
  EXPECT_TRUE(NoteConsoleControl(CTRL_CLOSE_EVENT, 0));
  EXPECT_TRUE(WaitFor(wake, std::chrono::steady_clock::now() + 5s, "the test").wake);
  for (DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
    EXPECT_TRUE(NoteConsoleControl(event, 0));
  }
  WaitFor(wake, std::chrono::steady_clock::now() + 5s, "the test");
  std::vector<int> noted = TakeSignalsNoted();
  for (int polls = 0; noted.size() < 5 && polls < 100; ++polls) {
    Sleep(10);  // the loopback may hand the last bytes on a moment later
    std::vector<int> more = TakeSignalsNoted();
    noted.insert(noted.end(), more.begin(), more.end());
  }
  EXPECT_EQ(noted, (std::vector<int>{HangUpSignal, InterruptSignal, InterruptSignal,
                                     TerminateSignal, TerminateSignal}));
  EXPECT_EQ(EndingSignal(), HangUpSignal);
  EXPECT_EQ(TakeSignalsNoted(), std::vector<int>{});  // never blocks
  UninstallSignalTable();
}

// Both ends never block, and neither goes to a program started from here.
TEST_F(Winsock, TheSelfPipesEndsAreSocketsThatNeitherBlockNorAreInherited) {
  PipeEnds ends;
  ASSERT_TRUE(MakeSelfPipe(ends));
  Owned(static_cast<SOCKET>(ends.read));
  Owned(static_cast<SOCKET>(ends.write));
  char byte = 0;
  EXPECT_EQ(recv(static_cast<SOCKET>(ends.read), &byte, 1, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  for (int end : {ends.read, ends.write}) {
    DWORD flags = 0;
    ASSERT_TRUE(
        GetHandleInformation(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(end)), &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
  }
  bool socket = true;
  ASSERT_EQ(WriteSome(ends.write, "x", 1, socket), 1);
  Watched wake;
  wake.wake = ends.read;
  EXPECT_TRUE(WaitFor(wake, std::chrono::steady_clock::now() + 5s, "the test").wake);
  EXPECT_EQ(ReadSome(ends.read, &byte, 1), 1);
}

// Standard error as `handle` for the test's length, then back as it was.
class StandardErrorAs {
 public:
  explicit StandardErrorAs(HANDLE handle) : saved_(GetStdHandle(STD_ERROR_HANDLE)) {
    SetStdHandle(STD_ERROR_HANDLE, handle);
  }
  ~StandardErrorAs() { SetStdHandle(STD_ERROR_HANDLE, saved_); }
  StandardErrorAs(const StandardErrorAs&) = delete;
  StandardErrorAs& operator=(const StandardErrorAs&) = delete;

 private:
  HANDLE saved_;
};

HANDLE AsHandle(int fd) {
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(fd));
}

// A board that makes the caller's socket the door's standard handles has it written
// nothing: the record goes to the event log instead, as it does without standard error.
TEST_F(Winsock, StandardErrorIsTheCallerOnlyWhenItIsTheCallersSocket) {
  testing::SocketPair caller;
  testing::SocketPair other;
  {
    StandardErrorAs err(AsHandle(caller.Near()));
    EXPECT_TRUE(StandardErrorIsCaller(caller.Near(), caller.Near()));
    EXPECT_TRUE(StandardErrorIsCaller(other.Near(), caller.Near()));  // the output is enough
  }
  {
    StandardErrorAs err(AsHandle(other.Near()));
    EXPECT_FALSE(StandardErrorIsCaller(caller.Near(), caller.Near()));
    EXPECT_FALSE(StandardErrorIsCaller(caller.Far(), caller.Far()));
  }
  {
    StandardErrorAs err(nullptr);
    EXPECT_TRUE(StandardErrorIsCaller(caller.Near(), caller.Near()));
  }
}

// Each line goes to the file's end, one write a line, by the descriptors' own writes; two
// opens of the file are one file.
TEST_F(Winsock, TheRecordFileIsAppendedTo) {
  std::string path = TemporaryPath("vrxapp-record.log");
  { std::ofstream(path, std::ios::binary) << "older\n"; }
  int first = OpenAppendingFile(path).fd;
  int second = OpenAppendingFile(path).fd;
  ASSERT_GE(first, 3);
  ASSERT_GE(second, 3);
  bool socket = false;
  EXPECT_EQ(WriteSome(first, "one\n", 4, socket), 4);
  EXPECT_EQ(WriteSome(second, "two\n", 4, socket), 4);
  EXPECT_EQ(WriteSome(first, "three\n", 6, socket), 6);
  ASSERT_TRUE(IdentityOf(first));
  EXPECT_EQ(IdentityOf(first), IdentityOf(second));
  DWORD flags = 0;
  ASSERT_TRUE(GetHandleInformation(AsHandle(first), &flags));
  EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
  CloseDescriptor(first);
  CloseDescriptor(second);
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  EXPECT_EQ(text.str(), "older\none\ntwo\nthree\n");
  std::remove(path.c_str());
  EXPECT_EQ(OpenAppendingFile(TemporaryPath("no such folder\\x.log")).fd, -1);
}

// Only a file on a disk is a record file: a folder or a device at the path is refused
// for what it is.
TEST_F(Winsock, NothingButAFileIsARecordFile) {
  struct Case {
    std::string path;
    FileKind kind;
  };
  std::string folder = TemporaryPath("vrxapp-record-folder");
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  for (const Case& c :
       {Case{folder, FileKind::Directory}, Case{"NUL", FileKind::CharacterDevice}}) {
    SCOPED_TRACE(c.path);
    AppendingFile file = OpenAppendingFile(c.path);
    EXPECT_EQ(file.fd, -1);
    EXPECT_EQ(file.kind, c.kind);
  }
  RemoveDirectoryA(folder.c_str());
}

bool UrgentInline(int fd) {
  BOOL inStream = FALSE;
  int length = sizeof inStream;
  getsockopt(static_cast<SOCKET>(fd), SOL_SOCKET, SO_OOBINLINE, reinterpret_cast<char*>(&inStream),
             &length);
  return inStream != FALSE;
}

// A telnet caller's urgent data stays in the stream while the door has the socket, and
// the socket goes back to the board as it came, open.
TEST_F(Winsock, TheCallersSocketIsGivenBackAsItCame) {
  testing::SocketPair caller;
  ASSERT_FALSE(UrgentInline(caller.Near()));
  {
    ConnectionSettings settings;
    settings.input = settings.output = caller.Near();
    settings.telnet = true;
    ConnectionDevice device(settings);
    EXPECT_TRUE(UrgentInline(caller.Near()));
    ASSERT_TRUE(caller.WriteFar("a"));
    EXPECT_EQ(device.WaitKey(), CharKey('a'));
    device.Close();
  }
  EXPECT_FALSE(UrgentInline(caller.Near()));
  EXPECT_EQ(DescriptorProblem(caller.Near(), DescriptorNeed::ConnectedSocket), std::nullopt);
}

TEST_F(Winsock, ConnectsOutAndIsRefusedWhereNoOneListens) {
  sockaddr_in address{};
  SOCKET listener = Listening(address);
  std::string port = std::to_string(ntohs(address.sin_port));
  int fd = ConnectOut({"127.0.0.1", port});
  Owned(static_cast<SOCKET>(fd));
  EXPECT_EQ(DescriptorProblem(fd, DescriptorNeed::ConnectedSocket), std::nullopt);
  DWORD flags = 0;
  ASSERT_TRUE(GetHandleInformation(AsHandle(fd), &flags));
  EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u) << "the door's socket would go to a child";
  closesocket(accept(listener, nullptr, nullptr));
  closesocket(listener);
  try {
    ConnectOut({"127.0.0.1", port});
    FAIL() << "connected where no one listens";
  } catch (const ConnectFailed& failed) {
    std::string prefix = "cannot connect to 127.0.0.1:" + port + ": ";
    EXPECT_EQ(std::string(failed.what()).substr(0, prefix.size()), prefix);
    EXPECT_GT(std::string(failed.what()).size(), prefix.size()) << "the reason is missing";
  }
}

}  // namespace
}  // namespace vrx
