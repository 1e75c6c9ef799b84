// The checks use only what the system says of the descriptor (its kind, the socket's
// type, whether it listens and has a peer, the ways it is open); nothing is read from
// it or written to it.
#include "door/descriptor_check.h"

#include "platform/descriptors.h"
#include "platform/sockets.h"

namespace vrx {

namespace {

const char* Wanted(DescriptorNeed need) {
  switch (need) {
    case DescriptorNeed::ConnectedSocket:
      return "a connected socket";
    case DescriptorNeed::SocketOrTerminal:
      return "a connected socket or a terminal";
    case DescriptorNeed::Open:
    case DescriptorNeed::ByteStream:
      break;
  }
  return "a terminal, a pipe or a connected socket";
}

// What is wrong with a socket, or nothing when it is a connected stream socket.
std::optional<std::string> SocketProblem(int fd) {
  switch (KindOfSocket(fd)) {
    case SocketKind::Unknown:
      return "is a socket of no known type";
    case SocketKind::Datagram:
      return "is a datagram socket";
    case SocketKind::NotStream:
      return "is not a stream socket";
    case SocketKind::Listening:
      return "is a listening socket";
    case SocketKind::NotConnected:
      return "is a socket that is not connected";
    // A socket a board handed down whose type the system will not tell (under wine) is
    // taken as the board gives it: its reads, writes and waits work, and one that
    // carries no call ends the call at its first read, as a caller's hang-up does.
    case SocketKind::ConnectedStream:
    case SocketKind::Undescribed:
      break;
  }
  return std::nullopt;
}

// What the descriptor is, said in the words of a refusal; none for a connected stream
// socket, and for a terminal or a pipe where a byte stream will do.
std::optional<std::string> KindProblem(int fd, DescriptorKind kind, DescriptorNeed need) {
  bool byteStream = need == DescriptorNeed::ByteStream;
  bool terminal = byteStream || need == DescriptorNeed::SocketOrTerminal;
  switch (kind) {
    case DescriptorKind::Socket:
      return SocketProblem(fd);
    case DescriptorKind::Pipe:
      return byteStream ? std::nullopt : std::optional<std::string>("is a pipe");
    case DescriptorKind::Terminal:
      return terminal ? std::nullopt : std::optional<std::string>("is a terminal");
    case DescriptorKind::CharacterDevice:
      return "is a character device";  // /dev/null, /dev/zero: no terminal
    case DescriptorKind::RegularFile:
      return "is a regular file";
    case DescriptorKind::Directory:
      return "is a directory";
    case DescriptorKind::BlockDevice:
      return "is a block device";
    default:
      return "is of no kind a connection has";
  }
}

}  // namespace

HandleKind KindOfHandle(std::optional<int> fd) {
  if (!fd) return HandleKind::Socket;
  DescriptorKind kind = KindOfDescriptor(*fd);
  bool stream = kind == DescriptorKind::Terminal || kind == DescriptorKind::Pipe;
  return stream ? HandleKind::TerminalOrPipe : HandleKind::Socket;
}

std::optional<std::string> DescriptorProblem(int fd, DescriptorNeed need) {
  DescriptorKind kind = KindOfDescriptor(fd);
  if (kind == DescriptorKind::NotOpen) return "is not open";
  if (need == DescriptorNeed::Open) return std::nullopt;
  if (kind == DescriptorKind::Unknown) return "cannot be looked at";
  std::optional<std::string> problem = KindProblem(fd, kind, need);
  if (!problem) return std::nullopt;
  return *problem + ", not " + Wanted(need);
}

std::optional<std::string> EndProblem(int fd, ConnectionEnd end) {
  DescriptorAccess access = AccessOfDescriptor(fd);
  if (end == ConnectionEnd::Input && access == DescriptorAccess::Write) {
    return "is open for writing only, and cannot be read";
  }
  if (end == ConnectionEnd::Output && access == DescriptorAccess::Read) {
    return "is open for reading only, and cannot be written";
  }
  return std::nullopt;
}

std::optional<std::string> ConnectionProblem(int input, int output, DescriptorNeed need) {
  struct End {
    int fd;
    ConnectionEnd end;
    const char* name;  // where input and output are two descriptors
  };
  for (const End& end : {End{input, ConnectionEnd::Input, " (its input)"},
                         End{output, ConnectionEnd::Output, " (its output)"}}) {
    std::optional<std::string> problem = DescriptorProblem(end.fd, need);
    if (!problem && need != DescriptorNeed::Open) problem = EndProblem(end.fd, end.end);
    if (!problem) continue;
    return std::string("the caller's connection, ") + DescriptorWord() + " " +
           std::to_string(end.fd) + (input != output ? end.name : "") + ", " + *problem;
  }
  return std::nullopt;
}

}  // namespace vrx
