// The safe save's file operations on a POSIX system. The unnamed file is O_TMPFILE,
// named through its /proc link (which needs no privilege) by linkat; where either is
// missing the two fail with EOPNOTSUPP and the save takes a named temporary file,
// which needs only POSIX.1-2008: open with O_EXCL and O_NOFOLLOW, fsync, rename or link.
#include "platform/file_operations.h"

#include "vrxapp_features.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#if VRXAPP_HAVE_FS_IOC_GETFLAGS
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace vrx {

namespace {

int CreateUnnamed([[maybe_unused]] const std::string& directory, [[maybe_unused]] unsigned mode) {
#if VRXAPP_HAVE_O_TMPFILE && VRXAPP_HAVE_PROC_LINKAT
  if (::access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;  // no way to give it a name later
    return -1;
  }
  return ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
#else
  errno = EOPNOTSUPP;
  return -1;
#endif
}

int LinkUnnamed([[maybe_unused]] int fd, [[maybe_unused]] const std::string& path) {
#if VRXAPP_HAVE_O_TMPFILE && VRXAPP_HAVE_PROC_LINKAT
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
#else
  errno = EOPNOTSUPP;
  return -1;
#endif
}

}  // namespace

FileOperations SystemFileOperations() {
  FileOperations operations;
  operations.createUnnamed = CreateUnnamed;
  operations.link = LinkUnnamed;
  operations.createExclusive = [](const std::string& path, unsigned mode) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(mode));
  };
  operations.linkName = [](const std::string& from, const std::string& to) {
    return ::link(from.c_str(), to.c_str());
  };
  operations.setPermissions = [](int fd, unsigned permissions) {
    return ::fchmod(fd, static_cast<mode_t>(permissions));
  };
  operations.write = [](int fd, const char* data, std::size_t size) {
    return static_cast<long>(::write(fd, data, size));
  };
  operations.flush = [](int fd) { return ::fsync(fd); };
  operations.close = [](int fd) { return ::close(fd); };
  operations.rename = [](const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str());
  };
  operations.remove = [](const std::string& path) { return ::unlink(path.c_str()); };
  return operations;
}

bool IsAppendOnlyDirectory([[maybe_unused]] const std::string& directory) {
#if VRXAPP_HAVE_FS_IOC_GETFLAGS
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool appendOnly = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
  ::close(fd);
  return appendOnly;
#elif VRXAPP_HAVE_ST_FLAGS
  struct stat status {};
  return ::stat(directory.c_str(), &status) == 0 &&
         (status.st_flags & (UF_APPEND | SF_APPEND)) != 0;
#else
  return false;
#endif
}

std::string FullPathIn(const std::string& directory, const std::string& name) {
  std::string path = directory;
  if (char* resolved = ::realpath(directory.c_str(), nullptr)) {
    path = resolved;
    std::free(resolved);
  } else if (path.empty() || path.front() != '/') {
    if (char* current = ::getcwd(nullptr, 0)) {
      path = std::string(current) + (path.empty() ? "" : "/" + path);
      std::free(current);
    }
  }
  if (path.empty() || path.back() != '/') path += '/';
  return path + name;
}

void SyncDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace vrx
