// The sysop's record by fstat, open with O_APPEND, and syslog.
#include "platform/system_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>

namespace vrx {

std::optional<FileIdentity> IdentityOf(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(status.st_dev),
                      static_cast<unsigned long long>(status.st_ino)};
}

int OpenAppendingFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  int error = errno;
  close(fd);
  errno = error;
  return moved;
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
