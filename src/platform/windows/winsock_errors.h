// Winsock as the platform's interfaces meet it: the number they name a connection by as
// a SOCKET, the request that makes a socket non-blocking, and Winsock's error numbers as
// the errno they answer with.
#pragma once

#include <winsock2.h>

#include <cerrno>

namespace vrx {

inline SOCKET SocketOf(int fd) {
  return static_cast<SOCKET>(static_cast<unsigned int>(fd));
}

// FIONBIO as ioctlsocket takes it: Winsock's macro is an unsigned long, the parameter a
// long of the same bits.
inline constexpr long NonBlockingRequest = static_cast<long>(FIONBIO);

inline int ErrnoOfWinsock(int error) {
  switch (error) {
    case WSAEWOULDBLOCK:
      return EAGAIN;
    case WSAEINTR:
      return EINTR;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAESHUTDOWN:
    case WSAENOTCONN:
    case WSAENETRESET:
      return EPIPE;
    case WSAENOTSOCK:
      return ENOTSOCK;
    case WSAEINVAL:
      return EINVAL;
    case WSAENOBUFS:
      return ENOBUFS;
    default:
      return EIO;
  }
}

}  // namespace vrx
