// What the door asks of a caller's socket: its kind, its urgent-data setting, and a
// connection out to a board's one-off server.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace vrx {

// What a descriptor is, as the system sees it.
enum class DescriptorKind {
  NotOpen,
  Unknown,  // open, but its status cannot be read
  Socket,
  Pipe,
  Terminal,
  CharacterDevice,  // not a terminal: /dev/null, /dev/zero
  RegularFile,
  Directory,
  BlockDevice,
  Other,
};
DescriptorKind KindOfDescriptor(int fd);

// The ways a descriptor is open: a pipe's read end for reading only, its write end for
// writing only. Unknown where the system will not say (Windows, but for a socket).
enum class DescriptorAccess { Read, Write, ReadWrite, Unknown };
DescriptorAccess AccessOfDescriptor(int fd);

// What a socket is, for carrying a call.
enum class SocketKind {
  Unknown,  // its type cannot be read
  Datagram,
  NotStream,
  Listening,
  NotConnected,
  ConnectedStream,
  // A socket whose type the system will not tell (Windows: one inherited that this
  // process's Winsock does not otherwise know, as under wine); never on POSIX systems.
  Undescribed,
};
SocketKind KindOfSocket(int fd);

// Whether urgent data stays in the stream where it was sent (SO_OOBINLINE); none when fd
// is no socket.
std::optional<bool> UrgentDataInStream(int fd);
// Sets it; false when it cannot be set.
bool SetUrgentDataInStream(int fd, bool inStream);

// The address and port of the socket's other end as the record shows them
// ("192.0.2.7:40512", "[2001:db8::7]:40512"); none where fd is no socket, has no other
// end, or that end has no network address (a local socket's).
std::optional<std::string> PeerAddress(int fd);

// Ends a connection this process owns in order: no more is sent (the other end reads
// its end), and what the other end still sends is read and dropped until it closes or
// `limit` has passed, so that closing it finds nothing unread and resets nothing. The
// descriptor stays open (the process's end closes it). Nothing happens where fd is no
// socket.
void EndConnectionInOrder(int fd, std::chrono::milliseconds limit);

// Connects to each address `host` has for `port` (in digits) in turn until one
// answers, before `deadline` in all. Returns the connected socket (close-on-exec), or
// -1 with the reason in `failure` (the name not found, the last connect's error; a
// connect that ran out of time says so).
int ConnectStream(const std::string& host, const std::string& port,
                  std::chrono::steady_clock::time_point deadline, std::string& failure);

}  // namespace vrx
