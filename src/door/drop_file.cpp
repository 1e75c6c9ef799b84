// The four drop file layouts, each as a table of the lines the program reads, and the
// safe open of the file. Lines end in CR LF or LF; blanks around a value are ignored;
// numbers must be whole (CHAIN.TXT's seconds may have a fraction) and in range. Lines a
// format has that the program does not need are not looked at.
#include "door/drop_file.h"

#include "platform/safe_open.h"
#include "platform/system_family.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace vrx {

namespace {

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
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
  Door32Emulation = 10,  // 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics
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
  // WWIV writes its time left in seconds (sixty times its minutes) where every other
  // board writes minutes: read as minutes, its callers would get sixty times their time.
  if (reader.Text(Door32Board).starts_with("WWIV ")) {
    drop.timeLeft = std::chrono::seconds(reader.Number(Door32Minutes, 0, MaxMinutes * 60));
  } else {
    drop.timeLeft = std::chrono::minutes(reader.Number(Door32Minutes, 0, MaxMinutes));
  }
  // Avatar, RIP and the rest are read by terminals that also read ANSI.
  drop.ansi = reader.Number(Door32Emulation, 0, 255) != 0;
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
  drop.timeLeft = std::chrono::minutes(reader.Number(DoorSysMinutes, 0, MaxMinutes));
  std::string_view graphics = reader.Line(DoorSysGraphics);
  if (graphics != "GR" && graphics != "NG" && graphics != "7E") {
    reader.Fail(DoorSysGraphics, "is not GR, NG or 7E");
  }
  drop.ansi = graphics == "GR";
  drop.alias = reader.Has(DoorSysAlias) ? reader.Text(DoorSysAlias) : "";
  if (drop.alias.empty()) drop.alias = drop.realName;
  return drop;
}

DropFile ReadDorInfo(std::string_view text, std::string name) {
  Reader reader(text, std::move(name));
  DropFile drop;
  drop.format = DropFileFormat::DorInfo;
  SetSerialPort(drop, reader.Port(DorInfoPort));
  drop.baud = reader.Rate(DorInfoBaud);
  drop.alias = reader.Text(DorInfoFirstName);
  std::string_view last = reader.Line(DorInfoLastName);
  if (!last.empty()) drop.alias += " " + std::string(last);
  drop.realName = drop.alias;
  drop.ansi = reader.Number(DorInfoGraphics, 0, 255) != 0;
  drop.timeLeft = std::chrono::minutes(reader.Number(DorInfoMinutes, 0, MaxMinutes));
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
  drop.timeLeft = std::chrono::seconds(reader.Seconds(ChainSeconds, MaxMinutes * 60));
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
      // Errors name the file as the board named it: DORINFO3.DEF for node 3.
      return ReadDorInfo(text, named ? Uppered(BaseName(name)) : "DORINFO1.DEF");
    case DropFileFormat::ChainTxt:
      return ReadChainTxt(text);
  }
  return ReadDoor32(text);
}

DropFile LoadDropFile(const std::string& path) {
  // A FIFO or a device opened plainly may wait for ever (for a writer, for a carrier);
  // opened without waiting, it is seen for what it is and refused.
  RegularFileRead read = ReadRegularFile(path, DropFileLimit);
  if (read.kind != FileKind::Regular) {
    throw DropFileError(path + ": is " + FileKindName(read.kind) +
                        ", not a drop file (a regular file)");
  }
  if (read.error != 0) throw DropFileError(path + ": " + std::strerror(read.error));
  const std::string& text = read.text;  // too large: said so below, unread
  try {
    return ReadDropFile(path, text);
  } catch (const DropFileError& error) {
    throw DropFileError(path + ": " + error.what());
  }
}

}  // namespace vrx
