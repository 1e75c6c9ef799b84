// Winsock's error numbers as the errno the platform's interfaces answer with.
#pragma once

#include <winsock2.h>

#include <cerrno>

namespace vrx {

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
