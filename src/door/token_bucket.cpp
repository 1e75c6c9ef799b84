// The token bucket. A twentieth of a second's worth keeps the bursts below what a line
// buffers while waking the program no more than twenty times a second; on the slowest
// lines the bucket still holds a few bytes, so that a write is never a single byte.
#include "door/token_bucket.h"

#include <algorithm>
#include <cmath>

namespace vrx {

namespace {

constexpr double BurstSeconds = 0.05;
constexpr double SmallestBurst = 8;

}  // namespace

TokenBucket::TokenBucket(long bytesPerSecond, Clock::time_point now)
    : rate_(static_cast<double>(std::max(bytesPerSecond, 0L))),
      capacity_(std::max(rate_ * BurstSeconds, SmallestBurst)),
      tokens_(capacity_),
      filled_(now) {}

void TokenBucket::Fill(Clock::time_point now) {
  if (now <= filled_) return;
  double seconds = std::chrono::duration<double>(now - filled_).count();
  tokens_ = std::min(capacity_, tokens_ + seconds * rate_);
  filled_ = now;
}

std::size_t TokenBucket::Available(Clock::time_point now) {
  if (!Limited()) return std::numeric_limits<std::size_t>::max();
  Fill(now);
  return static_cast<std::size_t>(std::floor(tokens_));
}

void TokenBucket::Spend(std::size_t bytes) {
  if (Limited()) tokens_ -= static_cast<double>(bytes);
}

TokenBucket::Clock::time_point TokenBucket::ReadyFor(std::size_t bytes) const {
  double wanted = std::min(capacity_, static_cast<double>(bytes));
  if (!Limited() || tokens_ >= wanted) return filled_;
  auto wait = std::chrono::duration<double>((wanted - tokens_) / rate_);
  // A millisecond more, so that rounding cannot leave the bucket a hair short on waking.
  return filled_ + std::chrono::ceil<Clock::duration>(wait) + std::chrono::milliseconds(1);
}

}  // namespace vrx
