// The file operations a safe save is made of, on the system built for, each relative to
// the held folder. Where the system can make an unnamed file and name it once it is
// complete (Linux: O_TMPFILE, named through /proc), createUnnamed and link do that;
// elsewhere, and in a portable POSIX build, they fail with EOPNOTSUPP and the save takes
// a named temporary file: created exclusively under a hidden name, written, flushed,
// then renamed over the target or, where an older file is kept, linked under a free name.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/held_folder.h"

namespace vrx {

// The system calls a save is made of. Each returns -1 and sets errno on failure, as
// the system calls do; tests replace one of them to make that step fail. A name is a
// plain name in the folder, never a path.
// A create's mode is the permissions a plain create asks for, less the umask.
struct FileOperations {
  // An unnamed file in the folder (O_TMPFILE); EOPNOTSUPP, EISDIR or EINVAL where the
  // file system has none.
  std::function<int(const HeldFolder& folder, unsigned mode)> createUnnamed;
  // Gives the unnamed file a name; fails with EEXIST on a name that is taken.
  std::function<int(int fd, const HeldFolder& folder, const std::string& name)> link;
  // A new file under a free name, never through a link; the new fd.
  std::function<int(const HeldFolder& folder, const std::string& name, unsigned mode)>
      createExclusive;
  // A second name for a named file; fails with EEXIST on a name that is taken.
  std::function<int(const HeldFolder& folder, const std::string& from, const std::string& to)>
      linkName;
  std::function<int(int fd, unsigned permissions)> setPermissions;  // exactly these
  std::function<long(int fd, const char* data, std::size_t size)> write;
  std::function<int(int fd)> flush;
  std::function<int(int fd)> close;
  std::function<int(const HeldFolder& folder, const std::string& from, const std::string& to)>
      rename;
  std::function<int(const HeldFolder& folder, const std::string& name)> remove;
  // Every name in the folder ("." and ".." left out), in no order.
  std::function<int(const HeldFolder& folder, std::vector<std::string>& names)> listNames;
};

// The real calls: a create that fails on any existing name or link. Made once.
const FileOperations& SystemFileOperations();

// Whether names can be made in the folder but never removed or renamed (Linux's
// chattr +a, the BSDs' and macOS's chflags uappnd or sappnd): a temporary name made there would
// stay for good. False where the system has no such flag or it cannot be read.
bool IsAppendOnlyDirectory(const HeldFolder& folder);

// The name in the folder: the two joined by the system's separator.
std::string JoinedPath(const std::string& folder, const std::string& name);

// Makes the names last given in the folder durable (the folder flushed to the disk);
// quietly does nothing where it cannot be flushed.
void SyncDirectory(const HeldFolder& folder);

}  // namespace vrx
