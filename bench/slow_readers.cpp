// Slow readers: a terminal that takes the program's bytes no faster than a slow line,
// and what it costs the person at it. Held Down in the menu on a pty read at 960
// bytes/s: how long the screen goes on changing after the last key; the information
// screen then Enter on a pty read at 120 bytes/s: Enter to the whole form; a caller at
// 240 bytes/s behind socat: the same. Each beside its limit, the newest frame's bytes
// at the line's rate.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "benchmarks.h"
#include "figures.h"
#include "pty_session.h"
#include "recording.h"
#include "session_script.h"
#include "session_steps.h"
#include "terminal/presenter.h"

namespace vrx::bench {

namespace {

// A slow line delivers a byte at a time; the reader takes what its rate allows every
// tick, fine enough that a frame's last byte comes within a few milliseconds of its time.
constexpr auto Tick = milliseconds(10);

// The pty's far end, reading no faster than `rate` bytes per second. The session answers
// the program's status requests, or not, as it was told.
class PacedReader {
 public:
  PacedReader(PtySession& pty, int rate)
      : pty_(pty), perTick_(static_cast<double>(rate) * Tick.count() / 1000) {}

  // One tick's worth: sleeps to the next tick and reads what the budget allows (the part
  // of a byte a tick leaves over goes to the next). Returns the bytes read.
  std::size_t Step() {
    next_ = NextTick();
    std::this_thread::sleep_until(next_);
    credit_ = std::min(credit_ + perTick_, std::max(perTick_, 1.0));
    auto budget = static_cast<std::size_t>(credit_);
    credit_ -= static_cast<double>(budget);
    std::size_t got = 0;
    while (budget > 0) {
      Chunk chunk = pty_.ReadChunk(milliseconds(0), budget);
      if (chunk.bytes.empty()) break;
      seen_ += chunk.bytes;
      last_ = chunk.at;
      budget -= chunk.bytes.size();
      got += chunk.bytes.size();
    }
    return got;
  }

  // Reads until `done`, then until a whole `quiet` brought nothing, or `limit` passed.
  bool Until(const std::function<bool()>& done, milliseconds quiet, milliseconds limit) {
    auto end = Clock::now() + limit;
    while (!done()) {
      if (Clock::now() > end) return false;
      Step();
    }
    auto quietSince = Clock::now();
    while (Clock::now() - quietSince < quiet && Clock::now() < end) {
      if (Step() > 0) quietSince = Clock::now();
    }
    return true;
  }

  // When the next Step reads.
  Clock::time_point NextTick() const { return std::max(next_ + Tick, Clock::now() - Tick); }
  const std::string& Seen() const { return seen_; }
  Clock::time_point LastByte() const { return last_; }

 private:
  PtySession& pty_;
  double perTick_;
  double credit_ = 0;
  Clock::time_point next_ = Clock::now();
  Clock::time_point last_{};
  std::string seen_;
};

double Seconds(Clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

// Bytes of the presenter's first frame of a stage, and of the first frame after it
// (the first move in the menu).
struct StageBytes {
  std::size_t first = 0;
  std::size_t second = 0;
};

StageBytes FramesOf(const std::vector<Frame>& frames, const TerminalCaps& caps,
                    const std::string& stage) {
  Presenter presenter(caps);
  StageBytes bytes;
  bool found = false;
  for (const Frame& frame : frames) {
    std::size_t size = presenter.Frame(frame.screen).size();
    if (found) {
      bytes.second = size;
      break;
    }
    if (frame.stage == stage) bytes.first = size, found = true;
  }
  return bytes;
}

const char* Answering(bool answers) {
  return answers ? "a terminal that answers status requests" : "one that does not";
}

void HeldDown(const BenchContext& context, std::size_t moveBytes, bool answers) {
  constexpr int Rate = 960, KeysPerSecond = 30, Keys = 150;
  PtySession pty(context.program, context.scratch, context.term);
  if (answers) pty.AnswerStatusRequests();
  WaitForMenu(pty);
  PacedReader reader(pty, Rate);
  auto start = Clock::now();
  Clock::time_point lastKey;
  // Each key at its own moment, the reads in their ticks between.
  for (int key = 0; key < Keys;) {
    auto due = start + std::chrono::microseconds(1'000'000 * key / KeysPerSecond);
    if (due < reader.NextTick()) {
      std::this_thread::sleep_until(due);
      lastKey = pty.Write("\x1b[B");
      ++key;
    } else {
      reader.Step();
    }
  }
  reader.Until([] { return true; }, milliseconds(1000), milliseconds(60000));
  double settle = Seconds(reader.LastByte() - lastKey);
  std::printf(
      "held Down, %d keys at %d/s, pty read at %d bytes/s, %s: %zu bytes; the screen settles "
      "%.2f s after the last key (the newest frame alone: %zu bytes, %.2f s; goal <= 0.15 s)\n",
      Keys, KeysPerSecond, Rate, Answering(answers), reader.Seen().size(), settle, moveBytes,
      static_cast<double>(moveBytes) / Rate);
}

void BannerThenEnter(const BenchContext& context, std::size_t infoBytes, std::size_t formBytes,
                     bool answers) {
  constexpr int Rate = 120;
  PtySession pty(context.program, context.scratch, context.term);
  if (answers) pty.AnswerStatusRequests();
  WaitForMenu(pty);
  PacedReader reader(pty, Rate);
  pty.Write("\r");
  // Enter again as soon as the information screen stands whole on the terminal.
  if (!reader.Until([&] { return reader.Seen().size() >= infoBytes; }, milliseconds(0),
                    milliseconds(120000))) {
    std::printf("banner then Enter at %d bytes/s: the information screen never stood whole\n",
                Rate);
    return;
  }
  std::size_t before = reader.Seen().size();
  auto enter = pty.Write("\r");
  bool shown =
      reader.Until([&] { return reader.Seen().find(FormMarker, before) != std::string::npos; },
                   milliseconds(1000), milliseconds(180000));
  if (!shown) {
    std::printf("banner then Enter at %d bytes/s: the form never came\n", Rate);
    return;
  }
  double formSeconds = static_cast<double>(formBytes) / Rate;
  double took = Seconds(reader.LastByte() - enter);
  std::printf(
      "information screen then Enter, pty read at %d bytes/s, %s: Enter -> whole form %.1f s, "
      "%zu bytes; the form alone %.1f s (%zu bytes; goal <= 1.2 x: %.1f s)\n",
      Rate, Answering(answers), took, reader.Seen().size() - before, formSeconds, formBytes,
      1.2 * formSeconds);
}

}  // namespace

void RunSlowReaders(const BenchContext& context) {
  Heading("slow readers: old frames queued behind a slow terminal or caller");
  std::vector<Frame> frames = RecordSession(CourierSession(), context.scratch);
  TerminalCaps caps = CapsFor(context.term);
  for (bool answers : {true, false})
    HeldDown(context, FramesOf(frames, caps, "menu").second, answers);
  // The information screen's first frame, and the form's over the information screen.
  Presenter presenter(caps);
  std::size_t infoBytes = 0, formBytes = 0;
  std::string previous;
  for (const Frame& frame : frames) {
    std::size_t size = presenter.Frame(frame.screen).size();
    if (frame.stage == "info screen" && infoBytes == 0) infoBytes = size;
    if (frame.stage == "personal form" && previous == "info screen") formBytes = size;
    previous = frame.stage;
  }
  for (bool answers : {true, false}) BannerThenEnter(context, infoBytes, formBytes, answers);
  PrintRelayedLag(context);
}

}  // namespace vrx::bench
