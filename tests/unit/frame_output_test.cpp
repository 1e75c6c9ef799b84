// The frame output on a socket whose far end does not read: it never blocks, holds at
// most one frame's bytes whatever the program draws meanwhile, and once the far end
// reads, the terminal ends up showing the newest model. Sending within a byte budget.
#include <gtest/gtest.h>

#include <string>

#include "device/frame_output.h"
#include "platform/held_signals.h"
#include "platform/system_family.h"
#include "support/socket_pair.h"
#include "support/terminal_emulator.h"

namespace vrx {
namespace {

using Emulator = testing::TerminalEmulator;

// A connected pair of sockets: the near end non-blocking with a small send buffer.
class SlowFarEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    pair.Narrow();
    pair.MakeNearNonBlocking();
    nearEnd = pair.Near();
  }

  // Everything the far end has been sent so far.
  std::string ReadAll() { return pair.ReadFar(); }

  bool Writable() { return pair.NearWritable(); }

  testing::SocketPair pair;
  int nearEnd = -1;
};

// A screen full of text that differs from step to step, so that every frame is large.
Screen Busy(int step) {
  Screen screen;
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      auto ch = static_cast<std::uint8_t>('A' + (row + column + step) % 26);
      screen.At(row, column) = Cell{ch, static_cast<std::uint8_t>(1 + (column + step) % 15), 0};
    }
  }
  screen.cursorVisible = false;
  return screen;
}

void ExpectShows(const Emulator& terminal, const Screen& screen) {
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      ASSERT_EQ(terminal.At(row, column).glyph, static_cast<char32_t>(screen.At(row, column).ch))
          << row << "," << column;
      ASSERT_EQ(terminal.At(row, column).fg, screen.At(row, column).fg) << row << "," << column;
    }
  }
}

TEST_F(SlowFarEnd, FullOutputNeverBlocksAndEndsOnTheNewestModel) {
  if (ThisSystem == SystemFamily::Windows) {
    GTEST_SKIP() << "what a stalled far end holds is the socket pair's to bound: on Windows"
                    " the loopback's TCP buffers hold more, and no output queue tells";
  }
  FrameOutput output(nearEnd, AnsiCaps(ColorMode::Sixteen));
  Emulator terminal(testing::Strictness::LikeXterm, ColorMode::Sixteen, true);
  std::size_t oneFrame = Presenter(AnsiCaps(ColorMode::Sixteen)).Frame(Busy(0)).size();
  std::string received;
  constexpr int Steps = 200;
  for (int step = 0; step < Steps; ++step) {
    output.Show(Busy(step));  // returns at once though nobody reads
    ASSERT_LE(output.PendingBytes(), oneFrame);
    if (step % 40 == 39) received += ReadAll();  // the far end reads now and then
    while (output.WantsWrite() && Writable()) {
      if (output.Send() == 0) break;
    }
  }
  EXPECT_TRUE(output.WantsWrite()) << "the far end cannot have taken it all yet";
  // Drawn at most once per time the far end read, never once per model.
  for (int rounds = 0; output.WantsWrite() && rounds < 100; ++rounds) {
    received += ReadAll();
    output.Send();
  }
  received += ReadAll();
  EXPECT_FALSE(output.WantsWrite());
  EXPECT_EQ(terminal.Feed(received), "");
  ExpectShows(terminal, Busy(Steps - 1));
  EXPECT_LT(received.size(), 15 * oneFrame) << "frames were queued, not replaced";
}

TEST_F(SlowFarEnd, BudgetCapsEachSendAndAppendedBytesKeepTheirPlace) {
  FrameOutput output(nearEnd, AnsiCaps(ColorMode::Sixteen));
  output.Append("<on>");
  output.Show(Busy(1));
  std::string first = ReadAll();
  output.Show(Busy(2));  // the first frame went out whole: the second is its difference
  output.DrawNewest();
  output.Append("<park>");
  EXPECT_EQ(output.Send(0), 0u);
  std::string rest;
  while (output.WantsWrite()) {
    EXPECT_LE(output.Send(10), 10u);
    rest += ReadAll();
  }
  EXPECT_EQ(first.substr(0, 4), "<on>");
  ASSERT_GE(rest.size(), 6u);
  EXPECT_EQ(rest.substr(rest.size() - 6), "<park>");
  Emulator terminal(testing::Strictness::LikeXterm, ColorMode::Sixteen, true);
  std::string drawn = first.substr(4) + rest.substr(0, rest.size() - 6);
  EXPECT_EQ(terminal.Feed(drawn), "");
  ExpectShows(terminal, Busy(2));
}

// A budget of nothing keeps the model waiting; the encoding applies to frames only.
TEST_F(SlowFarEnd, ShowWithinABudgetAndFramesEncoded) {
  FrameOutput output(nearEnd, AnsiCaps(ColorMode::Sixteen));
  output.EncodeFramesWith([](std::string_view frame) { return "<" + std::string(frame) + ">"; });
  output.Append("as is");
  Screen screen = Busy(3);
  output.Show(screen, 0);
  EXPECT_EQ(ReadAll(), "");
  EXPECT_TRUE(output.WantsWrite());
  std::string received;
  for (int rounds = 0; output.WantsWrite() && rounds < 100; ++rounds) {
    output.Send();
    received += ReadAll();
  }
  std::string frame = Presenter(AnsiCaps(ColorMode::Sixteen)).Frame(screen);
  EXPECT_EQ(received, "as is<" + frame + ">");
}

TEST_F(SlowFarEnd, StallIsCountedFromTheLastProgress) {
  FrameOutput output(nearEnd, AnsiCaps(ColorMode::Sixteen));
  EXPECT_EQ(output.WaitingSince(), std::nullopt);
  for (int step = 0; step < 50 && !output.WantsWrite(); ++step) output.Show(Busy(step));
  ASSERT_TRUE(output.WantsWrite());
  auto since = *output.WaitingSince();
  EXPECT_FALSE(output.Stalled(since + OutputStallLimit - std::chrono::seconds(1)));
  EXPECT_TRUE(output.Stalled(since + OutputStallLimit));
}

// A far end that stopped reading inside a frame: what it has not begun is dropped, the
// frame it has begun goes whole, and bytes appended then come right behind it.
TEST_F(SlowFarEnd, DiscardingTheUnbegunKeepsTheBegunFrameWhole) {
  if (ThisSystem == SystemFamily::Windows) {
    GTEST_SKIP() << "what a stalled far end holds is the socket pair's to bound: on Windows"
                    " the loopback's TCP buffers hold more, and no output queue tells";
  }
  FrameOutput output(nearEnd, AnsiCaps(ColorMode::Sixteen));
  int step = 0;
  while (output.PendingBytes() == 0 && step < 50) output.Show(Busy(step++));
  ASSERT_GT(output.PendingBytes(), 0u) << "the socket never filled";
  output.Append("<queued>");
  output.Show(Busy(step));
  output.DiscardUnbegun();
  output.Append("<undo>");
  std::string received;
  for (int rounds = 0; output.WantsWrite() && rounds < 100; ++rounds) {
    received += ReadAll();
    output.Send();
  }
  received += ReadAll();
  const std::string undo = "<undo>";
  ASSERT_GE(received.size(), undo.size());
  EXPECT_EQ(received.substr(received.size() - undo.size()), undo);
  EXPECT_EQ(received.find("<queued>"), std::string::npos);
  Emulator terminal(testing::Strictness::LikeXterm, ColorMode::Sixteen, true);
  EXPECT_EQ(terminal.Feed(received.substr(0, received.size() - undo.size())), "");
  ExpectShows(terminal, Busy(step - 1));
}

TEST_F(SlowFarEnd, ClosedFarEndIsLostNotRetried) {
  // As in the program, whose signal table ignores it: where a send cannot refuse the
  // signal by itself (a portable build), the write fails with EPIPE only so.
  BrokenPipeSignalIgnored ignored;
  FrameOutput output(nearEnd, AnsiCaps(ColorMode::Sixteen));
  pair.ResetFar();
  output.Show(Busy(0));
  EXPECT_TRUE(output.Lost());
  EXPECT_FALSE(output.WantsWrite());
}

}  // namespace
}  // namespace vrx
