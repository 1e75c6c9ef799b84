// The holding rule of frames paced by marks, on a clock and a line of the test's own: the
// line reads at a fixed rate and answers each mark its delay after reading it.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <limits>

#include "device/frame_marks.h"

namespace vrx {
namespace {

using namespace std::chrono_literals;
using Clock = FrameMarks::Clock;
constexpr std::size_t MarkBytes = 4;

// A far end that reads `rate` bytes a second and answers a mark `delay` after it has read
// everything before it.
class Line {
 public:
  Line(double rate, Clock::duration delay) : rate_(rate), delay_(delay) {}

  // `bytes` go out at `now`; returns how long they wait behind what is still unread.
  Clock::duration Send(Clock::time_point now, std::size_t bytes, bool marked) {
    Clock::duration queued = std::max(readAll_, now) - now;
    readAll_ = std::max(readAll_, now) +
               std::chrono::duration_cast<Clock::duration>(
                   std::chrono::duration<double>(static_cast<double>(bytes) / rate_));
    if (marked) answers_.push_back(readAll_ + delay_);
    return queued;
  }
  // The answers that have come back by `now`.
  std::size_t Arrived(Clock::time_point now) {
    std::size_t count = 0;
    for (; !answers_.empty() && answers_.front() <= now; answers_.pop_front()) ++count;
    return count;
  }
  std::optional<Clock::time_point> NextAnswer() const {
    if (answers_.empty()) return std::nullopt;
    return answers_.front();
  }

 private:
  double rate_;
  Clock::duration delay_;
  Clock::time_point readAll_{};
  std::deque<Clock::time_point> answers_;
};

// The device's side: frames offered at given moments, the newest waiting while the rule
// holds, answers taken as they come.
struct Driven {
  Line line;
  FrameMarks marks;
  Clock::time_point now{};
  std::size_t marksSent = 0;
  std::size_t framesSent = 0;
  Clock::duration mostQueued{};  // the longest a frame waited behind older bytes

  Driven(double rate, Clock::duration delay) : line(rate, delay) {
    marks.ProbeSent(now, 2 * MarkBytes);
    line.Send(now, 2 * MarkBytes, true);
    line.Send(now, 0, true);
    Until(now + 1s);
  }
  void Until(Clock::time_point end) {
    while (std::optional<Clock::time_point> next = line.NextAnswer()) {
      if (*next > end) break;
      now = *next;
      marks.Answered(line.Arrived(now), now);
    }
    now = std::max(now, end);
  }
  // A frame of `bytes` made at `at`, or as soon after as the rule lets it go; whether it
  // waited.
  bool Frame(Clock::time_point at, std::size_t bytes) {
    Until(at);
    bool waited = false;
    while (marks.Holds(now)) {
      waited = true;
      std::optional<Clock::time_point> next = line.NextAnswer();
      std::optional<Clock::time_point> wake = marks.WakeAt(now);
      if (wake && (!next || *wake < *next)) next = wake;
      if (!next) return waited;  // nothing will come: the test shows it
      Until(*next);
    }
    bool marked = marks.MarkBehind(now, bytes, MarkBytes);
    mostQueued = std::max(mostQueued, line.Send(now, bytes + (marked ? MarkBytes : 0), marked));
    marksSent += marked ? 1 : 0;
    ++framesSent;
    return waited;
  }
};

TEST(FrameMarks, NothingIsHeldOrMarkedUntilTheWholeProbeIsAnswered) {
  Clock::time_point start{};
  FrameMarks marks;
  marks.ProbeSent(start, 8);
  EXPECT_FALSE(marks.MarkBehind(start, 100, MarkBytes));
  EXPECT_FALSE(marks.Holds(start));
  marks.Answered(1, start + 10ms);
  EXPECT_FALSE(marks.Trusted()) << "half the probe is no proof";
  EXPECT_FALSE(marks.MarkBehind(start + 10ms, 100, MarkBytes));
  marks.Answered(1, start + 10ms);
  ASSERT_TRUE(marks.Trusted());
  // The rate is unknown: the next frame is marked, and the one after waits for it.
  EXPECT_FALSE(marks.Holds(start + 20ms));
  EXPECT_TRUE(marks.MarkBehind(start + 20ms, 30, MarkBytes));
  EXPECT_TRUE(marks.Holds(start + 20ms));
  marks.Answered(1, start + 21ms);
  EXPECT_FALSE(marks.Holds(start + 21ms));
  ASSERT_TRUE(marks.Rate().has_value());
}

TEST(FrameMarks, AProbeNeverAnsweredHoldsNothing) {
  Clock::time_point start{};
  FrameMarks marks;
  marks.ProbeSent(start, 8);
  EXPECT_FALSE(marks.MarkBehind(start + 1s, 2000, MarkBytes));
  EXPECT_FALSE(marks.Holds(start + 1h));
  EXPECT_EQ(marks.GiveUpAt(), std::nullopt);
  marks.Answered(5, start + 1h);  // more answers than marks: none is owed
  EXPECT_EQ(marks.Outstanding(), 0u);
}

// A fast line, right away or with a long delay: once a few answers have shown the rate,
// frames go whole and unmarked and never wait, a typed key's echo its own byte alone.
TEST(FrameMarks, OnAFastLineEchoesGoAloneAndWaitForNothing) {
  for (Clock::duration delay : {Clock::duration(100us), Clock::duration(100ms)}) {
    SCOPED_TRACE(testing::Message() << "delay " << delay.count() << " ns");
    Driven run(1e6, delay);
    Clock::time_point at = run.now;
    for (int n = 0; n < 25; ++n) run.Frame(at += 50ms, 15);  // the title
    run.Frame(at += 50ms, 1300);                             // the menu
    std::size_t marksBefore = run.marksSent;
    int waited = 0;
    for (int key = 0; key < 200; ++key) waited += run.Frame(at += 30ms, 1) ? 1 : 0;
    EXPECT_EQ(waited, 0);
    EXPECT_EQ(run.marks.Room(run.now), std::numeric_limits<std::size_t>::max())
        << "frames go whole";
    EXPECT_EQ(run.marksSent, marksBefore) << "200 echoes need no mark";
    EXPECT_LE(marksBefore, 8u);
  }
}

// However fast the line has shown itself, a mark goes at least every MostUnmarked bytes.
TEST(FrameMarks, AFastLineIsMarkedEveryFewKilobytesAtLeast) {
  Driven run(1e7, 100us);
  Clock::time_point at = run.now;
  run.Frame(at += 10ms, 1300);
  run.Frame(at += 10ms, 1300);
  std::size_t before = run.marksSent;
  for (int n = 0; n < 100; ++n) run.Frame(at += 10ms, 100);
  EXPECT_GE(run.marksSent - before, 10'000 / (MostUnmarked + 100));
  EXPECT_LE(run.marksSent - before, 10'000 / (MostUnmarked / 2) + 1);
}

// On a slow line, with keys coming faster than their frames can go, each frame waits
// until the line has read all but the allowance, as its rate tells between answers: none
// waits behind an older frame's time, and a mark goes about once every MarkedEvery, not
// behind every frame.
TEST(FrameMarks, OnASlowLineNoFrameWaitsBehindAnOlderFrame) {
  for (double rate : {120.0, 240.0, 960.0}) {
    SCOPED_TRACE(rate);
    Driven run(rate, 1ms);
    Clock::time_point at = run.now;
    run.Frame(at, 1300);
    run.Until(run.now + 15s);
    std::size_t marksBefore = run.marksSent, framesBefore = run.framesSent;
    Clock::time_point start = run.now;
    for (int key = 0; key < 150; ++key) run.Frame(at = std::max(at + 33ms, run.now), 54);
    EXPECT_LT(run.mostQueued, std::chrono::duration<double>(54 / rate));
    std::size_t frames = run.framesSent - framesBefore, marks = run.marksSent - marksBefore;
    auto seconds = std::chrono::duration<double>(run.now - start).count();
    EXPECT_LE(static_cast<double>(marks), seconds + 2) << frames << " frames";
    EXPECT_GT(frames, 2 * marks);
  }
}

// A line that was fast slows down: within MostUnmarked bytes a mark goes, and once it is
// late the frames wait for it; from the next answer on each frame is marked.
TEST(FrameMarks, ALineThatSlowsDownIsHeldOnceAMarkIsLate) {
  Clock::time_point start{};
  FrameMarks marks;
  marks.ProbeSent(start, 8);
  marks.Answered(FrameMarks::ProbeMarks, start + 1ms);
  ASSERT_TRUE(marks.MarkBehind(start + 2ms, 1300, MarkBytes));
  marks.Answered(1, start + 3ms);  // 1,304 bytes in a millisecond or less
  Clock::time_point at = start + 3ms;
  std::size_t unmarked = 0;
  while (!marks.MarkBehind(at, 54, MarkBytes)) {
    unmarked += 54;
    EXPECT_FALSE(marks.Holds(at));
    at += 1ms;
  }
  EXPECT_LE(unmarked, MostUnmarked);
  // Nothing comes back: once the mark is well past its time, the next frame waits.
  EXPECT_TRUE(marks.Holds(at + QueuedAtMost * 2));
  // The answer shows 960 bytes a second: a frame has room for the allowance only, and the
  // one behind it waits until the rate has carried it.
  Clock::time_point answer = at + std::chrono::milliseconds((unmarked + 58) * 1000 / 960);
  marks.Answered(1, answer);
  ASSERT_TRUE(marks.Rate().has_value());
  EXPECT_LT(*marks.Rate(), 2000);
  EXPECT_LT(marks.Room(answer), 54u);
  marks.MarkBehind(answer, 54, MarkBytes);
  EXPECT_TRUE(marks.Holds(answer));
  std::optional<Clock::time_point> wake = marks.WakeAt(answer);
  ASSERT_TRUE(wake.has_value());
  EXPECT_LT(*wake, answer + 100ms);
  EXPECT_FALSE(marks.Holds(*wake));
}

// A line that stops reading: the rate carries the reckoning only up to the oldest mark
// not answered, and once that is overdue nothing past the last answer counts as read.
TEST(FrameMarks, ALineThatStopsHoldsWhatIsOutToTheAllowance) {
  Driven run(240, 1ms);
  Clock::time_point at = run.now;
  run.Frame(at, 1300);
  run.Until(run.now + 10s);
  FrameMarks& marks = run.marks;
  ASSERT_TRUE(marks.Rate().has_value());
  // From here the line reads nothing and answers nothing.
  Clock::time_point stop = run.now;
  std::size_t out = 0;
  for (Clock::time_point t = stop; t < stop + 5s; t += 33ms) {
    if (marks.Holds(t)) continue;
    marks.MarkBehind(t, 54, MarkBytes);
    out += 54;
  }
  EXPECT_LE(out, static_cast<std::size_t>(240 * 1.0) + 2 * 54);
  EXPECT_TRUE(marks.Holds(stop + 5s));
}

TEST(FrameMarks, AMarkOutTooLongGivesMarksUpAndALateAnswerIsStillCounted) {
  Clock::time_point start{};
  FrameMarks marks;
  marks.SetLinePace(20);  // bytes a second
  marks.ProbeSent(start, 8);
  marks.Answered(FrameMarks::ProbeMarks, start);
  // A paced frame may take its own time twice over, and the patience beyond: here its
  // pace is slower than the slowest line's.
  ASSERT_TRUE(marks.MarkBehind(start, 56, MarkBytes));
  EXPECT_EQ(marks.GiveUpAt(), start + 6s + MarkPatience);
  EXPECT_TRUE(marks.Holds(start + 6s + MarkPatience - 1ms));
  EXPECT_FALSE(marks.Holds(start + 6s + MarkPatience));
  EXPECT_TRUE(marks.GivenUp());
  EXPECT_FALSE(marks.MarkBehind(start + 20s, 56, MarkBytes)) << "given up for the rest of the run";
  EXPECT_EQ(marks.Outstanding(), 1u);
  marks.Answered(1, start + 60s);
  EXPECT_EQ(marks.Outstanding(), 0u);
  EXPECT_FALSE(marks.Trusted());
}

// A paced line's answers never show it faster than its pace.
TEST(FrameMarks, ThePaceBoundsTheRate) {
  Clock::time_point start{};
  FrameMarks marks;
  marks.SetLinePace(240);
  marks.ProbeSent(start, 8);
  marks.Answered(FrameMarks::ProbeMarks, start);
  ASSERT_TRUE(marks.MarkBehind(start, 1300, MarkBytes));
  marks.Answered(1, start + 1ms);
  EXPECT_EQ(marks.Rate(), 240.0);
}

}  // namespace
}  // namespace vrx
