// The self-pipe on Windows is a pair of connected TCP sockets on the loopback, since
// the wait is Winsock's select, which waits on sockets alone. The listener that makes
// the pair takes one connection and closes at once; a connection that is not the one
// made here (another program racing for the port) is refused and the pair made again.
#include "platform/self_pipe.h"

#include "platform/windows/handles.h"
#include "platform/windows/winsock_errors.h"

#include <cerrno>

namespace vrx {

namespace {

struct Closed {
  SOCKET socket;
  ~Closed() {
    if (socket != INVALID_SOCKET) closesocket(socket);
  }
  SOCKET Release() {
    SOCKET kept = socket;
    socket = INVALID_SOCKET;
    return kept;
  }
};

// Not inherited by a program started from here; overlapped, as socket() makes them.
SOCKET NewSocket() {
  return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                    WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// The writing end waits for nothing and sends each byte at once; both ends never block.
bool Prepare(SOCKET socket) {
  u_long nonBlocking = 1;
  BOOL noDelay = TRUE;
  SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
             sizeof noDelay);
  return ioctlsocket(socket, NonBlockingRequest, &nonBlocking) == 0;
}

// 0 with the pair made, else Winsock's error.
int TryPair(PipeEnds& ends) {
  Closed listener{NewSocket()};
  if (listener.socket == INVALID_SOCKET) return WSAGetLastError();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  if (bind(listener.socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(listener.socket, 1) != 0 ||
      getsockname(listener.socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return WSAGetLastError();
  }
  Closed writer{NewSocket()};
  if (writer.socket == INVALID_SOCKET ||
      connect(writer.socket, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    return WSAGetLastError();
  }
  Closed reader{accept(listener.socket, nullptr, nullptr)};
  if (reader.socket == INVALID_SOCKET) return WSAGetLastError();
  sockaddr_in writerName{};
  sockaddr_in readerPeer{};
  int nameLength = sizeof writerName;
  int peerLength = sizeof readerPeer;
  if (getsockname(writer.socket, reinterpret_cast<sockaddr*>(&writerName), &nameLength) != 0 ||
      getpeername(reader.socket, reinterpret_cast<sockaddr*>(&readerPeer), &peerLength) != 0) {
    return WSAGetLastError();
  }
  if (!SameAddress(writerName, readerPeer)) return WSAECONNREFUSED;
  if (!Prepare(reader.socket) || !Prepare(writer.socket)) return WSAGetLastError();
  ends.read = FdOf(reinterpret_cast<HANDLE>(reader.Release()));
  ends.write = FdOf(reinterpret_cast<HANDLE>(writer.Release()));
  return 0;
}

}  // namespace

bool MakeSelfPipe(PipeEnds& ends) {
  if (!WinsockStarted()) {
    errno = ENETDOWN;
    return false;
  }
  int error = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    error = TryPair(ends);
    if (error != WSAECONNREFUSED) break;
  }
  if (error == 0) return true;
  errno = ErrnoOfWinsock(error);
  return false;
}

}  // namespace vrx
