// The waiting rules as each of the three devices keeps them: the local terminal on a
// pseudo-terminal, a caller's connection over a socket pair, the console window over a
// fake console. One table of cases runs against all three: the small-window notice
// (keys that wait when the window shrinks, an Esc among them, keys typed at it, the
// window grown back) and the banner's limit of 15 waiting keys, which a flood fills
// and an Enter typed once the program has taken one of them has to queue behind, the
// 16th key read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/console_window_device.h"
#include "door/connection_device.h"
#include "support/socket_pair.h"
#include "terminal/posix/terminal_device.h"

namespace vrx {
namespace {

// A device as the test drives it: keys typed on its far side, its window resized, and
// enough time given for what was typed to be keys (a lone Esc waits for a quiet gap).
class Driven {
 public:
  virtual ~Driven() = default;
  virtual WaitingDevice& Device() = 0;
  virtual void Type(const std::string& keys) = 0;
  virtual void Resize(int columns, int rows) = 0;
  virtual void Settle() = 0;
};

// The console window: key reports and resizes, each handed out by one wait.
class FakeConsole : public ConsoleWindow {
 public:
  void Write(int, int, int, int, const std::vector<ConsoleCell>&) override {}
  void SetCursor(int, int, bool) override {}
  ConsoleSize Size() override { return size; }
  ConsoleInput Wait(std::optional<std::chrono::steady_clock::time_point>) override {
    if (inputs.empty()) return {};
    auto [input, next] = inputs.front();
    inputs.pop_front();
    if (input.resized) size = next;
    return input;
  }
  void Restore() override {}

  ConsoleSize size{80, 25};
  std::deque<std::pair<ConsoleInput, ConsoleSize>> inputs;
};

class DrivenConsole : public Driven {
 public:
  WaitingDevice& Device() override { return device_; }
  void Type(const std::string& keys) override {
    ConsoleInput input;
    for (char c : keys) input.keys.push_back(Report(c));
    console_.inputs.push_back({input, {}});
  }
  void Resize(int columns, int rows) override {
    console_.inputs.push_back({{{}, true, {}}, {columns, rows}});
  }
  void Settle() override {
    while (!console_.inputs.empty()) device_.Pause(0);
  }

 private:
  static ConsoleKey Report(char c) {
    if (c == '\x1b') return {VkEscape, 0, 0};
    if (c == '\r') return {VkReturn, u'\r', 0};
    return {static_cast<std::uint16_t>(c & ~0x20), static_cast<char16_t>(c), 0};
  }

  FakeConsole console_;
  ConsoleWindowDevice device_{console_};
};

class DrivenConnection : public Driven {
 public:
  DrivenConnection() {
    ConnectionSettings settings;
    settings.input = settings.output = pair_.Near();
    device_ = std::make_unique<ConnectionDevice>(settings);
  }
  WaitingDevice& Device() override { return *device_; }
  void Type(const std::string& keys) override {
    ASSERT_TRUE(pair_.WriteFar(keys));
    escTyped_ = escTyped_ || keys.find('\x1b') != std::string::npos;
  }
  // The caller's telnet client reports its window (NAWS).
  void Resize(int columns, int rows) override {
    Type({'\xFF', '\xFA', 31, 0, static_cast<char>(columns), 0, static_cast<char>(rows), '\xFF',
          '\xF0'});
  }
  // Beyond a caller's quiet gap where a lone Esc may wait for it.
  void Settle() override {
    device_->Pause(escTyped_ ? 45'000 : 1'000);
    escTyped_ = false;
    pair_.ReadFar();
  }

 private:
  testing::SocketPair pair_;
  std::unique_ptr<ConnectionDevice> device_;
  bool escTyped_ = false;
};

// The terminal device takes standard input and output: a pseudo-terminal's program side
// stands in for them while the device lives. Its other side answers the status request
// behind each frame, as a terminal does.
class DrivenTerminal : public Driven {
 public:
  DrivenTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    int terminal = open(ptsname(master_), O_RDWR | O_NOCTTY);
    Resize(80, 25);
    savedInput_ = dup(StandardInput);
    savedOutput_ = dup(StandardOutput);
    dup2(terminal, StandardInput);
    dup2(terminal, StandardOutput);
    close(terminal);
    setenv("TERM", "xterm", 1);
    answering_ = std::thread([this] { Answer(); });
    device_ = std::make_unique<TerminalDevice>();
  }
  ~DrivenTerminal() override {
    device_.reset();
    dup2(savedInput_, StandardInput);
    dup2(savedOutput_, StandardOutput);
    close(savedInput_);
    close(savedOutput_);
    done_ = true;
    answering_.join();
    close(master_);
  }
  WaitingDevice& Device() override { return *device_; }
  void Type(const std::string& keys) override {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<long>(keys.size()));
  }
  // The size set, and the signal a terminal sends its foreground job.
  void Resize(int columns, int rows) override {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
    if (device_) raise(SIGWINCH);
  }
  // Beyond the terminal's quiet gap for a lone Esc.
  void Settle() override { device_->Pause(6'000); }

 private:
  void Answer() {
    std::string seen;
    char bytes[4096];
    while (!done_) {
      pollfd in{master_, POLLIN, 0};
      if (poll(&in, 1, 10) != 1) continue;
      long count = read(master_, bytes, sizeof bytes);
      if (count <= 0) continue;
      seen.append(bytes, static_cast<std::size_t>(count));
      for (std::size_t at; (at = seen.find("\x1b[5n")) != std::string::npos;) {
        seen.erase(0, at + 4);
        if (write(master_, "\x1b[0n", 4) != 4) return;
      }
      if (seen.size() > 4) seen.erase(0, seen.size() - 4);
    }
  }

  int master_ = -1;
  int savedInput_ = -1;
  int savedOutput_ = -1;
  std::atomic<bool> done_ = false;
  std::thread answering_;
  std::unique_ptr<TerminalDevice> device_;
};

enum class Kind { Terminal, Connection, ConsoleWindow };

std::unique_ptr<Driven> Drive(Kind kind) {
  switch (kind) {
    case Kind::Terminal:
      return std::make_unique<DrivenTerminal>();
    case Kind::Connection:
      return std::make_unique<DrivenConnection>();
    case Kind::ConsoleWindow:
      return std::make_unique<DrivenConsole>();
  }
  return nullptr;
}

// What the test does on the device's far side, or asks of it.
struct Step {
  enum { Type, Shrink, Grow, Settle, Limit, Take } what;
  std::string keys;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  std::vector<Key> read;  // what the program reads (Take), then all that waits at the end
};

const Step Shrink{Step::Shrink, {}};
const Step Grow{Step::Grow, {}};
const Step Settle{Step::Settle, {}};
Step Type(std::string keys) {
  return {Step::Type, std::move(keys)};
}

std::vector<Key> FifteenXThenEnter() {
  std::vector<Key> keys(15, CharKey('x'));
  keys.push_back(CharKey(Enter));
  return keys;
}

// clang-format off
const Case Cases[] = {
  {"keys waiting when the window shrinks are dropped",
   {Type("ab"), Settle, Shrink, Settle, Grow, Settle, Type("c")},              {CharKey('c')}},
  {"an Esc waiting when the window shrinks is kept",
   {Type("a\x1b"), Settle, Shrink, Settle},                                    {CharKey(Escape)}},
  {"at the notice keys are dropped and Esc gets through",
   {Shrink, Settle, Type("b\x1b"), Settle},                                    {CharKey(Escape)}},
  {"grown back, keys are keys again",
   {Shrink, Settle, Grow, Settle, Type("d")},                                  {CharKey('d')}},
  {"a flood at the banner keeps 15 keys; the Enter typed after it comes next",
   {{Step::Limit, {}}, Type(std::string(1000, 'x') + "\r"), Settle, {Step::Take, {}}, Type("\r")},
   FifteenXThenEnter()},
};
// clang-format on

class WaitingRulesTest : public ::testing::TestWithParam<Kind> {};

TEST_P(WaitingRulesTest, EachDeviceKeepsTheNoticeAndTheKeyLimitAlike) {
  for (const Case& c : Cases) {
    std::vector<Key> read;
    {
      std::unique_ptr<Driven> driven = Drive(GetParam());
      WaitingDevice& device = driven->Device();
      for (const Step& step : c.steps) {
        switch (step.what) {
          case Step::Type:
            driven->Type(step.keys);
            break;
          case Step::Shrink:
            driven->Resize(60, 20);
            break;
          case Step::Grow:
            driven->Resize(80, 25);
            break;
          case Step::Settle:
            driven->Settle();
            device.KeyWaiting();  // what came is read, and waits
            break;
          case Step::Limit:
            device.SetWaitingKeyLimit(15);
            break;
          case Step::Take:
            read.push_back(device.PollKey());
            break;
        }
      }
      driven->Settle();
      for (Key key = device.PollKey(); !key.empty(); key = device.PollKey()) read.push_back(key);
    }
    // Checked once the terminal device has given standard output back.
    EXPECT_EQ(read, c.read) << c.name;
  }
}

std::string NameOf(const ::testing::TestParamInfo<Kind>& info) {
  constexpr const char* Names[] = {"Terminal", "Connection", "ConsoleWindow"};
  return Names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Devices, WaitingRulesTest,
                         ::testing::Values(Kind::Terminal, Kind::Connection, Kind::ConsoleWindow),
                         NameOf);

}  // namespace
}  // namespace vrx
