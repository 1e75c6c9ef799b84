// vrxapp.exe started as a Windows board starts a door. The test is the board, which
// accepts the caller on the loopback, writes a DOOR32.SYS with the accepted socket's
// handle on line 2 and starts the door with that handle inherited, and the caller, who
// types over telnet. A whole application is saved as the model saves it, a hang-up, the
// idle limit and the caller's time end the call with their statuses, and after every
// ending the socket is the board's again: open, connected and blocking.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>  // before windows.h, which would bring the older Winsock

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/board_and_caller.h"
#include "e2e/door_answers.h"
#include "e2e/scripted_run.h"
#include "e2e/windows/door_process.h"
#include "support/scratch_directory.h"
#include "support/whole_file.h"
#include "support/windows/loopback_sockets.h"

namespace vrx::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const Key EnterKey = CharKey(Enter);
const std::vector<Key> AsCourier = {EnterKey, EnterKey};
const std::vector<Key> WholeApplication = Keys({AsCourier, PersonalAnswers, Typed("y")});

// Long enough for wine to start a program, and a paced run to draw every screen.
constexpr milliseconds RunLimit = 60s;

// The program built beside this test, named as Windows names it: wine's Z: drive is
// the Unix root.
fs::path ProgramPath() {
  std::string path = VRXAPP_BINARY;
  if (!path.empty() && path.front() == '/') path = "Z:" + path;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// vrxapp.exe with `arguments`, started as a board starts a door: in `directory`, with
// every inheritable handle handed down (the board's socket among them), standard input
// from NUL, standard output and error into files in `outputs`. Ended by force if it
// still runs when the test is done.
class Door {
 public:
  Door(const std::vector<std::string>& arguments, const fs::path& directory,
       const fs::path& outputs)
      : outputPath_(outputs / "stdout.txt"), errorPath_(outputs / "stderr.txt") {
    HANDLE output = CreatedFile(outputPath_);
    HANDLE error = CreatedFile(errorPath_);
    process_ = std::make_unique<DoorProcess>(ProgramPath(), arguments, directory, output, error);
    for (HANDLE handle : {output, error}) {
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
  }

  bool Started() const { return process_->Started(); }
  bool Ended(milliseconds wait = 0ms) const { return process_->Ended(wait); }
  DWORD Status() const { return process_->Status(); }
  std::string Output() const { return testing::ReadWholeFile(outputPath_); }
  std::string Errors() const { return testing::ReadWholeFile(errorPath_); }

 private:
  static HANDLE CreatedFile(const fs::path& path) {
    return CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  fs::path outputPath_;
  fs::path errorPath_;
  std::unique_ptr<DoorProcess> process_;
};

// One call on the loopback, as a board holds it: the caller's socket and the board's,
// the one accepted, which alone the door inherits. The caller's side answers the door's
// telnet as a BBS terminal program does (a window of 80×25).
class LoopbackCall {
 public:
  LoopbackCall() {
    if (!HandedDown(sockets_.caller, false) || !HandedDown(sockets_.door, true)) {
      throw std::runtime_error("cannot hand down the board's socket alone");
    }
  }

  SOCKET Board() const { return sockets_.door; }
  const std::string& Data() const { return data_; }
  bool Closed() const { return closed_; }

  void Send(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
      int sent = send(sockets_.caller, bytes.data() + at, static_cast<int>(bytes.size() - at), 0);
      if (sent <= 0) return;
      at += static_cast<std::size_t>(sent);
    }
  }
  void SendKeys(const std::vector<Key>& keys) {
    std::string bytes;
    for (const Key& key : keys) bytes += door::CallerBytes(key);
    Send(bytes);
  }
  // The caller's line drops: the socket closed at the caller's end.
  void HangUp() { testing::LoopbackSockets::Close(sockets_.caller); }

  // Reads what arrived within `wait` and answers the door's telnet; false once the
  // door's side closed or the caller hung up.
  bool Pump(milliseconds wait) {
    if (sockets_.caller == INVALID_SOCKET || closed_) return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(sockets_.caller, &readable);
    timeval timeout{0, static_cast<long>(wait.count() * 1000)};
    if (select(0, &readable, nullptr, nullptr, &timeout) <= 0) return true;
    char bytes[65536];
    int got = recv(sockets_.caller, bytes, sizeof bytes, 0);
    if (got <= 0) return !(closed_ = true);
    std::string replies;
    telnet_.Feed(std::string_view(bytes, static_cast<std::size_t>(got)), data_, replies);
    Send(replies);
    return true;
  }
  // Reads until `done` holds or `limit` passed; whether it held.
  bool PumpUntil(const std::function<bool()>& done, milliseconds limit = RunLimit) {
    auto end = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > end || !Pump(50ms)) return done();
    }
    return true;
  }
  // Reads what the door sends until it ended; whether it did within `limit`.
  bool PumpUntilEnded(const Door& door, milliseconds limit = RunLimit) {
    auto end = Clock::now() + limit;
    while (!door.Ended()) {
      if (Clock::now() > end) return false;
      if (!Pump(20ms)) door.Ended(20ms);
    }
    return true;
  }

 private:
  testing::LoopbackSockets sockets_;
  door::TelnetCaller telnet_{std::make_pair(80, 25)};
  std::string data_;
  bool closed_ = false;
};

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The menu stands on the caller's screen: the program reads keys from now on.
bool MenuShown(const LoopbackCall& call) {
  return call.Data().find("Quit to Dos") != std::string::npos;
}

// After the door: the board's socket is open and connected both ways, nothing the door
// left unread but what the caller sent, and blocking as the board made it.
void ExpectBoardSocketAsItWas(LoopbackCall& call) {
  SOCKET board = call.Board();
  const std::string back = "Back at the board.\r\n";
  ASSERT_EQ(send(board, back.data(), static_cast<int>(back.size()), 0),
            static_cast<int>(back.size()))
      << "the board cannot send on its socket: " << WSAGetLastError();
  EXPECT_TRUE(call.PumpUntil([&] { return EndsWith(call.Data(), back); }, 10s))
      << "the caller never got the board's line";

  call.Send("ping");
  std::string got;
  while (!EndsWith(got, "ping")) {
    char bytes[512];
    int count = recv(board, bytes, sizeof bytes, 0);
    int error = count < 0 ? WSAGetLastError() : 0;
    ASSERT_NE(error, WSAEWOULDBLOCK) << "the door left the board's socket non-blocking";
    ASSERT_GT(count, 0) << "the board cannot read its socket: " << error;
    got.append(bytes, static_cast<std::size_t>(count));
  }

  // Nothing waits now: a blocking socket waits for the caller's next bytes, where a
  // non-blocking one would answer at once that there are none.
  std::future<std::string> next = std::async(std::launch::async, [board] {
    char bytes[16];
    int count = recv(board, bytes, sizeof bytes, 0);
    if (count > 0) return std::string(bytes, static_cast<std::size_t>(count));
    return "error " + std::to_string(WSAGetLastError());
  });
  if (next.wait_for(500ms) == std::future_status::timeout) call.Send("pong");
  EXPECT_EQ(next.get(), "pong") << "the door left the board's socket non-blocking";
}

// A place for one call: the board's folder with the drop file and the door's standard
// output and error, the folder the door runs in (nothing may appear there) and the
// applications folder (--dir).
class WindowsDoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::StartWinsock();
    fs::create_directory(RunDir());
    fs::create_directory(AppsDir());
  }

  fs::path Base() const { return scratch_.Path(); }
  fs::path RunDir() const { return Base() / "run"; }
  fs::path AppsDir() const { return Base() / "apps"; }
  fs::path DropFile() const { return Base() / "DOOR32.SYS"; }

  // A DOOR32.SYS of comm type 2 naming the board's socket, and the door started on it.
  std::unique_ptr<Door> StartDoor(const LoopbackCall& call,
                                  const std::vector<std::string>& more = {}) {
    door::Door32 drop;
    drop.descriptor = static_cast<int>(call.Board());
    std::ofstream(DropFile(), std::ios::binary) << drop.Text();
    std::vector<std::string> arguments = {"--door", DropFile().string(), "--dir",
                                          AppsDir().string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return std::make_unique<Door>(arguments, RunDir(), Base());
  }

  testing::ScratchDirectory scratch_{"vrxapp-windows-door"};
};

TEST_F(WindowsDoorTest, AWholeApplicationIsSavedAndTheSocketIsTheBoardsAgain) {
  ScriptedRun saved = RunScripted(WholeApplication);
  ASSERT_EQ(saved.files.size(), 1u);
  ASSERT_EQ(saved.files.begin()->first, "DA-VRX.APP");

  LoopbackCall call;
  std::unique_ptr<Door> door = StartDoor(call);
  ASSERT_TRUE(door->Started()) << "CreateProcess: " << GetLastError();
  ASSERT_TRUE(call.PumpUntil([&] { return MenuShown(call) || door->Ended(); }))
      << "no menu: " << door->Errors();
  ASSERT_TRUE(MenuShown(call)) << "ended with " << door->Status() << ": " << door->Errors();
  call.SendKeys(WholeApplication);
  ASSERT_TRUE(call.PumpUntilEnded(*door)) << "still running";
  EXPECT_EQ(door->Status(), 0u) << door->Errors();
  EXPECT_EQ(FilesIn(AppsDir()), saved.files);
  EXPECT_EQ(FilesIn(RunDir()), (std::map<std::string, std::string>{}));
  EXPECT_NE(door->Errors().find("node 1 alias \"Jane\": saved; "), std::string::npos)
      << door->Errors();
  EXPECT_FALSE(call.Closed()) << "the door closed the caller's connection";
  ExpectBoardSocketAsItWas(call);
}

// The caller hangs up in the middle of the form: 129, as on Linux, and no file; the
// board's socket is still open (the board closes it).
TEST_F(WindowsDoorTest, AHangUpInTheFormEndsWith129AndSavesNothing) {
  LoopbackCall call;
  std::unique_ptr<Door> door = StartDoor(call);
  ASSERT_TRUE(door->Started()) << "CreateProcess: " << GetLastError();
  ASSERT_TRUE(call.PumpUntil([&] { return MenuShown(call) || door->Ended(); }))
      << "no menu: " << door->Errors();
  call.SendKeys(Keys({AsCourier, Typed("dark AVENGER of doom!\rda\r")}));
  // The handle field shows what it took in its own case.
  ASSERT_TRUE(call.PumpUntil([&] { return call.Data().find("Dark Avenger") != std::string::npos; }))
      << "the form never showed the handle typed";
  call.HangUp();
  auto end = Clock::now() + RunLimit;
  while (!door->Ended(50ms) && Clock::now() < end) {
  }
  ASSERT_TRUE(door->Ended()) << "still running after the hang-up";
  EXPECT_EQ(door->Status(), 129u) << door->Errors();
  EXPECT_NE(door->Errors().find(": hung up"), std::string::npos) << door->Errors();
  EXPECT_EQ(FilesIn(AppsDir()), (std::map<std::string, std::string>{}));
  EXPECT_EQ(FilesIn(RunDir()), (std::map<std::string, std::string>{}));
  int type = 0;
  int length = sizeof type;
  EXPECT_EQ(getsockopt(call.Board(), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length),
            0)
      << "the board's socket was closed: " << WSAGetLastError();
}

// Nobody types until a limit ends the call: the idle limit with 3, the caller's time
// with 4, as on Linux; no file, and the caller still connected to the board.
TEST_F(WindowsDoorTest, ALimitEndsWithItsStatusAndLeavesTheCallerWithTheBoard) {
  struct Case {
    const char* option;
    DWORD status;
  };
  for (const Case& limit : {Case{"--idle", 3}, Case{"--time-limit", 4}}) {
    SCOPED_TRACE(limit.option);
    LoopbackCall call;
    std::unique_ptr<Door> door = StartDoor(call, {limit.option, "2s"});
    ASSERT_TRUE(door->Started()) << "CreateProcess: " << GetLastError();
    ASSERT_TRUE(call.PumpUntilEnded(*door)) << "still running";
    EXPECT_EQ(door->Status(), limit.status) << door->Errors();
    EXPECT_EQ(FilesIn(AppsDir()), (std::map<std::string, std::string>{}));
    EXPECT_FALSE(call.Closed()) << "the door closed the caller's connection";
    ExpectBoardSocketAsItWas(call);
  }
}

// What Windows cannot give a door is refused in one line, with status 2, and the help
// names only what works there.
TEST_F(WindowsDoorTest, WhatNeedsAPosixSystemIsRefusedAndNotOffered) {
  Door help({"--help"}, RunDir(), Base());
  ASSERT_TRUE(help.Started() && help.Ended(RunLimit));
  EXPECT_EQ(help.Status(), 0u);
  std::string text = help.Output();
  EXPECT_NE(text.find("--door FILE"), std::string::npos) << text;
  EXPECT_NE(text.find("--socket HANDLE"), std::string::npos) << text;
  for (const char* absent : {"--telnet", "--stdio", "--file-mode"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent << " offered:\n" << text;
  }

  struct Case {
    std::vector<std::string> arguments;
    const char* said;
  };
  door::Door32 serial;
  serial.commType = 1;  // a serial line's handle, which no wait of Windows' takes
  std::ofstream(DropFile(), std::ios::binary) << serial.Text();
  for (const Case& refused :
       {Case{{"--telnet"}, "--telnet does not serve on Windows"},
        Case{{"--stdio"}, "--stdio does not serve on Windows"},
        Case{{"--door", DropFile().string(), "--file-mode", "600"}, "--file-mode does not serve"},
        Case{{"--door", DropFile().string()}, "the caller's connection must be a socket"}}) {
    Door door(refused.arguments, RunDir(), Base());
    ASSERT_TRUE(door.Started() && door.Ended(RunLimit)) << refused.arguments[0];
    EXPECT_EQ(door.Status(), 2u) << refused.arguments[0];
    EXPECT_NE(door.Errors().find(refused.said), std::string::npos) << door.Errors();
  }
}

// A DOOR32.SYS naming a handle that is not open is refused with the reason in the
// record, which names it as Windows does: a handle.
TEST_F(WindowsDoorTest, AHandleThatIsNotOpenIsRefusedByItsName) {
  door::Door32 drop;
  drop.descriptor = 0x3FFFFFC;
  std::ofstream(DropFile(), std::ios::binary) << drop.Text();
  Door door({"--door", DropFile().string(), "--dir", AppsDir().string()}, RunDir(), Base());
  ASSERT_TRUE(door.Started() && door.Ended(RunLimit));
  EXPECT_EQ(door.Status(), 2u);
  EXPECT_NE(door.Errors().find("refused: the caller's connection, handle 67108860, is not open"),
            std::string::npos)
      << door.Errors();
}

}  // namespace
}  // namespace vrx::e2e
