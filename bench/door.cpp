// The program as a door on a loopback telnet connection: the bytes of the courier
// session in CP437 (and with --charset utf8 beside them), the banner's byte rate, and
// how far a caller on a 2,400-baud line lags behind when leaving the information screen.
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "benchmarks.h"
#include "device/presenter.h"
#include "e2e/door_client.h"
#include "figures.h"
#include "flow/driver.h"
#include "session_script.h"
#include "session_steps.h"
#include "support/scripted_device.h"

namespace vrx::bench {

namespace {

using door::DoorCall;
using door::DoorStart;

DoorStart TelnetStart(const BenchContext& context, std::vector<std::string> more = {}) {
  DoorStart start;
  start.program = context.program;
  start.arguments = {"--telnet", "--dir", context.scratch.string()};
  start.arguments.insert(start.arguments.end(), more.begin(), more.end());
  start.directory = context.scratch;
  start.stderrPath = context.scratch / "door-stderr";
  return start;
}

bool DataShows(const DoorCall& call, std::string_view marker, std::size_t from = 0) {
  return call.Data().find(marker, from) != std::string::npos;
}

// Types one key and reads the answer, as a person typing would see it.
void TypeAndRead(DoorCall& call, const Key& key) {
  std::size_t before = call.BytesReceived();
  call.SendKeys({key});
  call.PumpUntil([&] { return call.BytesReceived() > before; }, milliseconds(200));
  call.PumpUntilQuiet(milliseconds(5), milliseconds(1000));
}

}  // namespace

// The courier session of the output benchmark, step by step, over the connection.
std::vector<TelnetStep> CourierOverTelnet(const BenchContext& context, bool utf8,
                                          bool answersMarks) {
  DoorStart start = TelnetStart(context, {"--charset", utf8 ? "utf8" : "cp437"});
  start.charset = utf8 ? door::Charset::Utf8 : door::Charset::Cp437;
  start.answersMarks = answersMarks;
  DoorCall call(start);
  std::vector<TelnetStep> steps;
  auto mark = [&](const std::string& name) {
    TelnetStep step{name, call.BytesReceived(), call.Data().size(), call.MarksRequested(),
                    call.BytesSent()};
    for (const TelnetStep& before : steps) {
      step.bytes -= before.bytes, step.data -= before.data, step.marks -= before.marks;
      step.up -= before.up;
    }
    steps.push_back(step);
  };
  call.PumpUntilQuiet(milliseconds(800), milliseconds(20000));
  mark("title, to the menu");
  for (const SessionStep& step : CourierSession()) {
    if (step.stage == "info screen") {
      std::size_t from = call.Data().size();
      call.SendKeys(step.keys);
      call.PumpUntil([&] { return DataShows(call, FormMarker, from); }, milliseconds(60000));
      call.PumpUntilQuiet(milliseconds(100));
      mark("info, 3 banner cycles, form drawn");
    } else if (step.stage == "save question") {
      call.SendKeys(step.keys);
      call.WaitForExit(milliseconds(20000));
      mark("answer, credits, end");
    } else {
      for (const Key& key : step.keys) TypeAndRead(call, key);
      mark(step.stage == "menu" ? "menu moves" : "personal form typed");
    }
  }
  return steps;
}

namespace {

void PrintCourier(const BenchContext& context) {
  std::vector<TelnetStep> cp437 = CourierOverTelnet(context, false, true);
  std::vector<TelnetStep> utf8 = CourierOverTelnet(context, true, true);
  std::printf("%-36s %10s %10s %12s\n", "courier session over telnet", "CP437", "screen", "UTF-8");
  TelnetStep total{"total"}, totalUtf8{"total"};
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    std::size_t other = i < utf8.size() ? utf8[i].bytes : 0;
    std::printf("%-36s %10zu %10zu %12zu\n", cp437[i].name.c_str(), cp437[i].bytes, cp437[i].data,
                other);
    total.bytes += cp437[i].bytes, total.data += cp437[i].data, totalUtf8.bytes += other;
  }
  std::printf("%-36s %10zu %10zu %12zu\n", "total", total.bytes, total.data, totalUtf8.bytes);
  std::printf("(goal: CP437 below the UTF-8 terminal's 7,282 bytes on a pty)\n");
}

// Over five seconds of the banner, after the information screen is drawn.
double BannerRate(const BenchContext& context, const std::vector<std::string>& more) {
  DoorCall call(TelnetStart(context, more));
  call.PumpUntil([&] { return DataShows(call, "Apply"); }, milliseconds(60000));
  call.SendKeys({CharKey(Enter)});
  call.PumpUntil([&] { return DataShows(call, InfoMarker); }, milliseconds(60000));
  call.PumpUntil([] { return false; }, milliseconds(more.empty() ? 1500 : 15000));
  std::size_t before = call.BytesReceived();
  call.PumpUntil([] { return false; }, milliseconds(5000));
  return static_cast<double>(call.BytesReceived() - before) / 5.0;
}

void PrintBannerRate(const BenchContext& context) {
  std::printf("banner over telnet, CP437: %.0f bytes/s over 5 s (goal <= 240)\n",
              BannerRate(context, {}));
  std::printf("banner over telnet, CP437, --baud 2400: %.0f bytes/s over 5 s\n",
              BannerRate(context, {"--baud", "2400"}));
}

// The model's screen after the keys, where the program waits for the next key (or the
// pause limit stops it, in the banner).
Screen ModelScreen(const std::vector<Key>& keys) {
  ScriptedDevice device;
  device.SetPauseLimit(60);
  for (const Key& key : keys) device.TypeKey(key);
  Console console(device);
  try {
    RunProgram(console);
  } catch (const ScriptExhausted& exhausted) {
    return exhausted.screen;
  }
  return device.LastPresented();
}

// The caller's screen shows the model's glyphs on rows 1 to 24, but for the banner window.
bool ShowsGlyphs(const DoorCall& call, const Screen& model, bool skipBanner) {
  for (int row = 1; row <= WindowRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      if (skipBanner && row == 20 && column >= 32 && column <= 44) continue;
      if (call.Terminal().At(row, column).glyph != GlyphOf(model.At(row, column).ch)) return false;
    }
  }
  return true;
}

// Reads no faster than `rate` bytes per second (0: as fast as it comes) until `done`.
bool ReadAtRate(DoorCall& call, int rate, const std::function<bool()>& done, milliseconds limit) {
  if (rate == 0) return call.PumpUntil(done, limit);
  constexpr auto Tick = milliseconds(50);
  auto end = Clock::now() + limit;
  std::size_t perTick = static_cast<std::size_t>(rate) * Tick.count() / 1000;
  for (auto next = Clock::now(); !done(); next += Tick) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_until(next);
    std::size_t budget = perTick;
    while (budget > 0 && !done()) {
      std::size_t before = call.BytesReceived();
      if (!call.Pump(milliseconds(0), budget)) return done();
      std::size_t got = call.BytesReceived() - before;
      if (got == 0) break;
      budget -= std::min(budget, got);
    }
  }
  return true;
}

struct Lag {
  bool reached = false;
  double seconds = 0;  // from Enter to the whole form on the caller's screen
  std::size_t bytes = 0;
};

// Enter on the information screen `delay` after it stands whole on the caller's screen.
Lag LagToTheForm(const BenchContext& context, const std::vector<std::string>& more, int rate,
                 milliseconds delay) {
  static const Screen info = ModelScreen({CharKey(Enter)});
  static const Screen form = ModelScreen({CharKey(Enter), CharKey(Enter)});
  DoorStart start = TelnetStart(context, more);
  if (rate > 0) start.receiveBuffer = 1024;
  DoorCall call(start);
  Lag lag;
  if (!ReadAtRate(
          call, 0, [&] { return DataShows(call, "Apply"); }, milliseconds(60000)))
    return lag;
  call.SendKeys({CharKey(Enter)});
  if (!ReadAtRate(
          call, rate, [&] { return ShowsGlyphs(call, info, true); }, milliseconds(120000))) {
    return lag;
  }
  ReadAtRate(
      call, rate, [] { return false; }, delay);
  auto enter = Clock::now();
  std::size_t before = call.BytesReceived();
  call.SendKeys({CharKey(Enter)});
  lag.reached = ReadAtRate(
      call, rate, [&] { return ShowsGlyphs(call, form, false); }, milliseconds(120000));
  lag.seconds = std::chrono::duration<double>(Clock::now() - enter).count();
  lag.bytes = call.BytesReceived() - before;
  return lag;
}

void PrintLag(const BenchContext& context) {
  // The form's own bytes: the frame from the information screen to the form.
  Presenter presenter(AnsiBbsCaps(CellEncoding::Cp437));
  presenter.Frame(ModelScreen({CharKey(Enter)}));
  std::size_t formBytes = presenter.Frame(ModelScreen({CharKey(Enter), CharKey(Enter)})).size();
  double formSeconds = static_cast<double>(formBytes) / 240.0;
  std::printf("the form's own frame: %zu bytes, %.2f s at 240 bytes/s\n", formBytes, formSeconds);
  std::printf("%-40s %6s %11s %7s %7s\n", "Enter on the info screen to the whole form", "delay",
              "Enter->form", "bytes", "lag");
  struct Case {
    const char* name;
    std::vector<std::string> more;
    int rate;
    std::vector<int> delays;  // after the information screen stands whole, in ms
  };
  // Enter at four moments of the banner's 1.36 s cycle: the banner takes a key only
  // between cycles, so even the fast reader waits up to a cycle. What the line adds is
  // the difference between the slow reader's lags and the fast one's.
  const std::vector<int> cycle = {0, 340, 680, 1020};
  const Case cases[] = {
      {"no --baud, reader as fast as it comes", {}, 0, cycle},
      {"--baud 2400, reader at 240 bytes/s", {"--baud", "2400"}, 240, cycle},
      {"no --baud, reader at 240 bytes/s", {}, 240, {0}},
  };
  for (const Case& c : cases) {
    std::vector<double> lags;
    for (int delay : c.delays) {
      Lag lag = LagToTheForm(context, c.more, c.rate, milliseconds(delay));
      if (!lag.reached) {
        std::printf("%-40s %4d ms  the form never stood whole\n", c.name, delay);
        continue;
      }
      double less = c.rate > 0 ? lag.seconds - formSeconds : lag.seconds;
      lags.push_back(less);
      std::printf("%-40s %4d ms %9.2f s %7zu %5.2f s\n", c.name, delay, lag.seconds, lag.bytes,
                  less);
    }
    if (lags.size() > 1) {
      std::printf("%-40s lag: median %.2f s, max %.2f s\n", c.name, Percentile(lags, 50),
                  Percentile(lags, 100));
    }
  }
  std::printf(
      "(lag: Enter->form less the form's own frame at 240 bytes/s; goal < 1 s with\n"
      " --baud 2400)\n");
}

}  // namespace

void RunDoor(const BenchContext& context) {
  Heading("door: a caller over telnet on the loopback");
  PrintCourier(context);
  PrintBannerRate(context);
  PrintLag(context);
}

}  // namespace vrx::bench
