// The options as one table: long name, short letter, whether it takes a value, its
// line in the help text, and what reading it sets; beside it the options the Windows
// program refuses, with the reason.
#include "command_line.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace vrx {

namespace {

struct OptionRow {
  const char* name;
  char letter;        // 0: a long option only
  int argument;       // no_argument or required_argument
  const char* value;  // the placeholder shown in the help text, or nullptr
  const char* help;
  // Takes the value; false when it is not one the option takes.
  bool (*apply)(Options&, const char* value);
};

// A whole number from low to high, nothing else.
std::optional<long> WholeNumber(std::string_view text, long low, long high) {
  long number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (number < low || number > high) return std::nullopt;
  return number;
}

// Whole minutes, or seconds with an "s" after them (for trying a limit out).
std::optional<std::chrono::seconds> Minutes(std::string_view text) {
  constexpr long Longest = 7 * 24 * 60;  // a week
  if (!text.empty() && text.back() == 's') {
    std::optional<long> seconds = WholeNumber(text.substr(0, text.size() - 1), 0, Longest * 60);
    if (!seconds) return std::nullopt;
    return std::chrono::seconds(*seconds);
  }
  std::optional<long> minutes = WholeNumber(text, 0, Longest);
  if (!minutes) return std::nullopt;
  return std::chrono::minutes(*minutes);
}

bool SetCharset(Options& o, const char* value) {
  std::string_view name = value;
  if (name == "cp437") {
    o.connection.charset = CellEncoding::Cp437;
  } else if (name == "utf8") {
    o.connection.charset = CellEncoding::Utf8;
  } else {
    return false;
  }
  return true;
}

bool SetBaud(Options& o, const char* value) {
  o.connection.baud = WholeNumber(value, 0, 100'000'000);
  return o.connection.baud.has_value();
}

bool SetSocket(Options& o, const char* value) {
  std::optional<long> fd = WholeNumber(value, 0, 1 << 20);
  if (fd) o.line.socket = static_cast<int>(*fd);
  return fd.has_value();
}

bool SetConnect(Options& o, const char* value) {
  o.line.connectTo = ParseEndpoint(value);
  return o.line.connectTo.has_value();
}

bool SetNode(Options& o, const char* value) {
  std::optional<long> node = WholeNumber(value, 0, 65'535);
  if (node) o.line.node = static_cast<int>(*node);
  return node.has_value();
}

bool SetIdle(Options& o, const char* value) {
  o.connection.idle = Minutes(value);
  return o.connection.idle.has_value();
}

bool SetTimeLimit(Options& o, const char* value) {
  o.connection.timeLimit = Minutes(value);
  return o.connection.timeLimit.has_value();
}

// Permission bits in octal, as chmod takes them; never a set-id or sticky bit, and never
// writable by everyone.
bool SetFileMode(Options& o, const char* value) {
  std::string_view text = value;
  unsigned mode = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mode, 8);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
  if ((mode & ~0777u) != 0 || (mode & 0002u) != 0) return false;
  o.fileMode = mode;
  return true;
}

constexpr bool OnWindows = ThisSystem == SystemFamily::Windows;

// What --socket takes: a descriptor, or on Windows a SOCKET handle as a board passes it.
constexpr const char* SocketValue = OnWindows ? "HANDLE" : "FD";
constexpr const char* SocketHelp = OnWindows
                                       ? "serve the telnet caller on the board's socket HANDLE"
                                       : "serve the telnet caller on the board's socket FD";

// clang-format off
constexpr std::array OptionTable = {
  OptionRow{"help",       'h', no_argument,       nullptr,       "show this help and exit",                           [](Options& o, const char*) { return o.help = true; }},
  OptionRow{"version",    'V', no_argument,       nullptr,       "show the version and exit",                         [](Options& o, const char*) { return o.version = true; }},
  OptionRow{"dir",        0,   required_argument, "DIR",         "write the application file in DIR",                 [](Options& o, const char* v) { o.directory = v; return *v != '\0'; }},
  OptionRow{"file-mode",  0,   required_argument, "MODE",        "the file's permissions, octal (door: 600)",         SetFileMode},
  OptionRow{"log",        0,   required_argument, "FILE",        "append the record of each call to FILE",            [](Options& o, const char* v) { o.log = v; return *v != '\0'; }},
  OptionRow{"telnet",     0,   no_argument,       nullptr,       "serve the telnet caller on stdin and stdout",       [](Options& o, const char*) { return o.telnet = true; }},
  OptionRow{"stdio",      0,   no_argument,       nullptr,       "serve the caller on stdin and stdout, no telnet",   [](Options& o, const char*) { return o.connection.stdio = true; }},
  OptionRow{"door",       0,   required_argument, "FILE",        "serve the caller named in the drop file FILE",      [](Options& o, const char* v) { o.door = v; return *v != '\0'; }},
  OptionRow{"socket",     0,   required_argument, SocketValue,   SocketHelp,                                          SetSocket},
  OptionRow{"connect",    0,   required_argument, "HOST:PORT",   "connect to the board's port and serve the caller",  SetConnect},
  OptionRow{"node",       0,   required_argument, "N",           "the board's node the caller is on",                 SetNode},
  OptionRow{"charset",    0,   required_argument, "cp437|utf8",  "the terminal's charset (caller: cp437, else utf8)", SetCharset},
  OptionRow{"baud",       0,   required_argument, "N",           "pace the output to a line of N bits/s",             SetBaud},
  OptionRow{"idle",       0,   required_argument, "MINUTES",     "end after MINUTES with no key (default 5, 0: off)", SetIdle},
  OptionRow{"time-limit", 0,   required_argument, "MINUTES",     "end after MINUTES (default: the drop file's time)", SetTimeLimit},
};

// What the Windows program refuses, and why: a Windows board hands a door its caller as
// a socket handle, never on standard input and output, and a file there takes its
// permissions from its folder's.
struct RefusedOption {
  const char* name;
  const char* why;
};
constexpr std::array RefusedOnWindows = {
  RefusedOption{"telnet",    "a Windows board passes the caller's socket (--door, --socket)"},
  RefusedOption{"stdio",     "a Windows board passes the caller's socket (--door, --socket)"},
  RefusedOption{"file-mode", "the file takes the permissions its folder gives"},
};
// clang-format on

// Why this system's program refuses the option, or nullptr.
const char* RefusedHere(std::string_view name) {
  if (!OnWindows) return nullptr;
  for (const RefusedOption& refused : RefusedOnWindows) {
    if (name == refused.name) return refused.why;
  }
  return nullptr;
}

// The value getopt_long gives for a row: its letter, or a number past every letter.
int CodeOf(std::size_t row) {
  return OptionTable[row].letter != 0 ? OptionTable[row].letter : 256 + static_cast<int>(row);
}

std::string ShortOptions() {
  std::string letters = ":";  // a missing value is told apart from an unknown option
  for (const OptionRow& row : OptionTable) {
    if (row.letter == 0) continue;
    letters += row.letter;
    if (row.argument == required_argument) letters += ':';
  }
  return letters;
}

const OptionRow* RowOf(int code) {
  for (std::size_t row = 0; row < OptionTable.size(); ++row) {
    if (CodeOf(row) == code) return &OptionTable[row];
  }
  return nullptr;
}

// The slowest line paced; --baud 0 is no pace.
constexpr long SlowestLine = 300;

// Options that make sense only together, or only apart.
// --charset also serves the local terminal: a board may read a door's output as code
// page 437.
std::string Conflict(const Options& options) {
  const CallerLine& line = options.line;
  if (options.telnet && options.door) return "--telnet and --door cannot be given together";
  if (options.telnet && options.connection.stdio)
    return "--telnet and --stdio cannot be given together";
  if (line.socket && options.door) return "--socket and --door cannot be given together";
  if (line.socket && options.connection.stdio)
    return "--socket and --stdio cannot be given together";
  if (line.connectTo && (options.telnet || options.door || line.socket || options.connection.stdio))
    return "--connect cannot be given with --telnet, --stdio, --door or --socket";
  if (options.telnet || options.door || options.connection.stdio || line.socket || line.connectTo)
    return {};
  const char* caller =
      OnWindows
          ? " is for a caller's connection (--door, --socket or --connect)"
          : " is for a caller's connection (--telnet, --stdio, --door, --socket or --connect)";
  if (options.connection.baud) return std::string("--baud") + caller;
  if (options.connection.idle) return std::string("--idle") + caller;
  if (options.connection.timeLimit) return std::string("--time-limit") + caller;
  if (line.node) return std::string("--node") + caller;
  if (options.log) return std::string("--log") + caller;
  return {};
}

// Values each option takes alone but that do not serve.
std::string Unusable(const Options& options) {
  long baud = options.connection.baud.value_or(0);
  if (baud > 0 && baud < SlowestLine) {
    return "--baud " + std::to_string(baud) +
           " is below 300, the slowest line it paces (0: not paced)";
  }
  return {};
}

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv) {
  std::array<option, OptionTable.size() + 1> longOptions{};
  for (std::size_t i = 0; i < OptionTable.size(); ++i) {
    longOptions[i] = {OptionTable[i].name, OptionTable[i].argument, nullptr, CodeOf(i)};
  }
  std::string shortOptions = ShortOptions();
  CommandLine line;
  opterr = 0;
  optind = 1;
  for (;;) {
    int previous = optind;
    int letter = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr);
    if (letter == -1) break;
    if (letter == '?' || letter == ':') {
      std::string word = previous < argc ? argv[previous] : "";
      if (optopt != 0 && word.rfind("--", 0) != 0)
        word = std::string("-") + static_cast<char>(optopt);
      line.error =
          std::string(letter == ':' ? "option needs a value: '" : "unknown option '") + word + "'";
      return line;
    }
    const OptionRow* row = RowOf(letter);
    if (const char* why = RefusedHere(row->name)) {
      line.error = std::string("--") + row->name + " does not serve on Windows: " + why;
      return line;
    }
    if (!row->apply(line.options, optarg)) {
      line.error = std::string("bad value for --") + row->name + ": '" + optarg + "'";
      return line;
    }
  }
  if (optind < argc) {
    line.error = std::string("unexpected argument '") + argv[optind] + "'";
    return line;
  }
  line.error = Conflict(line.options);
  if (line.error.empty()) line.error = Unusable(line.options);
  return line;
}

// The help text's paragraphs that differ between the families, as each system's
// program works.
// clang-format off
constexpr const char* ConnectionHelp = OnWindows ?
    "CONNECTION, for a door: --door FILE, --socket HANDLE or --connect HOST:PORT;\n"
    "without one the program runs in the console window.\n" :
    "CONNECTION, for a door: --telnet, --door FILE, --socket FD or --connect\n"
    "HOST:PORT; without one the program runs on the local terminal.\n";
constexpr const char* ScreenNeeded = OnWindows ? "a console window" : "a colour terminal";
constexpr const char* EscHelp = OnWindows ?
    "Alt with any key is ignored like every key not named above; Esc counts at once\n"
    "in the console window, and once nothing follows it for 0.4 s on a caller's\n"
    "connection.\n" :
    "Alt with any key is ignored like every key not named above; Esc counts once\n"
    "nothing follows it for 40 ms (0.4 s on a caller's connection).\n";
constexpr const char* CallerFileHelp = OnWindows ?
    "the next free name, XX-VRX02.APP to XX-VRX99.APP, with the permissions DIR\n"
    "gives the files made in it.\n" :
    "the next free name, XX-VRX02.APP to XX-VRX99.APP, and is readable by its\n"
    "owner only (0600) unless --file-mode says otherwise.\n";
constexpr const char* BoardLineHelp = OnWindows ?
    "A board that puts the socket's handle\n"
    "on the command line passes it to --socket (and the node to --node). --connect\n"
    "takes a name or an address and a port, [::1]:PORT for IPv6.\n" :
    "For a board that appends the node and\n"
    "the socket to the command line, run vrxapp --node \"$1\" --socket \"$2\" from a\n"
    "script. --connect takes a name or an address and a port, [::1]:PORT for IPv6.\n";
constexpr const char* DeviceInStatus = OnWindows ? "console window" : "terminal";
constexpr const char* SignalStatus = OnWindows ?
    "limit or time ends the call; 129 when a caller hangs up or the window is\n"
    "closed, 130 for Ctrl+C and Ctrl+Break, 143 at log-off or shut-down.\n" :
    "limit or time ends the call; 128+N after signal N (130 for Ctrl+C, 129 also\n"
    "when a caller hangs up).\n";
// clang-format on

std::string HelpText() {
  std::string text = UsageLine;
  text += "\n\n";
  text += ConnectionHelp;
  text +=
      "\n"
      "Apply to join VRX: pick what to apply as, read the group's information, fill in\n"
      "the form and save it as XX-VRX.APP in the current directory (or DIR), XX being\n"
      "the abbreviation you give. Needs ";
  text += ScreenNeeded;
  text +=
      " of at least 80x24.\n"
      "\n"
      "Keys:\n"
      "  menu                Up and Down move the highlight, Enter picks,\n"
      "                      Esc leaves the program\n"
      "  information screen  Enter goes on to the form; every other key, Esc\n"
      "                      too, is ignored\n"
      "  form fields         type the answer; Enter or Tab finishes it, Backspace\n"
      "                      takes back the last character, Esc leaves the\n"
      "                      program at once without saving\n"
      "  Save application?   Y saves, N does not (either case); every other key,\n"
      "                      Esc too, is ignored\n"
      "\n";
  text += EscHelp;
  text +=
      "\n"
      "An abbreviation holding \"/\", \"\\\" or \":\" cannot name the file: the save\n"
      "fails and nothing is written.\n"
      "\n"
      "As a door, an application already in DIR is never replaced: the file takes\n";
  text += CallerFileHelp;
  text +=
      "\n"
      "Options:\n";
  for (const OptionRow& row : OptionTable) {
    if (RefusedHere(row.name)) continue;
    std::string names = row.letter != 0 ? std::string("  -") + row.letter + ", --" + row.name
                                        : std::string("      --") + row.name;
    if (row.value) names += std::string(" ") + row.value;
    names.resize(std::max<std::size_t>(names.size(), 29), ' ');
    text += names + " " + row.help + "\n";
  }
  text +=
      "\n"
      "MINUTES may be given in seconds instead, with an s after them (30s). N for\n"
      "--baud is 300 or more, or 0 for no pace. ";
  text += BoardLineHelp;
  text +=
      "\n"
      "Exit status: 0 for every ending you choose, a save included; 1 when the\n"
      "application could not be saved, DIR cannot take a file (found at start-up) or\n"
      "another error stopped the program; 2 for a wrong argument, or a ";
  text += DeviceInStatus;
  text +=
      ",\n"
      "drop file or connection that cannot be used; 3 and 4 when a caller's idle\n";
  text += SignalStatus;
  return text;
}

}  // namespace vrx
