// What a descriptor handed over by a board must be before the program writes a screen
// into it: a socket that carries telnet must be a connected stream socket; a plain byte
// stream may also be a terminal or a pipe. A regular file would get the screens written
// into it, a listening or datagram socket and /dev/null end the call at once, and
// /dev/zero would be read for ever: each is refused with the reason.
#pragma once

#include <optional>
#include <string>

namespace vrx {

enum class DescriptorNeed {
  Open,             // whatever is open: a super-server's standard input and output
  ConnectedSocket,  // telnet: a connected stream socket
  ByteStream,       // plain bytes: a terminal, a pipe or a connected stream socket
};

// What the descriptor a DOOR32.SYS of comm type 2 names turned out to be, where that
// decides the connection: a terminal or a pipe is no telnet socket but the board's way of
// saying the caller is on standard input and output (Mystic on Linux names 1).
enum class HandleKind { Socket, TerminalOrPipe };
HandleKind KindOfHandle(std::optional<int> fd);

// Why the descriptor cannot be the caller's connection ("is a regular file, not a
// socket"); none when it can.
std::optional<std::string> DescriptorProblem(int fd, DescriptorNeed need);

}  // namespace vrx
