// The file operations a safe save is made of, on the system built for. Where the
// system can make an unnamed file and name it once it is complete (Linux: O_TMPFILE,
// named through /proc), createUnnamed and link do that; elsewhere, and in a portable
// POSIX build, they fail with EOPNOTSUPP and the save takes a named temporary file:
// created exclusively under a hidden name, written, flushed, then renamed over the
// target or, where an older file is kept, linked under a free name.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace vrx {

// The system calls a save is made of. Each returns -1 and sets errno on failure, as
// the system calls do; tests replace one of them to make that step fail.
// A create's mode is the permissions a plain create asks for, less the umask.
struct FileOperations {
  // An unnamed file in the directory (O_TMPFILE); EOPNOTSUPP, EISDIR or EINVAL where
  // the file system has none.
  std::function<int(const std::string& directory, unsigned mode)> createUnnamed;
  // Gives the unnamed file a name; fails with EEXIST on a name that is taken.
  std::function<int(int fd, const std::string& path)> link;
  std::function<int(const std::string& path, unsigned mode)> createExclusive;  // the new fd
  // A second name for a named file; fails with EEXIST on a name that is taken.
  std::function<int(const std::string& from, const std::string& to)> linkName;
  std::function<int(int fd, unsigned permissions)> setPermissions;  // exactly these
  std::function<long(int fd, const char* data, std::size_t size)> write;
  std::function<int(int fd)> flush;
  std::function<int(int fd)> close;
  std::function<int(const std::string& from, const std::string& to)> rename;
  std::function<int(const std::string& path)> remove;
};

// The real calls: a create that fails on any existing name or link.
FileOperations SystemFileOperations();

// Whether names can be made in the directory but never removed or renamed (Linux's
// chattr +a, the BSDs' and macOS's chflags uappnd or sappnd): a temporary name made there would
// stay for good. False where the system has no such flag or it cannot be read.
bool IsAppendOnlyDirectory(const std::string& directory);

// The full name of `name` in the directory: the directory's absolute name (realpath's,
// its links resolved; on Windows GetFullPathNameW's), else the name as it stands, made
// absolute, then the system's separator and the name.
std::string FullPathIn(const std::string& directory, const std::string& name);

// Makes the names last given in the directory durable (the directory flushed to the
// disk); quietly does nothing where the directory cannot be opened or flushed.
void SyncDirectory(const std::string& directory);

}  // namespace vrx
