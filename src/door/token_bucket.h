// The pace of a caller's line: a token bucket filled at the line's rate in bytes per
// second, holding a twentieth of a second's worth, so that the program never sends faster
// than the line carries. Pure: the time is given, never read.
#pragma once

#include <chrono>
#include <cstddef>
#include <limits>

namespace vrx {

class TokenBucket {
 public:
  using Clock = std::chrono::steady_clock;

  // bytesPerSecond 0: no limit at all.
  TokenBucket(long bytesPerSecond, Clock::time_point now);

  bool Limited() const { return rate_ > 0; }
  // How many bytes may go at now.
  std::size_t Available(Clock::time_point now);
  void Spend(std::size_t bytes);
  // The moment `bytes` may go, or a full bucket when they are more: waiting for that
  // rather than for the next byte keeps the wake-ups few. Now or earlier when they may go.
  Clock::time_point ReadyFor(std::size_t bytes) const;

 private:
  void Fill(Clock::time_point now);

  double rate_;      // bytes per second
  double capacity_;  // the most the bucket holds
  double tokens_;
  Clock::time_point filled_;
};

}  // namespace vrx
