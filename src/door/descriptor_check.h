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
  SocketOrTerminal,  // a super-server's telnet: a connected stream socket or a terminal
  ByteStream,        // plain bytes: a terminal, a pipe or a connected stream socket
};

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
