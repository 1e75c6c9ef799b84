// The holding rule of frames paced by marks: the line's delay and rate as its answers
// show them, and from those what may be out before the next frame waits.
#include "device/frame_marks.h"

#include <algorithm>
#include <limits>

namespace vrx {

namespace {

using Seconds = std::chrono::duration<double>;

// A mark answered sooner than this after its bytes could go shows no rate but a bound:
// the clock and the wake-ups are no finer.
constexpr std::chrono::milliseconds Finest{1};
// A mark behind no more than this shows the line's delay.
constexpr std::size_t FewBytes = 32;

double SecondsOf(FrameMarks::Clock::duration duration) {
  return std::chrono::duration_cast<Seconds>(duration).count();
}

// Bytes over a time no shorter than the finest the clock and the wake-ups tell.
double BytesPerSecond(std::size_t bytes, FrameMarks::Clock::duration took) {
  return static_cast<double>(bytes) /
         SecondsOf(std::max(took, FrameMarks::Clock::duration(Finest)));
}

FrameMarks::Clock::duration DurationOf(double seconds) {
  return std::chrono::duration_cast<FrameMarks::Clock::duration>(Seconds(seconds));
}

}  // namespace

void FrameMarks::ProbeSent(Clock::time_point now, std::size_t bytes) {
  probed_ = true;
  probeBytes_ = bytes;
  for (std::size_t mark = 0; mark < ProbeMarks; ++mark) {
    Mark probe;
    probe.through = sent_;
    probe.own = bytes;
    probe.sentAt = probe.firstAt = now;
    probe.deadline = now + MarkPatience;
    probe.probe = true;
    Add(probe);
  }
}

void FrameMarks::Add(const Mark& mark) {
  out_[(first_ + count_) % MostOut] = mark;
  ++count_;
}

bool FrameMarks::MarkBehind(Clock::time_point now, std::size_t bytes, std::size_t markBytes) {
  if (!unmarkedSince_) unmarkedSince_ = now;
  Advance(now);
  sent_ += bytes;
  if (!Trusted() || count_ == MostOut) return false;
  if (rate_) {
    double spacing = std::min(std::max(Allowance(now) / 2, *rate_ * SecondsOf(MarkedEvery)),
                              static_cast<double>(MostUnmarked));
    if (static_cast<double>(sent_ + markBytes - marked_) < spacing) return false;
  }
  sent_ += markBytes;
  Mark mark;
  mark.through = sent_;
  mark.bytes = sent_ - marked_;
  mark.own = bytes + markBytes;
  mark.sentAt = now;
  mark.firstAt = *unmarkedSince_;
  // The bytes the answer waits for, at the slowest of the paces known.
  auto waitedFor = static_cast<long>(sent_ - confirmed_);
  Clock::duration needs = std::max(slowestByte_, Clock::duration(SlowestLineByte)) * waitedFor;
  if (pace_ > 0)
    needs =
        std::max(needs, DurationOf(static_cast<double>(waitedFor) / static_cast<double>(pace_)));
  mark.deadline = now + needs * 2 + MarkPatience;
  Add(mark);
  marked_ = sent_;
  unmarkedSince_.reset();
  return true;
}

void FrameMarks::Answered(std::size_t count, Clock::time_point now) {
  count = std::min(count, count_);
  if (count == 0) return;
  Advance(now);
  // Answers read together are one answer to the bytes of all their marks.
  const Mark first = Oldest();
  Mark last = first;
  for (std::size_t n = 0; n < count; ++n) {
    last = Oldest();
    first_ = (first_ + 1) % MostOut;
    --count_;
  }
  if (count_ == 0 && probed_ && !trusted_) trusted_ = last.probe;
  std::size_t bytes = last.through - confirmed_;
  confirmed_ = last.through;
  read_ = std::max(read_, static_cast<double>(confirmed_));
  // No answer comes back sooner than the line's delay after its mark went. Behind a few
  // bytes (the probe, an echo) the round trip less their time at the rate known is the
  // delay itself; behind more, that rate, a bound from below, would take too much off.
  Clock::duration trip = now - last.sentAt;
  if (rate_ && last.own <= FewBytes) {
    trip -= std::min(trip, DurationOf(static_cast<double>(last.own) / *rate_));
  }
  delay_ = delay_ ? std::min(*delay_, trip) : trip;
  if (last.probe) probeTrip_ = trip;
  bool rateWasKnown = rate_.has_value();
  if (!last.probe && bytes > 0) TakeRate(first, last, bytes, now);
  // The probe went behind a few bytes whose time was not known yet.
  if (!rateWasKnown && rate_ && probeTrip_) {
    Clock::duration probeOwn = DurationOf(static_cast<double>(probeBytes_) / *rate_);
    delay_ = std::min(*delay_, *probeTrip_ - std::min(*probeTrip_, probeOwn));
  }
  answeredAt_ = now;
}

// Each answer bounds the rate from below: the bytes of its marks were read once the line's
// delay had passed after the first of them went (and not before those of the mark before
// were read), and its own frame once the delay had passed after it went. Where its own
// frame was read about as soon as it could be, the line has more to give than the
// program asked of it: the bound may rise the rate known, never lower it. Where the frame
// waited longer, behind bytes the line had not read, the bound is what the line gives.
void FrameMarks::TakeRate(const Mark& first, const Mark& last, std::size_t bytes,
                          Clock::time_point now) {
  Clock::duration delay = delay_.value_or(Clock::duration::zero());
  Clock::time_point start = first.firstAt + delay;
  if (answeredAt_) start = std::max(start, *answeredAt_);
  Clock::duration queued = now - (last.sentAt + delay);
  double bound = std::max(BytesPerSecond(bytes, now - start), BytesPerSecond(last.own, queued));
  if (pace_ > 0) bound = std::min(bound, static_cast<double>(pace_));
  bool unhurried = queued <= Clock::duration(QueuedAtMost);
  rate_ = unhurried && rate_ ? std::max(*rate_, bound) : bound;
  slowestByte_ = std::max(slowestByte_, (now - first.firstAt) / static_cast<long>(bytes));
}

// While a mark is out past the time the line's delay allows, the bytes out before it have
// not all been read: the line is no faster than they over that time.
std::optional<double> FrameMarks::RateNow(Clock::time_point now) const {
  if (!rate_) return std::nullopt;
  if (count_ == 0) return rate_;
  const Mark& oldest = Oldest();
  Clock::duration late = now - (oldest.sentAt + delay_.value_or(Clock::duration::zero()));
  if (late <= Clock::duration(Finest)) return rate_;
  return std::min(*rate_, BytesPerSecond(oldest.through - confirmed_, late));
}

double FrameMarks::Allowance(Clock::time_point now) const {
  std::optional<double> rate = RateNow(now);
  if (!rate) return 0;
  Clock::duration window = delay_.value_or(Clock::duration::zero()) + QueuedAtMost;
  return *rate * SecondsOf(window);
}

// Between answers the line reads on at its rate while anything is unread, but never past
// a mark whose answer has not come: a line slower than its rate holds there.
double FrameMarks::ReadBy(Clock::time_point now) const {
  auto confirmed = static_cast<double>(confirmed_);
  if (!rate_ || !Trusted() || (count_ > 0 && now > DueAt(Oldest()))) return confirmed;
  auto most = static_cast<double>(count_ > 0 ? Oldest().through : sent_);
  double read = read_ + *rate_ * SecondsOf(std::max(now - readAt_, Clock::duration::zero()));
  return std::clamp(read, confirmed, std::max(most, confirmed));
}

// When the answer to a mark should have come at the latest, had the line read at its
// rate: a mark later than that shows a line that has slowed or stopped, and nothing
// past the last answer counts as read.
FrameMarks::Clock::time_point FrameMarks::DueAt(const Mark& mark) const {
  auto unread = static_cast<double>(mark.through - std::min(mark.through, confirmed_));
  return mark.sentAt + delay_.value_or(Clock::duration::zero()) +
         DurationOf(unread / std::max(*rate_, 1.0)) + QueuedAtMost;
}

void FrameMarks::Advance(Clock::time_point now) {
  read_ = ReadBy(now);
  readAt_ = std::max(readAt_, now);
}

bool FrameMarks::Holds(Clock::time_point now) {
  if (!Trusted() || (count_ == 0 && !rate_)) return false;
  if (count_ > 0 && now >= Oldest().deadline) {
    givenUp_ = true;
    return false;
  }
  return static_cast<double>(sent_) - ReadBy(now) > Allowance(now);
}

// A line that carries MostUnmarked within its allowance takes any frame soon enough:
// its frames go whole.
std::size_t FrameMarks::Room(Clock::time_point now) const {
  double allowance = Allowance(now);
  if (!Trusted() || !rate_ || allowance >= static_cast<double>(MostUnmarked))
    return std::numeric_limits<std::size_t>::max();
  double left = allowance - (static_cast<double>(sent_) - ReadBy(now));
  return static_cast<std::size_t>(std::max(left, 1.0));
}

std::optional<FrameMarks::Clock::time_point> FrameMarks::GiveUpAt() const {
  if (!Trusted() || count_ == 0) return std::nullopt;
  return Oldest().deadline;
}

// A little past the moment the rate has carried the bytes beyond the allowance, so that
// Holds has turned by then.
std::optional<FrameMarks::Clock::time_point> FrameMarks::WakeAt(Clock::time_point now) const {
  constexpr std::chrono::microseconds Past{100};
  std::optional<Clock::time_point> wake = GiveUpAt();
  if (!rate_ || !Trusted() || *rate_ <= 0) return wake;
  double target = static_cast<double>(sent_) - Allowance(now);
  auto most = static_cast<double>(count_ > 0 ? Oldest().through : sent_);
  if (target <= ReadBy(now) || target > most) return wake;
  Clock::time_point at = readAt_ + DurationOf((target - read_) / *rate_) + Past;
  at = std::max(at, now + Past);
  if (count_ > 0 && at > DueAt(Oldest())) return wake;  // the answer must come first
  return wake ? std::min(*wake, at) : at;
}

}  // namespace vrx
