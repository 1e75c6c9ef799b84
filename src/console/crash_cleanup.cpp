// The held path lives in a static buffer; a flag that is lock-free says whether it is
// valid, and is cleared before the buffer changes, so a handler never reads half a path.
#include "console/crash_cleanup.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace vrx {

namespace {

char heldPath[PATH_MAX];
std::atomic<bool> held{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag must be signal-safe");

}  // namespace

bool RemoveOnCrash(const char* path) {
  held = false;
  std::size_t length = std::strlen(path);
  if (length >= sizeof heldPath) return false;
  std::memcpy(heldPath, path, length + 1);
  held = true;
  return true;
}

void KeepOnCrash() {
  held = false;
}

void RemoveCrashLeftovers() {
  if (!held.exchange(false)) return;
  int savedErrno = errno;
  unlink(heldPath);
  errno = savedErrno;
}

}  // namespace vrx
