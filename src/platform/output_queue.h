// The bytes written that the other end has not taken yet: what a terminal has still to
// show, what a caller's connection has still to carry. A system that does not tell has
// no output queue here: the callers then pace and drain by what they wrote alone.
#pragma once

#include <cstddef>
#include <optional>

namespace vrx {

// The terminal's output queue (TIOCOUTQ); none where the system has no such count or
// the descriptor is no terminal.
std::optional<std::size_t> TerminalOutputQueue(int fd);

// A connected socket's bytes the peer has not acknowledged (Linux: SIOCOUTQ; FreeBSD:
// FIONWRITE; macOS: SO_NWRITE); none where the system has no such count.
std::optional<std::size_t> ConnectionOutputQueue(int fd);

}  // namespace vrx
