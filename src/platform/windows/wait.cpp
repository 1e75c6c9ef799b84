// The wait by Winsock's select, which waits on sockets only: the connection and the
// wake-up are sockets here. It also works on a socket inherited from a board that
// this process's Winsock does not otherwise know (under wine, where WSAPoll does not).
// select cannot tell an output that has gone: its third set holds a connected socket
// only for urgent data not read inline (a caller's telnet Synch), which is no hang-up.
// A caller who has gone is seen by the input's end and by a write that fails.
#include "platform/wait.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <winsock2.h>

#include <algorithm>
#include <system_error>

#include "platform/windows/winsock_errors.h"

namespace vrx {

namespace {

// How long until the deadline, never less than zero, rounded up to the microsecond.
timeval TimeLeft(std::chrono::steady_clock::time_point deadline) {
  auto left = std::max(
      std::chrono::ceil<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now()),
      std::chrono::microseconds::zero());
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  return timeval{static_cast<long>(seconds.count()), static_cast<long>((left - seconds).count())};
}

}  // namespace

Woken WaitFor(const Watched& watched, WaitDeadline deadline, const char* what) {
  fd_set readable;
  fd_set writable;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  bool any = false;
  auto add = [&](int fd, fd_set& set) {
    if (fd < 0) return;
    FD_SET(SocketOf(fd), &set);
    any = true;
  };
  add(watched.input, readable);
  add(watched.wake, readable);
  if (watched.send) add(watched.output, writable);
  timeval timeout{};
  if (deadline) timeout = TimeLeft(*deadline);
  Woken woken;
  if (!any) {
    // select refuses empty sets: nothing to watch is a sleep until the deadline, rounded
    // up to the millisecond so that it never ends before it.
    if (deadline) Sleep(static_cast<DWORD>(timeout.tv_sec * 1000 + (timeout.tv_usec + 999) / 1000));
    return woken;
  }
  int ready = select(0, &readable, &writable, nullptr, deadline ? &timeout : nullptr);
  if (ready == SOCKET_ERROR) {
    int error = WSAGetLastError();
    if (error == WSAEINTR) return woken;
    throw std::system_error(ErrnoOfWinsock(error), std::generic_category(), what);
  }
  // As with select elsewhere, a hung-up input reads as readable (the end).
  auto set = [](int fd, fd_set& in) { return fd >= 0 && FD_ISSET(SocketOf(fd), &in) != 0; };
  woken.input = set(watched.input, readable);
  woken.wake = set(watched.wake, readable);
  woken.output = watched.send && set(watched.output, writable);
  return woken;
}

}  // namespace vrx
