// Callers' places on a POSIX system: each a file in the held folder with a write lock
// (fcntl, POSIX.1) on it for the call's length. A place is made under a name no caller
// counts, locked there, then renamed to its place's name, so that a counter never finds
// a place whose caller is on without its lock. The lock goes with the process; a place
// without one is a gone caller's. (Locks are the process's: one process holds one place,
// and never opens its own place again, whose close would let the lock go.)
#include "platform/caller_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <vector>

#include "platform/file_operations.h"
#include "platform/posix/above_standard.h"

namespace vrx {

namespace {

constexpr std::string_view PlacePrefix = ".vrxapp-caller-";
constexpr std::string_view TakingPrefix = ".vrxapp-taking-";
// A place being made for longer than this was left by a caller who died making it.
constexpr std::time_t TakingLimit = 60;

flock WholeFile(short type) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

// Whether the file's lock is held, by another process: its caller is on. A file that
// cannot be looked at counts as held.
bool Locked(const HeldFolder& folder, const std::string& name) {
  int fd = openat(folder.Descriptor(), name.c_str(),
                  O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno != ENOENT && errno != ELOOP;
  flock lock = WholeFile(F_WRLCK);
  bool held = fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
  close(fd);
  return held;
}

bool TakenLongAgo(const HeldFolder& folder, const std::string& name) {
  struct stat status {};
  if (fstatat(folder.Descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISREG(status.st_mode) && std::time(nullptr) - status.st_mtime > TakingLimit;
}

}  // namespace

bool IsCallerPlaceName(std::string_view name) {
  return name.starts_with(PlacePrefix) || name.starts_with(TakingPrefix);
}

int CallerPlace::Take(const std::shared_ptr<const HeldFolder>& folder) {
  if (Held()) return 0;
  if (!folder || folder->Descriptor() < 0) return EBADF;
  auto now = std::chrono::system_clock::now().time_since_epoch();
  std::string own =
      std::to_string(getpid()) + "-" +
      std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  std::string taking = std::string(TakingPrefix) + own;
  int dir = folder->Descriptor();
  int fd = AboveStandardDescriptors(openat(
      dir, taking.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
  if (fd < 0) return errno;
  flock lock = WholeFile(F_WRLCK);
  std::string name = std::string(PlacePrefix) + own;
  if (fcntl(fd, F_SETLK, &lock) != 0 || renameat(dir, taking.c_str(), dir, name.c_str()) != 0) {
    int error = errno;
    unlinkat(dir, taking.c_str(), 0);
    close(fd);
    return error;
  }
  folder_ = folder;
  name_ = name;
  handle_ = fd;
  return 0;
}

void CallerPlace::GiveUp() {
  if (!Held()) return;
  unlinkat(folder_->Descriptor(), name_.c_str(), 0);
  close(handle_);
  handle_ = -1;
  folder_.reset();
  name_.clear();
}

std::size_t CallersOn(const HeldFolder& folder, const CallerPlace& own) {
  std::vector<std::string> names;
  if (SystemFileOperations().listNames(folder, names) < 0) return 0;
  std::size_t on = 0;
  for (const std::string& name : names) {
    if (name == own.Name() || !IsCallerPlaceName(name)) continue;
    bool taking = name.starts_with(TakingPrefix);
    if (taking && !TakenLongAgo(folder, name)) continue;  // not a place yet
    if (Locked(folder, name)) {
      on += taking ? 0 : 1;
    } else {
      unlinkat(folder.Descriptor(), name.c_str(), 0);  // its caller is gone
    }
  }
  return on;
}

}  // namespace vrx
