// The door tests' side of a loopback caller: a scratch place per call (the program's
// working directory, the applications folder given with --dir, its standard error),
// the caller's screen read as the tmux tests read a pane, and the program under
// valgrind when VRXAPP_E2E_VALGRIND=1.
#pragma once

#include <cstdio>
#include <memory>
#include <regex>

#include "e2e/door_client.h"
#include "e2e/scripted_run.h"
#include "e2e/tmux_harness.h"
#include "support/golden.h"

namespace vrx::e2e {

using door::DoorCall;
using door::DoorStart;
using door::EnterBytes;

class DoorPlace {
 public:
  DoorPlace();
  ~DoorPlace() {
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }
  DoorPlace(const DoorPlace&) = delete;
  DoorPlace& operator=(const DoorPlace&) = delete;

  // Where the program runs: nothing may appear here.
  std::filesystem::path RunDir() const { return base_ / "run"; }
  // The applications folder (--dir).
  std::filesystem::path AppsDir() const { return base_ / "apps"; }
  std::filesystem::path Base() const { return base_; }

  DoorStart Start(std::vector<std::string> arguments) const;

  // `vrxapp --telnet --dir APPS` and the arguments given.
  DoorStart Telnet(const std::vector<std::string>& more = {}) const;

  std::filesystem::path ValgrindLog() const { return base_ / "valgrind.log"; }

 private:
  std::filesystem::path base_;
};

// A call with its place; under valgrind the log is checked once the program ended.
struct DoorSession {
  DoorPlace place;
  std::unique_ptr<DoorCall> call;

  explicit DoorSession(const std::function<DoorStart(const DoorPlace&)>& how)
      : call(std::make_unique<DoorCall>(how(place))) {}
  ~DoorSession();

  DoorCall& operator*() { return *call; }
  DoorCall* operator->() { return call.get(); }

  door::DoorExit WaitForExit() { return *(exit_ = call->WaitForExit()); }

 private:
  std::optional<door::DoorExit> exit_;
};

// A port on 127.0.0.1 that nothing listens on just now.
int FreePort();

// Whether something listens on 127.0.0.1:port, as the kernel's table of TCP sockets
// says; asking so starts no program, as a connection to socat would.
bool Listening(int port);

// A server the test starts as its child on a free port of 127.0.0.1, as a super-server
// would run: `exec(port)` runs in the forked child and never returns. Up to five free
// ports are tried, each given `listenLimit` until something listens on it (less if the
// child ends first); ended with SIGTERM unless it ended by itself (WaitForExit).
class ListeningChild {
 public:
  ListeningChild() = default;
  ~ListeningChild() { Stop(); }
  ListeningChild(const ListeningChild&) = delete;
  ListeningChild& operator=(const ListeningChild&) = delete;

  // False when no port was listened on.
  template <class Exec>
  bool Start(Exec exec, std::chrono::milliseconds listenLimit = std::chrono::seconds(5)) {
    for (int attempt = 0; attempt < 5 && port_ < 0; ++attempt) {
      int port = FreePort();
      status_.reset();
      pid_ = fork();
      if (pid_ == 0) exec(port);
      auto end = std::chrono::steady_clock::now() + listenLimit;
      while (!Listening(port) && !Ended() && std::chrono::steady_clock::now() < end) {
        usleep(20000);
      }
      if (Listening(port)) {
        port_ = port;
      } else {
        Stop();
      }
    }
    return port_ > 0;
  }
  int Port() const { return port_; }

  // Waits up to `limit` for the child to end by itself: its exit status (128 and the
  // signal's number when a signal ended it), or nothing if it still runs.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit);

 private:
  // Whether the child is gone, noting its status when it just ended.
  bool Ended();

  void Stop();

  pid_t pid_ = -1;
  int port_ = -1;
  std::optional<int> status_;
};

// The sysop's record of the call on standard error, without "vrxapp: ", its time and the
// caller's address ("node - alias -: saved; /tmp/.../DA-VRX.APP"); what standard error
// holds, marked, unless it is exactly one such line.
std::string RecordOn(const std::string& err);

// The caller's address in the record on standard error ("127.0.0.1:40512"), or "".
std::string AddressOn(const std::string& err);

// The banner window: all that moves on the information screen.
void BlankBannerWindow(ShownScreen& shown);

// The caller's screen in the tmux harness's terms. A BBS terminal's own colours are
// light grey on black.
ShownScreen ShownOn(const DoorCall& call);

// The caller's screen as plain text, rows joined by newlines.
std::string PlainTextOn(const DoorCall& call);

// Reads until the caller's screen shows the model's rows 1 to 24; the differences left
// when the time runs out.
std::string WaitUntilShows(DoorCall& call, const Screen& model);

// Reads until the caller's screen is the golden screen `name` (after `mask`).
void ExpectGolden(DoorCall& call, const std::string& name, void (*mask)(ShownScreen&) = nullptr);

// The caller's terminal as the door leaves it to the board: the last cursor command shows
// the cursor, the last colour command is a reset, and nothing but plain text (a farewell
// line) comes after them.
void ExpectLeftUsable(const std::string& data);

// Reads until the caller's screen holds `text`.
inline bool WaitUntilText(DoorCall& call, const std::string& text) {
  return call.PumpUntil([&] { return PlainTextOn(call).find(text) != std::string::npos; });
}

// Waits for the call's end and holds it against the model's run: the exit status, the
// caller's screen and the files in the applications folder. False when it has not ended.
bool ExpectEndedAsModel(DoorSession& session, const ScriptedRun& expected);

}  // namespace vrx::e2e
