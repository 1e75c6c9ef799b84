// What a console needs from the world: a place to present the screen model, a key
// queue, and a way to pause. The real terminal and the scripted test device implement it.
#pragma once

#include <cstddef>
#include <optional>

#include "console/keys.h"
#include "console/screen.h"

namespace vrx {

class Device {
 public:
  virtual ~Device() = default;

  // Hands over the newest model to be shown. Called where the program waits: before
  // a pause, before a key read when no key is waiting, before work that may take time,
  // and at the end of the run. Never blocks: a device whose output is slow keeps only
  // the newest model and sends the difference to it once the output can take it.
  virtual void Present(const Screen& screen) = 0;
  // True when a key can be read at once; takes in what has arrived. Never blocks.
  virtual bool KeyWaiting() = 0;
  // The next key in the queue, or an empty key when none waits. Never blocks.
  virtual Key PollKey() = 0;
  // The next key, blocking until one arrives.
  virtual Key WaitKey() = 0;
  // Waits for the length of count pause counts; keys typed meanwhile are queued.
  virtual void Pause(long count) = 0;
  // At most `limit` keys wait from now on (none: the device's own bound): a key typed
  // while that many wait is dropped. The keys waiting already stay.
  virtual void SetWaitingKeyLimit(std::optional<std::size_t> limit) = 0;
};

}  // namespace vrx
