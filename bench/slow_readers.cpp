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
#include "device/presenter.h"
#include "figures.h"
#include "pty_session.h"
#include "recording.h"
#include "session_script.h"
#include "session_steps.h"

namespace vrx::bench {

namespace {

constexpr auto Tick = milliseconds(50);

// The pty's far end, reading no faster than `rate` bytes per second. A terminal answers
// the program's status request ("ESC [ 5 n", the mark behind a frame) once it has read
// it, as every VT100-like terminal does; `answers` false is one that does not.
class PacedReader {
 public:
  PacedReader(PtySession& pty, int rate, bool answers = true)
      : pty_(pty), perTick_(rate * Tick.count() / 1000), answers_(answers) {}

  // One tick's worth: sleeps to the next tick and reads what the budget allows.
  // Returns the bytes read.
  std::size_t Step() {
    next_ = NextTick();
    std::this_thread::sleep_until(next_);
    std::size_t budget = static_cast<std::size_t>(perTick_), got = 0;
    while (budget > 0) {
      Chunk chunk = pty_.ReadChunk(milliseconds(0), budget);
      if (chunk.bytes.empty()) break;
      std::size_t from = seen_.size() < 3 ? 0 : seen_.size() - 3;
      seen_ += chunk.bytes;
      last_ = chunk.at;
      for (std::size_t at = seen_.find(StatusRequest, from); answers_ && at != std::string::npos;
           at = seen_.find(StatusRequest, at + 1)) {
        pty_.Write("\x1b[0n");
      }
      budget -= chunk.bytes.size();
      got += chunk.bytes.size();
    }
    return got;
  }

  // What the terminal read before this reader took over: its status requests are answered.
  void Answer(const std::vector<Chunk>& chunks) {
    std::string read;
    for (const Chunk& chunk : chunks) read += chunk.bytes;
    for (std::size_t at = read.find(StatusRequest); answers_ && at != std::string::npos;
         at = read.find(StatusRequest, at + 1)) {
      pty_.Write("\x1b[0n");
    }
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
  static constexpr std::string_view StatusRequest = "\x1b[5n";
  PtySession& pty_;
  long perTick_;
  bool answers_;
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
  std::vector<Chunk> menu = WaitForMenu(pty);
  PacedReader reader(pty, Rate, answers);
  reader.Answer(menu);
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
  std::vector<Chunk> menu = WaitForMenu(pty);
  PacedReader reader(pty, Rate, answers);
  reader.Answer(menu);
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
