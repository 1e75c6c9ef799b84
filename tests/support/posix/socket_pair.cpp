// The test socket pair as a POSIX socket pair: bytes written are at the other end at
// once.
#include "support/socket_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vrx::testing {

namespace {

void Close(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace

SocketPair::SocketPair() {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
  near_ = fds[0];
  far_ = fds[1];
  fcntl(far_, F_SETFL, fcntl(far_, F_GETFL) | O_NONBLOCK);
}

SocketPair::~SocketPair() {
  Close(near_);
  Close(far_);
}

void SocketPair::MakeNearNonBlocking() {
  fcntl(near_, F_SETFL, fcntl(near_, F_GETFL) | O_NONBLOCK);
}

void SocketPair::Narrow() {
  int size = 4096;
  setsockopt(near_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  setsockopt(far_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

std::string SocketPair::ReadFar() {
  std::string got;
  char buffer[65536];
  for (long n; (n = recv(far_, buffer, sizeof buffer, 0)) > 0;) {
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

bool SocketPair::WriteFar(std::string_view bytes) {
  return send(far_, bytes.data(), bytes.size(), 0) == static_cast<long>(bytes.size());
}

void SocketPair::CloseFar() {
  Close(far_);
  far_ = -1;
}

// A socket pair's near end knows of the close at once.
void SocketPair::ResetFar() {
  CloseFar();
}

bool SocketPair::NearWritable() const {
  pollfd out{near_, POLLOUT, 0};
  return poll(&out, 1, 0) == 1;
}

}  // namespace vrx::testing
