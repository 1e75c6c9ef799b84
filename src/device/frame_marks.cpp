// The holding rule of frames paced by marks.
#include "device/frame_marks.h"

#include <algorithm>

namespace vrx {

void FrameMarks::ProbeSent(Clock::time_point now) {
  probed_ = true;
  outstanding_ += ProbeMarks;
  sentAt_ = now;
  bytes_ = 0;
  deadline_ = now + MarkPatience;
}

void FrameMarks::MarkSent(Clock::time_point now, std::size_t bytes, Clock::duration frameTime) {
  ++outstanding_;
  sentAt_ = now;
  bytes_ = bytes;
  Clock::duration needs = std::max({frameTime, slowestByte_ * static_cast<long>(bytes),
                                    Clock::duration(SlowestLineByte) * static_cast<long>(bytes)});
  deadline_ = now + needs * 2 + MarkPatience;
}

void FrameMarks::Answered(std::size_t count, Clock::time_point now) {
  if (count == 0 || outstanding_ == 0) return;
  outstanding_ -= std::min(count, outstanding_);
  if (outstanding_ > 0) return;
  if (probed_) trusted_ = true;
  if (bytes_ > 0)
    slowestByte_ = std::max(slowestByte_, (now - sentAt_) / static_cast<long>(bytes_));
}

bool FrameMarks::Holds(Clock::time_point now) {
  if (!MarkEachFrame() || outstanding_ == 0) return false;
  if (now >= deadline_) givenUp_ = true;
  return !givenUp_;
}

std::optional<FrameMarks::Clock::time_point> FrameMarks::GiveUpAt() const {
  if (!MarkEachFrame() || outstanding_ == 0) return std::nullopt;
  return deadline_;
}

}  // namespace vrx
