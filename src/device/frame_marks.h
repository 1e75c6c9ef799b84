// Pacing frames by the far end's own word. A mark sent behind a frame is answered once
// everything before it has been read (telnet's TIMING-MARK; a terminal's answer to a
// status request), through any relay between the far end and the program, where a
// kernel's queue sees only as far as the relay. A mark costs bytes both ways and a frame
// that waits for one costs a round trip, so marks go only where they pay. This is the one
// rule of when a mark goes and when a frame waits; the devices send the marks and read
// the answers.
//  1. Two marks go first, as a probe. Until both are answered nothing is held and no
//     other mark goes (the kernel's queue paces alone): a far end that never answers
//     costs the probe only, and one that answers a request once and then falls silent (as
//     some telnet clients treat every option) never holds a frame.
//  2. The line's delay is the shortest round trip a mark has taken. Each answer shows the
//     line's rate: the bytes before its mark over the time they took beyond the delay (or
//     beyond the answer before, while the line was still busy with those). A mark out for
//     longer than the rate allows shows a line that has slowed: the time it has been out
//     bounds the rate too.
//  3. What is out (sent, not yet read) may be what the line carries in its delay and
//     QueuedAtMost more; beyond that the next frame waits, so that a slow line never
//     queues old screens. What the line has read is what the answers say, and, once the
//     rate is known, what the rate has carried since: the line is taken to read on at
//     its rate while bytes wait, no further than the oldest mark not answered, and not
//     at all once that mark is later than the rate allows. A mark
//     goes behind a frame once the bytes since the last mark reach half the allowance or
//     MarkedEvery's worth at the rate, whichever is more (and MostUnmarked at most). Until
//     a frame's mark has come back the rate is unknown: each frame is marked and waits
//     for the one before. On a fast line the allowance soon outgrows whole screens: a
//     key's echo is its own byte alone and waits for nothing.
//  4. Where the rate is known and slow, a frame larger than the room left goes in parts:
//     a newer screen takes the place of the part not yet sent, so that what is out when
//     the screen stops changing is little more than the allowance.
//  5. A mark out far longer than its bytes can take means a far end that has stopped
//     answering rather than reading: marks are given up for the rest of the run.
// Answers that come late are still counted off, in order, so the count stays true. Only
// frames are counted: what else goes out (option answers, mode switches) is a few bytes.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

namespace vrx {

// The most time's worth of bytes queued at the line's rate, beyond its delay, before the
// next frame waits.
inline constexpr std::chrono::milliseconds QueuedAtMost{20};
// The most bytes that go without a mark behind them, however fast the line has been: a
// fast line that slows down is seen within this much.
inline constexpr std::size_t MostUnmarked = 1024;
// On a slow line a mark goes about this often at the line's rate: often enough to keep
// the line's reading known, seldom enough to cost little of it.
inline constexpr std::chrono::milliseconds MarkedEvery{1000};
// How long a mark may stay out beyond twice the time its bytes need before it counts as
// never answered. The time they need is the longest of: their bytes at the line's pace,
// at the slowest rate the far end has shown so far, and at the slowest line a caller may
// have (300 baud), since a terminal reads at a rate nothing else tells.
inline constexpr std::chrono::seconds MarkPatience{10};
inline constexpr std::chrono::microseconds SlowestLineByte{33'333};  // 30 bytes/s

class FrameMarks {
 public:
  using Clock = std::chrono::steady_clock;
  // The marks of the probe, sent one behind the other.
  static constexpr std::size_t ProbeMarks = 2;

  // The line is paced at this many bytes a second (a caller's baud rate): no answer can
  // show it faster.
  void SetLinePace(long bytesPerSecond) { pace_ = bytesPerSecond; }
  // The probe went out, `bytes` with what went just before it.
  void ProbeSent(Clock::time_point now, std::size_t bytes);
  // A frame of `bytes` is made: whether a mark of `markBytes` goes behind it, counted as
  // sent when it does.
  bool MarkBehind(Clock::time_point now, std::size_t bytes, std::size_t markBytes);
  // `count` answers arrived.
  void Answered(std::size_t count, Clock::time_point now);
  // Whether the next frame must wait; gives marks up once the oldest one out has been
  // out for too long.
  bool Holds(Clock::time_point now);
  // The most bytes the next frame should take, while Holds says no: the allowance left.
  // Unlimited while the rate is unknown, and on a line whose allowance is MostUnmarked
  // or more.
  std::size_t Room(Clock::time_point now) const;
  // When Holds would give up waiting; none while no mark is trusted to come back.
  std::optional<Clock::time_point> GiveUpAt() const;
  // The earliest moment at which Holds may turn without an answer: the line's rate has
  // carried enough, or marks are given up.
  std::optional<Clock::time_point> WakeAt(Clock::time_point now) const;
  std::size_t Outstanding() const { return count_; }
  bool Trusted() const { return trusted_ && !givenUp_; }
  bool GivenUp() const { return givenUp_; }
  // The line's rate as the answers show it, in bytes a second; none before the first
  // frame's mark has come back.
  std::optional<double> Rate() const { return rate_; }

 private:
  struct Mark {
    std::size_t through = 0;      // the bytes sent up to and with it
    std::size_t bytes = 0;        // of them, those after the mark before it
    std::size_t own = 0;          // of them, those of the frame it follows, and its own
    Clock::time_point sentAt{};   // when it went
    Clock::time_point firstAt{};  // when the first of its bytes went
    Clock::time_point deadline{};
    bool probe = false;
  };
  // More marks than this are never out at once: the allowance is reached before.
  static constexpr std::size_t MostOut = 8;

  void Add(const Mark& mark);
  const Mark& Oldest() const { return out_[first_]; }
  void TakeAnswer(Clock::time_point now);
  // What may be out before the next frame waits, at `now`.
  double Allowance(Clock::time_point now) const;
  // The rate, bounded by how long the oldest mark has been out; none while unknown.
  std::optional<double> RateNow(Clock::time_point now) const;
  void TakeRate(const Mark& first, const Mark& last, std::size_t bytes, Clock::time_point now);
  // The bytes the line has read by `now`, as far as the answers and the rate tell.
  double ReadBy(Clock::time_point now) const;
  Clock::time_point DueAt(const Mark& mark) const;
  // Takes the reading up to `now`, before what is sent or known changes.
  void Advance(Clock::time_point now);

  std::array<Mark, MostOut> out_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
  bool probed_ = false;
  bool trusted_ = false;  // the probe was answered whole
  bool givenUp_ = false;
  long pace_ = 0;
  std::size_t sent_ = 0;                            // bytes of frames and marks made so far
  std::size_t confirmed_ = 0;                       // of them, those the last answer says were read
  std::size_t marked_ = 0;                          // of them, those up to the last mark
  std::optional<Clock::time_point> unmarkedSince_;  // the first frame behind the last mark
  double read_ = 0;                                 // bytes read by readAt_, as reckoned
  Clock::time_point readAt_{};
  std::optional<Clock::time_point> answeredAt_;
  std::optional<Clock::duration> delay_;
  std::size_t probeBytes_ = 0;                // what went with the probe
  std::optional<Clock::duration> probeTrip_;  // the probe's round trip
  std::optional<double> rate_;
  // The longest a byte has taken to be read, as the answers so far show it.
  Clock::duration slowestByte_{};
};

}  // namespace vrx
