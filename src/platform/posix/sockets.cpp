// The socket's kind by fstat, getsockopt and getpeername; the connection out by
// getaddrinfo, a non-blocking connect to each address in turn and one poll until the
// common deadline; the socket made close-on-exec and non-blocking in the call that makes
// it where the system can (SOCK_CLOEXEC), else by fcntl at once.
#include "platform/sockets.h"

#include "vrxapp_features.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace vrx {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for a non-blocking connect until the deadline; 0 once connected, else errno.
int FinishConnect(int fd, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return ETIMEDOUT;
    pollfd out{fd, POLLOUT, 0};
    int ready = poll(&out, 1, static_cast<int>(std::max<long long>(left.count(), 1)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) continue;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
  }
}

// 0 once connected, else errno; the socket in `fd` (closed again on failure).
int TryAddress(const addrinfo& address, Clock::time_point deadline, int& fd) {
#if VRXAPP_HAVE_SOCK_CLOEXEC
  fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
              address.ai_protocol);
  if (fd < 0) return errno;
#else
  fd = socket(address.ai_family, address.ai_socktype, address.ai_protocol);
  if (fd < 0) return errno;
  int flags = fcntl(fd, F_GETFL);
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || flags < 0 ||
      fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    int error = errno;
    close(fd);
    fd = -1;
    return error;
  }
#endif
  int error = 0;
  if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    error = errno == EINPROGRESS ? FinishConnect(fd, deadline) : errno;
  }
  if (error != 0) {
    close(fd);
    fd = -1;
  }
  return error;
}

}  // namespace

DescriptorKind KindOfDescriptor(int fd) {
  if (fcntl(fd, F_GETFL) < 0) return DescriptorKind::NotOpen;
  struct stat status {};
  if (fstat(fd, &status) != 0) return DescriptorKind::Unknown;
  if (S_ISSOCK(status.st_mode)) return DescriptorKind::Socket;
  if (S_ISFIFO(status.st_mode)) return DescriptorKind::Pipe;
  if (S_ISCHR(status.st_mode)) {
    return isatty(fd) ? DescriptorKind::Terminal : DescriptorKind::CharacterDevice;
  }
  if (S_ISREG(status.st_mode)) return DescriptorKind::RegularFile;
  if (S_ISDIR(status.st_mode)) return DescriptorKind::Directory;
  if (S_ISBLK(status.st_mode)) return DescriptorKind::BlockDevice;
  return DescriptorKind::Other;
}

DescriptorAccess AccessOfDescriptor(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return DescriptorAccess::Unknown;
  switch (flags & O_ACCMODE) {
    case O_RDONLY:
      return DescriptorAccess::Read;
    case O_WRONLY:
      return DescriptorAccess::Write;
    case O_RDWR:
      return DescriptorAccess::ReadWrite;
    default:
      return DescriptorAccess::Unknown;
  }
}

SocketKind KindOfSocket(int fd) {
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0) return SocketKind::Unknown;
  if (type == SOCK_DGRAM) return SocketKind::Datagram;
  if (type != SOCK_STREAM) return SocketKind::NotStream;
  int listening = 0;
  length = sizeof listening;
  if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0) {
    return SocketKind::Listening;
  }
  sockaddr_storage peer{};
  length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    return SocketKind::NotConnected;
  }
  return SocketKind::ConnectedStream;
}

std::optional<bool> UrgentDataInStream(int fd) {
  int inStream = 0;
  socklen_t length = sizeof inStream;
  if (getsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &inStream, &length) != 0) return std::nullopt;
  return inStream != 0;
}

bool SetUrgentDataInStream(int fd, bool inStream) {
  int value = inStream ? 1 : 0;
  return setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &value, sizeof value) == 0;
}

std::optional<std::string> PeerAddress(int fd) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return std::nullopt;
  char host[INET6_ADDRSTRLEN] = {};
  if (peer.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(peer);
    if (!inet_ntop(AF_INET, &in.sin_addr, host, sizeof host)) return std::nullopt;
    return std::string(host) + ":" + std::to_string(ntohs(in.sin_port));
  }
  if (peer.ss_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(peer);
    if (!inet_ntop(AF_INET6, &in6.sin6_addr, host, sizeof host)) return std::nullopt;
    return "[" + std::string(host) + "]:" + std::to_string(ntohs(in6.sin6_port));
  }
  return std::nullopt;
}

void EndConnectionInOrder(int fd, std::chrono::milliseconds limit) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return;
  if (shutdown(fd, SHUT_WR) != 0) return;
  Clock::time_point end = Clock::now() + limit;
  char dropped[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) break;
    pollfd in{fd, POLLIN, 0};
    int ready = poll(&in, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    ssize_t count = recv(fd, dropped, sizeof dropped, 0);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) break;  // the other end has closed (or reset)
  }
}

int ConnectStream(const std::string& host, const std::string& port,
                  std::chrono::steady_clock::time_point deadline, std::string& failure) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int looked = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (looked != 0) {
    failure = gai_strerror(looked);
    return -1;
  }
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, freeaddrinfo);
  int error = EADDRNOTAVAIL;
  for (const addrinfo* address = found; address; address = address->ai_next) {
    int fd = -1;
    error = TryAddress(*address, deadline, fd);
    if (error == 0) return fd;
    if (error == ETIMEDOUT) break;
  }
  failure = std::strerror(error);
  return -1;
}

}  // namespace vrx
