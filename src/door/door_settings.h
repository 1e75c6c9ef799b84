// The settings of a caller's connection, from what the command line asks and what the
// board's drop file says. Deciding them is a pure function: it reads no file and looks
// at no descriptor, so that every rule can be tried in a table.
#pragma once

#include <chrono>
#include <optional>
#include <variant>

#include "device/terminal_caps.h"
#include "door/connect_out.h"
#include "door/connection_device.h"
#include "door/descriptor_check.h"
#include "door/drop_file.h"

namespace vrx {

// What the command line asks of a caller's connection; each value not given is the drop
// file's or the default.
struct DoorOptions {
  std::optional<CellEncoding> charset;  // --charset; code page 437 on a connection, UTF-8 locally
  std::optional<long> baud;             // --baud; 0: not paced
  std::optional<std::chrono::seconds> idle;       // --idle; 0: no limit
  std::optional<std::chrono::seconds> timeLimit;  // --time-limit; 0: no limit
  // --stdio: the caller is on standard input and output as plain bytes, whatever the drop
  // file names (a board that does telnet or SSH itself and passes the bytes on).
  bool stdio = false;
  // --local: a drop file that says the caller sits at the board's own console (comm type
  // 0, COM0) means the local terminal. Without it such a file is a caller on standard
  // input and output, which is where every Linux board that writes it puts the caller.
  bool local = false;
  // --telnet or --plain beside a board's connection: whether it carries telnet, over
  // what the board's own way is (a board the program does not know).
  std::optional<bool> telnet{};
};

// The slowest line paced; a rate below it is no rate the door can pace (0: not paced).
inline constexpr long SlowestPacedLine = 300;

// Where the command line says the caller is, where no drop file says it: a socket the
// board hands over by its number (Magicka appends it to the door's command line), or a
// port to connect to (ENiGMA½'s io: socket); and the board's node.
struct CallerLine {
  std::optional<int> socket;          // --socket FD: a telnet connection on FD
  std::optional<Endpoint> connectTo;  // --connect HOST:PORT: plain bytes on it
  std::optional<int> node;            // --node N, over the drop file's
};

// The idle limit on a caller's connection when none is given.
inline constexpr std::chrono::minutes DefaultIdleLimit{5};

// The caller sits at the local terminal: the program runs as it does without a door,
// with the terminal's character set from --charset (a board that reads the door's output
// as code page 437).
struct RunLocally {
  CellEncoding cells = CellEncoding::Utf8;
};

// The caller is served on the connection the settings name.
struct ServeCaller {
  ConnectionSettings connection;
  bool ansi = true;  // false: the caller's terminal cannot show these screens
  // The connection is made by connecting here; its descriptors are then its socket.
  std::optional<Endpoint> connectTo;
  // What the descriptors must be: for --telnet's standard input and output (or telnet
  // forced onto a board's plain stream) a socket or a terminal; the socket --connect
  // makes only open, being the program's own.
  DescriptorNeed need = DescriptorNeed::SocketOrTerminal;
  std::optional<int> node;  // the board's node the caller is on, where known
};

using DoorSettings = std::variant<RunLocally, ServeCaller>;

// The settings for --telnet, --stdio, --socket or --connect (with the drop file or
// without) or --door (the drop file read).
DoorSettings DecideDoorSettings(const DoorOptions& options, const std::optional<DropFile>& drop,
                                const CallerLine& line = {},
                                HandleKind handle = HandleKind::Socket);

}  // namespace vrx
