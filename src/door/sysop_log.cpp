// The record's sinks. Each line is one write(), so that the lines of callers on other
// nodes appending to the same file (O_APPEND) never mix.
#include "door/sysop_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace vrx {

namespace {

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the record has nowhere else to go
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool SameFile(const struct stat& a, int fd) {
  struct stat b {};
  return fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The endings a sysop should look at.
int Priority(CallEnd end) {
  return end == CallEnd::Refused || end == CallEnd::Error ? LOG_ERR : LOG_INFO;
}

}  // namespace

bool StandardErrorIsCaller(int input, int output) {
  struct stat err {};
  if (fstat(STDERR_FILENO, &err) != 0) return true;
  return SameFile(err, input) || SameFile(err, output);
}

SysopLog::SysopLog(const std::optional<std::string>& path) {
  if (!path) return;
  file_ = open(path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0600);
  if (file_ < 0) throw std::system_error(errno, std::generic_category(), "--log " + *path);
  if (file_ > STDERR_FILENO) return;
  // A closed standard descriptor took the number: the log must not pass for it.
  int moved = fcntl(file_, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(file_);
  file_ = moved;
  if (file_ < 0) throw std::system_error(errno, std::generic_category(), "--log " + *path);
}

SysopLog::~SysopLog() {
  if (file_ >= 0) close(file_);
  if (stderrIsCaller_) closelog();
}

void SysopLog::SetCaller(int input, int output) {
  stderrIsCaller_ = StandardErrorIsCaller(input, output);
  if (stderrIsCaller_) openlog("vrxapp", LOG_PID | LOG_NDELAY, LOG_DAEMON);
}

void SysopLog::Write(const CallRecord& record) const {
  if (stderrIsCaller_) {
    syslog(Priority(record.end), "%s", CallRecordText(record).c_str());
  } else {
    WriteAll(STDERR_FILENO, "vrxapp: " + CallRecordLine(record) + "\n");
  }
  if (file_ >= 0) WriteAll(file_, CallRecordLine(record) + "\n");
}

}  // namespace vrx
