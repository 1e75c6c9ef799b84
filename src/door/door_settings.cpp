// Each rule is one small function of the options and the drop file, named after the
// setting it decides; DecideDoorSettings only puts them together.
#include "door/door_settings.h"

#include <algorithm>

namespace vrx {

namespace {

// A limit of 0 is no limit.
std::optional<std::chrono::seconds> Limit(std::chrono::seconds limit) {
  if (limit.count() == 0) return std::nullopt;
  return limit;
}

// --baud, even 0, over the drop file's rate; a rate below the slowest line is none the
// board knows (it is not paced), as --baud refuses it.
long Baud(const DoorOptions& options, const std::optional<DropFile>& drop) {
  if (options.baud) return *options.baud;
  if (!drop || drop->baud < SlowestPacedLine) return 0;
  return drop->baud;
}

std::optional<std::chrono::seconds> IdleLimit(const DoorOptions& options) {
  return Limit(options.idle.value_or(DefaultIdleLimit));
}

// The caller's time on the board, or the door's own limit where that comes first.
std::optional<std::chrono::seconds> TimeLimit(const DoorOptions& options,
                                              const std::optional<DropFile>& drop) {
  std::optional<std::chrono::seconds> own;
  if (options.timeLimit) own = Limit(*options.timeLimit);
  std::optional<std::chrono::seconds> left = drop ? drop->timeLeft : std::nullopt;
  if (own && left) return std::min(*own, *left);
  return own ? own : left;
}

// The caller on standard input and output as plain bytes.
void OnStandardStreams(ServeCaller& caller) {
  caller.connection.input = 0;
  caller.connection.output = 1;
  caller.connection.telnet = false;
  caller.need = DescriptorNeed::ByteStream;
}

// Where the drop file puts the caller: on the descriptor it names, with telnet where its
// comm type says so (a board whose socket carries plain bytes is read as comm type 1),
// or on standard input and output as plain bytes: a negative handle, the older formats'
// serial ports, the local console of comm type 0 (every Linux board that writes it runs
// the door on a pty it bridges to the caller), and a comm type 2 handle that names a
// terminal or a pipe.
void FromTheDropFile(const DropFile& drop, HandleKind handle, ServeCaller& caller) {
  bool onStreams = !drop.handle || drop.commType == CommType::Local ||
                   (drop.commType == CommType::Telnet && handle == HandleKind::TerminalOrPipe);
  if (onStreams) return OnStandardStreams(caller);
  ConnectionSettings& settings = caller.connection;
  settings.input = settings.output = *drop.handle;
  settings.telnet = drop.commType == CommType::Telnet;
  caller.need = settings.telnet ? DescriptorNeed::ConnectedSocket : DescriptorNeed::ByteStream;
}

// Where the command line puts the caller, over the drop file: --stdio's standard input
// and output, a socket the board names (telnet, as a board's telnet socket in a
// DOOR32.SYS), a port to connect to (plain bytes); with none of them and no drop file,
// --telnet's standard input and output, a socket or a terminal. False where the command
// line names no connection.
bool FromTheCommandLine(const DoorOptions& options, const CallerLine& line, bool dropFile,
                        ServeCaller& caller) {
  ConnectionSettings& settings = caller.connection;
  if (options.stdio) {
    OnStandardStreams(caller);
  } else if (line.connectTo) {
    caller.connectTo = line.connectTo;
    settings.telnet = false;
    caller.need = DescriptorNeed::Open;
  } else if (line.socket) {
    settings.input = settings.output = *line.socket;
    caller.need = DescriptorNeed::ConnectedSocket;
  } else if (dropFile) {
    return false;
  }
  return true;
}

// --telnet or --plain over the board's way. Telnet forced onto a plain byte stream
// (standard input and output, a serial handle) needs what --telnet's own standard input
// and output need: a socket or a terminal, never a pipe or a file.
void ForcedTelnet(bool telnet, ServeCaller& caller) {
  caller.connection.telnet = telnet;
  if (telnet && caller.need == DescriptorNeed::ByteStream) {
    caller.need = DescriptorNeed::SocketOrTerminal;
  }
}

// A board started the door and takes the caller back after it: there is a drop file, a
// socket or a port the board hands over, or the bytes come through the board (--stdio).
// A super-server's call (--telnet) ends with the door.
bool BackToBoard(const DoorOptions& options, const std::optional<DropFile>& drop,
                 const CallerLine& line) {
  return options.stdio || drop.has_value() || line.socket || line.connectTo;
}

std::optional<int> Node(const CallerLine& line, const std::optional<DropFile>& drop) {
  if (line.node) return line.node;
  return drop ? drop->node : std::nullopt;
}

}  // namespace

DoorSettings DecideDoorSettings(const DoorOptions& options, const std::optional<DropFile>& drop,
                                const CallerLine& line, HandleKind handle) {
  bool namedOnTheLine = options.stdio || line.socket || line.connectTo;
  if (drop && drop->commType == CommType::Local && options.local && !namedOnTheLine) {
    return RunLocally{options.charset.value_or(CellEncoding::Utf8)};
  }
  ServeCaller caller;
  ConnectionSettings& settings = caller.connection;
  if (!FromTheCommandLine(options, line, drop.has_value(), caller)) {
    FromTheDropFile(*drop, handle, caller);
  }
  if (options.telnet) ForcedTelnet(*options.telnet, caller);
  caller.node = Node(line, drop);
  settings.backToBoard = BackToBoard(options, drop, line);
  settings.endsWithTheDoor = !settings.backToBoard || line.connectTo.has_value();
  settings.cells = options.charset.value_or(CellEncoding::Cp437);
  settings.baud = Baud(options, drop);
  settings.idleLimit = IdleLimit(options);
  settings.timeLimit = TimeLimit(options, drop);
  caller.ansi = !drop || drop->ansi;
  return caller;
}

}  // namespace vrx
