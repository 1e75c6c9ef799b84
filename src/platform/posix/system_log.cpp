// The sysop's record by fstat, open with O_APPEND (and nothing but a regular file), and
// syslog.
#include "platform/system_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/file_kind.h"

namespace vrx {

std::optional<FileIdentity> IdentityOf(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(status.st_dev),
                      static_cast<unsigned long long>(status.st_ino)};
}

// O_NOFOLLOW fails on a link at the path (ELOOP), O_NONBLOCK keeps a FIFO without a
// reader (ENXIO) or a device from holding the open; what failed is then looked at
// without following it. What opens is looked at by its descriptor, never by the name
// again, and is then written as a plain file is.
AppendingFile OpenAppendingFile(const std::string& path) {
  AppendingFile file;
  int fd =
      open(path.c_str(),
           O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0600);
  struct stat status {};
  if (fd < 0) {
    file.error = errno;
    if (lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      file.kind = KindOfMode(status.st_mode);
    }
    return file;
  }
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    if (S_ISREG(status.st_mode) || status.st_mode == 0) {
      file.error = errno;
    } else {
      file.kind = KindOfMode(status.st_mode);
    }
    close(fd);
    return file;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (fd > STDERR_FILENO) {
    file.fd = fd;
    return file;
  }
  file.fd = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  file.error = file.fd < 0 ? errno : 0;
  close(fd);
  return file;
}

void OpenSystemLog(const char* name) {
  openlog(name, LOG_PID | LOG_NDELAY, LOG_DAEMON);
}

void WriteSystemLog(bool important, const std::string& line) {
  syslog(important ? LOG_ERR : LOG_INFO, "%s", line.c_str());
}

void CloseSystemLog() {
  closelog();
}

bool SystemLogListening() {
#ifdef _PATH_LOG
  const char* socketPath = _PATH_LOG;
#else
  const char* socketPath = "/dev/log";
#endif
  struct stat status {};
  return stat(socketPath, &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace vrx
