// The checks use only what the kernel says of the descriptor (fstat, the socket's type,
// whether it listens and has a peer); nothing is read from it or written to it.
#include "door/descriptor_check.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrx {

namespace {

const char* Wanted(DescriptorNeed need) {
  return need == DescriptorNeed::ConnectedSocket ? "a connected socket"
                                                 : "a terminal, a pipe or a connected socket";
}

// What is wrong with a socket, or nothing when it is a connected stream socket.
std::optional<std::string> SocketProblem(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0)
    return "is a socket of no known type";
  if (type == SOCK_DGRAM) return "is a datagram socket";
  if (type != SOCK_STREAM) return "is not a stream socket";
  int listening = 0;
  length = sizeof listening;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0) {
    return "is a listening socket";
  }
  sockaddr_storage peer{};
  length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    return "is a socket that is not connected";
  }
  return std::nullopt;
}

// What the descriptor is, said in the words of a refusal; none for a connected stream
// socket, and for a terminal or a pipe where a byte stream will do.
std::optional<std::string> KindProblem(int fd, const struct stat& status, DescriptorNeed need) {
  if (S_ISSOCK(status.st_mode)) return SocketProblem(fd);
  bool byteStream = need == DescriptorNeed::ByteStream;
  if (S_ISFIFO(status.st_mode))
    return byteStream ? std::nullopt : std::optional<std::string>("is a pipe");
  if (S_ISCHR(status.st_mode)) {
    if (isatty(fd)) return byteStream ? std::nullopt : std::optional<std::string>("is a terminal");
    return "is a device that is not a terminal";  // /dev/null, /dev/zero
  }
  if (S_ISREG(status.st_mode)) return "is a regular file";
  if (S_ISDIR(status.st_mode)) return "is a directory";
  if (S_ISBLK(status.st_mode)) return "is a block device";
  return "is of no kind a connection has";
}

}  // namespace

std::optional<std::string> DescriptorProblem(int fd, DescriptorNeed need) {
  if (fcntl(fd, F_GETFL) < 0) return "is not open";
  if (need == DescriptorNeed::Open) return std::nullopt;
  struct stat status {};
  if (fstat(fd, &status) != 0) return "cannot be looked at";
  std::optional<std::string> problem = KindProblem(fd, status, need);
  if (!problem) return std::nullopt;
  return *problem + ", not " + Wanted(need);
}

}  // namespace vrx
