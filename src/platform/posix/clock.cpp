// The clock and the pause by clock_gettime and nanosleep.
#include "platform/clock.h"

#include <ctime>

namespace vrx {

long MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void PauseMilliseconds(int milliseconds) {
  timespec moment{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1'000'000};
  nanosleep(&moment, nullptr);
}

}  // namespace vrx
