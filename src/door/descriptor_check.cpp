// The checks use only what the system says of the descriptor (its kind, the socket's
// type, whether it listens and has a peer); nothing is read from it or written to it.
#include "door/descriptor_check.h"

#include "platform/sockets.h"

namespace vrx {

namespace {

const char* Wanted(DescriptorNeed need) {
  return need == DescriptorNeed::ConnectedSocket ? "a connected socket"
                                                 : "a terminal, a pipe or a connected socket";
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
  switch (kind) {
    case DescriptorKind::Socket:
      return SocketProblem(fd);
    case DescriptorKind::Pipe:
      return byteStream ? std::nullopt : std::optional<std::string>("is a pipe");
    case DescriptorKind::Terminal:
      return byteStream ? std::nullopt : std::optional<std::string>("is a terminal");
    case DescriptorKind::CharacterDevice:
      return "is a device that is not a terminal";  // /dev/null, /dev/zero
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

}  // namespace vrx
