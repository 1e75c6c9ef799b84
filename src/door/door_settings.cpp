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

// --baud, even 0, over the drop file's rate.
long Baud(const DoorOptions& options, const std::optional<DropFile>& drop) {
  if (options.baud) return *options.baud;
  return drop ? drop->baud : 0;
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

// The descriptor the drop file names, or standard input and output; telnet only where
// the drop file says so, or where there is none (--telnet). --stdio: standard input and
// output as plain bytes, whatever the drop file says.
void Connection(const DoorOptions& options, const std::optional<DropFile>& drop,
                ConnectionSettings& settings) {
  if (options.stdio) return void(settings.telnet = false);
  if (!drop) return;  // --telnet: standard input and output, with telnet
  if (drop->handle) settings.input = settings.output = *drop->handle;
  settings.telnet = drop->commType == CommType::Telnet;
}

// A board started the door and takes the caller back after it: there is a drop file, a
// socket or a port the board hands over, or the bytes come through the board (--stdio).
// A super-server's call (--telnet) ends with the door.
bool BackToBoard(const DoorOptions& options, const std::optional<DropFile>& drop,
                 const CallerLine& line) {
  return options.stdio || drop.has_value() || line.socket || line.connectTo;
}

// Without a drop file: the socket the board names carries telnet, as a board's telnet
// socket in a DOOR32.SYS does; the connection out carries plain bytes.
void ConnectionOnTheLine(const CallerLine& line, ServeCaller& caller) {
  ConnectionSettings& settings = caller.connection;
  if (line.socket) {
    settings.input = settings.output = *line.socket;
    caller.need = DescriptorNeed::ConnectedSocket;
  }
  if (line.connectTo) {
    caller.connectTo = line.connectTo;
    caller.need = DescriptorNeed::Open;
    settings.telnet = false;
  }
}

// What the drop file's descriptors must be: a connected socket for telnet, any byte
// stream for plain bytes, standard input and output included.
DescriptorNeed NeedOf(const DropFile& drop) {
  if (drop.commType == CommType::Telnet) return DescriptorNeed::ConnectedSocket;
  return DescriptorNeed::ByteStream;
}

std::optional<int> Node(const CallerLine& line, const std::optional<DropFile>& drop) {
  if (line.node) return line.node;
  return drop ? drop->node : std::nullopt;
}

}  // namespace

DoorSettings DecideDoorSettings(const DoorOptions& options, const std::optional<DropFile>& drop,
                                const CallerLine& line) {
  if (drop && drop->commType == CommType::Local && !options.stdio) {
    return RunLocally{options.charset.value_or(CellEncoding::Utf8)};
  }
  ServeCaller caller;
  ConnectionSettings& settings = caller.connection;
  Connection(options, drop, settings);
  if (options.stdio) {
    caller.need = DescriptorNeed::ByteStream;
  } else if (drop) {
    caller.need = NeedOf(*drop);
  } else {
    ConnectionOnTheLine(line, caller);
  }
  caller.node = Node(line, drop);
  settings.backToBoard = BackToBoard(options, drop, line);
  settings.cells = options.charset.value_or(CellEncoding::Cp437);
  settings.baud = Baud(options, drop);
  settings.idleLimit = IdleLimit(options);
  settings.timeLimit = TimeLimit(options, drop);
  caller.ansi = !drop || drop->ansi;
  return caller;
}

}  // namespace vrx
