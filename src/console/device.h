// What a console needs from the world: a place to present the screen model, a key
// queue, and a way to pause. The real terminal and the scripted test device implement it.
#pragma once

#include "console/keys.h"
#include "console/screen.h"

namespace vrx {

class Device {
 public:
  virtual ~Device() = default;

  // Shows the model. Called at every moment the program waits: before a pause, before
  // a key read, and at the end of the run.
  virtual void Present(const Screen& screen) = 0;
  // The next key in the queue, or an empty key when none waits. Never blocks.
  virtual Key PollKey() = 0;
  // The next key, blocking until one arrives.
  virtual Key WaitKey() = 0;
  // Waits for the length of count pause counts; keys typed meanwhile are queued.
  virtual void Pause(long count) = 0;
};

}  // namespace vrx
