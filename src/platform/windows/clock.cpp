// The clock and the pause by GetTickCount64 and Sleep.
#include "platform/clock.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace vrx {

// From the first reading: a long has 32 bits here, which the system's uptime outgrows
// in 25 days, a run never.
long MonotonicMilliseconds() {
  static const ULONGLONG origin = GetTickCount64();
  return static_cast<long>(GetTickCount64() - origin);
}

void PauseMilliseconds(int milliseconds) {
  Sleep(static_cast<DWORD>(milliseconds));
}

}  // namespace vrx
