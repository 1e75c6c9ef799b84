// The test socket pair on Windows: two TCP sockets on the loopback, each write sent at
// once, as on a socket pair; what crosses takes a moment, so the far end reads until
// the line has been quiet for one.
#include "support/socket_pair.h"

#include "support/windows/loopback_sockets.h"

namespace vrx::testing {

namespace {

SOCKET Socket(int fd) {
  return static_cast<SOCKET>(static_cast<unsigned int>(fd));
}

void Close(int fd) {
  if (fd >= 0) closesocket(Socket(fd));
}

bool MoreArrives(int fd) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(Socket(fd), &readable);
  timeval quiet{0, 50'000};
  return select(0, &readable, nullptr, nullptr, &quiet) == 1;
}

}  // namespace

SocketPair::SocketPair() {
  LoopbackSockets sockets;
  near_ = Fd(sockets.door);
  far_ = Fd(sockets.caller);
  sockets.door = sockets.caller = INVALID_SOCKET;  // this pair's now
  u_long nonBlocking = 1;
  ioctlsocket(Socket(far_), FIONBIO, &nonBlocking);
  // Each write goes at once, as on a socket pair, not held back for an acknowledgment.
  BOOL noDelay = TRUE;
  for (int end : {near_, far_}) {
    setsockopt(Socket(end), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
               sizeof noDelay);
  }
}

SocketPair::~SocketPair() {
  Close(near_);
  Close(far_);
}

void SocketPair::MakeNearNonBlocking() {
  u_long nonBlocking = 1;
  ioctlsocket(Socket(near_), FIONBIO, &nonBlocking);
}

void SocketPair::Narrow() {
  int size = 4096;
  setsockopt(Socket(near_), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size),
             sizeof size);
  setsockopt(Socket(far_), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size),
             sizeof size);
}

std::string SocketPair::ReadFar() {
  std::string got;
  char buffer[65536];
  do {
    for (long n; (n = recv(Socket(far_), buffer, sizeof buffer, 0)) > 0;) {
      got.append(buffer, static_cast<std::size_t>(n));
    }
  } while (MoreArrives(far_));
  return got;
}

bool SocketPair::WriteFar(std::string_view bytes) {
  return send(Socket(far_), bytes.data(), static_cast<int>(bytes.size()), 0) ==
         static_cast<long>(bytes.size());
}

void SocketPair::CloseFar() {
  Close(far_);
  far_ = -1;
}

// A plain close lets the near end take one more write; an abortive one resets it, and
// the reset is waited for.
void SocketPair::ResetFar() {
  linger abortive{1, 0};
  setsockopt(Socket(far_), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive),
             sizeof abortive);
  CloseFar();
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(Socket(near_), &readable);
  timeval moment{2, 0};
  select(0, &readable, nullptr, nullptr, &moment);
}

bool SocketPair::NearWritable() const {
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(Socket(near_), &writable);
  timeval now{0, 0};
  return select(0, nullptr, &writable, nullptr, &now) == 1;
}

}  // namespace vrx::testing
