// The self-pipe a signal handler wakes the waiting loop through.
#pragma once

namespace vrx {

struct PipeEnds {
  int read = -1;
  int write = -1;
};

// A pipe whose two ends are non-blocking and closed on exec, so that a handler's write
// never waits and a program started from here inherits neither. False, with errno and
// nothing left open, when it cannot be made.
[[nodiscard]] bool MakeSelfPipe(PipeEnds& ends);

}  // namespace vrx
