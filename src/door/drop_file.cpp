// The four drop file layouts, each as a table of the lines the program reads, and the
// safe open of the file. Lines end in CR LF or LF (CR alone in a file that has no LF);
// blanks around a value are ignored; numbers must be whole (CHAIN.TXT's seconds may have
// a fraction) and in range; where a board writes a word in place of a number (an
// emulation's name) the word is read. Lines a format has that the program does not need
// are not looked at.
#include "door/drop_file.h"

#include "platform/file_operations.h"
#include "platform/held_folder.h"
#include "platform/safe_open.h"
#include "platform/system_family.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <span>
#include <utility>
#include <vector>

namespace vrx {

namespace {

// A file with no LF at all but CRs has CR line ends (an old Mac's, or a board's that
// writes the DOS line end without its LF); elsewhere a CR before the LF is a blank.
std::vector<std::string_view> Lines(std::string_view text) {
  char lineEnd = text.find('\n') == std::string_view::npos ? '\r' : '\n';
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find(lineEnd);
    std::string_view line = text.substr(0, end);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view Trimmed(std::string_view value) {
  const char* blanks = " \t\r\x1A";  // \x1A: the end-of-file mark some boards leave
  std::size_t first = value.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return value.substr(first, value.find_last_not_of(blanks) - first + 1);
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Uppered(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = Upper(c);
  return result;
}

bool StartsWithCom(std::string_view value) {
  return value.size() >= 3 && Uppered(value.substr(0, 3)) == "COM";
}

// The whole of value as a number; none when it is not one (or too large for a long long).
std::optional<long long> WholeNumber(std::string_view value) {
  long long result = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
  if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
    return std::nullopt;
  }
  return result;
}

// A serial port as the formats write it: COM1:, COM1 or 1; COM0: and 0 are the local
// console.
std::optional<long long> PortNumber(std::string_view value) {
  if (StartsWithCom(value)) value.remove_prefix(3);
  if (!value.empty() && value.back() == ':') value.remove_suffix(1);
  if (value.empty() || value.front() == '-' || value.front() == '+') return std::nullopt;
  return WholeNumber(value);
}

// The caller's time from a count of `unit`s left. None is no limit the board gives:
// ViSiON/3 writes 0 for a caller it does not limit, and Synchronet when less than a minute
// is left (the door's own limits hold all the same). A negative count is none left:
// Maximus writes -1 once the caller's time is past.
std::optional<std::chrono::seconds> Left(long long count, std::chrono::seconds unit) {
  if (count == 0) return std::nullopt;
  return std::max(0LL, count) * unit;
}

constexpr std::chrono::seconds Minute{60};
constexpr std::chrono::seconds Second{1};

// An emulation a board names with a word, and whether a terminal that has it reads ANSI.
// Avatar, RIP and the rest are read by terminals that also read ANSI.
struct EmulationWord {
  std::string_view word;
  bool ansi;
};

// clang-format off
// DOOR32.SYS line 10 where a board writes a word (Maximus: ANSI or ASCII).
constexpr EmulationWord Door32Emulations[] = {
  {"ASCII",  false},
  {"TTY",    false},
  {"ANSI",   true},
  {"AVATAR", true},
  {"AVT",    true},
  {"RIP",    true},
};
// clang-format on

constexpr long long MaxBaud = 100'000'000;
constexpr long long MaxMinutes = 100'000'000;
constexpr long long MaxPort = 255;
constexpr long long MaxNode = 65'535;
constexpr long long MaxHandle = std::numeric_limits<int>::max();

class Reader {
 public:
  Reader(std::string_view text, std::string format)
      : lines_(Lines(text)), format_(std::move(format)) {}

  bool Has(int number) const { return number <= static_cast<int>(lines_.size()); }

  std::string_view Line(int number) const {
    if (!Has(number)) Fail(number, "is missing");
    return Trimmed(lines_[static_cast<std::size_t>(number - 1)]);  // lines count from 1
  }

  long long Number(int number, long long low, long long high) const {
    std::optional<long long> result = WholeNumber(Line(number));
    if (!result) Fail(number, "is not a number");
    return InRange(number, *result, low, high);
  }

  // A line that older files of the format leave out: none when missing or blank.
  std::optional<long long> OptionalNumber(int number, long long low, long long high) const {
    if (!Has(number) || Line(number).empty()) return std::nullopt;
    return Number(number, low, high);
  }

  long long Port(int number) const {
    std::optional<long long> port = PortNumber(Line(number));
    if (!port) Fail(number, "is not a port");
    return InRange(number, *port, 0, MaxPort);
  }

  // The count of minutes (or of seconds, sixty times as many) left, which may be negative.
  long long TimeLeft(int number, long long per = 1) const {
    return Number(number, -MaxMinutes * per, MaxMinutes * per);
  }

  // A line's rate in bits a second, 0 … MaxBaud, which a long holds on every system.
  long Baud(int number) const { return static_cast<long>(Number(number, 0, MaxBaud)); }

  // A rate that may have the line's settings after it: "2400 BAUD,N,8,1".
  long Rate(int number) const {
    std::string_view value = Line(number);
    std::size_t end = value.find_first_of(" ,");
    std::optional<long long> rate = WholeNumber(value.substr(0, end));
    if (!rate) Fail(number, "is not a rate");
    return static_cast<long>(InRange(number, *rate, 0, MaxBaud));
  }

  // A count of seconds that may have a fraction, which is dropped: "3600.00".
  long long Seconds(int number, long long high) const {
    std::string_view value = Line(number);
    std::size_t point = value.find('.');
    if (point != std::string_view::npos) {
      std::string_view fraction = value.substr(point + 1);
      if (fraction.find_first_not_of("0123456789") != std::string_view::npos) {
        Fail(number, "is not a number");
      }
    }
    std::optional<long long> seconds = WholeNumber(value.substr(0, point));
    if (!seconds) Fail(number, "is not a number");
    return InRange(number, *seconds, 0, high);
  }

  std::string Text(int number) const { return std::string(Line(number)); }

  // Whether the caller's terminal reads ANSI, from a number (0 plain text, any other an
  // emulation that reads ANSI) or a word from `words`, in any case.
  bool Emulation(int number, std::span<const EmulationWord> words) const {
    std::string_view value = Line(number);
    if (std::optional<long long> code = WholeNumber(value)) {
      return InRange(number, *code, 0, 255) != 0;
    }
    std::string upper = Uppered(value);
    for (const EmulationWord& word : words) {
      if (upper == word.word) return word.ansi;
    }
    Fail(number, "is not an emulation");
  }

  [[noreturn]] void Fail(int number, const char* what) const {
    throw DropFileError(format_ + " line " + std::to_string(number) + " " + what);
  }

 private:
  long long InRange(int number, long long value, long long low, long long high) const {
    if (value < low || value > high) Fail(number, "is out of range");
    return value;
  }

  std::vector<std::string_view> lines_;
  std::string format_;
};

// The lines of a DOOR32.SYS the program reads.
enum Door32Line {
  Door32CommType = 1,    // 0 local, 1 serial, 2 telnet
  Door32Handle = 2,      // the connection's descriptor; negative: standard input and output
  Door32Baud = 3,        // 0 when not known
  Door32Board = 4,       // the board's name and version: "WWIV 5.7.2.3501"
  Door32RealName = 6,    // the caller's real name
  Door32Alias = 7,       // the caller's handle
  Door32Minutes = 9,     // time left in minutes; in seconds from WWIV
  Door32Emulation = 10,  // 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics; or a word
  Door32Node = 11,       // left out by some boards
};

// The lines of a DOOR.SYS the program reads.
enum DoorSysLine {
  DoorSysPort = 1,       // COM1: (or COM1); COM0: is the local console
  DoorSysBaud = 2,       // the line's rate
  DoorSysNode = 4,       // the node the caller is on
  DoorSysName = 10,      // the caller's full name
  DoorSysMinutes = 19,   // time left in minutes
  DoorSysGraphics = 20,  // GR graphics, NG plain text, 7E seven-bit plain text
  DoorSysAlias = 36,     // the 52-line layout only; blank or missing in the 31-line one
};

// The lines of a DORINFOx.DEF the program reads.
enum DorInfoLine {
  DorInfoPort = 4,       // COM1 (or 1); COM0 or 0 is the local console
  DorInfoBaud = 5,       // the rate, often with the line's settings: "2400 BAUD,N,8,1"
  DorInfoFirstName = 7,  // the caller's name up to the first blank
  DorInfoLastName = 8,   // the rest of it, blank where there is none
  DorInfoGraphics = 10,  // 0 plain text; 1 ANSI on most boards, 2 on RBBS
  DorInfoMinutes = 12,   // time left in minutes
};

// The lines of a CHAIN.TXT the program reads, as WWIV writes it.
enum ChainLine {
  ChainAlias = 2,     // the caller's handle
  ChainRealName = 3,  // the caller's real name
  ChainAnsi = 14,     // 1 ANSI, 0 plain text
  ChainRemote = 15,   // 1 a caller on the line, 0 the local console
  ChainSeconds = 16,  // time left in seconds, WWIV with a fraction: "3600.00"
  ChainBaud = 20,     // the line's rate; KB when local (the keyboard)
  ChainPort = 21,     // the serial port
};

// A line the door has on its standard input and output, or the local console.
void SetSerialPort(DropFile& drop, long long port) {
  if (port == 0) return;  // the local console: Local, as drop is made
  drop.commType = CommType::Serial;
  drop.comPort = static_cast<int>(port);
}

// DOOR32.SYS line 9: minutes, but seconds (sixty times its minutes) from WWIV since
// 2014, which names itself "WWIV 5.0.0" and on (5.9.0 today) on line 4 since the end of
// 2015: read as minutes, its
// callers would get sixty times their time. Before that it wrote "WWIV v5.00", with
// minutes until September 2014 and seconds for the year after: there a count that is
// not a multiple of 60 can only be minutes, and one that is counts as minutes too
// unless as minutes it would be more than a day (WWIV writes at least an hour's seconds
// at the sysop's console), so that a doubt gives the caller more time, never less.
std::optional<std::chrono::seconds> Door32TimeLeft(const Reader& reader, std::string_view board) {
  constexpr long long Day = 24 * 60;
  bool wwiv = board.starts_with("WWIV ");
  bool versioned = wwiv && board.size() > 5 && board[5] >= '0' && board[5] <= '9';
  long long count = reader.TimeLeft(Door32Minutes, 60);
  bool seconds = versioned || (wwiv && count % 60 == 0 && count >= Day);
  if (seconds) return Left(count, Second);
  return Left(reader.TimeLeft(Door32Minutes), Minute);
}

DropFile ReadDoor32(std::string_view text) {
  Reader reader(text, "DOOR32.SYS");
  DropFile drop;
  drop.format = DropFileFormat::Door32Sys;
  drop.commType = static_cast<CommType>(reader.Number(Door32CommType, 0, 2));
  if (drop.commType != CommType::Local) {
    long long handle =
        reader.Number(Door32Handle, std::numeric_limits<long long>::min(), MaxHandle);
    if (handle >= 0) {
      drop.handle = static_cast<int>(handle);
    } else {
      drop.commType = CommType::Serial;  // the board has done the telnet part
    }
  }
  drop.baud = reader.Baud(Door32Baud);
  drop.realName = reader.Text(Door32RealName);
  drop.alias = reader.Text(Door32Alias);
  std::string board = reader.Text(Door32Board);
  // Synchronet hands a door the board's end of a loopback pair of its own (its
  // "passthru"), having taken telnet out of the caller's bytes and escaping the door's:
  // its comm type 2 socket carries plain bytes, as comm type 1's does. On Linux and on
  // Windows alike ("Synchronet BBS for Linux  Version 3.22a").
  if (drop.commType == CommType::Telnet && board.starts_with("Synchronet ")) {
    drop.commType = CommType::Serial;
    drop.boardsPassthru = true;
  }
  drop.timeLeft = Door32TimeLeft(reader, board);
  drop.ansi = reader.Emulation(Door32Emulation, Door32Emulations);
  if (auto node = reader.OptionalNumber(Door32Node, 0, MaxNode)) drop.node = *node;
  return drop;
}

DropFile ReadDoorSys(std::string_view text) {
  Reader reader(text, "DOOR.SYS");
  DropFile drop;
  drop.format = DropFileFormat::DoorSys;
  SetSerialPort(drop, reader.Port(DoorSysPort));
  drop.baud = reader.Baud(DoorSysBaud);
  drop.node = static_cast<int>(reader.Number(DoorSysNode, 0, MaxNode));
  drop.realName = reader.Text(DoorSysName);
  drop.timeLeft = Left(reader.TimeLeft(DoorSysMinutes), Minute);
  // Each board's writer puts GR, NG or 7E there, in capitals; the word in another case is
  // the same word, and any other (none of the boards writes COLOR or MONO) is refused
  // with the line named.
  std::string graphics = Uppered(reader.Line(DoorSysGraphics));
  if (graphics != "GR" && graphics != "NG" && graphics != "7E") {
    reader.Fail(DoorSysGraphics, "is not GR, NG or 7E");
  }
  drop.ansi = graphics == "GR";
  drop.alias = reader.Has(DoorSysAlias) ? reader.Text(DoorSysAlias) : "";
  if (drop.alias.empty()) drop.alias = drop.realName;
  return drop;
}

// The node a DORINFOx.DEF's name gives: x from 2 to 9. Most boards (Maximus, Magicka,
// Mystic, WWIV, Envy, ViSiON/3) write DORINFO1.DEF on every node, and what 0 and the
// letters stand for differs from board to board (Synchronet's A is node 10, ENiGMA½'s
// node 11): those give none.
std::optional<int> DorInfoNode(std::string_view upperName) {
  char node = upperName.size() > 7 ? upperName[7] : '0';
  if (node < '2' || node > '9') return std::nullopt;
  return node - '0';
}

DropFile ReadDorInfo(std::string_view text, std::string name) {
  DropFile drop;
  drop.node = DorInfoNode(name);
  Reader reader(text, std::move(name));
  drop.format = DropFileFormat::DorInfo;
  SetSerialPort(drop, reader.Port(DorInfoPort));
  drop.baud = reader.Rate(DorInfoBaud);
  drop.alias = reader.Text(DorInfoFirstName);
  // ENiGMA½ writes the one name on both lines: it is a name, not a name twice.
  std::string_view last = reader.Line(DorInfoLastName);
  if (!last.empty() && last != drop.alias) drop.alias += " " + std::string(last);
  drop.realName = drop.alias;
  drop.ansi = reader.Number(DorInfoGraphics, 0, 255) != 0;
  drop.timeLeft = Left(reader.TimeLeft(DorInfoMinutes), Minute);
  return drop;
}

DropFile ReadChainTxt(std::string_view text) {
  Reader reader(text, "CHAIN.TXT");
  DropFile drop;
  drop.format = DropFileFormat::ChainTxt;
  drop.alias = reader.Text(ChainAlias);
  drop.realName = reader.Text(ChainRealName);
  drop.ansi = reader.Number(ChainAnsi, 0, 1) != 0;
  bool remote = reader.Number(ChainRemote, 0, 1) != 0;
  drop.timeLeft = Left(reader.Seconds(ChainSeconds, MaxMinutes * 60), Second);
  std::string_view baud = reader.Line(ChainBaud);
  drop.baud = Uppered(baud) == "KB" ? 0 : reader.Baud(ChainBaud);
  long long port = reader.Number(ChainPort, 0, MaxPort);
  // The port is written for a local caller too: line 15 says whether there is a line.
  if (remote) {
    drop.commType = CommType::Serial;
    drop.comPort = static_cast<int>(port);
  }
  return drop;
}

// Windows' paths part folders by a backslash too, and may start with a drive.
std::string_view BaseName(std::string_view name) {
  constexpr const char* Separators = ThisSystem == SystemFamily::Windows ? "/\\:" : "/";
  std::size_t slash = name.find_last_of(Separators);
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

bool IsDorInfoName(std::string_view upper) {
  if (upper.size() != 12 || upper.substr(0, 7) != "DORINFO" || upper.substr(8) != ".DEF") {
    return false;
  }
  char node = upper[7];
  return (node >= '0' && node <= '9') || (node >= 'A' && node <= 'Z');
}

// For a name that is none of the formats': DOOR.SYS begins with its port, a DORINFOx.DEF
// with the board's name and has its port on line 4, a CHAIN.TXT with the caller's
// number and runs to some thirty lines; anything else is read as a DOOR32.SYS.
DropFileFormat FormatOfText(std::string_view text) {
  std::vector<std::string_view> lines = Lines(text);
  auto line = [&](std::size_t number) {
    return number <= lines.size() ? Trimmed(lines[number - 1]) : std::string_view();
  };
  if (StartsWithCom(line(1)) && PortNumber(line(1))) return DropFileFormat::DoorSys;
  bool numbered = WholeNumber(line(1)).has_value();
  if (!numbered && PortNumber(line(DorInfoPort))) return DropFileFormat::DorInfo;
  std::size_t used = lines.size();
  while (used > 0 && line(used).empty()) --used;
  if (numbered && used > Door32Node) return DropFileFormat::ChainTxt;
  return DropFileFormat::Door32Sys;
}

}  // namespace

std::optional<DropFileFormat> DropFileFormatOfName(std::string_view name) {
  std::string upper = Uppered(BaseName(name));
  if (upper == "DOOR32.SYS") return DropFileFormat::Door32Sys;
  if (upper == "DOOR.SYS") return DropFileFormat::DoorSys;
  if (upper == "CHAIN.TXT") return DropFileFormat::ChainTxt;
  if (IsDorInfoName(upper)) return DropFileFormat::DorInfo;
  return std::nullopt;
}

DropFile ReadDropFile(std::string_view name, std::string_view text) {
  std::optional<DropFileFormat> named = DropFileFormatOfName(name);
  if (text.size() > DropFileLimit) {
    throw DropFileError((named ? Uppered(BaseName(name)) : "drop file") + " is too large");
  }
  switch (named ? *named : FormatOfText(text)) {
    case DropFileFormat::Door32Sys:
      return ReadDoor32(text);
    case DropFileFormat::DoorSys:
      return ReadDoorSys(text);
    case DropFileFormat::DorInfo:
      // Errors name the file as the board named it: DORINFO3.DEF for node 3. A file of
      // another name says nothing of the node, as DORINFO1.DEF does not.
      return ReadDorInfo(text, named ? Uppered(BaseName(name)) : "DORINFO1.DEF");
    case DropFileFormat::ChainTxt:
      return ReadChainTxt(text);
  }
  return ReadDoor32(text);
}

namespace {

// Where the name is not there: the one file of the folder whose name is the same in
// another case (a board that writes Dorinfo1.Def or door32.sys where the sysop typed the
// name in capitals, on a file system that tells cases apart); none when no file is, and
// an error naming them when more than one is.
std::optional<std::string> InAnotherCase(const std::string& path) {
  std::string_view base = BaseName(path);
  std::string folder = path.substr(0, path.size() - base.size());
  std::string wanted = Uppered(base);
  HeldFolder held(folder.empty() ? "." : folder);
  std::vector<std::string> names, found;
  if (!held.Held() || SystemFileOperations().listNames(held, names) != 0) return std::nullopt;
  for (const std::string& name : names) {
    if (Uppered(name) == wanted && name != base) found.push_back(name);
  }
  if (found.empty()) return std::nullopt;
  if (found.size() > 1) {
    std::sort(found.begin(), found.end());
    std::string names;
    for (const std::string& name : found) names += (names.empty() ? "" : " and ") + name;
    throw DropFileError(path + ": no such file, and " + names +
                        " match it in another case; name one of them");
  }
  return folder + found.front();
}

}  // namespace

DropFile LoadDropFile(const std::string& path) {
  std::string file = path;  // the name in another case, where only that is there
  // A FIFO or a device opened plainly may wait for ever (for a writer, for a carrier);
  // opened without waiting, it is seen for what it is and refused.
  RegularFileRead read = ReadRegularFile(file, DropFileLimit);
  if (read.error == ENOENT) {
    if (std::optional<std::string> other = InAnotherCase(file)) {
      file = *other;
      read = ReadRegularFile(file, DropFileLimit);
    }
  }
  if (read.kind != FileKind::Regular) {
    throw DropFileError(file + ": is " + FileKindName(read.kind) +
                        ", not a drop file (a regular file)");
  }
  if (read.error != 0) throw DropFileError(file + ": " + std::strerror(read.error));
  const std::string& text = read.text;  // too large: said so below, unread
  try {
    return ReadDropFile(file, text);
  } catch (const DropFileError& error) {
    throw DropFileError(file + ": " + error.what());
  }
}

}  // namespace vrx
