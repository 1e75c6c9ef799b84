// The two drop file layouts, each as a table of the lines the program reads. Lines end in
// CR LF or LF; blanks around a value are ignored; numbers must be whole and in range.
#include "door/drop_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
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

class Reader {
 public:
  Reader(std::string_view text, const char* format) : lines_(Lines(text)), format_(format) {}

  std::string_view Line(int number) const {
    if (number > static_cast<int>(lines_.size())) Fail(number, "is missing");
    return Trimmed(lines_[number - 1]);
  }

  long Number(int number, long low, long high) const {
    std::string_view value = Line(number);
    long result = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (value.empty() || error != std::errc() || end != value.data() + value.size()) {
      Fail(number, "is not a number");
    }
    if (result < low || result > high) Fail(number, "is out of range");
    return result;
  }

  [[noreturn]] void Fail(int number, const char* what) const {
    throw DropFileError(std::string(format_) + " line " + std::to_string(number) + " " + what);
  }

 private:
  std::vector<std::string_view> lines_;
  const char* format_;
};

// The lines of a DOOR32.SYS the program reads.
enum Door32Line {
  Door32CommType = 1,    // 0 local, 1 serial, 2 telnet
  Door32Handle = 2,      // the descriptor of the connection
  Door32Baud = 3,        // 0 when not known
  Door32Minutes = 9,     // time left in minutes
  Door32Emulation = 10,  // 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics
};

// The lines of a DOOR.SYS the program reads.
enum DoorSysLine {
  DoorSysPort = 1,       // COM0: is the local terminal
  DoorSysBaud = 2,       // the line's rate
  DoorSysMinutes = 19,   // time left in minutes
  DoorSysGraphics = 20,  // GR graphics, NG plain text, 7E seven-bit plain text
};

constexpr long MaxBaud = 100'000'000;
constexpr long MaxMinutes = 100'000'000;

bool IsDoorSys(std::string_view firstLine) {
  firstLine = Trimmed(firstLine);
  return firstLine.size() >= 4 && firstLine.substr(0, 3) == "COM" && firstLine.back() == ':';
}

DropFile ReadDoor32(std::string_view text) {
  Reader reader(text, "DOOR32.SYS");
  DropFile drop;
  long commType = reader.Number(Door32CommType, 0, 2);
  drop.commType = static_cast<CommType>(commType);
  long handle = reader.Number(Door32Handle, 0, 1'000'000);
  if (drop.commType != CommType::Local) drop.handle = static_cast<int>(handle);
  drop.baud = reader.Number(Door32Baud, 0, MaxBaud);
  drop.timeLeft = std::chrono::minutes(reader.Number(Door32Minutes, 0, MaxMinutes));
  // Avatar, RIP and the rest are read by terminals that also read ANSI.
  drop.ansi = reader.Number(Door32Emulation, 0, 255) != 0;
  return drop;
}

DropFile ReadDoorSys(std::string_view text) {
  Reader reader(text, "DOOR.SYS");
  DropFile drop;
  std::string_view port = reader.Line(DoorSysPort);
  std::string_view number = port.substr(3, port.size() - 4);
  long portNumber = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), portNumber);
  if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
      portNumber < 0) {
    reader.Fail(DoorSysPort, "is not a port");
  }
  drop.commType = portNumber == 0 ? CommType::Local : CommType::Serial;
  drop.baud = reader.Number(DoorSysBaud, 0, MaxBaud);
  drop.timeLeft = std::chrono::minutes(reader.Number(DoorSysMinutes, 0, MaxMinutes));
  std::string_view graphics = reader.Line(DoorSysGraphics);
  if (graphics != "GR" && graphics != "NG" && graphics != "7E") {
    reader.Fail(DoorSysGraphics, "is not GR, NG or 7E");
  }
  drop.ansi = graphics == "GR";
  return drop;
}

}  // namespace

DropFile ReadDropFile(std::string_view text) {
  if (text.size() > DropFileLimit) throw DropFileError("drop file is too large");
  std::string_view first = text.substr(0, text.find('\n'));
  return IsDoorSys(first) ? ReadDoorSys(text) : ReadDoor32(text);
}

DropFile LoadDropFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw DropFileError(path + ": " + std::strerror(errno));
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      int error = errno;
      close(fd);
      throw DropFileError(path + ": " + std::strerror(error));
    }
    if (count == 0) break;
    text.append(buffer, static_cast<std::size_t>(count));
    if (text.size() > DropFileLimit) break;  // too large: said so below, unread
  }
  close(fd);
  try {
    return ReadDropFile(text);
  } catch (const DropFileError& error) {
    throw DropFileError(path + ": " + error.what());
  }
}

}  // namespace vrx
