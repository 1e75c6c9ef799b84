// Slow readers: a terminal or a caller that takes the program's bytes no faster than a
// slow line, and what it costs the person at it. Down held in the menu (150 keys at 30 a
// second): how long the screen goes on changing after the last key, beside one frame's
// time at the line's rate; the information screen, then Enter: Enter to the whole form,
// beside the form's own bytes' time. On a pty whose terminal answers status requests and
// on one whose terminal answers nothing, and for a caller over telnet: directly, behind
// `socat - EXEC:` and behind a socat TCP relay.
#include <sys/socket.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "benchmarks.h"
#include "device/presenter.h"
#include "e2e/door_client.h"
#include "figures.h"
#include "pty_session.h"
#include "recording.h"
#include "session_script.h"
#include "session_steps.h"

namespace vrx::bench {

namespace {

// A slow line delivers a byte at a time; the reader takes what its rate allows every
// tick, fine enough that a frame's last byte comes within a few milliseconds of its time.
constexpr auto Tick = milliseconds(10);

// Reads no faster than `rate` bytes per second through `read`, which takes at most the
// bytes it is given at once and says how many it took.
class PacedReader {
 public:
  using Read = std::function<std::size_t(std::size_t most)>;
  PacedReader(Read read, int rate)
      : read_(std::move(read)), perTick_(static_cast<double>(rate) * Tick.count() / 1000) {}

  // One tick's worth: sleeps to the next tick and reads what the budget allows (the part
  // of a byte a tick leaves over goes to the next). Returns the bytes read.
  std::size_t Step() {
    next_ = NextTick();
    std::this_thread::sleep_until(next_);
    credit_ += perTick_;
    auto budget = static_cast<std::size_t>(credit_);
    std::size_t got = 0;
    while (budget > 0) {
      std::size_t taken = read_(budget);
      if (taken == 0) break;
      last_ = Clock::now();
      budget -= std::min(budget, taken);
      got += taken;
    }
    // Only the part of a byte is carried: whole bytes the line had no use for are lost.
    credit_ = std::max(credit_ - static_cast<double>(got), 0.0);
    credit_ -= std::floor(credit_);
    total_ += got;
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
  Clock::time_point LastByte() const { return last_; }
  std::size_t Total() const { return total_; }

 private:
  Read read_;
  double perTick_;
  double credit_ = 0;
  Clock::time_point next_ = Clock::now();
  Clock::time_point last_{};
  std::size_t total_ = 0;
};

double Seconds(Clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

// The far ends the program's screens go to.
enum class Carrier {
  AnsweringPty,  // a pty whose terminal answers status requests
  BlindPty,      // one whose terminal answers nothing
  Telnet,        // a caller over telnet, its receive buffer 1 KB
  SocatExec,     // the same caller, the program behind `socat - EXEC:`
  SocatRelay,    // the caller's connection through a socat TCP relay to the program's
};

const char* NameOf(Carrier carrier) {
  switch (carrier) {
    case Carrier::AnsweringPty:
      return "pty, terminal answers";
    case Carrier::BlindPty:
      return "pty, terminal answers nothing";
    case Carrier::Telnet:
      return "telnet";
    case Carrier::SocatExec:
      return "telnet, socat EXEC";
    case Carrier::SocatRelay:
      return "telnet, socat TCP relay";
  }
  return "";
}

bool IsPty(Carrier carrier) {
  return carrier == Carrier::AnsweringPty || carrier == Carrier::BlindPty;
}

door::DoorStart DoorFor(const BenchContext& context, Carrier carrier) {
  door::DoorStart start;
  start.program = context.program;
  start.arguments = {"--telnet", "--dir", context.scratch.string()};
  start.directory = context.scratch;
  start.stderrPath = context.scratch / "door-stderr";
  start.receiveBuffer = 1024;
  if (carrier == Carrier::SocatExec) {
    start.program = "socat";
    start.arguments = {
        "-", "EXEC:" + context.program.string() + " --telnet --dir " + context.scratch.string()};
  } else if (carrier == Carrier::SocatRelay) {
    start.relay = {"socat", "TCP-LISTEN:{listen},bind=127.0.0.1,reuseaddr", "TCP:127.0.0.1:{port}"};
  }
  return start;
}

// The program on one carrier, read at the line's rate from its first byte.
class Far {
 public:
  Far(const BenchContext& context, Carrier carrier) {
    if (IsPty(carrier)) {
      pty_ = std::make_unique<PtySession>(context.program, context.scratch, context.term);
      if (carrier == Carrier::AnsweringPty) pty_->AnswerStatusRequests();
    } else {
      call_ = std::make_unique<door::DoorCall>(DoorFor(context, carrier));
    }
  }

  // Reads until the menu stands whole.
  bool ReachMenu(PacedReader& reader) {
    return reader.Until([&] { return Shows("Apply"); }, milliseconds(800), milliseconds(120000));
  }

  PacedReader Reader(int rate) {
    if (pty_) {
      return PacedReader(
          [this](std::size_t most) {
            Chunk chunk = pty_->ReadChunk(milliseconds(0), most);
            seen_ += chunk.bytes;
            return chunk.bytes.size();
          },
          rate);
    }
    return PacedReader(
        [this](std::size_t most) {
          std::size_t before = call_->BytesReceived();
          call_->Pump(milliseconds(0), most);
          return call_->BytesReceived() - before;
        },
        rate);
  }

  Clock::time_point Type(const Key& key) {
    if (pty_) return pty_->Write(TerminalBytes(key));
    call_->SendKeys({key});
    return Clock::now();
  }

  // What the program has sent so far shows the text (the screen's bytes, telnet removed).
  bool Shows(std::string_view text, std::size_t from = 0) const {
    const std::string& seen = pty_ ? seen_ : call_->Data();
    return seen.find(text, std::min(from, seen.size())) != std::string::npos;
  }
  std::size_t Seen() const { return pty_ ? seen_.size() : call_->Data().size(); }

 private:
  std::unique_ptr<PtySession> pty_;
  std::unique_ptr<door::DoorCall> call_;
  std::string seen_;
};

// The presenter's bytes for the first menu move, and for the form over the information
// screen, locally and for a caller.
struct FrameSizes {
  std::size_t move = 0;
  std::size_t info = 0;
  std::size_t form = 0;
};

FrameSizes SizesOf(const std::vector<Frame>& frames, const TerminalCaps& caps) {
  Presenter presenter(caps);
  FrameSizes sizes;
  std::string previous;
  for (const Frame& frame : frames) {
    std::size_t size = presenter.Frame(frame.screen).size();
    if (frame.stage == "menu" && previous == "menu" && sizes.move == 0) sizes.move = size;
    if (frame.stage == "info screen" && sizes.info == 0) sizes.info = size;
    if (frame.stage == "personal form" && previous == "info screen") sizes.form = size;
    previous = frame.stage;
  }
  return sizes;
}

void HeldDown(const BenchContext& context, Carrier carrier, int rate, std::size_t moveBytes) {
  constexpr int KeysPerSecond = 30, Keys = 150;
  Far far(context, carrier);
  PacedReader reader = far.Reader(rate);
  if (!far.ReachMenu(reader)) {
    std::printf("%-32s %5d  the menu never stood whole\n", NameOf(carrier), rate);
    return;
  }
  std::size_t before = reader.Total();
  auto start = Clock::now();
  Clock::time_point lastKey;
  // Each key at its own moment, the reads in their ticks between.
  for (int key = 0; key < Keys;) {
    auto due = start + std::chrono::microseconds(1'000'000 * key / KeysPerSecond);
    if (due < reader.NextTick()) {
      std::this_thread::sleep_until(due);
      lastKey = far.Type(ExtendedKey(ScanDown));
      ++key;
    } else {
      reader.Step();
    }
  }
  reader.Until([] { return true; }, milliseconds(1500), milliseconds(120000));
  double settle = Seconds(reader.LastByte() - lastKey);
  double frame = static_cast<double>(moveBytes) / rate;
  std::printf("%-32s %5d %10.2f s %7zu %8.3f s %6.2f\n", NameOf(carrier), rate, settle,
              reader.Total() - before, frame, settle / frame);
}

void EnterToForm(const BenchContext& context, Carrier carrier, int rate, const FrameSizes& sizes) {
  Far far(context, carrier);
  PacedReader reader = far.Reader(rate);
  if (!far.ReachMenu(reader)) {
    std::printf("%-32s %5d  the menu never stood whole\n", NameOf(carrier), rate);
    return;
  }
  std::size_t from = far.Seen();
  far.Type(CharKey(Enter));
  // Enter again as soon as the information screen stands whole on the terminal.
  if (!reader.Until([&] { return far.Seen() - from >= sizes.info; }, milliseconds(0),
                    milliseconds(120000))) {
    std::printf("%-32s %5d  the information screen never stood whole\n", NameOf(carrier), rate);
    return;
  }
  std::size_t before = far.Seen();
  std::size_t bytesBefore = reader.Total();
  auto enter = far.Type(CharKey(Enter));
  if (!reader.Until([&] { return far.Shows(FormMarker, before); }, milliseconds(1500),
                    milliseconds(180000))) {
    std::printf("%-32s %5d  the form never came\n", NameOf(carrier), rate);
    return;
  }
  double took = Seconds(reader.LastByte() - enter);
  double form = static_cast<double>(sizes.form) / rate;
  std::printf("%-32s %5d %10.2f s %7zu %8.2f s %6.2f\n", NameOf(carrier), rate, took,
              reader.Total() - bytesBefore, form, took / form);
}

}  // namespace

void RunSlowReaders(const BenchContext& context) {
  Heading("slow readers: old frames queued behind a slow terminal or caller");
  bool socat = std::system("command -v socat >/dev/null 2>&1") == 0;
  std::vector<Carrier> carriers = {Carrier::AnsweringPty, Carrier::Telnet};
  if (socat) {
    carriers.push_back(Carrier::SocatExec);
    carriers.push_back(Carrier::SocatRelay);
  } else {
    std::printf("behind socat: skipped, socat is missing (on Debian: apt-get install socat)\n");
  }
  std::vector<Frame> frames = RecordSession(CourierSession(), context.scratch);
  FrameSizes local = SizesOf(frames, CapsFor(context.term));
  FrameSizes door = SizesOf(frames, AnsiBbsCaps(CellEncoding::Cp437));
  std::printf("Down held, %d keys at 30 a second: the last key to a still screen\n", 150);
  std::printf("%-32s %5s %12s %7s %10s %6s\n", "far end", "B/s", "settles", "bytes", "a frame",
              "x");
  for (Carrier carrier : carriers) {
    for (int rate : {120, 240, 960})
      HeldDown(context, carrier, rate, IsPty(carrier) ? local.move : door.move);
  }
  for (int rate : {120, 960}) HeldDown(context, Carrier::BlindPty, rate, local.move);
  std::printf("(goal: x <= 1.2 where the far end answers)\n\n");
  std::printf("the information screen, then Enter as soon as it stands whole: Enter to the form\n");
  std::printf("%-32s %5s %12s %7s %10s %6s\n", "far end", "B/s", "takes", "bytes", "the form", "x");
  for (Carrier carrier : carriers) {
    for (int rate : {120, 240}) EnterToForm(context, carrier, rate, IsPty(carrier) ? local : door);
  }
  EnterToForm(context, Carrier::BlindPty, 120, local);
  std::printf(
      "(the form: its own bytes at the rate; the banner takes a key only between its cycles\n"
      " of 1.36 s; goal: x <= 1.2 where the far end answers)\n");
}

}  // namespace vrx::bench
