// What a descriptor handed over as the caller's connection must be before the program
// writes a screen into it: a socket that carries telnet for a board must be a connected
// stream socket; telnet from a super-server such a socket or a terminal; a plain byte
// stream may also be a pipe. A regular file would get the screens written into it, a
// listening or datagram socket and /dev/null end the call at once, and /dev/zero would
// be read for ever: each is refused with the reason. The input must be open for
// reading and the output for writing (a pipe's ends the right way round).
#pragma once

#include <optional>
#include <string>

namespace vrx {

enum class DescriptorNeed {
  Open,              // whatever is open: the socket --connect made itself
  ConnectedSocket,   // a board's telnet: a connected stream socket
  SocketOrTerminal,  // telnet on a stream (a super-server's): a connected socket or a terminal
  ByteStream,        // plain bytes: a terminal, a pipe or a connected stream socket
};

// What the descriptor a DOOR32.SYS of comm type 2 names turned out to be, where that
// decides the connection: a terminal or a pipe is no telnet socket but the board's way of
// saying the caller is on standard input and output (Mystic on Linux names 1).
enum class HandleKind { Socket, TerminalOrPipe };
HandleKind KindOfHandle(std::optional<int> fd);

// Why the descriptor cannot be the caller's connection ("is a regular file, not a
// socket"); none when it can.
std::optional<std::string> DescriptorProblem(int fd, DescriptorNeed need);

// Which end of the connection a descriptor is.
enum class ConnectionEnd { Input, Output };

// Why the descriptor cannot be that end ("is open for writing only"); none when it can.
std::optional<std::string> EndProblem(int fd, ConnectionEnd end);

// Why the caller's connection on `input` and `output` cannot be used, said as the
// record says it ("the caller's connection, descriptor 5, is a regular file, not a
// connected socket"), each descriptor's kind looked at before its end; none when it can.
std::optional<std::string> ConnectionProblem(int input, int output, DescriptorNeed need);

}  // namespace vrx
