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
std::vector<std::string> ValgrindCommand(const std::filesystem::path& log);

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
CommandResult RunCommand(std::vector<std::string> argv,
                         const std::vector<std::string>& environment = {});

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
ShownScreen ParseCapture(std::string_view capture, int rows, int columns,
                         testing::Pen defaults = {});

// The cells of rows 1 to 24 where the pane does not show the model, one per line (up
// to a dozen); empty when it shows the model exactly. The foreground under a blank
// does not show and is not compared. tmux does not report the cells a row ends with
// when they were erased rather than written; those must be blank in the model, and
// their background cannot be checked.
std::string DifferencesFromModel(const ShownScreen& shown, const Screen& model);

// The pane in the format of golden files (Screen::ToText), so that it can be held
// against one as plain text: the glyphs of rows 1 to 24 as shown, a foreground map
// ("." under a blank) and a background map, "?" for a colour outside the PC palette or
// the terminal's default. A cell tmux does not report is an erased one: blank on black.
std::string PaneText(const ShownScreen& shown);

// The row the shell prompt starts on after the run: below the lowest row holding text
// (a glyph, or a coloured background), or row 1 when there is none.
int RowBelowText(const Screen& model);

// The model of the information screen while "Smack it!" fills the banner's window:
// the screen at the first long pause after the title's.
Screen BannerFilledModel();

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
std::string TmuxKeyName(const Key& key);

class TmuxSession {
 public:
  static constexpr int Columns = 80;
  static constexpr int Rows = 25;

  explicit TmuxSession(PaneTerminal terminal = {});

  ~TmuxSession();

  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The directory the program runs in, where it writes its file and nothing else is.
  std::filesystem::path Dir() const { return dir_ / "work"; }

  // Starts the program in a fresh pane and returns once it has taken the terminal into
  // raw mode, so that every key sent from then on reaches it as a key. False when it
  // did not get that far (it refused to start, say) within the time allowed.
  bool Start(const std::vector<std::string>& arguments = {});

  // Starts a command line of the shell in the pane in place of the program (a client
  // that reaches it, say), as Start does.
  bool StartCommand(const std::string& commandLine);

  // Starts the program as a job of an interactive shell in the pane, so that it can be
  // suspended and brought back with the shell's fg.
  bool StartInJobControlShell();

  // Leaves the program's standard error on the pane instead of collecting it; call
  // before starting.
  void KeepStderrOnPane() { stderrOnPane_ = true; }

  // Starts the program as a background job of an interactive shell (`&`), which must
  // stop it before it touches the terminal; the shell's fg then brings it in. The
  // settings the shell gives its commands are kept (ShellSettings).
  bool StartInBackgroundThenForeground();

  // Types keys into the pane, characters in runs.
  void SendKeys(const std::vector<Key>& keys);

  // Writes bytes to the pane as a terminal would send them, in one go.
  void SendBytes(std::string_view bytes);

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
  void SendSignal(int signal) const;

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
  std::string WaitUntilShows(const Screen& model);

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
  std::pair<int, int> Cursor() const;

  bool CursorShown() const {
    return Tmux({"display-message", "-p", "-t", "e2e", "#{cursor_flag}"}).out == "1\n";
  }

  // The pane terminal's settings as `stty -g` gives them now.
  std::string SttyNow() const;

  // Shell words run just before the program takes over, e.g. "ulimit -f 0"; call
  // before Start.
  void SetLimits(std::string limits) { limits_ = std::move(limits); }

  // The program's process id, once it runs.
  pid_t Pid() const { return static_cast<pid_t>(std::atoi(ReadFile("pid").c_str())); }

  std::string ShellSettings() const { return shellSettings_; }

  // The program is stopped (state T in /proc).
  bool Stopped() const;

  // Stops and starts the pane terminal's output, as Ctrl+S and Ctrl+Q would: while it
  // is stopped, whatever the program writes waits in the terminal, and a write that
  // finds no room blocks.
  void SetOutputStopped(bool stopped) const;

  // The settings the pane's interactive shell gives a command it runs, read by such a
  // command.
  std::string SttyOfShellCommand();

  std::string SttyBefore() const { return ReadFile("stty.before"); }
  std::string SttyAfter() const { return ReadFile("stty.after"); }
  std::string Stderr() const { return ReadFile("stderr"); }
  // The files the program left in its directory, by name.
  std::map<std::string, std::string> FilesWritten() const { return FilesIn(Dir()); }

 private:
  static constexpr const char* Marker = "vrxapp-e2e-waiting";
  static constexpr auto TimeAllowed = std::chrono::seconds(10);

  void WriteTmuxConf();

  void WriteScripts(const std::vector<std::string>& arguments);

  void WriteRunScript(const std::string& command);

  bool NewSession(const std::string& command);

  // The settings before the run are known once stty.before is there; from then on only
  // the program changes them, and it takes signal characters away as it goes raw.
  bool WaitUntilRunning();

  CommandResult Tmux(const std::vector<std::string>& arguments) const;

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
  std::optional<pid_t> ProgramPid() const;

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

// Waits for the run's end and holds it against the model's: the exit status, the screen
// left on the pane and the files written. False when the run has not ended.
bool ExpectEndedAsModel(TmuxSession& session, const ScriptedRun& expected);

}  // namespace vrx::e2e
