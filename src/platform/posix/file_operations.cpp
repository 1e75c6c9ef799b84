// The safe save's file operations on a POSIX system, each by the *at call on the held
// folder's descriptor. The unnamed file is O_TMPFILE, named through its /proc link
// (which needs no privilege) by linkat; where either is missing the two fail with
// EOPNOTSUPP and the save takes a named temporary file, which needs only POSIX.1-2008:
// openat with O_EXCL and O_NOFOLLOW, fsync, renameat or linkat. Where fsync leaves the
// data in the drive's cache (macOS), F_FULLFSYNC puts it on the disk.
#include "platform/file_operations.h"

#include "vrxapp_features.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if VRXAPP_HAVE_FS_IOC_GETFLAGS
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace vrx {

namespace {

int CreateUnnamed([[maybe_unused]] const HeldFolder& folder, [[maybe_unused]] unsigned mode) {
#if VRXAPP_HAVE_O_TMPFILE && VRXAPP_HAVE_PROC_LINKAT
  if (::access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;  // no way to give it a name later
    return -1;
  }
  return ::openat(folder.Descriptor(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC,
                  static_cast<mode_t>(mode));
#else
  errno = EOPNOTSUPP;
  return -1;
#endif
}

int LinkUnnamed([[maybe_unused]] int fd, [[maybe_unused]] const HeldFolder& folder,
                [[maybe_unused]] const std::string& name) {
#if VRXAPP_HAVE_O_TMPFILE && VRXAPP_HAVE_PROC_LINKAT
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, procPath.c_str(), folder.Descriptor(), name.c_str(), AT_SYMLINK_FOLLOW);
#else
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// On the disk itself where the system can ask the drive for that; else (or where the
// file system refuses, as a network one may) as far as fsync takes it.
int FlushToDisk(int fd) {
#if VRXAPP_HAVE_F_FULLFSYNC
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  return ::fsync(fd);
}

// A directory stream of its own on the folder, so that the held descriptor's place in
// the folder is never moved.
int ListNames(const HeldFolder& folder, std::vector<std::string>& names) {
  int fd = ::openat(folder.Descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  DIR* stream = ::fdopendir(fd);
  if (stream == nullptr) {
    int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
    errno = 0;
  }
  int error = errno;
  ::closedir(stream);
  errno = error;
  return error == 0 ? 0 : -1;
}

FileOperations MadeSystemFileOperations() {
  FileOperations operations;
  operations.createUnnamed = CreateUnnamed;
  operations.link = LinkUnnamed;
  operations.createExclusive = [](const HeldFolder& folder, const std::string& name,
                                  unsigned mode) {
    return ::openat(folder.Descriptor(), name.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(mode));
  };
  operations.linkName = [](const HeldFolder& folder, const std::string& from,
                           const std::string& to) {
    return ::linkat(folder.Descriptor(), from.c_str(), folder.Descriptor(), to.c_str(), 0);
  };
  operations.setPermissions = [](int fd, unsigned permissions) {
    return ::fchmod(fd, static_cast<mode_t>(permissions));
  };
  operations.write = [](int fd, const char* data, std::size_t size) {
    return static_cast<long>(::write(fd, data, size));
  };
  operations.flush = FlushToDisk;
  operations.close = [](int fd) { return ::close(fd); };
  operations.rename = [](const HeldFolder& folder, const std::string& from, const std::string& to) {
    return ::renameat(folder.Descriptor(), from.c_str(), folder.Descriptor(), to.c_str());
  };
  operations.remove = [](const HeldFolder& folder, const std::string& name) {
    return ::unlinkat(folder.Descriptor(), name.c_str(), 0);
  };
  operations.listNames = ListNames;
  return operations;
}

}  // namespace

const FileOperations& SystemFileOperations() {
  static const FileOperations operations = MadeSystemFileOperations();
  return operations;
}

bool IsAppendOnlyDirectory([[maybe_unused]] const HeldFolder& folder) {
#if VRXAPP_HAVE_FS_IOC_GETFLAGS
  int flags = 0;
  return ::ioctl(folder.Descriptor(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
#elif VRXAPP_HAVE_ST_FLAGS
  struct stat status {};
  return ::fstat(folder.Descriptor(), &status) == 0 &&
         (status.st_flags & (UF_APPEND | SF_APPEND)) != 0;
#else
  return false;
#endif
}

std::string JoinedPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

void SyncDirectory(const HeldFolder& folder) {
  if (folder.Descriptor() >= 0) FlushToDisk(folder.Descriptor());
}

}  // namespace vrx
