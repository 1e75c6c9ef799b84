// The monotonic clock in milliseconds, and a pause of so many, for the terminal's
// restore, which may run in a signal handler: both async-signal-safe.
#pragma once

namespace vrx {

long MonotonicMilliseconds();
void PauseMilliseconds(int milliseconds);

}  // namespace vrx
