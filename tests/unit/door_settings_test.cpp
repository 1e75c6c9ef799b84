// The door's settings: how the command line and the drop file combine, one row a case.
#include "door/door_settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace vrx {
namespace {

using std::nullopt;
using std::chrono::minutes;
using std::chrono::seconds;

// The settings as one readable line, so that a failing row shows what differs.
std::string Describe(const DoorSettings& decided) {
  if (const auto* local = std::get_if<RunLocally>(&decided)) {
    return local->cells == CellEncoding::Utf8 ? "local terminal utf8" : "local terminal cp437";
  }
  const ServeCaller& caller = std::get<ServeCaller>(decided);
  const ConnectionSettings& c = caller.connection;
  auto limit = [](const std::optional<seconds>& l) {
    return l ? std::to_string(l->count()) + "s" : std::string("none");
  };
  return "in " + std::to_string(c.input) + " out " + std::to_string(c.output) +
         (c.telnet ? " telnet" : " raw") + (c.cells == CellEncoding::Utf8 ? " utf8" : " cp437") +
         " baud " + std::to_string(c.baud) + " idle " + limit(c.idleLimit) + " time " +
         limit(c.timeLimit) + (caller.ansi ? " ansi" : " ascii") +
         (c.backToBoard ? ", back to the board" : ", the call ends");
}

DropFile Drop(CommType commType, std::optional<int> handle, long baud,
              std::optional<seconds> timeLeft, bool ansi = true) {
  DropFile drop;
  drop.commType = commType;
  drop.handle = handle;
  drop.baud = baud;
  drop.timeLeft = timeLeft;
  drop.ansi = ansi;
  return drop;
}

const DropFile Telnet7 = Drop(CommType::Telnet, 7, 38400, minutes(30));

struct Case {
  const char* name;
  DoorOptions options;
  std::optional<DropFile> drop;
  const char* expected;
};

// clang-format off
const Case Cases[] = {
  // --telnet: no drop file.
  {"telnet, defaults",              {},                                        nullopt, "in 0 out 1 telnet cp437 baud 0 idle 300s time none ansi, the call ends"},
  {"telnet, utf8",                  {CellEncoding::Utf8, {}, {}, {}},          nullopt, "in 0 out 1 telnet utf8 baud 0 idle 300s time none ansi, the call ends"},
  {"telnet, every option",          {CellEncoding::Cp437, 9600, seconds(90), minutes(10)},
                                                                               nullopt, "in 0 out 1 telnet cp437 baud 9600 idle 90s time 600s ansi, the call ends"},
  {"telnet, 0 limits are off",      {{}, {}, seconds(0), seconds(0)},          nullopt, "in 0 out 1 telnet cp437 baud 0 idle none time none ansi, the call ends"},
  // --door: the drop file's connection, rate and time, under the command line's.
  {"door, the drop file's values",  {},                                        Telnet7, "in 7 out 7 telnet cp437 baud 38400 idle 300s time 1800s ansi, back to the board"},
  {"--baud over the drop's rate",   {{}, 2400, {}, {}},                        Telnet7, "in 7 out 7 telnet cp437 baud 2400 idle 300s time 1800s ansi, back to the board"},
  {"--baud 0 over the drop's rate", {{}, 0, {}, {}},                           Telnet7, "in 7 out 7 telnet cp437 baud 0 idle 300s time 1800s ansi, back to the board"},
  {"--time-limit before time left", {{}, {}, {}, minutes(10)},                 Telnet7, "in 7 out 7 telnet cp437 baud 38400 idle 300s time 600s ansi, back to the board"},
  {"time left before --time-limit", {{}, {}, {}, minutes(60)},                 Telnet7, "in 7 out 7 telnet cp437 baud 38400 idle 300s time 1800s ansi, back to the board"},
  {"--time-limit 0: the time left", {{}, {}, {}, seconds(0)},                  Telnet7, "in 7 out 7 telnet cp437 baud 38400 idle 300s time 1800s ansi, back to the board"},
  {"no time left: time is up",      {{}, {}, {}, minutes(10)},                 Drop(CommType::Telnet, 7, 0, minutes(0)),
                                                                                        "in 7 out 7 telnet cp437 baud 0 idle 300s time 0s ansi, back to the board"},
  {"no time left known",            {{}, {}, {}, minutes(10)},                 Drop(CommType::Telnet, 7, 0, nullopt),
                                                                                        "in 7 out 7 telnet cp437 baud 0 idle 300s time 600s ansi, back to the board"},
  {"serial: bytes as they are",     {CellEncoding::Utf8, {}, {}, {}},          Drop(CommType::Serial, 3, 2400, minutes(5)),
                                                                                        "in 3 out 3 raw utf8 baud 2400 idle 300s time 300s ansi, back to the board"},
  {"no handle: standard I/O",       {},                                        Drop(CommType::Serial, nullopt, 9600, minutes(12)),
                                                                                        "in 0 out 1 raw cp437 baud 9600 idle 300s time 720s ansi, back to the board"},
  {"plain ASCII terminal",          {},                                        Drop(CommType::Telnet, 5, 0, minutes(45), false),
                                                                                        "in 5 out 5 telnet cp437 baud 0 idle 300s time 2700s ascii, back to the board"},
  // Comm type 0: every Linux board that writes it has the caller on the door's pty.
  {"comm type 0: a caller on stdio", {CellEncoding::Utf8, 9600, seconds(0), minutes(10)},
                                                                               Drop(CommType::Local, nullopt, 0, minutes(60)),
                                                                                        "in 0 out 1 raw utf8 baud 9600 idle none time 600s ansi, back to the board"},
  {"comm type 0, cp437 by default", {},                                        Drop(CommType::Local, nullopt, 0, minutes(60)),
                                                                                        "in 0 out 1 raw cp437 baud 0 idle 300s time 3600s ansi, back to the board"},
  {"comm type 0 with --local",      {CellEncoding::Utf8, {}, {}, {}, false, true},
                                                                               Drop(CommType::Local, nullopt, 0, minutes(60)),
                                                                                        "local terminal utf8"},
  {"--local with --charset cp437",  {CellEncoding::Cp437, {}, {}, {}, false, true},
                                                                               Drop(CommType::Local, nullopt, 0, minutes(60)),
                                                                                        "local terminal cp437"},
  {"--local, a caller on a socket", {{}, {}, {}, {}, false, true},             Telnet7, "in 7 out 7 telnet cp437 baud 38400 idle 300s time 1800s ansi, back to the board"},
  // A rate below the slowest line is none the door can pace.
  {"a drop file's rate of 110",     {},                                        Drop(CommType::Telnet, 7, 110, minutes(30)),
                                                                                        "in 7 out 7 telnet cp437 baud 0 idle 300s time 1800s ansi, back to the board"},
  {"a drop file's rate of 300",     {},                                        Drop(CommType::Telnet, 7, 300, minutes(30)),
                                                                                        "in 7 out 7 telnet cp437 baud 300 idle 300s time 1800s ansi, back to the board"},
  // --telnet and --plain over the board's way.
  {"--plain on a telnet socket",    {{}, {}, {}, {}, false, false, false},     Telnet7, "in 7 out 7 raw cp437 baud 38400 idle 300s time 1800s ansi, back to the board"},
  {"--telnet on a plain socket",    {{}, {}, {}, {}, false, false, true},      Drop(CommType::Serial, 9, 38400, minutes(30)),
                                                                                        "in 9 out 9 telnet cp437 baud 38400 idle 300s time 1800s ansi, back to the board"},
  // --stdio: standard input and output as plain bytes, whatever the drop file names.
  {"--stdio, no drop file",         {{}, {}, {}, {}, true},                    nullopt, "in 0 out 1 raw cp437 baud 0 idle 300s time none ansi, back to the board"},
  {"--stdio over the drop's socket",{{}, {}, {}, {}, true},                    Telnet7, "in 0 out 1 raw cp437 baud 38400 idle 300s time 1800s ansi, back to the board"},
  {"--stdio over comm type 0",      {CellEncoding::Utf8, {}, {}, {}, true},    Drop(CommType::Local, nullopt, 0, minutes(60)),
                                                                                        "in 0 out 1 raw utf8 baud 0 idle 300s time 3600s ansi, back to the board"},
};
// clang-format on

// Where the command line puts the caller without a drop file, what the descriptors must
// be, and the node.
std::string DescribeLine(const DoorSettings& decided) {
  if (std::holds_alternative<RunLocally>(decided)) return "local terminal";
  const ServeCaller& caller = std::get<ServeCaller>(decided);
  const char* need = caller.need == DescriptorNeed::Open               ? "open"
                     : caller.need == DescriptorNeed::ConnectedSocket  ? "socket"
                     : caller.need == DescriptorNeed::SocketOrTerminal ? "socket or terminal"
                                                                       : "stream";
  std::string line = Describe(decided) + " need " + need;
  if (caller.connectTo) line += " connect " + caller.connectTo->host + " " + caller.connectTo->port;
  if (caller.node) line += " node " + std::to_string(*caller.node);
  return line;
}

struct LineCase {
  const char* name;
  CallerLine line;
  std::optional<DropFile> drop;
  const char* expected;
};

DropFile WithNode(DropFile drop, int node) {
  drop.node = node;
  return drop;
}

// clang-format off
const LineCase LineCases[] = {
  {"--telnet: socket or terminal", {},                                        nullopt, "in 0 out 1 telnet cp437 baud 0 idle 300s time none ansi, the call ends need socket or terminal"},
  {"--socket: telnet on it",      {5, nullopt, 3},                           nullopt, "in 5 out 5 telnet cp437 baud 0 idle 300s time none ansi, back to the board need socket node 3"},
  {"--connect: plain bytes",      {nullopt, Endpoint{"::1", "2323"}, {}},    nullopt, "in 0 out 1 raw cp437 baud 0 idle 300s time none ansi, back to the board need open connect ::1 2323"},
  {"drop file's telnet socket",   {},                                        WithNode(Telnet7, 2), "in 7 out 7 telnet cp437 baud 38400 idle 300s time 1800s ansi, back to the board need socket node 2"},
  {"--node over the drop file's", {nullopt, nullopt, 9},                     WithNode(Telnet7, 2), "in 7 out 7 telnet cp437 baud 38400 idle 300s time 1800s ansi, back to the board need socket node 9"},
  {"serial: any byte stream",     {},                                        Drop(CommType::Serial, 3, 0, nullopt), "in 3 out 3 raw cp437 baud 0 idle 300s time none ansi, back to the board need stream"},
  {"-1: standard I/O, a stream",  {},                                        Drop(CommType::Serial, nullopt, 0, nullopt), "in 0 out 1 raw cp437 baud 0 idle 300s time none ansi, back to the board need stream"},
};
// clang-format on

// A DOOR32.SYS of comm type 2 whose descriptor is a terminal or a pipe (Mystic on Linux
// names standard output), and the command line's connections beside a drop file.
struct BesideCase {
  const char* name;
  CallerLine line;
  HandleKind handle;
  const char* expected;
};

// clang-format off
const BesideCase BesideCases[] = {
  {"a telnet socket",              {},                                     HandleKind::Socket,         "in 7 out 7 telnet cp437 baud 38400 idle 300s time 1800s ansi, back to the board need socket"},
  {"a terminal or a pipe: stdio",  {},                                     HandleKind::TerminalOrPipe, "in 0 out 1 raw cp437 baud 38400 idle 300s time 1800s ansi, back to the board need stream"},
  {"--socket over the drop file's",{4, nullopt, {}},                       HandleKind::Socket,         "in 4 out 4 telnet cp437 baud 38400 idle 300s time 1800s ansi, back to the board need socket"},
  {"--connect beside a drop file", {nullopt, Endpoint{"127.0.0.1", "9"}, {}}, HandleKind::Socket,      "in 0 out 1 raw cp437 baud 38400 idle 300s time 1800s ansi, back to the board need open connect 127.0.0.1 9"},
};
// clang-format on

TEST(DoorSettings, TheDropFilesHandleAndTheCommandLinesConnection) {
  for (const BesideCase& c : BesideCases) {
    EXPECT_EQ(DescribeLine(DecideDoorSettings({}, Telnet7, c.line, c.handle)), c.expected)
        << c.name;
  }
}

// --telnet and --plain over a drop file's connection, and what its descriptors must then
// be: telnet forced onto a plain byte stream needs a socket or a terminal, as --telnet's
// own standard input and output do.
TEST(DoorSettings, TelnetForcedOntoAStreamNeedsASocketOrATerminal) {
  struct Forced {
    const char* name;
    bool telnet;
    DropFile drop;
    HandleKind handle;
    const char* expected;
  };
  const DropFile local = Drop(CommType::Local, nullopt, 0, minutes(30));
  const DropFile serial = Drop(CommType::Serial, 9, 0, minutes(30));
  // clang-format off
  const Forced cases[] = {
    {"--telnet, comm type 0",         true,  local,   HandleKind::Socket,         "in 0 out 1 telnet cp437 baud 0 idle 300s time 1800s ansi, back to the board need socket or terminal"},
    {"--telnet, a serial handle",     true,  serial,  HandleKind::Socket,         "in 9 out 9 telnet cp437 baud 0 idle 300s time 1800s ansi, back to the board need socket or terminal"},
    {"--telnet, Mystic's handle 1",   true,  Telnet7, HandleKind::TerminalOrPipe, "in 0 out 1 telnet cp437 baud 38400 idle 300s time 1800s ansi, back to the board need socket or terminal"},
    {"--telnet, a telnet socket",     true,  Telnet7, HandleKind::Socket,         "in 7 out 7 telnet cp437 baud 38400 idle 300s time 1800s ansi, back to the board need socket"},
    {"--plain, comm type 0",          false, local,   HandleKind::Socket,         "in 0 out 1 raw cp437 baud 0 idle 300s time 1800s ansi, back to the board need stream"},
    {"--plain, a telnet socket",      false, Telnet7, HandleKind::Socket,         "in 7 out 7 raw cp437 baud 38400 idle 300s time 1800s ansi, back to the board need socket"},
  };
  // clang-format on
  for (const Forced& c : cases) {
    DoorOptions options;
    options.telnet = c.telnet;
    EXPECT_EQ(DescribeLine(DecideDoorSettings(options, c.drop, {}, c.handle)), c.expected)
        << c.name;
  }
}

// Only a connection the door owns is ended by the door: a super-server's, or one it made.
TEST(DoorSettings, TheDoorEndsOnlyAConnectionItOwns) {
  auto ends = [](const std::optional<DropFile>& drop, const CallerLine& line) {
    return std::get<ServeCaller>(DecideDoorSettings({}, drop, line)).connection.endsWithTheDoor;
  };
  EXPECT_TRUE(ends(nullopt, {}));                                         // --telnet
  EXPECT_TRUE(ends(nullopt, {nullopt, Endpoint{"127.0.0.1", "9"}, {}}));  // --connect
  EXPECT_FALSE(ends(Telnet7, {}));                                        // the board's socket
  EXPECT_FALSE(ends(nullopt, {5, nullopt, {}}));                          // --socket
}

TEST(DoorSettings, TheCommandLinesConnectionAndNode) {
  for (const LineCase& c : LineCases) {
    EXPECT_EQ(DescribeLine(DecideDoorSettings({}, c.drop, c.line)), c.expected) << c.name;
  }
  // --stdio's standard input and output are a byte stream, whatever the drop file names.
  DoorOptions stdio;
  stdio.stdio = true;
  EXPECT_EQ(DescribeLine(DecideDoorSettings(stdio, WithNode(Telnet7, 2), {})),
            "in 0 out 1 raw cp437 baud 38400 idle 300s time 1800s ansi, back to the board need "
            "stream node 2");
}

TEST(DoorSettings, CommandLineAndDropFileCombine) {
  for (const Case& c : Cases) {
    EXPECT_EQ(Describe(DecideDoorSettings(c.options, c.drop)), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace vrx
