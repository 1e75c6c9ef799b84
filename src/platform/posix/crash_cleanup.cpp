// The leftover's folder and name live in static storage; a flag that is lock-free says
// whether they are valid, and is cleared before they change, so a handler never reads
// half a name. The folder's descriptor stays open while a save runs.
#include "platform/crash_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#ifndef NAME_MAX
#define NAME_MAX 255
#endif

namespace vrx {

namespace {

int leftoverFolder = -1;
char leftoverName[NAME_MAX + 1];
std::atomic<bool> leftoverNamed{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag must be signal-safe");

}  // namespace

bool RemoveOnCrash(const HeldFolder& folder, const std::string& name) {
  leftoverNamed = false;
  if (name.size() >= sizeof leftoverName) return false;
  leftoverFolder = folder.Descriptor();
  std::memcpy(leftoverName, name.c_str(), name.size() + 1);
  leftoverNamed = true;
  return true;
}

void KeepOnCrash() {
  leftoverNamed = false;
}

void RemoveCrashLeftovers() {
  if (!leftoverNamed.exchange(false)) return;
  int savedErrno = errno;
  unlinkat(leftoverFolder, leftoverName, 0);
  errno = savedErrno;
}

}  // namespace vrx
