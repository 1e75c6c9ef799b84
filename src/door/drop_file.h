// The drop file a board writes for a door: DOOR32.SYS, DOOR.SYS, DORINFOx.DEF or CHAIN.TXT.
// The file's name says which (in any case); only a name none of them has is told by its
// text. Reading it is a pure function from the name and the text to what the program
// needs to know about the caller; a file it cannot use is an error that names the format
// and the line.
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vrx {

enum class DropFileFormat {
  Door32Sys,  // DOOR32.SYS: eleven lines, the connection's descriptor on line 2
  DoorSys,    // DOOR.SYS: 31 or 52 lines, a serial port on line 1
  DorInfo,    // DORINFOx.DEF, x the node (1 to 9, then 0, letters or hex digits)
  ChainTxt,   // CHAIN.TXT: WWIV's, about 30 lines
};

// How the caller's bytes reach the door. The values are those of the first line of a
// DOOR32.SYS.
enum class CommType {
  Local = 0,   // the caller sits at the terminal the door runs in
  Serial = 1,  // plain bytes, no telnet layer
  Telnet = 2,  // a telnet connection: the door speaks telnet itself
};

struct DropFile {
  DropFileFormat format = DropFileFormat::Door32Sys;
  CommType commType = CommType::Local;
  // The descriptor of the caller's connection, inherited from the board (DOOR32.SYS line
  // 2). None with Serial: the caller is on standard input and output, as plain bytes.
  // That is how a board hands over the line of the older formats, which name a serial
  // port instead, and what a DOOR32.SYS with a negative handle means: Synchronet and
  // ENiGMA write -1 when they bridge the caller to the door's standard input and output
  // and do the telnet part themselves, so comm type 2 with -1 is Serial here. A board
  // whose socket carries plain bytes (Synchronet's, told by line 4) is Serial with its
  // descriptor. Telnet always has a descriptor; Local never has one (line 2 is not read:
  // Linux boards write the caller's socket there while the door is on a pty).
  std::optional<int> handle{};
  // The serial port the older formats name (COM1 is 1), when not local. For the record
  // only: the line itself comes on standard input and output.
  std::optional<int> comPort{};
  long baud = 0;                                   // 0: the line's rate is not known
  std::optional<std::chrono::seconds> timeLeft{};  // the caller's time on the board
  bool ansi = true;                                // false: the caller's terminal is plain ASCII
  // The name the caller goes by on the board, and the caller's real name. A DORINFOx.DEF
  // has one name only (first and last, as the board wrote them): it is both. Bytes as the
  // board wrote them (CP437 on most boards), without the blanks around them.
  std::string alias{};
  std::string realName{};
  // The board's node the caller is on (DOOR32.SYS line 11, DOOR.SYS line 4, the 3 of
  // DORINFO3.DEF); none where the file does not say (CHAIN.TXT, a DOOR32.SYS of ten
  // lines, a DORINFOx.DEF not named so).
  std::optional<int> node{};
};

struct DropFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The largest drop file the program reads; the formats need a few hundred bytes.
inline constexpr std::size_t DropFileLimit = 64 * 1024;

// The format that the file's name gives (the part after the last slash, in any case);
// none for a name that is not one of the formats'.
std::optional<DropFileFormat> DropFileFormatOfName(std::string_view name);

// Reads a drop file of the given name (or path), in the format its name gives, or, for a
// name that none of the formats has, in the one its text shows. Throws DropFileError.
DropFile ReadDropFile(std::string_view name, std::string_view text);

// Reads the drop file at path. Anything but a regular file (a FIFO, a device, a
// directory) is refused without waiting for it. Throws DropFileError naming the path and
// what is wrong.
DropFile LoadDropFile(const std::string& path);

}  // namespace vrx
