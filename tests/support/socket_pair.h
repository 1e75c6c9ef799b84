// A connected pair of stream sockets for the tests of what runs on a caller's
// connection: the program's end (near) and the caller's (far), which never blocks. A
// socket pair where the system has one; on Windows two TCP sockets on the loopback, as
// a board's caller is reached there.
#pragma once

#ifdef _WIN32
#include "support/loopback_sockets.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <stdexcept>
#include <string>
#include <string_view>

namespace vrx::testing {

class SocketPair {
 public:
  SocketPair() {
#ifdef _WIN32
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
#else
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error("socketpair");
    near_ = fds[0];
    far_ = fds[1];
    fcntl(far_, F_SETFL, fcntl(far_, F_GETFL) | O_NONBLOCK);
#endif
  }
  ~SocketPair() {
    Close(near_);
    Close(far_);
  }
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;

  int Near() const {
    return near_;
  }
  int Far() const {
    return far_;
  }

  void MakeNearNonBlocking() {
#ifdef _WIN32
    u_long nonBlocking = 1;
    ioctlsocket(static_cast<SOCKET>(near_), FIONBIO, &nonBlocking);
#else
    fcntl(near_, F_SETFL, fcntl(near_, F_GETFL) | O_NONBLOCK);
#endif
  }
  // Shrinks the near end's send buffer and the far end's receive buffer, so that a far
  // end that does not read stalls the near one soon. (On the loopback TCP's window then
  // opens again only a while after the far end reads, and bounds nothing a test could
  // count on: the tests of what a stall holds are the socket pair's.)
  void Narrow() {
    int size = 4096;
    setsockopt(Socket(near_), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size),
               sizeof size);
    setsockopt(Socket(far_), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size),
               sizeof size);
  }
  // Everything sent to the far end that has arrived. On the loopback bytes may take a
  // moment to cross, where a socket pair has them at once: there, it is what arrives
  // until the line has been quiet for a moment.
  std::string ReadFar() {
    std::string got;
    char buffer[65536];
    do {
      for (long n; (n = recv(Socket(far_), buffer, sizeof buffer, 0)) > 0;) {
        got.append(buffer, static_cast<std::size_t>(n));
      }
    } while (MoreArrives());
    return got;
  }
  // Whether the far end took all of the bytes.
  bool WriteFar(std::string_view bytes) {
    return send(Socket(far_), bytes.data(), static_cast<int>(bytes.size()), 0) ==
           static_cast<long>(bytes.size());
  }
  // The far end hangs up: the bytes it was sent and had not read are dropped.
  void CloseFar() {
    Close(far_);
    far_ = -1;
  }
  // The far end hangs up and the near end knows it at once: a write fails now. (A TCP
  // socket takes one more write after a plain close; the reset comes back to it only
  // then.)
  void ResetFar() {
#ifdef _WIN32
    linger abortive{1, 0};
    setsockopt(Socket(far_), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive),
               sizeof abortive);
    CloseFar();
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Socket(near_), &readable);
    timeval moment{2, 0};
    select(0, &readable, nullptr, nullptr, &moment);
#else
    CloseFar();
#endif
  }
  // Whether the near end takes bytes now.
  bool NearWritable() const {
#ifdef _WIN32
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(Socket(near_), &writable);
    timeval now{0, 0};
    return select(0, nullptr, &writable, nullptr, &now) == 1;
#else
    pollfd out{near_, POLLOUT, 0};
    return poll(&out, 1, 0) == 1;
#endif
  }

 private:
#ifdef _WIN32
  bool MoreArrives() const {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Socket(far_), &readable);
    timeval quiet{0, 50'000};
    return select(0, &readable, nullptr, nullptr, &quiet) == 1;
  }
  static SOCKET Socket(int fd) {
    return static_cast<SOCKET>(static_cast<unsigned int>(fd));
  }
  static void Close(int fd) {
    if (fd >= 0) closesocket(Socket(fd));
  }
#else
  bool MoreArrives() const {
    return false;
  }
  static int Socket(int fd) {
    return fd;
  }
  static void Close(int fd) {
    if (fd >= 0) close(fd);
  }
#endif

  int near_ = -1;
  int far_ = -1;
};

}  // namespace vrx::testing
