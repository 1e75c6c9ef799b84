// The two signal facilities that not every POSIX system has: the real-time signals,
// and waiting a moment for one held-back signal.
#pragma once

#include <chrono>

namespace vrx {

// The real-time signals, whose default action ends the process too: the first and the
// last; none (first > last) where the system has none.
struct SignalRange {
  int first = 1;
  int last = 0;
};
SignalRange RealtimeSignals();

// With the continue signal (SIGCONT) held back by the caller: waits up to `moment` for
// it and takes it, so that it never reaches a handler. False when none came.
bool TakeHeldContinue(std::chrono::nanoseconds moment);

}  // namespace vrx
