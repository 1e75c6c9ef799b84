// The drop file a board writes for a door: DOOR32.SYS (eleven lines) or the older DOOR.SYS.
// Reading it is a pure function from the file's text to what the program needs to know
// about the caller's connection; a file it cannot use is an error that names the line.
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vrx {

// The values are those of the first line of a DOOR32.SYS.
enum class CommType {
  Local = 0,   // the caller sits at the local terminal
  Serial = 1,  // a line that carries bytes as they are
  Telnet = 2,  // a telnet connection
};

struct DropFile {
  CommType commType = CommType::Local;
  // The descriptor of the connection; for a DOOR.SYS, which names a port instead, the
  // board hands the connection over as standard input and output.
  std::optional<int> handle;
  long baud = 0;                                 // 0: the line's rate is not known
  std::optional<std::chrono::seconds> timeLeft;  // the caller's time on the board
  bool ansi = true;                              // false: the caller's terminal is plain ASCII
};

struct DropFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The largest drop file the program reads; the formats need a few hundred bytes.
inline constexpr std::size_t DropFileLimit = 64 * 1024;

// Reads a DOOR32.SYS, or a DOOR.SYS (told apart by its first line, a port like COM1:).
// Throws DropFileError.
DropFile ReadDropFile(std::string_view text);

// Reads the drop file at path; throws DropFileError naming the path and what is wrong.
DropFile LoadDropFile(const std::string& path);

}  // namespace vrx
