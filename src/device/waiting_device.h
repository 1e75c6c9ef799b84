// The waiting rules every device keeps, whatever its keys come from and its screens go
// to (the local terminal, a caller's connection, the console window): keys wait in a
// bounded queue that the device's own Pump fills, the program may lower the bound for a
// while (the banner's 15 keys), a pause sleeps in Pump until its wall-clock end, and
// while the window is too small the notice stands in place of the screen.
//
// The small-window notice: while it stands, keys are dropped (nobody types blind into a
// screen they cannot see), but for Esc, which is handed over at once, so that the screen
// underneath does with it what it always does: at start-up and at the menu it leaves, in
// a field it clears and ends, and on the information screen and at the save question it
// is ignored, as there. Keys that wait when the window turns too small are dropped too,
// Esc again excepted. The end of a paste whose start was handed over still comes, so
// that a stage dropping the paste finds its end.
#pragma once

#include <chrono>
#include <optional>

#include "console/device.h"
#include "device/key_queue.h"

namespace vrx {

// One pause count lasts this long: Pause(5000), the animation step, is 50 ms.
inline constexpr std::chrono::microseconds PauseCountLength{10};
// The most keys that wait to be read; what comes beyond is dropped, so that a flood of
// typed or pasted bytes cannot outgrow the program's memory or bury an Esc.
inline constexpr std::size_t KeyQueueCapacity = 4096;

class WaitingDevice : public Device {
 public:
  bool KeyWaiting() override;
  Key PollKey() override;
  Key WaitKey() override;
  void Pause(long count) override;
  void SetWaitingKeyLimit(std::optional<std::size_t> limit) override {
    keys_.SetCapacity(limit.value_or(KeyQueueCapacity));
  }

  // While the window is smaller than 80×24, shows the notice and waits for it to grow.
  // Returns false when Esc was typed to leave instead.
  bool WaitForRoom();

 protected:
  using Clock = std::chrono::steady_clock;

  // Waits for input, a signal or `until` (none: as long as it takes), handles what
  // came and queues the keys.
  virtual void Pump(std::optional<Clock::time_point> until) = 0;
  // The window holds the whole screen.
  virtual bool LargeEnough() const = 0;
  // The newest model, or the notice in its place while the window is too small, goes
  // out as far as the device takes it now.
  virtual void Show() = 0;
  // The program asks for a key and none waits. A device whose input has ended takes
  // what is left to read, and ends the run when that is no key either; until then the
  // keys that came before the end are the program's, as typed.
  virtual void OutOfKeys() {}

  // A key the device read: it waits, or is dropped while the notice stands.
  void Queue(const Key& key);
  // While the window is too small, drops what may not wait (on a shrink: what waited).
  void SiftAtNotice();

  KeyQueue keys_{KeyQueueCapacity};

 private:
  // Whether a key is kept while the notice stands.
  bool KeptAtNotice(const Key& key) const;
  Key Take();

  bool pasteOpen_ = false;  // the program was handed the start of a paste, not its end
};

}  // namespace vrx
