// Waiting cost: the CPU time the program uses over 5 s while it waits for a key in
// the menu, in a field and at the save question, and while the banner runs.
#include <cstdio>

#include "benchmarks.h"
#include "figures.h"
#include "pty_session.h"
#include "session_steps.h"

namespace vrx::bench {

namespace {

constexpr milliseconds Window{5000};

struct Cost {
  double cpuMilliseconds;
  std::size_t bytes;
};

Cost Idle(PtySession& pty) {
  auto before = pty.CpuTime();
  std::vector<Chunk> chunks = pty.ReadFor(Window);
  auto after = pty.CpuTime();
  return {Milliseconds(after - before), ByteCount(chunks)};
}

void Print(const char* where, const Cost& cost, const char* goal) {
  double share = cost.cpuMilliseconds / Milliseconds(Window) * 100.0;
  std::printf("%-22s %9.3f ms CPU %8.4f %%  %7zu bytes written   (goal %s)\n", where,
              cost.cpuMilliseconds, share, cost.bytes, goal);
}

}  // namespace

void RunWaitingCost(const BenchContext& context) {
  Heading("waiting cost: CPU time over 5 s");
  PtySession pty(context.program, context.scratch, context.term);
  WaitForMenu(pty);
  Print("menu", Idle(pty), "< 0.2 %");

  pty.Write("\r");
  pty.ReadUntilShown(InfoMarker, milliseconds(0), milliseconds(5000));
  Cost banner = Idle(pty);
  Print("banner running", banner, "< 2 %");
  std::printf("%-22s %9.0f bytes/s (9600 baud carries 960)\n", "banner output",
              static_cast<double>(banner.bytes) / (Milliseconds(Window) / 1000.0));

  pty.Write("\r");
  pty.ReadUntilShown(FormMarker, milliseconds(100), milliseconds(20000));
  Print("first field", Idle(pty), "< 0.2 %");

  GoToSaveQuestion(pty, 23);
  Print("save question", Idle(pty), "< 0.2 %");
  pty.Write("n");
  pty.Wait(milliseconds(10000));
}

}  // namespace vrx::bench
