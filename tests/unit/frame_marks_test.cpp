// The holding rule of frames paced by marks, on a clock of the test's own.
#include <gtest/gtest.h>

#include "device/frame_marks.h"

namespace vrx {
namespace {

using namespace std::chrono_literals;
using Clock = FrameMarks::Clock;

TEST(FrameMarks, AProbeAnsweredWholeMarksEachFrameAndHoldsWhileOneIsOut) {
  Clock::time_point start{};
  FrameMarks marks;
  marks.ProbeSent(start);
  EXPECT_FALSE(marks.MarkEachFrame());
  EXPECT_FALSE(marks.Holds(start));
  marks.Answered(1, start + 10ms);
  EXPECT_FALSE(marks.MarkEachFrame()) << "half the probe is no proof";
  marks.Answered(1, start + 10ms);
  ASSERT_TRUE(marks.MarkEachFrame());
  // Unpaced, a frame may take as long as on the slowest line, twice over.
  marks.MarkSent(start + 1s, 30, 0s);
  EXPECT_TRUE(marks.Holds(start + 2s));
  EXPECT_EQ(marks.GiveUpAt(), start + 1s + 2 * 30 * SlowestLineByte + MarkPatience);
  marks.Answered(1, start + 4s);  // 100 ms a byte: slower than that line
  EXPECT_FALSE(marks.Holds(start + 4s));
  EXPECT_EQ(marks.GiveUpAt(), std::nullopt);
  // The next mark's patience grows with the slowest rate shown: 2 × 3 s for 30 bytes.
  marks.MarkSent(start + 10s, 30, 0s);
  EXPECT_TRUE(marks.Holds(start + 10s + MarkPatience + 5s));
  EXPECT_EQ(marks.GiveUpAt(), start + 10s + 6s + MarkPatience);
}

TEST(FrameMarks, AMarkOutTooLongGivesMarksUpAndALateAnswerIsStillCounted) {
  Clock::time_point start{};
  FrameMarks marks;
  marks.ProbeSent(start);
  marks.Answered(FrameMarks::ProbeMarks, start);
  // A paced frame may take its own time twice over, and the patience beyond: here its
  // pace is slower than the slowest line's.
  marks.MarkSent(start, 60, 3s);
  EXPECT_TRUE(marks.Holds(start + 6s + MarkPatience - 1ms));
  EXPECT_FALSE(marks.Holds(start + 6s + MarkPatience));
  EXPECT_TRUE(marks.GivenUp());
  EXPECT_FALSE(marks.MarkEachFrame());
  EXPECT_EQ(marks.Outstanding(), 1u);
  marks.Answered(1, start + 60s);
  EXPECT_EQ(marks.Outstanding(), 0u);
  EXPECT_FALSE(marks.MarkEachFrame()) << "given up for the rest of the run";
}

TEST(FrameMarks, AProbeNeverAnsweredHoldsNothing) {
  Clock::time_point start{};
  FrameMarks marks;
  marks.ProbeSent(start);
  EXPECT_FALSE(marks.Holds(start + 1h));
  EXPECT_EQ(marks.GiveUpAt(), std::nullopt);
  marks.Answered(5, start + 1h);  // more answers than marks: none is owed
  EXPECT_EQ(marks.Outstanding(), 0u);
}

}  // namespace
}  // namespace vrx
