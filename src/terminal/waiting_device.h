// What the local terminal and a caller's connection share in how the program waits on
// them: keys wait in a bounded queue that the device's own Pump fills, a pause sleeps
// in Pump until its wall-clock end, and while the window is too small for the screen
// the keys stay queued (nobody types blind into a screen they cannot see).
#pragma once

#include <chrono>
#include <optional>

#include "console/device.h"
#include "terminal/key_queue.h"

namespace vrx {

// One pause count lasts this long: Pause(5000), the animation step, is 50 ms.
inline constexpr std::chrono::microseconds PauseCountLength{10};
// The most keys that wait to be read; what comes beyond is dropped, so that a flood of
// typed or pasted bytes cannot outgrow the program's memory or bury an Esc.
inline constexpr std::size_t KeyQueueCapacity = 4096;

class WaitingDevice : public Device {
 public:
  bool KeyWaiting() override {
    Pump(Clock::now());
    return !keys_.Empty() && LargeEnough();
  }
  Key PollKey() override {
    if (keys_.Empty()) Pump(Clock::now());
    if (keys_.Empty() || !LargeEnough()) return {};
    return keys_.Pop();
  }
  Key WaitKey() override {
    while (keys_.Empty() || !LargeEnough()) Pump(std::nullopt);
    return keys_.Pop();
  }
  void Pause(long count) override {
    Clock::time_point end = Clock::now() + count * PauseCountLength;
    do {
      Pump(end);
    } while (Clock::now() < end);
  }
  void SetWaitingKeyLimit(std::optional<std::size_t> limit) override {
    keys_.SetCapacity(limit.value_or(KeyQueueCapacity));
  }

 protected:
  using Clock = std::chrono::steady_clock;

  // Waits for input, a signal or `until` (none: as long as it takes), handles what
  // came and queues the keys.
  virtual void Pump(std::optional<Clock::time_point> until) = 0;
  // The window holds the whole screen.
  virtual bool LargeEnough() const = 0;

  // Waits while the window is too small (the notice stands). False when Esc was typed
  // meanwhile; what else was typed at the notice is dropped.
  bool WaitWhileTooSmall() {
    while (!LargeEnough()) {
      Pump(std::nullopt);
      while (!keys_.Empty()) {
        if (keys_.Pop() == CharKey(Escape)) return false;
      }
    }
    keys_.Clear();
    return true;
  }

  KeyQueue keys_{KeyQueueCapacity};
};

}  // namespace vrx
