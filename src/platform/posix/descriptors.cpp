// Reads and writes by read, write and send (with MSG_NOSIGNAL where there is one);
// the checks and the blocking mode by fcntl; the wait for writing by poll, or
// by pselect where poll cannot wait on a terminal (macOS); both are async-signal-safe.
#include "platform/descriptors.h"

#include "platform/clock.h"

#include "vrxapp_features.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace vrx {

long ReadSome(int fd, char* bytes, std::size_t size) {
  return static_cast<long>(read(fd, bytes, size));
}

long WriteSome(int fd, const char* bytes, std::size_t size, bool& socket) {
#if VRXAPP_HAVE_MSG_NOSIGNAL
  if (socket) {
    ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent >= 0 || errno != ENOTSOCK) return static_cast<long>(sent);
    socket = false;
  }
#else
  socket = false;
#endif
  return static_cast<long>(write(fd, bytes, size));
}

const char* DescriptorWord() {
  return "descriptor";
}

bool IsOpenDescriptor(int fd) {
  return fcntl(fd, F_GETFL) >= 0;
}

void CloseDescriptor(int fd) {
  close(fd);
}

std::optional<bool> SetNonBlocking(int fd, bool nonBlocking) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return std::nullopt;
  bool was = (flags & O_NONBLOCK) != 0;
  int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (wanted != flags && fcntl(fd, F_SETFL, wanted) != 0) return std::nullopt;
  return was;
}

bool WaitWritableWithin(int fd, int milliseconds) {
  if (fd < 0) return false;
#if VRXAPP_HAVE_POLL_WAITS_ON_TERMINALS
  pollfd writable{fd, POLLOUT, 0};
  return poll(&writable, 1, milliseconds) > 0;
#else
  // Nothing may allocate here, so select's set is the fixed one: a terminal beyond it
  // is tried again a moment later instead.
  if (fd >= FD_SETSIZE) {
    PauseMilliseconds(std::min(milliseconds, 1));
    return false;
  }
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(fd, &writable);
  timespec timeout{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1'000'000};
  return pselect(fd + 1, nullptr, &writable, nullptr, &timeout, nullptr) > 0;
#endif
}

}  // namespace vrx
