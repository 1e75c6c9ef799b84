// The leftover's path (the held folder's, which cannot move while it is held, and the
// name) lives in a static buffer, as wide characters, so that the unhandled-exception
// filter and the console's control handler can remove it without allocating.
#include "platform/crash_cleanup.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <cstring>

namespace vrx {

namespace {

wchar_t leftoverPath[MAX_PATH * 2];
std::atomic<bool> leftoverNamed{false};
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;  // the signal table's, say

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
  RemoveCrashLeftovers();
  return previousFilter ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool RemoveOnCrash(const HeldFolder& folder, const std::string& name) {
  static bool filterSet = false;
  if (!filterSet) {
    previousFilter = SetUnhandledExceptionFilter(OnCrash);
    filterSet = true;
  }
  leftoverNamed = false;
  const std::string path = folder.Path() + "\\" + name;
  int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, leftoverPath,
                                   static_cast<int>(sizeof leftoverPath / sizeof *leftoverPath));
  if (length <= 0) return false;
  leftoverNamed = true;
  return true;
}

void KeepOnCrash() {
  leftoverNamed = false;
}

void RemoveCrashLeftovers() {
  if (!leftoverNamed.exchange(false)) return;
  DeleteFileW(leftoverPath);
}

}  // namespace vrx
