// The numbers the platform's interfaces name a file, a pipe or a socket by, as Windows
// handles: a handle's own value (a socket's too, which is a handle), and 0, 1 and 2 for
// the standard handles, since no handle of the system has those values.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>  // before windows.h, which would bring the older Winsock

#include <windows.h>

#include <cstdint>

namespace vrx {

inline HANDLE HandleOf(int fd) {
  switch (fd) {
    case 0:
      return GetStdHandle(STD_INPUT_HANDLE);
    case 1:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case 2:
      return GetStdHandle(STD_ERROR_HANDLE);
    default:
      return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(static_cast<unsigned int>(fd)));
  }
}

// A handle as the number the interfaces pass: Windows keeps handles' values within 32
// bits, so that 32-bit and 64-bit processes can share them.
inline int FdOf(HANDLE handle) {
  return static_cast<int>(static_cast<unsigned int>(reinterpret_cast<std::uintptr_t>(handle)));
}

// Winsock started for this process, once, before a socket of its own is made, a name
// looked up or a caller's socket looked at (StartNetwork). Never ended: the sockets live
// until the process does.
inline bool WinsockStarted() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

}  // namespace vrx
