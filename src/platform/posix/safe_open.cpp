// The safe open: O_NONBLOCK | O_NOCTTY, then fstat on the open file (never the name
// again, which may have changed meanwhile).
#include "platform/safe_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/file_kind.h"

namespace vrx {

namespace {

// Closes the descriptor on every way out.
struct ClosedAtEnd {
  int fd;
  ~ClosedAtEnd() { close(fd); }
};

}  // namespace

RegularFileRead ReadRegularFile(const std::string& path, std::size_t limit) {
  RegularFileRead read;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    read.error = errno;
    return read;
  }
  ClosedAtEnd closed{fd};
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    read.error = errno;
    return read;
  }
  read.kind = KindOfMode(status.st_mode);
  if (read.kind != FileKind::Regular) return read;
  char buffer[4096];
  while (read.text.size() <= limit) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      read.error = errno;
      return read;
    }
    if (count == 0) break;
    read.text.append(buffer, static_cast<std::size_t>(count));
  }
  return read;
}

}  // namespace vrx
