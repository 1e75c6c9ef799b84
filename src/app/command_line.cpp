// The options as one table: long name, short letter, whether it takes a value, its
// line in the help text, and what reading it sets; beside it the options the Windows
// program refuses, with the reason.
#include "app/command_line.h"

#include "platform/option_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrx {

namespace {

// What an option says of the caller's connection: nothing, or that there is one, which
// makes the run a door's: a super-server's (--telnet) or a board's, which takes the
// caller back after the door.
enum class Connection { None, Caller, Board };

struct OptionRow {
  const char* name;
  char letter;  // 0: a long option only
  bool takesValue;
  const char* value;  // the placeholder shown in the help text, or nullptr
  Connection connection;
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

bool SetMaxApps(Options& o, const char* value) {
  std::optional<long> most = WholeNumber(value, 1, 1'000'000);
  if (most) o.maxApplications = static_cast<std::size_t>(*most);
  return most.has_value();
}

// Bytes, or with K, M or G after the number, kibibytes to gibibytes.
bool SetKeepFree(Options& o, const char* value) {
  std::string_view text = value;
  constexpr std::string_view Units = "KMG";
  std::uint64_t unit = 1;
  if (std::size_t power = text.empty() ? Units.npos : Units.find(text.back());
      power != Units.npos) {
    unit = 1ull << (10 * (power + 1));
    text.remove_suffix(1);
  }
  std::uint64_t number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
  if (number > std::numeric_limits<std::uint64_t>::max() / unit) return false;
  o.keepFree = number * unit;
  return true;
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

using enum Connection;
// The tables are plain arrays: g++ keeps a constexpr std::array that a range-for walks
// in writable data.
// clang-format off
constexpr OptionRow OptionTable[] = {
  OptionRow{"help",       'h', false,             nullptr,       None,   "show this help and exit",                           [](Options& o, const char*) { return o.help = true; }},
  OptionRow{"version",    'V', false,             nullptr,       None,   "show the version and exit",                         [](Options& o, const char*) { return o.version = true; }},
  OptionRow{"dir",        0,   true,              "DIR",         None,   "write the application file in DIR",                 [](Options& o, const char* v) { o.directory = v; return *v != '\0'; }},
  OptionRow{"file-mode",  0,   true,              "MODE",        None,   "the file's permissions, octal (door: 600)",         SetFileMode},
  OptionRow{"log",        0,   true,              "FILE",        None,   "append the record of each call to FILE",            [](Options& o, const char* v) { o.log = v; return *v != '\0'; }},
  OptionRow{"max-apps",   0,   true,              "N",           None,   "refuse callers once DIR holds N .APP files (1000)", SetMaxApps},
  OptionRow{"keep-free",  0,   true,              "SIZE",        None,   "refuse callers once DIR has less than SIZE free",  SetKeepFree},
  OptionRow{"telnet",     0,   false,             nullptr,       Caller, "serve the telnet caller on stdin and stdout;\n"
                                                                              "force telnet beside --door, --socket, --connect", [](Options& o, const char*) { return o.telnet = true; }},
  OptionRow{"stdio",      0,   false,             nullptr,       Board,  "serve the caller on stdin and stdout, no telnet",   [](Options& o, const char*) { return o.connection.stdio = true; }},
  OptionRow{"door",       0,   true,              "FILE",        Board,  "serve the caller named in the drop file FILE",      [](Options& o, const char* v) { o.door = v; return *v != '\0'; }},
  OptionRow{"plain",      0,   false,             nullptr,       None,   "no telnet on the board's connection",               [](Options& o, const char*) { return o.plain = true; }},
  OptionRow{"local",      0,   false,             nullptr,       None,   "a drop file's local console is this terminal",      [](Options& o, const char*) { return o.connection.local = true; }},
  OptionRow{"socket",     0,   true,              SocketValue,   Board,  SocketHelp,                                          SetSocket},
  OptionRow{"socket-info",0,   true,              "FILE",        Board,  "serve the telnet caller on a socket shared in FILE", [](Options& o, const char* v) { o.socketInfo = v; return *v != '\0'; }},
  OptionRow{"connect",    0,   true,              "HOST:PORT",   Board,  "connect to the board's port and serve the caller",  SetConnect},
  OptionRow{"node",       0,   true,              "N",           None,   "the board's node the caller is on",                 SetNode},
  OptionRow{"charset",    0,   true,              "cp437|utf8",  None,   "the terminal's charset (caller: cp437, else utf8)", SetCharset},
  OptionRow{"baud",       0,   true,              "N",           None,   "pace the output to a line of N bits/s",             SetBaud},
  OptionRow{"idle",       0,   true,              "MINUTES",     None,   "end after MINUTES with no key (default 5, 0: off)", SetIdle},
  OptionRow{"time-limit", 0,   true,              "MINUTES",     None,   "end after MINUTES (default: the drop file's time)", SetTimeLimit},
};

// What each family's program refuses, and why: a Windows board hands a door its caller
// as a socket handle, never on standard input and output, and a file there takes its
// permissions from its folder's; a POSIX board passes a socket by its descriptor, never
// by Winsock's sharing.
struct RefusedOption {
  SystemFamily on;
  const char* name;
  const char* why;
};
constexpr RefusedOption RefusedOptions[] = {
  RefusedOption{SystemFamily::Windows, "telnet",      "a Windows board passes the caller's socket (--door, --socket)"},
  RefusedOption{SystemFamily::Windows, "stdio",       "a Windows board passes the caller's socket (--door, --socket)"},
  RefusedOption{SystemFamily::Windows, "file-mode",   "the file takes the permissions its folder gives"},
  RefusedOption{SystemFamily::Posix,   "socket-info", "a board here passes the socket's descriptor (--socket, --door)"},
};
// clang-format on

// What a family's program does unasked, so that its help leaves the option out: on
// Windows a drop file's local console is always the console (no board there puts a
// caller on standard input and output).
struct ImpliedOption {
  SystemFamily on;
  const char* name;
};
constexpr ImpliedOption ImpliedOptions[] = {{SystemFamily::Windows, "local"}};

bool ImpliedHere(std::string_view name) {
  return std::any_of(std::begin(ImpliedOptions), std::end(ImpliedOptions),
                     [&](const ImpliedOption& o) { return o.on == ThisSystem && name == o.name; });
}

constexpr const char* ThisSystemsName = OnWindows ? "Windows" : "this system";

// Why this system's program refuses the option, or nullptr.
const char* RefusedHere(std::string_view name) {
  for (const RefusedOption& refused : RefusedOptions) {
    if (refused.on == ThisSystem && name == refused.name) return refused.why;
  }
  return nullptr;
}

// The options of this system that name a connection of the kind, or of either kind:
// "--telnet, --stdio, --door, --socket or --connect", with their values' placeholders
// where `values`.
std::string ConnectionOptions(std::optional<Connection> kind = std::nullopt, bool values = false) {
  std::vector<std::string> names;
  for (const OptionRow& row : OptionTable) {
    bool named = kind ? row.connection == *kind : row.connection != None;
    if (!named || RefusedHere(row.name)) continue;
    names.push_back(std::string("--") + row.name);
    if (values && row.value) names.back() += std::string(" ") + row.value;
  }
  std::string list;
  for (std::size_t at = 0; at < names.size(); ++at) {
    if (at > 0) list += at + 1 == names.size() ? " or " : ", ";
    list += names[at];
  }
  return list;
}

// Options that make sense only together, or only apart.
// --charset also serves the local terminal: a board may read a door's output as code
// page 437.
// --telnet beside a board's connection (--door, --socket, --socket-info, --connect) says
// that it carries telnet, and --plain that it does not. --socket-info is a socket as
// --socket is, with a drop file beside it or without.
std::string Conflict(const Options& options) {
  const CallerLine& line = options.line;
  bool stdio = options.connection.stdio;
  bool shared = options.socketInfo.has_value();
  if (options.telnet && options.plain) return "--telnet and --plain cannot be given together";
  if (options.telnet && stdio) return "--telnet and --stdio cannot be given together";
  if (line.socket && stdio) return "--socket and --stdio cannot be given together";
  if (line.connectTo && (stdio || line.socket))
    return "--connect cannot be given with --stdio or --socket";
  if (shared && (line.socket || line.connectTo))
    return "--socket-info cannot be given with --socket or --connect";
  if (options.plain && !options.boardsConnection)
    return "--plain is for a board's connection (" + ConnectionOptions(Board) + ")";
  if (options.connection.local && !options.door)
    return "--local is for a drop file (--door) that names the local console";
  if (ServesACaller(options)) return {};
  const std::string caller = " is for a caller's connection (" + ConnectionOptions() + ")";
  if (options.connection.baud) return std::string("--baud") + caller;
  if (options.connection.idle) return std::string("--idle") + caller;
  if (options.connection.timeLimit) return std::string("--time-limit") + caller;
  if (line.node) return std::string("--node") + caller;
  if (options.log) return std::string("--log") + caller;
  if (options.maxApplications) return std::string("--max-apps") + caller;
  if (options.keepFree) return std::string("--keep-free") + caller;
  return {};
}

// Values each option takes alone but that do not serve.
std::string Unusable(const Options& options) {
  long baud = options.connection.baud.value_or(0);
  if (baud > 0 && baud < SlowestPacedLine) {
    return "--baud " + std::to_string(baud) +
           " is below 300, the slowest line it paces (0: not paced)";
  }
  return {};
}

constexpr std::string_view LogOption = "log";

// Takes the word the reader read into the options: why it is refused, or "".
std::string Taken(const OptionRead& read, Options& options) {
  if (read.kind != OptionRead::Kind::Option) {
    const char* what = read.kind == OptionRead::Kind::MissingValue ? "option needs a value: '"
                                                                   : "unknown option '";
    return what + read.word + "'";
  }
  const OptionRow& row = OptionTable[read.row];
  if (const char* why = RefusedHere(row.name)) {
    return std::string("--") + row.name + " does not serve on " + ThisSystemsName + ": " + why;
  }
  if (!row.apply(options, read.value)) {
    return std::string("bad value for --") + row.name + ": '" + read.value + "'";
  }
  options.callersConnection = options.callersConnection || row.connection != None;
  options.boardsConnection = options.boardsConnection || row.connection == Board;
  return {};
}

}  // namespace

bool ServesACaller(const Options& options) {
  return options.callersConnection;
}

CommandLine ReadCommandLine(int argc, char** argv) {
  std::vector<OptionName> names;
  names.reserve(std::size(OptionTable));
  for (const OptionRow& row : OptionTable) names.push_back({row.name, row.letter, row.takesValue});
  OptionReader reader(argc, argv, names);
  CommandLine line;
  OptionRead read;
  for (read = reader.Next(); read.kind != OptionRead::Kind::End; read = reader.Next()) {
    bool log = read.kind == OptionRead::Kind::Option && OptionTable[read.row].name == LogOption;
    if (line.error.empty()) {
      line.error = Taken(read, line.options);
    } else if (log) {
      Taken(read, line.options);  // past a refused word, wherever it stands: the record goes there
    }
  }
  if (!line.error.empty()) return line;
  if (read.next < argc) {
    line.error = std::string("unexpected argument '") + argv[read.next] + "'";
    return line;
  }
  line.error = Conflict(line.options);
  if (line.error.empty()) line.error = Unusable(line.options);
  Options& options = line.options;
  if (options.telnet || options.plain) options.connection.telnet = options.telnet;
  // A Windows board hands a door no caller on standard input and output: a drop file
  // that says the caller is at the console (WWIV's local logon) means the console.
  if (OnWindows && options.door) options.connection.local = true;
  return line;
}

bool NamesACallersConnection(int argc, char** argv) {
  for (int at = 1; at < argc; ++at) {
    std::string_view word = argv[at];
    if (word == "--") break;
    if (word.size() < 3 || word.substr(0, 2) != "--") continue;
    std::string_view name = word.substr(2, word.find('=') - 2);
    for (const OptionRow& row : OptionTable) {
      std::string_view connection = row.name;
      bool begins = !name.empty() && connection.substr(0, name.size()) == name;
      if (row.connection != None && begins) return true;
    }
  }
  return false;
}

// The help text's paragraphs that differ between the families, as each system's
// program works.
// clang-format off
constexpr const char* WithoutConnection = OnWindows ?
    "without one the program runs in the console window." :
    "without one the program runs on the local terminal.";
constexpr const char* ScreenNeeded = OnWindows ? "a console window" : "a colour terminal";
constexpr const char* EscHelp = OnWindows ?
    "Alt with any key is ignored like every key not named above; Esc counts at once\n"
    "in the console window, and once nothing follows it for 0.4 s on a caller's\n"
    "connection.\n" :
    "Alt with any key is ignored like every key not named above; Esc counts once\n"
    "nothing follows it for 40 ms (0.4 s on a caller's connection).\n";
constexpr const char* CallerFileHelp = OnWindows ?
    "the next free name, XX-VRX02.APP to XX-VRXZZ.APP (counting 0-9, A-Z), then\n"
    "XX-VR000.APP and on, with the permissions DIR gives the files made in it.\n" :
    "the next free name, XX-VRX02.APP to XX-VRXZZ.APP (counting 0-9, A-Z), then\n"
    "XX-VR000.APP and on, and is readable by its owner only (0600) unless\n"
    "--file-mode says otherwise.\n";
constexpr const char* BoardLineHelp = OnWindows ?
    "A board that puts the socket's handle on the command line passes it to --socket "
    "(and the node to --node); one that shares the socket by WSADuplicateSocketW writes "
    "the WSAPROTOCOL_INFOW it gives for this process into the file --socket-info names." :
    "For a board that appends the node (and the socket) to the command line, a script "
    "runs vrxapp --door /bbs/node\"$1\"/door32.sys with the node's drop file.";
constexpr const char* DeviceInStatus = OnWindows ? "console window" : "terminal";
constexpr const char* SignalStatus = OnWindows ?
    "129 when a caller hangs up or the window is closed, 130 for Ctrl+C and Ctrl+Break." :
    "128+N after signal N (130 for Ctrl+C, 129 also when a caller hangs up).";
// clang-format on

// The words of a paragraph as lines of at most 79 columns.
std::string Wrapped(std::string_view words) {
  constexpr std::size_t Width = 79;
  std::string text;
  std::size_t lineStart = 0;
  while (!words.empty()) {
    std::size_t end = words.find(' ');
    std::string_view word = words.substr(0, end);
    words.remove_prefix(end == std::string_view::npos ? words.size() : end + 1);
    if (text.size() > lineStart && text.size() - lineStart + 1 + word.size() > Width) {
      text += '\n';
      lineStart = text.size();
    } else if (text.size() > lineStart) {
      text += ' ';
    }
    text += word;
  }
  return text + "\n";
}

// An option's line in the help: its names, then what it does, a line of its own for each
// part of that.
std::string OptionHelp(const OptionRow& row) {
  constexpr std::size_t NamesWidth = 30;
  std::string names = row.letter != 0 ? std::string("  -") + row.letter + ", --" + row.name
                                      : std::string("      --") + row.name;
  if (row.value) names += std::string(" ") + row.value;
  names.resize(std::max(names.size() + 1, NamesWidth), ' ');
  std::string text;
  std::string_view help = row.help;
  for (std::size_t end = help.find('\n');; end = help.find('\n')) {
    text += (text.empty() ? names : std::string(NamesWidth, ' '));
    text += std::string(help.substr(0, end)) + "\n";
    if (end == std::string_view::npos) break;
    help.remove_prefix(end + 1);
  }
  return text;
}

FolderBound BoundOf(const Options& options) {
  FolderBound bound;
  bound.maxApplications = options.maxApplications.value_or(bound.maxApplications);
  bound.keepFree = options.keepFree.value_or(bound.keepFree);
  return bound;
}

std::string HelpText() {
  std::string text = UsageLine;
  text += "\n\n";
  text += Wrapped("CONNECTION, for a door: " + ConnectionOptions(std::nullopt, true) + "; " +
                  WithoutConnection);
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
    if (!RefusedHere(row.name) && !ImpliedHere(row.name)) text += OptionHelp(row);
  }
  text += "\n";
  text += Wrapped(
      std::string("MINUTES may be given in seconds instead, with an s after them (30s). N for "
                  "--baud is 300 or more, or 0 for no pace. SIZE is bytes, or K, M or G after "
                  "the number (100M). ") +
      BoardLineHelp + " --connect takes a name or an address and a port, [::1]:PORT for IPv6.");
  text += "\n";
  text += Wrapped(std::string("Exit status: 0 for every ending you choose, a save included; 1 "
                              "when the application could not be saved, DIR cannot take a file "
                              "(found at start-up) or another error stopped the program; 2 for a "
                              "wrong argument, or a ") +
                  DeviceInStatus +
                  ", drop file or connection that cannot be used; 3 and 4 when a caller's "
                  "idle limit or time ends the call; " +
                  SignalStatus);
  return text;
}

}  // namespace vrx
