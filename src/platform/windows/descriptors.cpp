// Reads and writes on a caller's connection, which on Windows is a Winsock SOCKET
// (the number a board passes in DOOR32.SYS), by recv and send. A socket inherited from
// the board may be one Winsock of this process does not know (wine's, for one: recv
// and select work on it, send does not): a call that answers WSAENOTSOCK goes on by
// ReadFile and WriteFile on the same handle, as do a file's and the standard handles'
// (0, 1, 2). Winsock's errors come back as errno. The wait for writing is select's, the
// blocking mode ioctlsocket's.
#include "platform/descriptors.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>  // before windows.h, which would bring the older Winsock

#include <windows.h>

#include <cerrno>
#include <climits>

#include "platform/windows/handles.h"
#include "platform/windows/winsock_errors.h"

namespace vrx {

namespace {

int Chunk(std::size_t size) {
  return static_cast<int>(size > INT_MAX ? INT_MAX : size);
}

// A read or write by the handle; Windows' errors as errno.
long ByHandle(BOOL done, DWORD count) {
  if (done) return static_cast<long>(count);
  DWORD error = GetLastError();
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  errno = error == ERROR_NO_DATA || error == ERROR_NETNAME_DELETED ? EPIPE : EIO;
  return -1;
}

}  // namespace

long ReadSome(int fd, char* bytes, std::size_t size) {
  int got = recv(SocketOf(fd), bytes, Chunk(size), 0);
  if (got != SOCKET_ERROR) return got;
  int error = WSAGetLastError();
  // What is no socket at all fails recv with WSAENOTSOCK (wine: WSAEOPNOTSUPP), which
  // a plain recv on a stream socket never answers.
  if (error == WSAENOTSOCK || error == WSAEOPNOTSUPP) {
    DWORD count = 0;
    BOOL done = ReadFile(HandleOf(fd), bytes, static_cast<DWORD>(Chunk(size)), &count, nullptr);
    return ByHandle(done, count);
  }
  // A peer that reset the connection has gone: the end, as a hang-up reads elsewhere.
  if (error == WSAECONNRESET || error == WSAECONNABORTED) return 0;
  errno = ErrnoOfWinsock(error);
  return -1;
}

long WriteSome(int fd, const char* bytes, std::size_t size, bool& socket) {
  if (socket) {
    int sent = send(SocketOf(fd), bytes, Chunk(size), 0);
    if (sent != SOCKET_ERROR) return sent;
    int error = WSAGetLastError();
    if (error != WSAENOTSOCK) {
      errno = ErrnoOfWinsock(error);
      return -1;
    }
    socket = false;
  }
  DWORD count = 0;
  BOOL done = WriteFile(HandleOf(fd), bytes, static_cast<DWORD>(Chunk(size)), &count, nullptr);
  return ByHandle(done, count);
}

const char* DescriptorWord() {
  return "handle";
}

bool IsOpenDescriptor(int fd) {
  int type = 0;
  int length = sizeof type;
  if (getsockopt(SocketOf(fd), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0)
    return true;
  DWORD flags = 0;
  return GetHandleInformation(HandleOf(fd), &flags) != 0;
}

void CloseDescriptor(int fd) {
  if (closesocket(SocketOf(fd)) != 0) CloseHandle(HandleOf(fd));
}

// Winsock cannot tell a socket's mode: it makes every socket blocking, and boards pass
// their doors blocking sockets, so the socket is taken to have been blocking (and is
// made so again when the door gives it back). A socket inherited from a board that this
// process's Winsock does not otherwise know (under wine) takes FIONBIO all the same.
std::optional<bool> SetNonBlocking(int fd, bool nonBlocking) {
  u_long mode = nonBlocking ? 1 : 0;
  if (ioctlsocket(SocketOf(fd), NonBlockingRequest, &mode) != 0) {
    errno = ErrnoOfWinsock(WSAGetLastError());
    return std::nullopt;
  }
  return false;
}

bool WaitWritableWithin(int fd, int milliseconds) {
  if (fd < 0) return false;
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(SocketOf(fd), &writable);
  timeval timeout{milliseconds / 1000, (milliseconds % 1000) * 1000};
  return select(0, nullptr, &writable, nullptr, &timeout) > 0;
}

}  // namespace vrx
