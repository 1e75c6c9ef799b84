// The real-time signals where SIGRTMIN exists; the moment's wait by sigtimedwait where
// the system has it, else by looking at the pending signals every few milliseconds and
// taking the one come with sigwait (which then returns at once).
#include "platform/posix/signal_waits.h"

#include "vrxapp_features.h"

#include <ctime>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace vrx {

SignalRange RealtimeSignals() {
#if VRXAPP_HAVE_SIGRTMIN
  return {SIGRTMIN, SIGRTMAX};
#else
  return {};
#endif
}

bool TakeHeldContinue(std::chrono::nanoseconds moment) {
  sigset_t continued;
  sigemptyset(&continued);
  sigaddset(&continued, SIGCONT);
  moment = std::max(moment, std::chrono::nanoseconds::zero());
#if VRXAPP_HAVE_SIGTIMEDWAIT
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(moment);
  timespec wait{static_cast<time_t>(seconds.count()),
                static_cast<long>((moment - seconds).count())};
  int taken;
  while ((taken = sigtimedwait(&continued, nullptr, &wait)) < 0 && errno == EINTR) {
  }
  return taken == SIGCONT;
#else
  constexpr std::chrono::nanoseconds Step = std::chrono::milliseconds(5);
  for (auto waited = std::chrono::nanoseconds::zero();; waited += Step) {
    sigset_t pending;
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGCONT) == 1) {
      int taken = 0;
      return sigwait(&continued, &taken) == 0 && taken == SIGCONT;
    }
    if (waited >= moment) return false;
    timespec step{0, static_cast<long>(Step.count())};
    nanosleep(&step, nullptr);  // a signal cutting it short only looks again sooner
  }
#endif
}

}  // namespace vrx
