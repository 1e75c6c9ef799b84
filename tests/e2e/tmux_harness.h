// Runs build/vrxapp inside a tmux server of its own (own socket, own directory, a
// detached 80×25 pane) and reads the pane back with its colours, so that tests can
// hold what a real terminal shows against the model the scripted device computes
// for the same keys. Each session is independent: tests may run in parallel.
// With VRXAPP_E2E_VALGRIND=1 every run of the program goes through valgrind's
// memcheck, and a run whose log shows an invalid access or a leak fails its test.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/cp437.h"
#include "console/screen_text.h"
#include "console/utf8.h"
#include "device/presenter.h"
#include "e2e/scripted_run.h"
#include "flow/driver.h"
#include "support/ansi_sequences.h"
#include "support/scratch_directory.h"
#include "support/scripted_device.h"
#include "support/whole_file.h"

namespace vrx::e2e {

inline bool UnderValgrind() {
  const char* wanted = std::getenv("VRXAPP_E2E_VALGRIND");
  return wanted && *wanted == '1';
}

// The words that put a program run under memcheck, its report going to `log`.
inline std::vector<std::string> ValgrindCommand(const std::filesystem::path& log) {
  return {"valgrind",
          "--quiet",
          "--error-exitcode=99",
          "--leak-check=full",
          "--show-leak-kinds=definite,indirect,possible",
          "--errors-for-leak-kinds=definite,indirect,possible",
          "--log-file=" + log.string()};
}

// A run under memcheck reports nothing when it found nothing.
inline void ExpectCleanValgrindLog(const std::filesystem::path& log) {
  EXPECT_EQ(testing::ReadWholeFile(log), "") << "valgrind found faults in the program";
}

struct CommandResult {
  int status = -1;  // the exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs argv with stdin from /dev/null (unless `input` names a file), collecting
// stdout and stderr; extra environment entries are "NAME=value".
inline CommandResult RunCommand(std::vector<std::string> argv,
                                const std::vector<std::string>& environment = {}) {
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

inline bool TmuxAvailable() {
  return RunCommand({"tmux", "-V"}).status == 0;
}

// One cell as tmux shows it. Colours are PC colour numbers; -1 is the terminal's
// default colour, -2 a colour outside the PC palette.
struct ShownCell {
  char32_t glyph = U' ';
  int fg = -1;
  int bg = -1;
  bool reported = false;  // false past the end of what capture-pane gave for the row
};

struct ShownScreen {
  int rows = 0;
  int columns = 0;
  std::vector<ShownCell> cells;
  const ShownCell& At(int row, int column) const { return cells[(row - 1) * columns + column - 1]; }
};

// Reads `capture-pane -e -p -N`: glyphs and SGR escapes, the colour state running on
// from one row to the next as tmux writes it. The pane's own colours are taken as
// `defaults` (a Pen of -1: left as the default colour).
inline ShownScreen ParseCapture(std::string_view capture, int rows, int columns,
                                testing::Pen defaults = {}) {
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

// The cells of rows 1 to 24 where the pane does not show the model, one per line (up
// to a dozen); empty when it shows the model exactly. The foreground under a blank
// does not show and is not compared. tmux does not report the cells a row ends with
// when they were erased rather than written; those must be blank in the model, and
// their background cannot be checked.
inline std::string DifferencesFromModel(const ShownScreen& shown, const Screen& model) {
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

// The pane in the format of golden files (Screen::ToText), so that it can be held
// against one as plain text: the glyphs of rows 1 to 24 as shown, a foreground map
// ("." under a blank) and a background map, "?" for a colour outside the PC palette or
// the terminal's default. A cell tmux does not report is an erased one: blank on black.
inline std::string PaneText(const ShownScreen& shown) {
  ScreenText text;
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const ShownCell& cell = shown.At(row, column);
      text.At(row, column) = cell.reported ? TextCell{cell.glyph, cell.fg, cell.bg} : TextCell{};
    }
  }
  return WriteScreenText(text);
}

// The row the shell prompt starts on after the run: below the lowest row holding text
// (a glyph, or a coloured background), or row 1 when there is none.
inline int RowBelowText(const Screen& model) {
  int lowest = 0;
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& cell = model.At(row, column);
      if (GlyphOf(cell.ch) != U' ' || cell.bg != Black) lowest = row;
    }
  }
  return lowest + 1;
}

// The model of the information screen while "Smack it!" fills the banner's window:
// the screen at the first long pause after the title's.
inline Screen BannerFilledModel() {
  ScriptedRun banner = RunScripted({ExtendedKey(ScanDown), CharKey(Enter)}, 60);
  std::vector<std::size_t> longPauses;
  for (std::size_t i = 0; i < banner.pauses.size(); ++i) {
    if (banner.pauses[i] == HoldPause) longPauses.push_back(i);
  }
  if (longPauses.size() < 2) return {};
  return banner.screensAtPauses[longPauses[1]];
}

// How the pane presents itself to the program.
struct PaneTerminal {
  std::string term = "tmux-256color";
  std::string colorTerm;  // COLORTERM, e.g. "truecolor"; empty leaves it unset
};

inline void PrintTo(const PaneTerminal& terminal, std::ostream* out) {
  *out << "TERM=" << terminal.term;
  if (!terminal.colorTerm.empty()) *out << " COLORTERM=" << terminal.colorTerm;
}

// tmux's name for a key, or empty for a character typed literally.
inline std::string TmuxKeyName(const Key& key) {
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

class TmuxSession {
 public:
  static constexpr int Columns = 80;
  static constexpr int Rows = 25;

  explicit TmuxSession(PaneTerminal terminal = {}) : terminal_(std::move(terminal)) {
    static std::atomic<int> sessions{0};
    socket_ = "vrxapp-e2e-" + std::to_string(getpid()) + "-" + std::to_string(sessions++);
    char pattern[] = "/tmp/vrxapp-e2e-XXXXXX";
    dir_ = mkdtemp(pattern);
    std::filesystem::create_directory(Dir());
  }

  ~TmuxSession() {
    // The log is complete only once the program has ended.
    if (UnderValgrind() && Exited()) ExpectCleanValgrindLog(dir_ / "valgrind.log");
    Tmux({"kill-server"});
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The directory the program runs in, where it writes its file and nothing else is.
  std::filesystem::path Dir() const { return dir_ / "work"; }

  // Starts the program in a fresh pane and returns once it has taken the terminal into
  // raw mode, so that every key sent from then on reaches it as a key. False when it
  // did not get that far (it refused to start, say) within the time allowed.
  bool Start(const std::vector<std::string>& arguments = {}) {
    WriteScripts(arguments);
    if (!NewSession("sh " + (dir_ / "run.sh").string())) return false;
    return WaitUntilRunning();
  }

  // Starts a command line of the shell in the pane in place of the program (a client
  // that reaches it, say), as Start does.
  bool StartCommand(const std::string& commandLine) {
    WriteTmuxConf();
    WriteRunScript(commandLine);
    if (!NewSession("sh " + (dir_ / "run.sh").string())) return false;
    return WaitUntilRunning();
  }

  // Starts the program as a job of an interactive shell in the pane, so that it can be
  // suspended and brought back with the shell's fg.
  bool StartInJobControlShell() {
    WriteScripts({});
    if (!NewSession("env PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i")) return false;
    SendLine("sh '" + (dir_ / "run.sh").string() + "'");
    return WaitUntilRunning();
  }

  // Leaves the program's standard error on the pane instead of collecting it; call
  // before starting.
  void KeepStderrOnPane() { stderrOnPane_ = true; }

  // Starts the program as a background job of an interactive shell (`&`), which must
  // stop it before it touches the terminal; the shell's fg then brings it in. The
  // settings the shell gives its commands are kept (ShellSettings).
  bool StartInBackgroundThenForeground() {
    WriteScripts({});
    if (!NewSession("env PS1='$ ' HISTFILE=/dev/null bash --norc --noprofile -i")) return false;
    SendLine("sh '" + (dir_ / "run.sh").string() + "' &");
    if (!WaitFor([&] { return Stopped(); })) return false;
    shellSettings_ = SttyOfShellCommand();
    SendLine("fg");
    return WaitFor([&] { return Exited() || SttyNow() != shellSettings_; }) && !Exited();
  }

  // Types keys into the pane, characters in runs.
  void SendKeys(const std::vector<Key>& keys) {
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

  // Writes bytes to the pane as a terminal would send them, in one go.
  void SendBytes(std::string_view bytes) {
    std::vector<std::string> command = {"send-keys", "-t", "e2e", "-H"};
    for (unsigned char b : bytes) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", b);
      command.push_back(hex);
    }
    Tmux(command);
  }

  // Sends one key by tmux's name for it, e.g. "C-c" or "C-z".
  void SendTmuxKey(const std::string& name) { Tmux({"send-keys", "-t", "e2e", name}); }

  // Types a command line into the pane's shell.
  void SendLine(const std::string& line) {
    Tmux({"send-keys", "-t", "e2e", "-l", line, ";", "send-keys", "-t", "e2e", "Enter"});
  }

  void Resize(int columns, int rows) {
    Tmux({"resize-window", "-t", "e2e", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  }

  // Sends a signal to the program itself, not to the shell that waits for it.
  void SendSignal(int signal) const {
    std::optional<pid_t> program = ProgramPid();
    if (!program) {
      ADD_FAILURE() << "the program is not running";
      return;
    }
    kill(*program, signal);
  }

  // Opens the pane at this size instead of Columns×Rows; call before Start.
  void OpenAtSize(int columns, int rows) {
    startColumns_ = columns;
    startRows_ = rows;
  }

  // Runs the program with room for no more than `count` open files; call before Start.
  void LimitOpenFiles(int count) { openFileLimit_ = count; }

  bool Exited() const { return std::filesystem::exists(dir_ / "status"); }

  // The program's exit status once it has ended; nullopt if it is still running when
  // the time allowed runs out.
  std::optional<int> WaitForExit() {
    if (!WaitFor([this] { return Exited(); })) return std::nullopt;
    return std::stoi(ReadFile("status"));
  }

  // Waits until the pane shows the model's rows 1 to 24; the differences left when
  // the time runs out, empty when it showed the model.
  std::string WaitUntilShows(const Screen& model) {
    std::string differences;
    WaitFor([&] {
      differences = DifferencesFromModel(Capture(), model);
      return differences.empty();
    });
    return differences;
  }

  // Captures the pane until `shows` holds for the capture or the time runs out, and
  // returns the last capture.
  template <typename Condition>
  ShownScreen WaitUntilCapture(Condition shows) {
    ShownScreen shown;
    WaitFor([&] {
      shown = Capture();
      return shows(shown);
    });
    return shown;
  }

  // Waits until the pane's plain text holds `text`; false when the time runs out.
  bool WaitUntilText(const std::string& text) {
    return WaitFor([&] { return CapturePlain().find(text) != std::string::npos; });
  }

  ShownScreen Capture() const {
    return ParseCapture(Tmux({"capture-pane", "-t", "e2e", "-p", "-e", "-N"}).out, Rows, Columns,
                        defaults_);
  }

  // The pane stands for a terminal whose own colours, the ones a reset gives, are these:
  // a caller's ANSI-BBS terminal shows light grey on black.
  void TakeDefaultColorsAs(int foreground, int background) {
    defaults_.fg = foreground;
    defaults_.bg = background;
  }

  std::string CapturePlain() const { return Tmux({"capture-pane", "-t", "e2e", "-p"}).out; }

  // The cursor as (row, column), counted from 1.
  std::pair<int, int> Cursor() const {
    std::string position =
        Tmux({"display-message", "-p", "-t", "e2e", "#{cursor_y} #{cursor_x}"}).out;
    std::istringstream in(position);
    int y = -1, x = -1;
    in >> y >> x;
    return {y + 1, x + 1};
  }

  bool CursorShown() const {
    return Tmux({"display-message", "-p", "-t", "e2e", "#{cursor_flag}"}).out == "1\n";
  }

  // The pane terminal's settings as `stty -g` gives them now.
  std::string SttyNow() const {
    std::string tty = Tmux({"display-message", "-p", "-t", "e2e", "#{pane_tty}"}).out;
    if (!tty.empty() && tty.back() == '\n') tty.pop_back();
    return RunCommand({"stty", "-g", "-F", tty}).out;
  }

  // Shell words run just before the program takes over, e.g. "ulimit -f 0"; call
  // before Start.
  void SetLimits(std::string limits) { limits_ = std::move(limits); }

  // The program's process id, once it runs.
  pid_t Pid() const { return static_cast<pid_t>(std::atoi(ReadFile("pid").c_str())); }

  std::string ShellSettings() const { return shellSettings_; }

  // The program is stopped (state T in /proc).
  bool Stopped() const {
    pid_t pid = Pid();
    if (pid <= 0) return false;
    std::string stat = testing::ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    std::size_t close = stat.rfind(')');
    return close != std::string::npos && stat.substr(close + 2, 1) == "T";
  }

  // Stops and starts the pane terminal's output, as Ctrl+S and Ctrl+Q would: while it
  // is stopped, whatever the program writes waits in the terminal, and a write that
  // finds no room blocks.
  void SetOutputStopped(bool stopped) const {
    std::string tty = Tmux({"display-message", "-p", "-t", "e2e", "#{pane_tty}"}).out;
    if (!tty.empty() && tty.back() == '\n') tty.pop_back();
    int fd = open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << tty;
    EXPECT_EQ(tcflow(fd, stopped ? TCOOFF : TCOON), 0);
    close(fd);
  }

  // The settings the pane's interactive shell gives a command it runs, read by such a
  // command.
  std::string SttyOfShellCommand() {
    std::filesystem::path file = dir_ / "stty.shell";
    std::filesystem::remove(file);
    SendLine("stty -g > '" + file.string() + ".tmp' && mv '" + file.string() + ".tmp' '" +
             file.string() + "'");
    WaitFor([&] { return std::filesystem::exists(file); });
    return ReadFile("stty.shell");
  }

  std::string SttyBefore() const { return ReadFile("stty.before"); }
  std::string SttyAfter() const { return ReadFile("stty.after"); }
  std::string Stderr() const { return ReadFile("stderr"); }
  // The files the program left in its directory, by name.
  std::map<std::string, std::string> FilesWritten() const { return FilesIn(Dir()); }

 private:
  static constexpr const char* Marker = "vrxapp-e2e-waiting";
  static constexpr auto TimeAllowed = std::chrono::seconds(10);

  void WriteTmuxConf() {
    std::ofstream(dir_ / "tmux.conf") << "set -g status off\n"
                                         "set -g default-terminal tmux-256color\n"
                                         "set -g remain-on-exit on\n";
  }

  void WriteScripts(const std::vector<std::string>& arguments) {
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

  void WriteRunScript(const std::string& command) {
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

  bool NewSession(const std::string& command) {
    CommandResult started =
        RunCommand({"env", "-u", "TMUX", "LC_ALL=C.UTF-8", "tmux", "-L", socket_, "-f",
                    (dir_ / "tmux.conf").string(), "new-session", "-d", "-s", "e2e", "-x",
                    std::to_string(startColumns_), "-y", std::to_string(startRows_), command});
    if (started.status != 0) ADD_FAILURE() << "tmux new-session failed: " << started.err;
    return started.status == 0;
  }

  // The settings before the run are known once stty.before is there; from then on only
  // the program changes them, and it takes signal characters away as it goes raw.
  bool WaitUntilRunning() {
    return WaitFor([this] {
             if (Exited()) return true;
             std::string before = SttyBefore();
             if (before.empty()) return false;
             std::string settings = SttyNow();
             return !settings.empty() && settings != before;
           }) &&
           !Exited();
  }

  CommandResult Tmux(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command = {"env",  "-u", "TMUX", "LC_ALL=C.UTF-8",
                                        "tmux", "-L", socket_};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand(command);
  }

  template <typename Condition>
  static bool WaitFor(Condition done) {
    auto end = std::chrono::steady_clock::now() + TimeAllowed;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  std::string ReadFile(const std::string& name) const {
    return testing::ReadWholeFile(dir_ / name);
  }

  // The program is the one child of the shell that runs the pane's script.
  std::optional<pid_t> ProgramPid() const {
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

  PaneTerminal terminal_;
  testing::Pen defaults_;  // the pane's own colours: the default colour unless told
  int openFileLimit_ = 0;
  int startColumns_ = Columns;
  int startRows_ = Rows;
  bool stderrOnPane_ = false;
  std::string limits_;
  std::string shellSettings_;
  std::string socket_;
  std::filesystem::path dir_;
};

}  // namespace vrx::e2e
