// Waiting on what a device watches: its input, the wake-up of a noted signal (the
// signal pipe) and, while there is something to send, its output becoming writable;
// until one of them is ready or a deadline passes. A signal that arrives meanwhile
// cuts the wait short.
#pragma once

#include <chrono>
#include <optional>

namespace vrx {

// Descriptors; -1: not watched. The output is watched for being gone whenever it is
// given (where the system tells that), and for taking bytes only while `send` is set.
struct Watched {
  int input = -1;
  int wake = -1;
  int output = -1;
  bool send = false;
};

struct Woken {
  bool input = false;       // a read answers without waiting (bytes, the end, an error)
  bool wake = false;        // the wake-up has bytes to read
  bool output = false;      // a write takes bytes now, or fails at once
  bool outputGone = false;  // the output hung up or failed
  bool Any() const { return input || wake || output || outputGone; }
};

using WaitDeadline = std::optional<std::chrono::steady_clock::time_point>;

// Waits until something watched is ready or `deadline` (none: as long as it takes);
// nothing is woken when the deadline passed or a signal came. Throws std::system_error,
// naming `what`, on an error of the wait itself.
Woken WaitFor(const Watched& watched, WaitDeadline deadline, const char* what);

}  // namespace vrx
