// Latency: from a key written to the pty to the first byte of the screen's change
// read back, over 1,000 keys typed into a field (a letter and Backspace in turn, so
// that every key changes the screen); and how soon an Esc is acted on, alone and right
// after an Alt chord (which changes nothing).
#include <cstdio>

#include "benchmarks.h"
#include "figures.h"
#include "pty_session.h"
#include "session_steps.h"

namespace vrx::bench {

namespace {

constexpr int TypedKeys = 1000;
constexpr int EscapeRuns = 5;

void TypedIntoField(const BenchContext& context) {
  PtySession pty(context.program, context.scratch, context.term);
  WaitForMenu(pty);
  GoToFirstField(pty);
  std::vector<double> samples;
  int lost = 0;
  for (int i = 0; i < TypedKeys; ++i) {
    auto sent = pty.Write(i % 2 == 0 ? "a" : "\x7f");
    Chunk echo = pty.ReadChunk(milliseconds(1000));
    if (echo.bytes.empty()) {
      ++lost;
      continue;
    }
    samples.push_back(Milliseconds(echo.at - sent));
    pty.ReadUntilQuiet(milliseconds(1), milliseconds(50));  // the rest of the frame, if split
  }
  std::printf(
      "%d keys into a field: median %.3f ms, p99 %.3f ms, max %.3f ms (goal: median < 1 ms)\n",
      TypedKeys, Percentile(samples, 50), Percentile(samples, 99), Percentile(samples, 100));
  if (lost > 0) std::printf("  %d keys showed no change within 1 s\n", lost);
}

struct EscapeTimes {
  std::vector<double> samples;
  int altAnswered = 0;  // runs where the Alt chord before the Esc changed the screen
};

// Esc in the first field: AbortToDos clears the screen; the first byte of that is the
// moment the key was acted on. A lone Esc waits for the quiet gap. With `alt`, Alt+x
// (ESC x in one write) comes first and must change nothing.
EscapeTimes EscapeInAField(const BenchContext& context, bool alt) {
  EscapeTimes times;
  std::vector<double>& samples = times.samples;
  for (int run = 0; run < EscapeRuns; ++run) {
    PtySession pty(context.program, context.scratch, context.term);
    WaitForMenu(pty);
    GoToFirstField(pty);
    if (alt) {
      pty.Write("\x1bx");
      if (!pty.ReadChunk(milliseconds(200)).bytes.empty()) ++times.altAnswered;
    }
    auto sent = pty.Write("\x1b");
    Chunk cleared = pty.ReadChunk(milliseconds(2000));
    if (!cleared.bytes.empty()) samples.push_back(Milliseconds(cleared.at - sent));
    pty.Wait(milliseconds(5000));
  }
  return times;
}

void Escape(const BenchContext& context) {
  std::vector<double> bare = EscapeInAField(context, false).samples;
  std::printf("bare Esc in a field, %d runs: median %.1f ms, max %.1f ms (goal: within 50 ms)\n",
              EscapeRuns, Percentile(bare, 50), Percentile(bare, 100));
  EscapeTimes afterAlt = EscapeInAField(context, true);
  std::printf(
      "bare Esc after Alt+x, %d runs: median %.1f ms, max %.1f ms; Alt+x changed the screen in "
      "%d (goal: 0)\n",
      EscapeRuns, Percentile(afterAlt.samples, 50), Percentile(afterAlt.samples, 100),
      afterAlt.altAnswered);
}

}  // namespace

void RunLatency(const BenchContext& context) {
  Heading("latency: key to screen change");
  TypedIntoField(context);
  Escape(context);
}

}  // namespace vrx::bench
