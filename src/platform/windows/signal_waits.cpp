// Windows has neither real-time signals nor a continue signal to wait for.
#include "platform/signal_waits.h"

namespace vrx {

SignalRange RealtimeSignals() {
  return {};
}

bool TakeHeldContinue(std::chrono::nanoseconds) {
  return false;
}

}  // namespace vrx
