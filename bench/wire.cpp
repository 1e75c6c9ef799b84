// The whole session on the wire: every byte the program sends for the courier session,
// the marks behind its frames included, and what comes back for them, locally on a pty
// (with REP and without) and as a door over telnet, with a far end that answers every
// mark and one that answers none; beside each, the ideal writer's bytes for the same
// frames. Then the banner's byte rate over whole cycles with an answering far end, and
// a typed key's echo when the far end answers its marks late.
#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks.h"
#include "e2e/door_client.h"
#include "figures.h"
#include "ideal_writer.h"
#include "ncurses_reference.h"
#include "pty_session.h"
#include "recording.h"
#include "session_script.h"
#include "session_steps.h"

namespace vrx::bench {

namespace {

// A terminal type like the benchmark's, erasing in colour, without REP.
constexpr const char* NoRepTerm = "rxvt-unicode-256color";
constexpr std::size_t StatusRequestBytes = 4;  // ESC [ 5 n, and its answer ESC [ 0 n
constexpr std::size_t TimingMarkBytes = 3;     // IAC DO TM, and its answer IAC WONT TM
// The banner's pause between cycles is 500 ms; no other quiet in it is longer than 50.
constexpr auto BetweenCycles = milliseconds(300);

struct Wire {
  std::string name;
  std::size_t down = 0;    // every byte the program sent
  std::size_t screen = 0;  // of them, the screens' own (no marks, no telnet, no last line)
  std::size_t marks = 0;   // of them, the marks'
  std::size_t up = 0;      // the answers to the marks that came back
  std::size_t ideal = 0;   // the ideal writer's bytes for the same screens
  std::size_t typed = 0;   // the bytes sent while the personal form was typed
  std::size_t typedIdeal = 0;
  std::size_t keys = 0;  // the keys typed into the form
};

void PrintWire(const Wire& wire) {
  std::printf(
      "%-40s %6zu %6zu %5zu %5zu %6zu %5.3f %6zu %6zu %5.2f\n", wire.name.c_str(), wire.down,
      wire.screen, wire.marks, wire.up, wire.ideal,
      static_cast<double>(wire.down) / static_cast<double>(wire.ideal), wire.typed, wire.typedIdeal,
      static_cast<double>(wire.typed) / static_cast<double>(std::max<std::size_t>(wire.keys, 1)));
}

// The ideal's bytes for the recorded frames under `rules`, set-up and restore included,
// and those of the frames typed into the personal form (all of its frames but the first).
struct IdealBytes {
  std::size_t session = 0;
  std::size_t typed = 0;
};

IdealBytes IdealFor(const std::vector<Frame>& frames, IdealRules rules, const TerminalCaps& caps) {
  IdealWriter writer(rules);
  IdealBytes bytes;
  bool formDrawn = false;
  for (const Frame& frame : frames) {
    std::size_t size = writer.Frame(frame.screen).size();
    bytes.session += size;
    if (frame.stage != "personal form") continue;
    if (formDrawn) bytes.typed += size;
    formDrawn = true;
  }
  bytes.session += IdealSetUpAndRestore(caps, writer, rules == IdealRules::Door);
  return bytes;
}

std::size_t KeysTyped() {
  for (const SessionStep& step : CourierSession()) {
    if (step.stage == "personal form") return step.keys.size();
  }
  return 0;
}

Wire OnPty(const BenchContext& context, const std::string& term, bool answers,
           const IdealBytes& ideal) {
  PtySession pty(context.program, context.scratch, term);
  if (answers) pty.AnswerStatusRequests();
  std::vector<PtySegment> segments = RunOnPty(pty, CourierSession());
  Wire wire;
  wire.name = std::string(term) + (answers ? ", answers" : ", answers nothing");
  std::string all;
  for (const PtySegment& segment : segments) {
    std::string bytes;
    for (const Chunk& chunk : segment.chunks) bytes += chunk.bytes;
    if (segment.name == "personal form") {
      wire.typed = bytes.size();
    }
    all += bytes;
  }
  wire.down = all.size();
  wire.marks = pty.StatusRequests() * StatusRequestBytes;
  wire.up = pty.AnswerBytes();
  // The line naming the saved file goes to standard error, the pty too: no screen's.
  std::size_t saved = all.find("vrxapp: saved ");
  std::size_t savedLine = saved == std::string::npos ? 0 : all.find('\n', saved) + 1 - saved;
  wire.screen = wire.down - wire.marks - savedLine;
  wire.down -= savedLine;
  wire.ideal = ideal.session;
  wire.typedIdeal = ideal.typed;
  wire.keys = KeysTyped();
  return wire;
}

Wire OverTelnet(const BenchContext& context, bool answers, const IdealBytes& ideal) {
  std::vector<TelnetStep> steps = CourierOverTelnet(context, false, answers);
  Wire wire;
  wire.name = answers ? "door CP437, answers every mark" : "door CP437, answers no mark";
  for (const TelnetStep& step : steps) {
    wire.down += step.bytes;
    wire.screen += step.data;
    wire.marks += step.marks * TimingMarkBytes;
    if (step.name == "personal form typed") wire.typed = step.bytes;
  }
  wire.up = answers ? wire.marks : 0;
  wire.ideal = ideal.session;
  wire.typedIdeal = ideal.typed;
  wire.keys = KeysTyped();
  return wire;
}

// The whole cycles among the reads (each its time and the bytes received up to and with
// it): from the first read after one pause between cycles to the first after the last.
struct Cycles {
  int count = 0;
  double seconds = 0;
  std::size_t bytes = 0;
  double Rate() const { return seconds > 0 ? static_cast<double>(bytes) / seconds : 0; }
};

Cycles WholeCycles(const std::vector<std::pair<Clock::time_point, std::size_t>>& reads) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 1; i < reads.size(); ++i) {
    if (reads[i].first - reads[i - 1].first >= BetweenCycles) starts.push_back(i);
  }
  Cycles cycles;
  if (starts.size() < 2) return cycles;
  cycles.count = static_cast<int>(starts.size()) - 1;
  cycles.seconds =
      std::chrono::duration<double>(reads[starts.back()].first - reads[starts.front()].first)
          .count();
  cycles.bytes = reads[starts.back() - 1].second - reads[starts.front() - 1].second;
  return cycles;
}

void PrintBannerRates(const BenchContext& context, const std::vector<Frame>& frames) {
  // The local terminal answers every status request.
  PtySession pty(context.program, context.scratch, context.term);
  pty.AnswerStatusRequests();
  WaitForMenu(pty);
  pty.Write("\r");
  pty.ReadUntilShown(InfoMarker, milliseconds(0), milliseconds(20000));
  std::vector<std::pair<Clock::time_point, std::size_t>> reads;
  std::size_t received = 0;
  for (const Chunk& chunk : pty.ReadFor(milliseconds(7000))) {
    received += chunk.bytes.size();
    reads.emplace_back(chunk.at, received);
  }
  Cycles local = WholeCycles(reads);
  // The caller over telnet answers every mark.
  door::DoorStart start;
  start.program = context.program;
  start.arguments = {"--telnet", "--dir", context.scratch.string()};
  start.directory = context.scratch;
  start.stderrPath = context.scratch / "door-stderr";
  door::DoorCall call(start);
  call.PumpUntil([&] { return call.Data().find("Apply") != std::string::npos; },
                 milliseconds(20000));
  call.SendKeys({CharKey(Enter)});
  call.PumpUntil([&] { return call.Data().find(InfoMarker) != std::string::npos; },
                 milliseconds(20000));
  std::size_t first = call.Reads().size();
  call.PumpUntil([] { return false; }, milliseconds(7000));
  Cycles door = WholeCycles({call.Reads().begin() + static_cast<long>(first), call.Reads().end()});
  // The ideal's bytes for one cycle (the second), over the cycle's length on the pty.
  double cycleSeconds = local.count > 0 ? local.seconds / local.count : 0;
  IdealWriter rep(HasRepeat(context.term) ? IdealRules::LocalRep : IdealRules::Local);
  IdealWriter doorIdeal(IdealRules::Door);
  std::size_t cycleRep = 0, cycleDoor = 0;
  int banner = -1;  // frames of the banner so far, the info screen's first frame not one
  Screen previous;
  for (const Frame& frame : frames) {
    std::size_t a = rep.Frame(frame.screen).size(), b = doorIdeal.Frame(frame.screen).size();
    bool changed = !(frame.screen == previous);
    previous = frame.screen;
    if (frame.stage != "info screen" || !changed) continue;
    ++banner;
    if (banner > 18 && banner <= 36) cycleRep += a, cycleDoor += b;
  }
  std::printf(
      "banner, the far end answering every mark, over whole cycles of %.3f s: locally %.0f "
      "bytes/s (%d cycles; ideal %.0f), over telnet in CP437 %.0f bytes/s (%d; ideal %.0f)\n",
      cycleSeconds, local.Rate(), local.count, static_cast<double>(cycleRep) / cycleSeconds,
      door.Rate(), door.count, static_cast<double>(cycleDoor) / cycleSeconds);
}

// A quick typist in the personal form's first field, a key every 30 ms, a letter and
// Backspace in turn: the time from each key to the first byte of its echo, the caller
// answering the marks `delay` after it has read them.
void PrintLateAnswers(const BenchContext& context) {
  for (milliseconds delay : {milliseconds(0), milliseconds(100)}) {
    door::DoorStart start;
    start.program = context.program;
    start.arguments = {"--telnet", "--dir", context.scratch.string()};
    start.directory = context.scratch;
    start.stderrPath = context.scratch / "door-stderr";
    start.markAnswerDelay = delay;
    door::DoorCall call(start);
    call.PumpUntil([&] { return call.Data().find("Apply") != std::string::npos; },
                   milliseconds(20000));
    std::size_t from = call.Data().size();
    call.SendKeys({CharKey(Enter), CharKey(Enter)});
    call.PumpUntil([&] { return call.Data().find(FormMarker, from) != std::string::npos; },
                   milliseconds(20000));
    call.PumpUntilQuiet(milliseconds(300));
    std::vector<double> waits;
    std::size_t bytes = call.BytesReceived();
    auto next = Clock::now();
    for (int key = 0; key < 200; ++key) {
      std::this_thread::sleep_until(next);
      next += milliseconds(30);
      std::size_t before = call.BytesReceived();
      auto sent = Clock::now();
      call.SendKeys({key % 2 == 0 ? CharKey('a') : CharKey(Backspace)});
      call.PumpUntil([&] { return call.BytesReceived() > before; }, milliseconds(1000));
      waits.push_back(Milliseconds(Clock::now() - sent));
      call.PumpUntil([] { return false; },
                     std::chrono::duration_cast<milliseconds>(next - Clock::now()));
    }
    std::printf(
        "door, marks answered %3lld ms late, a key every 30 ms: echo median %.2f ms, p99 %.2f ms, "
        "max %.2f ms; %zu bytes for 200 keys, %zu marks in the whole call\n",
        static_cast<long long>(delay.count()), Percentile(waits, 50), Percentile(waits, 99),
        Percentile(waits, 100), call.BytesReceived() - bytes, call.MarksRequested());
  }
}

}  // namespace

void RunWire(const BenchContext& context) {
  Heading("the whole session on the wire, marks and their answers included");
  std::vector<Frame> frames = RecordSession(CourierSession(), context.scratch);
  TerminalCaps caps = CapsFor(context.term), noRepCaps = CapsFor(NoRepTerm);
  IdealBytes rep =
      IdealFor(frames, HasRepeat(context.term) ? IdealRules::LocalRep : IdealRules::Local, caps);
  IdealBytes plain = IdealFor(frames, IdealRules::Local, noRepCaps);
  IdealBytes door = IdealFor(frames, IdealRules::Door, AnsiBbsCaps(CellEncoding::Cp437));
  std::printf("%-40s %6s %6s %5s %5s %6s %5s %6s %6s %5s\n", "", "down", "screen", "marks", "up",
              "ideal", "x", "typed", "ideal", "B/key");
  for (bool answers : {true, false}) PrintWire(OnPty(context, context.term, answers, rep));
  for (bool answers : {true, false}) PrintWire(OnPty(context, NoRepTerm, answers, plain));
  for (bool answers : {true, false}) PrintWire(OverTelnet(context, answers, door));
  std::printf(
      "(down: every byte the program sent, marks included, the line naming the saved file not;\n"
      " screen: less the marks (and telnet's own bytes); up: the marks' answers; ideal: the\n"
      " ideal writer for the same frames, with REP where terminfo has it; typed: the personal\n"
      " form typed, %zu keys; goal: down <= 1.03 x ideal, 1 byte a key)\n",
      KeysTyped());
  PrintBannerRates(context, frames);
  PrintLateAnswers(context);
}

}  // namespace vrx::bench
