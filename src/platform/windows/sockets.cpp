// A socket's kind by getsockopt and getpeername, a handle's by GetFileType; the
// connection out by getaddrinfo, a non-blocking connect to each address in turn and
// select until the common deadline. A socket inherited from a board that this process's
// Winsock does not otherwise know (wine's: getsockopt and getpeername answer
// WSAENOTSOCK on it, while recv, select and FIONBIO work) is a socket by its handle all
// the same, one whose type cannot be read.
#include "platform/sockets.h"

#include "platform/windows/handles.h"
#include "platform/windows/winsock_errors.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <memory>

namespace vrx {

namespace {

using Clock = std::chrono::steady_clock;

bool ReadOption(int fd, int option, int& value) {
  int length = sizeof value;
  value = 0;
  return getsockopt(SocketOf(fd), SOL_SOCKET, option, reinterpret_cast<char*>(&value), &length) ==
         0;
}

// A pipe's handle answers GetNamedPipeInfo; a socket's, whose file type is a pipe's
// too, does not.
DescriptorKind KindOfPipeHandle(HANDLE handle) {
  DWORD flags = 0;
  if (GetNamedPipeInfo(handle, &flags, nullptr, nullptr, nullptr)) return DescriptorKind::Pipe;
  return DescriptorKind::Socket;
}

DescriptorKind KindOfDiskHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) return DescriptorKind::Unknown;
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return DescriptorKind::Directory;
  }
  return DescriptorKind::RegularFile;
}

// What Winsock's error says, in the words of the system's own messages; a time-out as
// the other families say it.
std::string WinsockMessage(int error) {
  if (error == WSAETIMEDOUT) return "Connection timed out";
  char text[256] = {};
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "Winsock error " + std::to_string(error) : message;
}

// Waits for a non-blocking connect until the deadline; 0 once connected, else Winsock's
// error.
int FinishConnect(SOCKET socket, Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now());
  if (left.count() <= 0) return WSAETIMEDOUT;
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket, &writable);
  FD_SET(socket, &failed);
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  timeval timeout{static_cast<long>(seconds.count()), static_cast<long>((left - seconds).count())};
  int ready = select(0, nullptr, &writable, &failed, &timeout);
  if (ready == SOCKET_ERROR) return WSAGetLastError();
  if (ready == 0) return WSAETIMEDOUT;
  int error = 0;
  int length = sizeof error;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
    return WSAGetLastError();
  }
  return FD_ISSET(socket, &failed) && error == 0 ? WSAECONNREFUSED : error;
}

// 0 once connected, else Winsock's error; the socket in `connected` (closed again on
// failure), never inherited by a program started from here.
int TryAddress(const addrinfo& address, Clock::time_point deadline, SOCKET& connected) {
  connected = WSASocketW(address.ai_family, address.ai_socktype, address.ai_protocol, nullptr, 0,
                         WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (connected == INVALID_SOCKET) return WSAGetLastError();
  SetHandleInformation(reinterpret_cast<HANDLE>(connected), HANDLE_FLAG_INHERIT, 0);
  u_long nonBlocking = 1;
  int error = 0;
  if (ioctlsocket(connected, NonBlockingRequest, &nonBlocking) != 0) {
    error = WSAGetLastError();
  } else if (connect(connected, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
    error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) error = FinishConnect(connected, deadline);
  }
  if (error != 0) {
    closesocket(connected);
    connected = INVALID_SOCKET;
  }
  return error;
}

}  // namespace

DescriptorKind KindOfDescriptor(int fd) {
  int type = 0;
  if (ReadOption(fd, SO_TYPE, type)) return DescriptorKind::Socket;
  HANDLE handle = HandleOf(fd);
  DWORD flags = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetHandleInformation(handle, &flags))
    return DescriptorKind::NotOpen;
  // A console is no terminal here: it is the console window's, never a connection's.
  switch (GetFileType(handle)) {
    case FILE_TYPE_PIPE:
      return KindOfPipeHandle(handle);
    case FILE_TYPE_DISK:
      return KindOfDiskHandle(handle);
    case FILE_TYPE_CHAR:
      return DescriptorKind::CharacterDevice;
    default:
      return GetLastError() == NO_ERROR ? DescriptorKind::Other : DescriptorKind::Unknown;
  }
}

// A handle's access is the object manager's to tell (NtQueryObject), which the
// documented calls do not reach; a socket reads and writes.
DescriptorAccess AccessOfDescriptor(int fd) {
  int type = 0;
  return ReadOption(fd, SO_TYPE, type) ? DescriptorAccess::ReadWrite : DescriptorAccess::Unknown;
}

SocketKind KindOfSocket(int fd) {
  int type = 0;
  if (!ReadOption(fd, SO_TYPE, type)) {
    return WSAGetLastError() == WSAENOTSOCK ? SocketKind::Undescribed : SocketKind::Unknown;
  }
  if (type == SOCK_DGRAM) return SocketKind::Datagram;
  if (type != SOCK_STREAM) return SocketKind::NotStream;
  int listening = 0;
  if (ReadOption(fd, SO_ACCEPTCONN, listening) && listening != 0) return SocketKind::Listening;
  sockaddr_storage peer{};
  int length = sizeof peer;
  if (getpeername(SocketOf(fd), reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
    return SocketKind::NotConnected;
  }
  return SocketKind::ConnectedStream;
}

// None where the setting cannot be read (wine's inherited socket, whose setsockopt
// works, but whose setting before could not be given back): it is left as it is.
std::optional<bool> UrgentDataInStream(int fd) {
  int inStream = 0;
  if (!ReadOption(fd, SO_OOBINLINE, inStream)) return std::nullopt;
  return inStream != 0;
}

bool SetUrgentDataInStream(int fd, bool inStream) {
  BOOL value = inStream ? TRUE : FALSE;
  return setsockopt(SocketOf(fd), SOL_SOCKET, SO_OOBINLINE, reinterpret_cast<const char*>(&value),
                    sizeof value) == 0;
}

std::optional<std::string> PeerAddress(int fd) {
  sockaddr_storage peer{};
  int length = sizeof peer;
  if (getpeername(SocketOf(fd), reinterpret_cast<sockaddr*>(&peer), &length) != 0)
    return std::nullopt;
  if (peer.ss_family != AF_INET && peer.ss_family != AF_INET6) return std::nullopt;
  char host[NI_MAXHOST] = {};
  char service[NI_MAXSERV] = {};
  if (getnameinfo(reinterpret_cast<sockaddr*>(&peer), length, host, sizeof host, service,
                  sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    return std::nullopt;
  }
  if (peer.ss_family == AF_INET6) return "[" + std::string(host) + "]:" + service;
  return std::string(host) + ":" + service;
}

void EndConnectionInOrder(int fd, std::chrono::milliseconds limit) {
  SOCKET socket = SocketOf(fd);
  if (shutdown(socket, SD_SEND) != 0) return;
  Clock::time_point end = Clock::now() + limit;
  char dropped[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - Clock::now());
    if (left.count() <= 0) break;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval wait{static_cast<long>(left.count() / 1'000'000),
                 static_cast<long>(left.count() % 1'000'000)};
    if (select(0, &readable, nullptr, nullptr, &wait) <= 0) break;
    int count = recv(socket, dropped, sizeof dropped, 0);
    if (count <= 0) break;  // the other end has closed (or reset)
  }
}

int ConnectStream(const std::string& host, const std::string& port,
                  std::chrono::steady_clock::time_point deadline, std::string& failure) {
  if (!WinsockStarted()) {
    failure = "Winsock cannot be started";
    return -1;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (int looked = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); looked != 0) {
    failure = WinsockMessage(looked);
    return -1;
  }
  std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, freeaddrinfo);
  int error = WSAEADDRNOTAVAIL;
  for (const addrinfo* address = found; address; address = address->ai_next) {
    SOCKET connected = INVALID_SOCKET;
    error = TryAddress(*address, deadline, connected);
    if (error == 0) return FdOf(reinterpret_cast<HANDLE>(connected));
    if (error == WSAETIMEDOUT) break;
  }
  failure = WinsockMessage(error);
  return -1;
}

}  // namespace vrx
