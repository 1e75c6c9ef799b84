// The door harness's longer parts, compiled once for every end-to-end test.
#include "e2e/door_harness.h"

namespace vrx::e2e {

DoorPlace::DoorPlace() {
  char pattern[] = "/tmp/vrxapp-door-XXXXXX";
  base_ = mkdtemp(pattern);
  std::filesystem::create_directory(RunDir());
  std::filesystem::create_directory(AppsDir());
}

DoorStart DoorPlace::Start(std::vector<std::string> arguments) const {
  DoorStart start;
  start.arguments = std::move(arguments);
  start.directory = RunDir();
  start.stderrPath = base_ / "stderr";
  if (UnderValgrind()) start.wrapper = ValgrindCommand(ValgrindLog());
  return start;
}

DoorStart DoorPlace::Telnet(const std::vector<std::string>& more) const {
  std::vector<std::string> arguments = {"--telnet", "--dir", AppsDir().string()};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return Start(arguments);
}

DoorSession::~DoorSession() {
  std::optional<door::DoorExit> exit = exit_;
  call.reset();
  if (UnderValgrind() && exit && exit->exited) ExpectCleanValgrindLog(place.ValgrindLog());
}

int FreePort() {
  sockaddr_in address{};
  close(door::ListenOnLoopback(address));
  return ntohs(address.sin_port);
}

bool Listening(int port) {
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

std::optional<int> ListeningChild::WaitForExit(std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!Ended()) {
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    usleep(20000);
  }
  return status_;
}

bool ListeningChild::Ended() {
  if (pid_ <= 0) return true;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  pid_ = -1;
  return true;
}

void ListeningChild::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string RecordOn(const std::string& err) {
  static const std::regex line(
      "vrxapp: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ (node [^:]*?)(?: from "
      "(?:\\[[^\\]]*\\]|[^ :]+):\\d+)?(: [^\n]*)\n");
  std::smatch match;
  if (!std::regex_match(err, match, line)) return "not one record: " + err;
  return std::string(match[1]) + std::string(match[2]);
}

std::string AddressOn(const std::string& err) {
  static const std::regex from(" from ((?:\\[[^\\]]*\\]|[^ :]+):\\d+): ");
  std::smatch match;
  return std::regex_search(err, match, from) ? std::string(match[1]) : "";
}

void BlankBannerWindow(ShownScreen& shown) {
  for (int column = 32; column <= 44; ++column) {
    shown.cells[(20 - 1) * ScreenColumns + column - 1] = {U' ', -1, Black, true};
  }
}

ShownScreen ShownOn(const DoorCall& call) {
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

std::string PlainTextOn(const DoorCall& call) {
  std::string text;
  for (int row = 1; row <= call.Rows(); ++row) {
    for (int column = 1; column <= call.Columns(); ++column) {
      AppendUtf8(text, call.Terminal().At(row, column).glyph);
    }
    text += '\n';
  }
  return text;
}

std::string WaitUntilShows(DoorCall& call, const Screen& model) {
  std::string differences;
  call.PumpUntil([&] {
    differences = DifferencesFromModel(ShownOn(call), model);
    return differences.empty();
  });
  return differences;
}

void ExpectGolden(DoorCall& call, const std::string& name, void (*mask)(ShownScreen&)) {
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

void ExpectLeftUsable(const std::string& data) {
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

bool ExpectEndedAsModel(DoorSession& session, const ScriptedRun& expected) {
  door::DoorExit exit = session.WaitForExit();
  EXPECT_TRUE(exit.exited) << "still running";
  if (!exit.exited) return false;
  EXPECT_EQ(exit.status, expected.exitStatus) << session->Stderr();
  EXPECT_EQ(DifferencesFromModel(ShownOn(*session), expected.screen), "");
  EXPECT_EQ(FilesIn(session.place.AppsDir()), expected.files);
  return true;
}

}  // namespace vrx::e2e
