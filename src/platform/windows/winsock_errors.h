// Winsock as the platform's interfaces meet it: the number they name a connection by as
// a SOCKET, and Winsock's error numbers as the errno they answer with.
#pragma once

#include <winsock2.h>

#include <cerrno>

namespace vrx {

inline SOCKET SocketOf(int fd) {
  return static_cast<SOCKET>(static_cast<unsigned int>(fd));
}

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
