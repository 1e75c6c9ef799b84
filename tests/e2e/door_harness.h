// The door tests' side of a loopback caller: a scratch place per call (the program's
// working directory, the applications folder given with --dir, its standard error),
// the caller's screen read as the tmux tests read a pane, and the program under
// valgrind when VRXAPP_E2E_VALGRIND=1.
#pragma once

#include <cstdio>
#include <memory>
#include <regex>

#include "e2e/door_client.h"
#include "e2e/tmux_harness.h"
#include "support/golden.h"

namespace vrx::e2e {

using door::DoorCall;
using door::DoorStart;
using door::EnterBytes;

class DoorPlace {
 public:
  DoorPlace() {
    char pattern[] = "/tmp/vrxapp-door-XXXXXX";
    base_ = mkdtemp(pattern);
    std::filesystem::create_directory(RunDir());
    std::filesystem::create_directory(AppsDir());
  }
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

  DoorStart Start(std::vector<std::string> arguments) const {
    DoorStart start;
    start.arguments = std::move(arguments);
    start.directory = RunDir();
    start.stderrPath = base_ / "stderr";
    if (UnderValgrind()) start.wrapper = ValgrindCommand(ValgrindLog());
    return start;
  }

  // `vrxapp --telnet --dir APPS` and the arguments given.
  DoorStart Telnet(const std::vector<std::string>& more = {}) const {
    std::vector<std::string> arguments = {"--telnet", "--dir", AppsDir().string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return Start(arguments);
  }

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
  ~DoorSession() {
    std::optional<door::DoorExit> exit = exit_;
    call.reset();
    if (UnderValgrind() && exit && exit->exited) ExpectCleanValgrindLog(place.ValgrindLog());
  }

  DoorCall& operator*() { return *call; }
  DoorCall* operator->() { return call.get(); }

  door::DoorExit WaitForExit() { return *(exit_ = call->WaitForExit()); }

 private:
  std::optional<door::DoorExit> exit_;
};

// A port on 127.0.0.1 that nothing listens on just now.
inline int FreePort() {
  sockaddr_in address{};
  close(door::ListenOnLoopback(address));
  return ntohs(address.sin_port);
}

// Whether something listens on 127.0.0.1:port, as the kernel's table of TCP sockets
// says; asking so starts no program, as a connection to socat would.
inline bool Listening(int port) {
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    if (local == wanted && state == "0A") return true;
  }
  return false;
}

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
  std::optional<int> WaitForExit(std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!Ended()) {
      if (std::chrono::steady_clock::now() > end) return std::nullopt;
      usleep(20000);
    }
    return status_;
  }

 private:
  // Whether the child is gone, noting its status when it just ended.
  bool Ended() {
    if (pid_ <= 0) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return true;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int port_ = -1;
  std::optional<int> status_;
};

// The sysop's record of the call on standard error, without "vrxapp: ", its time and the
// caller's address ("node - alias -: saved; /tmp/.../DA-VRX.APP"); what standard error
// holds, marked, unless it is exactly one such line.
inline std::string RecordOn(const std::string& err) {
  static const std::regex line(
      "vrxapp: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ (node [^:]*?)(?: from "
      "(?:\\[[^\\]]*\\]|[^ :]+):\\d+)?(: [^\n]*)\n");
  std::smatch match;
  if (!std::regex_match(err, match, line)) return "not one record: " + err;
  return std::string(match[1]) + std::string(match[2]);
}

// The caller's address in the record on standard error ("127.0.0.1:40512"), or "".
inline std::string AddressOn(const std::string& err) {
  static const std::regex from(" from ((?:\\[[^\\]]*\\]|[^ :]+):\\d+): ");
  std::smatch match;
  return std::regex_search(err, match, from) ? std::string(match[1]) : "";
}

// The banner window: all that moves on the information screen.
inline void BlankBannerWindow(ShownScreen& shown) {
  for (int column = 32; column <= 44; ++column) {
    shown.cells[(20 - 1) * ScreenColumns + column - 1] = {U' ', -1, Black, true};
  }
}

// The caller's screen in the tmux harness's terms. A BBS terminal's own colours are
// light grey on black.
inline ShownScreen ShownOn(const DoorCall& call) {
  ShownScreen shown{call.Rows(), call.Columns(),
                    std::vector<ShownCell>(call.Rows() * call.Columns())};
  const testing::TerminalEmulator& terminal = call.Terminal();
  for (int row = 1; row <= call.Rows(); ++row) {
    for (int column = 1; column <= call.Columns(); ++column) {
      const testing::TerminalEmulator::Shown& cell = terminal.At(row, column);
      int fg = cell.fg == -1 ? LightGrey : cell.fg;
      int bg = cell.bg == -1 ? Black : cell.bg;
      shown.cells[(row - 1) * call.Columns() + column - 1] = {cell.glyph, fg, bg, true};
    }
  }
  return shown;
}

// The caller's screen as plain text, rows joined by newlines.
inline std::string PlainTextOn(const DoorCall& call) {
  std::string text;
  for (int row = 1; row <= call.Rows(); ++row) {
    for (int column = 1; column <= call.Columns(); ++column) {
      AppendUtf8(text, call.Terminal().At(row, column).glyph);
    }
    text += '\n';
  }
  return text;
}

// Reads until the caller's screen shows the model's rows 1 to 24; the differences left
// when the time runs out.
inline std::string WaitUntilShows(DoorCall& call, const Screen& model) {
  std::string differences;
  call.PumpUntil([&] {
    differences = DifferencesFromModel(ShownOn(call), model);
    return differences.empty();
  });
  return differences;
}

// Reads until the caller's screen is the golden screen `name` (after `mask`).
inline void ExpectGolden(DoorCall& call, const std::string& name,
                         void (*mask)(ShownScreen&) = nullptr) {
  std::string golden = vrx::testing::ReadGolden(name);
  ASSERT_FALSE(golden.empty()) << "missing golden file " << name;
  std::string shown;
  call.PumpUntil([&] {
    ShownScreen screen = ShownOn(call);
    if (mask) mask(screen);
    shown = PaneText(screen);
    return shown == golden;
  });
  EXPECT_EQ(shown, golden) << "the caller never saw " << name << "; terminal fault: \""
                           << call.TerminalFault() << "\"";
}

// The caller's terminal as the door leaves it to the board: the last cursor command shows
// the cursor, the last colour command is a reset, and nothing but plain text (a farewell
// line) comes after them.
inline void ExpectLeftUsable(const std::string& data) {
  std::size_t cursor = data.rfind("\x1b[?25");
  ASSERT_NE(cursor, std::string::npos) << "no cursor command at all";
  EXPECT_EQ(data.substr(cursor, 6), "\x1b[?25h") << "the cursor is left hidden";
  std::string lastColours = "none";
  for (std::size_t at = data.find("\x1b["); at != std::string::npos;
       at = data.find("\x1b[", at + 1)) {
    std::size_t end = testing::CsiFinal(data, at + 2);
    if (end < data.size() && data[end] == 'm') lastColours = data.substr(at + 2, end - at - 2);
  }
  EXPECT_TRUE(lastColours == "0" || lastColours.empty()) << "last colours: " << lastColours;
  EXPECT_EQ(data.find('\x1b', cursor + 1), std::string::npos)
      << "sent after the cursor: " << data.substr(cursor);
}

// Reads until the caller's screen holds `text`.
inline bool WaitUntilText(DoorCall& call, const std::string& text) {
  return call.PumpUntil([&] { return PlainTextOn(call).find(text) != std::string::npos; });
}

}  // namespace vrx::e2e
