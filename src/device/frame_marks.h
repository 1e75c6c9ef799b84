// Pacing frames by the far end's own word: a mark sent behind a frame is answered once
// everything before it has been read (telnet's TIMING-MARK; a terminal's answer to a
// device-attributes query), through any relay between the far end and the program, where
// a kernel's queue sees only as far as the relay. This keeps the rule that decides when
// marks go and when a frame waits for one; the device sends the marks and reads the answers.
//  1. Two marks go first, as a probe; until both are answered, nothing is held by marks
//     (the kernel's queue paces alone) and no other mark is sent: a far end that never
//     answers costs the probe only, and one that answers a request once and then falls
//     silent (as some telnet clients treat every option) never holds a frame.
//  2. Once the probe is answered, a mark goes behind each frame and the next frame waits
//     while one is outstanding, so that at most one frame is on its way.
//  3. A mark out far longer than its frame can take means a far end that has stopped
//     answering rather than reading: marks are given up for the rest of the run.
// Answers that come late are still counted off, in order, so the count stays true.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace vrx {

// How long a mark may stay out beyond twice the time its frame needs before it counts
// as never answered. The time a frame needs is the longest of: its bytes at the line's
// pace, at the slowest rate the far end has shown so far, and at the slowest line a
// caller may have (300 baud), since a terminal reads at a rate nothing else tells.
inline constexpr std::chrono::seconds MarkPatience{10};
inline constexpr std::chrono::microseconds SlowestLineByte{33'333};  // 30 bytes/s

class FrameMarks {
 public:
  using Clock = std::chrono::steady_clock;
  // The marks of the probe, sent one behind the other.
  static constexpr std::size_t ProbeMarks = 2;

  // The probe went out.
  void ProbeSent(Clock::time_point now);
  // Whether a mark goes behind the next frame.
  bool MarkEachFrame() const { return trusted_ && !givenUp_; }
  // A mark went behind a frame of `bytes` that needs `frameTime` at the line's pace
  // (zero where it is not paced).
  void MarkSent(Clock::time_point now, std::size_t bytes, Clock::duration frameTime);
  // `count` answers arrived.
  void Answered(std::size_t count, Clock::time_point now);
  // Whether the next frame must wait for an answer; gives marks up once the outstanding
  // one has been out for too long.
  bool Holds(Clock::time_point now);
  // When Holds would give up waiting; none while no frame waits on a mark.
  std::optional<Clock::time_point> GiveUpAt() const;
  std::size_t Outstanding() const { return outstanding_; }
  bool GivenUp() const { return givenUp_; }

 private:
  std::size_t outstanding_ = 0;
  bool probed_ = false;
  bool trusted_ = false;  // the probe was answered whole
  bool givenUp_ = false;
  // The newest mark: answers come in order, so once it is answered none is out.
  Clock::time_point sentAt_{};
  std::size_t bytes_ = 0;
  Clock::time_point deadline_{};
  // The longest a byte has taken to be read, as the answers so far show it.
  Clock::duration slowestByte_{};
};

}  // namespace vrx
