// The tmux harness's longer parts, compiled once for every end-to-end test.
#include "e2e/tmux_harness.h"

namespace vrx::e2e {

std::vector<std::string> ValgrindCommand(const std::filesystem::path& log) {
  return {"valgrind",
          "--quiet",
          "--error-exitcode=99",
          "--leak-check=full",
          "--show-leak-kinds=definite,indirect,possible",
          "--errors-for-leak-kinds=definite,indirect,possible",
          "--log-file=" + log.string()};
}

CommandResult RunCommand(std::vector<std::string> argv,
                         const std::vector<std::string>& environment) {
  std::filesystem::path outPath =
      std::filesystem::temp_directory_path() / ("vrxapp-cmd-" + std::to_string(getpid()) + ".out");
  std::filesystem::path errPath = outPath;
  errPath.replace_extension(".err");
  std::filesystem::path valgrindLog = outPath;
  valgrindLog.replace_extension(".valgrind");
  bool checked = UnderValgrind() && !argv.empty() && argv[0] == VRXAPP_BINARY;
  if (checked) {
    std::vector<std::string> wrapped = ValgrindCommand(valgrindLog);
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    argv = std::move(wrapped);
  }
  pid_t child = fork();
  if (child == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0), dup2(out, 1), dup2(err, 2);
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  auto slurp = [](const std::filesystem::path& path) {
    std::string text = testing::ReadWholeFile(path);
    std::filesystem::remove(path);
    return text;
  };
  if (checked) {
    ExpectCleanValgrindLog(valgrindLog);
    std::filesystem::remove(valgrindLog);
  }
  CommandResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  return result;
}

ShownScreen ParseCapture(std::string_view capture, int rows, int columns, testing::Pen defaults) {
  ShownScreen screen{rows, columns, std::vector<ShownCell>(rows * columns)};
  testing::Pen pen;
  int row = 1, column = 1;
  for (std::size_t i = 0; i < capture.size() && row <= rows;) {
    auto b = static_cast<unsigned char>(capture[i]);
    if (b == '\n') {
      ++row, column = 1, ++i;
      continue;
    }
    if (b == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end = testing::CsiFinal(capture, i + 2);
      if (end < capture.size() && capture[end] == 'm') {
        std::vector<int> n = testing::CsiNumbers(capture.substr(i + 2, end - i - 2));
        for (std::size_t k = 0; k < n.size();) k += std::max<std::size_t>(pen.Apply(n, k), 1);
      }
      i = end + 1;
      continue;
    }
    Utf8Char glyph = DecodeUtf8(capture, i);
    i += glyph.length;
    char32_t codePoint = glyph.Whole() ? glyph.codePoint : U'\uFFFD';
    if (column > columns) continue;
    testing::Pen shown = pen;
    if (shown.fg == -1) shown.fg = defaults.fg;
    if (shown.bg == -1) shown.bg = defaults.bg;
    screen.cells[(row - 1) * columns + column - 1] =
        ShownCell{codePoint, shown.ShownForeground(), shown.bg, true};
    ++column;
  }
  return screen;
}

std::string DifferencesFromModel(const ShownScreen& shown, const Screen& model) {
  std::ostringstream out;
  int differences = 0;
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& want = model.At(row, column);
      const ShownCell& got = shown.At(row, column);
      char32_t glyph = GlyphOf(want.ch);
      bool blank = glyph == U' ' || glyph == U'\u00A0';
      bool same = got.reported
                      ? got.glyph == glyph && got.bg == want.bg && (blank || got.fg == want.fg)
                      : glyph == U' ';
      if (same) continue;
      if (++differences <= 12) {
        out << "row " << row << " column " << column << ": model U+" << std::hex
            << static_cast<unsigned>(glyph) << std::dec << " fg " << int(want.fg) << " bg "
            << int(want.bg) << ", tmux " << (got.reported ? "" : "(not reported) ") << "U+"
            << std::hex << static_cast<unsigned>(got.glyph) << std::dec << " fg " << got.fg
            << " bg " << got.bg << "\n";
      }
    }
  }
  if (differences > 12) out << "… " << differences << " cells in all\n";
  return out.str();
}

std::string PaneText(const ShownScreen& shown) {
  ScreenText text;
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const ShownCell& cell = shown.At(row, column);
      text.At(row, column) = cell.reported ? TextCell{cell.glyph, cell.fg, cell.bg} : TextCell{};
    }
  }
  return WriteScreenText(text);
}

int RowBelowText(const Screen& model) {
  int lowest = 0;
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& cell = model.At(row, column);
      if (GlyphOf(cell.ch) != U' ' || cell.bg != Black) lowest = row;
    }
  }
  return lowest + 1;
}

Screen BannerFilledModel() {
  ScriptedRun banner = RunScripted({ExtendedKey(ScanDown), CharKey(Enter)}, 60);
  std::vector<std::size_t> longPauses;
  for (std::size_t i = 0; i < banner.pauses.size(); ++i) {
    if (banner.pauses[i] == HoldPause) longPauses.push_back(i);
  }
  if (longPauses.size() < 2) return {};
  return banner.screensAtPauses[longPauses[1]];
}

std::string TmuxKeyName(const Key& key) {
  // clang-format off
  struct Name { Key key; const char* name; };
  static const Name names[] = {
    {CharKey(Enter), "Enter"}, {CharKey(Escape), "Escape"}, {CharKey(Tab), "Tab"},
    {CharKey(Backspace), "BSpace"},
    {ExtendedKey(ScanUp), "Up"},     {ExtendedKey(ScanDown), "Down"},
    {ExtendedKey(ScanLeft), "Left"}, {ExtendedKey(ScanRight), "Right"},
    {ExtendedKey(ScanHome), "Home"}, {ExtendedKey(ScanEnd), "End"},
    {ExtendedKey(ScanPgUp), "PPage"}, {ExtendedKey(ScanPgDn), "NPage"},
    {ExtendedKey(ScanIns), "IC"},    {ExtendedKey(ScanDel), "DC"},
    {ExtendedKey(ScanF1), "F1"},     {ExtendedKey(ScanF2), "F2"},
    {ExtendedKey(ScanF10), "F10"},   {ExtendedKey(ScanF12), "F12"},
  };
  // clang-format on
  for (const Name& name : names) {
    if (name.key == key) return name.name;
  }
  return {};
}

TmuxSession::TmuxSession(PaneTerminal terminal) : terminal_(std::move(terminal)) {
  static std::atomic<int> sessions{0};
  socket_ = "vrxapp-e2e-" + std::to_string(getpid()) + "-" + std::to_string(sessions++);
  char pattern[] = "/tmp/vrxapp-e2e-XXXXXX";
  dir_ = mkdtemp(pattern);
  std::filesystem::create_directory(Dir());
}

TmuxSession::~TmuxSession() {
  // The log is complete only once the program has ended.
  if (UnderValgrind() && Exited()) ExpectCleanValgrindLog(dir_ / "valgrind.log");
  Tmux({"kill-server"});
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

bool TmuxSession::Start(const std::vector<std::string>& arguments) {
  WriteScripts(arguments);
  if (!NewSession("sh " + (dir_ / "run.sh").string())) return false;
  return WaitUntilRunning();
}

bool TmuxSession::StartCommand(const std::string& commandLine) {
  WriteTmuxConf();
  WriteRunScript(commandLine);
  if (!NewSession("sh " + (dir_ / "run.sh").string())) return false;
  return WaitUntilRunning();
}

bool TmuxSession::StartInJobControlShell() {
  WriteScripts({});
  if (!NewSession("env PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i")) return false;
  SendLine("sh '" + (dir_ / "run.sh").string() + "'");
  return WaitUntilRunning();
}

bool TmuxSession::StartInBackgroundThenForeground() {
  WriteScripts({});
  if (!NewSession("env PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i")) return false;
  SendLine("sh '" + (dir_ / "run.sh").string() + "' &");
  if (!WaitFor([&] { return Stopped(); })) return false;
  shellSettings_ = SttyOfShellCommand();
  SendLine("fg");
  return WaitFor([&] { return Exited() || SttyNow() != shellSettings_; }) && !Exited();
}

void TmuxSession::SendKeys(const std::vector<Key>& keys) {
  std::vector<std::string> command;
  std::string literal;
  auto flushLiteral = [&] {
    if (literal.empty()) return;
    if (!command.empty()) command.push_back(";");
    command.insert(command.end(), {"send-keys", "-t", "e2e", "-l", literal});
    literal.clear();
  };
  auto flush = [&] {
    flushLiteral();
    if (!command.empty()) Tmux(command);
    command.clear();
  };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::string name = TmuxKeyName(keys[i]);
    if (name.empty() || name == "Enter" || name == "Tab") {
      // Enter and Tab are the bytes CR and HT, not the glyphs CP437 shows for them.
      literal += name.empty() ? Cp437ToUtf8(keys[i]) : keys[i];
      continue;
    }
    flushLiteral();
    if (!command.empty()) command.push_back(";");
    command.insert(command.end(), {"send-keys", "-t", "e2e", name});
  }
  flush();
}

void TmuxSession::SendBytes(std::string_view bytes) {
  std::vector<std::string> command = {"send-keys", "-t", "e2e", "-H"};
  for (unsigned char b : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", b);
    command.push_back(hex);
  }
  Tmux(command);
}

void TmuxSession::SendSignal(int signal) const {
  std::optional<pid_t> program = ProgramPid();
  if (!program) {
    ADD_FAILURE() << "the program is not running";
    return;
  }
  kill(*program, signal);
}

std::string TmuxSession::WaitUntilShows(const Screen& model) {
  std::string differences;
  WaitFor([&] {
    differences = DifferencesFromModel(Capture(), model);
    return differences.empty();
  });
  return differences;
}

std::pair<int, int> TmuxSession::Cursor() const {
  std::string position =
      Tmux({"display-message", "-p", "-t", "e2e", "#{cursor_y} #{cursor_x}"}).out;
  std::istringstream in(position);
  int y = -1, x = -1;
  in >> y >> x;
  return {y + 1, x + 1};
}

std::string TmuxSession::SttyNow() const {
  std::string tty = Tmux({"display-message", "-p", "-t", "e2e", "#{pane_tty}"}).out;
  if (!tty.empty() && tty.back() == '\n') tty.pop_back();
  return RunCommand({"stty", "-g", "-F", tty}).out;
}

bool TmuxSession::Stopped() const {
  pid_t pid = Pid();
  if (pid <= 0) return false;
  std::string stat = testing::ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  std::size_t close = stat.rfind(')');
  return close != std::string::npos && stat.substr(close + 2, 1) == "T";
}

void TmuxSession::SetOutputStopped(bool stopped) const {
  std::string tty = Tmux({"display-message", "-p", "-t", "e2e", "#{pane_tty}"}).out;
  if (!tty.empty() && tty.back() == '\n') tty.pop_back();
  int fd = open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << tty;
  EXPECT_EQ(tcflow(fd, stopped ? TCOOFF : TCOON), 0);
  close(fd);
}

std::string TmuxSession::SttyOfShellCommand() {
  std::filesystem::path file = dir_ / "stty.shell";
  std::filesystem::remove(file);
  SendLine("stty -g > '" + file.string() + ".tmp' && mv '" + file.string() + ".tmp' '" +
           file.string() + "'");
  WaitFor([&] { return std::filesystem::exists(file); });
  return ReadFile("stty.shell");
}

void TmuxSession::WriteTmuxConf() {
  std::ofstream(dir_ / "tmux.conf") << "set -g status off\n"
                                       "set -g default-terminal tmux-256color\n"
                                       "set -g remain-on-exit on\n";
}

void TmuxSession::WriteScripts(const std::vector<std::string>& arguments) {
  WriteTmuxConf();
  std::string command = "TERM='" + terminal_.term + "' ";
  if (!terminal_.colorTerm.empty()) command += "COLORTERM='" + terminal_.colorTerm + "' ";
  // The shell that notes its pid becomes the program, so the pid is the program's.
  std::string limits = limits_;
  if (openFileLimit_ > 0) limits += "\n ulimit -n " + std::to_string(openFileLimit_);
  command += "sh -c 'echo $$ > ../pid; " + limits + "\n exec \"$0\" \"$@\"' ";
  if (UnderValgrind()) {
    for (const std::string& word : ValgrindCommand(dir_ / "valgrind.log")) {
      command += "'" + word + "' ";
    }
  }
  command += "'" + std::string(VRXAPP_BINARY) + "'";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  WriteRunScript(command);
}

void TmuxSession::WriteRunScript(const std::string& command) {
  // The marker shows that the pane was not touched when the program refuses to start.
  std::ofstream(dir_ / "run.sh") << "cd '" << Dir().string() << "'\n"
                                 << "unset COLORTERM\n"
                                 // A Ctrl+C that reaches the shell must not stop it
                                 // recording what became of the program.
                                 << "trap : INT TERM\n"
                                 << "printf '" << Marker << "'\n"
                                 << "stty -g > ../stty.before\n"
                                 << command << (stderrOnPane_ ? "" : " 2> ../stderr") << "\n"
                                 << "echo $? > ../status.tmp\n"
                                 << "stty -g > ../stty.after\n"
                                 << "mv ../status.tmp ../status\n"
                                 << "exec sleep 60\n";
}

bool TmuxSession::NewSession(const std::string& command) {
  CommandResult started =
      RunCommand({"env", "-u", "TMUX", "LC_ALL=C.UTF-8", "tmux", "-L", socket_, "-f",
                  (dir_ / "tmux.conf").string(), "new-session", "-d", "-s", "e2e", "-x",
                  std::to_string(startColumns_), "-y", std::to_string(startRows_), command});
  if (started.status != 0) ADD_FAILURE() << "tmux new-session failed: " << started.err;
  return started.status == 0;
}

bool TmuxSession::WaitUntilRunning() {
  return WaitFor([this] {
           if (Exited()) return true;
           std::string before = SttyBefore();
           if (before.empty()) return false;
           std::string settings = SttyNow();
           return !settings.empty() && settings != before;
         }) &&
         !Exited();
}

CommandResult TmuxSession::Tmux(const std::vector<std::string>& arguments) const {
  std::vector<std::string> command = {"env", "-u", "TMUX", "LC_ALL=C.UTF-8", "tmux", "-L", socket_};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommand(command);
}

std::optional<pid_t> TmuxSession::ProgramPid() const {
  std::string shell = Tmux({"display-message", "-p", "-t", "e2e", "#{pane_pid}"}).out;
  if (shell.empty()) return std::nullopt;
  pid_t parent = std::stoi(shell);
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // pid (command) state ppid ...: the command may hold blanks, so read past its ')'.
    std::string stat = testing::ReadWholeFile(entry.path() / "stat");
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    if (fields >> state >> ppid && ppid == parent) return std::stoi(name);
  }
  return std::nullopt;
}

bool ExpectEndedAsModel(TmuxSession& session, const ScriptedRun& expected) {
  std::optional<int> status = session.WaitForExit();
  EXPECT_TRUE(status.has_value()) << "still running; the pane shows:\n" << session.CapturePlain();
  if (!status) return false;
  EXPECT_EQ(*status, expected.exitStatus) << session.Stderr();
  EXPECT_EQ(DifferencesFromModel(session.Capture(), expected.screen), "");
  EXPECT_EQ(session.FilesWritten(), expected.files);
  return true;
}

}  // namespace vrx::e2e
