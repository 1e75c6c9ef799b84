// A descriptor the program keeps for a while, moved above the standard ones: where
// standard input, output or error was closed at the start, a new descriptor takes that
// number, and whatever later writes to it would write into the file. For the POSIX
// family's sources only.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vrx {

// The descriptor itself when it is above them already (or -1); else a close-on-exec
// copy above them, the first one closed, errno kept from the move.
inline int AboveStandardDescriptors(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  int error = errno;
  close(fd);
  errno = error;
  return moved;
}

}  // namespace vrx
