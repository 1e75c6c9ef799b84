// For the Windows family's tests: a connected pair of TCP sockets on the loopback, as a
// board holds the caller's and the caller its own, and Winsock started once for the
// whole test program (and left started: the process's end cleans it up).
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>  // before windows.h, which would bring the older Winsock

#include <ws2tcpip.h>

#include <stdexcept>
#include <string>

namespace vrx::testing {

inline void StartWinsock() {
  static const int started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (started != 0) throw std::runtime_error("WSAStartup: " + std::to_string(started));
}

// A socket as the platform's interfaces take it: the number a board writes in DOOR32.SYS.
inline int Fd(SOCKET socket) {
  return static_cast<int>(socket);
}

class LoopbackSockets {
 public:
  LoopbackSockets() {
    StartWinsock();
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) Fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    auto* name = reinterpret_cast<sockaddr*>(&address);
    int length = sizeof address;
    bool listening = bind(listener, name, length) == 0 && listen(listener, 1) == 0 &&
                     getsockname(listener, name, &length) == 0;
    if (listening) caller = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (caller != INVALID_SOCKET && connect(caller, name, length) == 0) {
      door = accept(listener, nullptr, nullptr);
    }
    int error = WSAGetLastError();
    closesocket(listener);
    if (door == INVALID_SOCKET) {
      Close(caller);
      Fail("the loopback connection", error);
    }
  }
  ~LoopbackSockets() {
    Close(door);
    Close(caller);
  }
  LoopbackSockets(const LoopbackSockets&) = delete;
  LoopbackSockets& operator=(const LoopbackSockets&) = delete;

  // Closes one end, which the destructor then leaves alone.
  static void Close(SOCKET& end) {
    if (end != INVALID_SOCKET) closesocket(end);
    end = INVALID_SOCKET;
  }

  SOCKET door = INVALID_SOCKET;    // the accepted end, which a board passes to its door
  SOCKET caller = INVALID_SOCKET;  // the end that connected

 private:
  [[noreturn]] static void Fail(const char* what, int error = WSAGetLastError()) {
    throw std::runtime_error(std::string(what) + ": Winsock error " + std::to_string(error));
  }
};

}  // namespace vrx::testing
