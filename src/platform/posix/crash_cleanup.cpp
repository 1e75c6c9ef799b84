// The leftover's path lives in a static buffer; a flag that is lock-free says whether it is
// valid, and is cleared before the buffer changes, so a handler never reads half a path.
#include "platform/crash_cleanup.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace vrx {

namespace {

char leftoverPath[PATH_MAX];
std::atomic<bool> leftoverNamed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag must be signal-safe");

}  // namespace

bool RemoveOnCrash(const char* path) {
  leftoverNamed = false;
  std::size_t length = std::strlen(path);
  if (length >= sizeof leftoverPath) return false;
  std::memcpy(leftoverPath, path, length + 1);
  leftoverNamed = true;
  return true;
}

void KeepOnCrash() {
  leftoverNamed = false;
}

void RemoveCrashLeftovers() {
  if (!leftoverNamed.exchange(false)) return;
  int savedErrno = errno;
  unlink(leftoverPath);
  errno = savedErrno;
}

}  // namespace vrx
