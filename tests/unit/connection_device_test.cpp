// The connection device over a socket pair (two loopback sockets on Windows), the test
// holding the caller's end: the greeting, the newest screen reaching a caller who stalls,
// keys, the hang-up and the two limits, the keys at the small-window notice. No test waits for a
// clock but for the quiet gap of a lone Esc: a stalled caller is a full socket buffer, and the
// limits are set to zero.
#include <gtest/gtest.h>

#include <string>

#include "console/cp437.h"
#include "console/program_end.h"
#include "door/connection_device.h"
#include "door/token_bucket.h"
#include "platform/signal_numbers.h"
#include "platform/system_family.h"
#include "support/socket_pair.h"
#include "support/terminal_emulator.h"

namespace vrx {
namespace {

using namespace std::chrono_literals;

class Connection {
 public:
  ConnectionSettings Settings(bool telnet) const {
    ConnectionSettings settings;
    settings.input = settings.output = pair_.Near();
    settings.telnet = telnet;
    return settings;
  }
  // Shrinks the program's send buffer, so that a caller who does not read stalls it soon.
  void Narrow() { pair_.Narrow(); }
  // Everything the program sent that has arrived.
  std::string Read() { return pair_.ReadFar(); }
  void Type(std::string_view bytes) { ASSERT_TRUE(pair_.WriteFar(bytes)); }
  void HangUp() { pair_.CloseFar(); }

 private:
  testing::SocketPair pair_;
};

Screen Numbered(int n) {
  Screen screen;
  screen.cursorVisible = false;
  std::string text = "frame " + std::to_string(n) + " \xDB\xB1";
  for (int row = 1; row <= WindowRows; ++row) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      screen.At(row, 1 + static_cast<int>(i) + (n % 7)) =
          Cell{static_cast<std::uint8_t>(text[i]), static_cast<std::uint8_t>(1 + n % 15), Black};
    }
  }
  return screen;
}

const std::string Mark = "\xFF\xFD\x06";       // IAC DO TIMING-MARK
const std::string MarkTaken = "\xFF\xFB\x06";  // IAC WILL TIMING-MARK

TEST(ConnectionDevice, TelnetGreetingGoesFirstAndTypedBytesAreKeys) {
  Connection connection;
  ConnectionDevice device(connection.Settings(true));
  EXPECT_EQ(connection.Read(), TelnetLayer::Greeting() + Mark + Mark);
  // CR NUL is one Enter, a doubled 255 one key; the option answer comes back.
  connection.Type(std::string("a\r\0\xFF\xFF", 5) + "\xFF\xFD\x18");
  std::vector<Key> keys;
  while (keys.size() < 3) keys.push_back(device.WaitKey());
  EXPECT_EQ(keys, (std::vector<Key>{CharKey('a'), CharKey(Enter), CharKey('\xFF')}));
  device.PollKey();
  EXPECT_EQ(connection.Read(), "\xFF\xFC\x18");
}

TEST(ConnectionDevice, ACallerWhoStallsGetsOnlyTheNewestScreenOnceReading) {
  if (ThisSystem == SystemFamily::Windows) {
    GTEST_SKIP() << "what a stalled far end holds is the socket pair's to bound: on Windows"
                    " the loopback's TCP buffers hold more, and no output queue tells";
  }
  Connection connection;
  connection.Narrow();
  ConnectionDevice device(connection.Settings(false));
  testing::TerminalEmulator terminal(testing::Strictness::LikeXterm, ColorMode::AnsiBbs, true);
  const int frames = 2000;
  for (int n = 0; n < frames; ++n) device.Present(Numbered(n));  // never blocks
  // The caller reads again: what arrives is at most the frame in flight and the newest.
  std::string arrived;
  for (int round = 0; round < 1000; ++round) {
    std::string got = connection.Read();
    arrived += got;
    if (got.empty() && round > 10) break;
    device.PollKey();
  }
  ASSERT_EQ(terminal.Feed(testing::Cp437AsUtf8(arrived)), "");
  const Screen newest = Numbered(frames - 1);
  for (int column = 1; column <= ScreenColumns; ++column) {
    ASSERT_EQ(terminal.At(5, column).glyph, GlyphOf(newest.At(5, column).ch)) << column;
  }
  std::size_t oneFrame = 0;
  {
    Presenter presenter(AnsiBbsCaps(CellEncoding::Cp437));
    oneFrame = presenter.Frame(Numbered(0)).size();
  }
  EXPECT_LT(arrived.size(), 4096 * 3 + 2 * oneFrame) << "frames queued up behind the stall";
}

// A client that answers both marks of the probe gets a mark behind the next frame (the
// line's rate is not known yet), and the newest frame waits for its answer; one that
// answers a request once and no more gets no marks, and its frames wait for the kernel's
// queue alone. When marks go after that is the rule's (FrameMarks' tests).
TEST(ConnectionDevice, TheFrameAfterTheProbeWaitsForItsMarkOnceTheClientAnswersEvery) {
  for (bool answersEvery : {true, false}) {
    SCOPED_TRACE(answersEvery ? "answers every mark" : "answers once");
    Connection connection;
    ConnectionDevice device(connection.Settings(true));
    connection.Read();
    connection.Type(answersEvery ? MarkTaken + MarkTaken : MarkTaken);
    device.PollKey();
    device.Present(Numbered(1));
    device.PollKey();
    std::string arrived = connection.Read();
    ASSERT_GE(arrived.size(), Mark.size());
    EXPECT_EQ(arrived.substr(arrived.size() - Mark.size()) == Mark, answersEvery);
    device.Present(Numbered(2));
    device.Present(Numbered(3));  // replaces the one before it can go
    device.PollKey();
    std::string next = connection.Read();
    if (answersEvery) {
      EXPECT_EQ(next, "") << "a frame went while the mark was out";
      connection.Type(MarkTaken);
      device.PollKey();
      next = connection.Read();
    }
    std::string screens = arrived + next;
    for (std::size_t at; (at = screens.find(Mark)) != std::string::npos;)
      screens.erase(at, Mark.size());
    testing::TerminalEmulator terminal(testing::Strictness::LikeXterm, ColorMode::AnsiBbs, true);
    ASSERT_EQ(terminal.Feed(testing::Cp437AsUtf8(screens)), "");
    const Screen newest = Numbered(3);
    for (int column = 1; column <= ScreenColumns; ++column) {
      ASSERT_EQ(terminal.At(5, column).glyph, GlyphOf(newest.At(5, column).ch)) << column;
    }
  }
}

std::string WindowReport(int columns, int rows) {
  return {'\xFF', '\xFA', 31, 0, static_cast<char>(columns), 0, static_cast<char>(rows),
          '\xFF', '\xF0'};
}

// While the notice stands only Esc gets through, at once, and the keys that waited when
// the window shrank are dropped as well as those typed at it; the end of a paste whose
// start was taken comes too. Once the window has room, keys are keys again.
TEST(ConnectionDevice, AtTheNoticeOnlyEscAndTheEndOfATakenPasteGetThrough) {
  Connection connection;
  ConnectionDevice device(connection.Settings(true));
  device.Present(Numbered(1));
  connection.Type("ab");
  ASSERT_TRUE(device.KeyWaiting());
  connection.Type(WindowReport(70, 20) + "cd");
  EXPECT_FALSE(device.KeyWaiting());
  EXPECT_EQ(device.PollKey(), Key{});
  connection.Type("e\x1b");
  EXPECT_EQ(device.WaitKey(), CharKey(Escape));
  std::string shown;
  for (int round = 0; round < 100 && shown.find("Please make the") == std::string::npos; ++round) {
    shown += connection.Read();
    EXPECT_EQ(device.PollKey(), Key{});
  }
  EXPECT_NE(shown.find("Please make the terminal at least 80"), std::string::npos) << shown;

  connection.Type(WindowReport(80, 25) + "f\x1b[200~g");
  EXPECT_EQ(device.WaitKey(), CharKey('f'));
  EXPECT_EQ(device.WaitKey(), PasteBegins);
  connection.Type(WindowReport(80, 20) + "h\x1b[201~i\x1b[200~j\x1b[201~");
  ASSERT_TRUE(device.KeyWaiting());  // reads what came: the "g" that waited goes
  EXPECT_EQ(device.WaitKey(), PasteEnds);
  EXPECT_FALSE(device.KeyWaiting()) << "a paste begun at the notice came through";
  connection.Type(WindowReport(80, 24) + "k");
  EXPECT_EQ(device.WaitKey(), CharKey('k'));
}

TEST(ConnectionDevice, AHangUpEndsTheWaitAsSighup) {
  Connection connection;
  ConnectionDevice device(connection.Settings(true));
  connection.HangUp();
  try {
    device.WaitKey();
    FAIL() << "a key came from a closed connection";
  } catch (const ProgramInterrupted& interrupted) {
    EXPECT_EQ(interrupted.signal, HangUpSignal);
  }
}

// The keys that came before a hang-up are the program's, a lone Esc among them at once
// (nothing can follow it now); screens sent to the gone caller end nothing; only asking
// for a key beyond them ends the call.
TEST(ConnectionDevice, KeysSentBeforeAHangUpAreTakenFirst) {
  for (bool telnet : {true, false}) {
    Connection connection;
    ConnectionDevice device(connection.Settings(telnet));
    connection.Type("ab\x1b");
    connection.HangUp();
    device.Present(Numbered(1));  // into a closed connection
    device.Pause(1);
    EXPECT_EQ(device.WaitKey(), CharKey('a'));
    device.Present(Numbered(2));
    EXPECT_EQ(device.WaitKey(), CharKey('b'));
    EXPECT_TRUE(device.KeyWaiting());
    EXPECT_EQ(device.PollKey(), CharKey(Escape));
    try {
      device.WaitKey();
      ADD_FAILURE() << "a key came from a closed connection";
    } catch (const ProgramInterrupted& interrupted) {
      EXPECT_EQ(interrupted.signal, HangUpSignal);
    }
  }
}

// The line says where the caller goes: back to the board that keeps the connection, or
// nowhere when the call ends with the door. The cursor is shown again before it, in the
// terminal's own colours.
TEST(ConnectionDevice, EachLimitEndsTheCallWithOneLineToTheCaller) {
  struct Case {
    bool idle;
    bool backToBoard;
    CallLimit limit;
    const char* line;
  };
  // clang-format off
  for (const Case& c : {
      Case{true,  false, CallLimit::Idle, "\x1b[?25hNothing was typed for too long; goodbye.\r\n"},
      Case{false, false, CallLimit::Time, "\x1b[?25hYour time is up; goodbye.\r\n"},
      Case{true,  true,  CallLimit::Idle, "\x1b[?25hNothing was typed for too long; back to the board.\r\n"},
      Case{false, true,  CallLimit::Time, "\x1b[?25hYour time is up; back to the board.\r\n"}}) {
    // clang-format on
    Connection connection;
    ConnectionSettings settings = connection.Settings(false);
    settings.backToBoard = c.backToBoard;
    (c.idle ? settings.idleLimit : settings.timeLimit) = 0s;
    ConnectionDevice device(settings);
    device.Present(Numbered(1));
    try {
      device.WaitKey();
      ADD_FAILURE() << "the wait outlived the limit";
    } catch (const CallLimitReached& reached) {
      EXPECT_EQ(reached.limit, c.limit);
    }
    std::string arrived = connection.Read();
    ASSERT_GE(arrived.size(), std::string(c.line).size());
    EXPECT_EQ(arrived.substr(arrived.size() - std::string(c.line).size()), c.line);
  }
}

TEST(TokenBucket, FillsAtItsRateUpToATwentiethOfASecond) {
  using Clock = TokenBucket::Clock;
  Clock::time_point start{};
  TokenBucket bucket(2400, start);           // a 24,000-baud line
  EXPECT_EQ(bucket.Available(start), 120u);  // full at the start: 50 ms worth
  bucket.Spend(120);
  EXPECT_EQ(bucket.Available(start + 10ms), 24u);
  EXPECT_EQ(bucket.Available(start + 10s), 120u);  // never more than the burst
  bucket.Spend(120);
  EXPECT_GE(bucket.ReadyFor(1000), start + 10s + 50ms);  // a full burst, not a byte
  EXPECT_LE(bucket.ReadyFor(1000), start + 10s + 52ms);
  TokenBucket unlimited(0, start);
  EXPECT_FALSE(unlimited.Limited());
  EXPECT_GT(unlimited.Available(start), std::size_t{1} << 40);
}

}  // namespace
}  // namespace vrx
