// Reads and writes by read, write and send (with MSG_NOSIGNAL where there is one);
// whether a descriptor is open by fcntl.
#include "platform/descriptors.h"

#include "vrxapp_features.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace vrx
