// Start-up: from fork to the first frame read back (the title's first step), and the
// peak resident memory (VmHWM) of a whole courier run.
#include <cstdio>
#include <string>

#include "benchmarks.h"
#include "figures.h"
#include "pty_session.h"
#include "session_steps.h"

namespace vrx::bench {

namespace {

constexpr int Runs = 20;
// xterm's erase of the whole screen, which the first frame begins with.
constexpr const char* FirstFrameMarker = "\x1b[2J";

}  // namespace

void RunStartUp(const BenchContext& context) {
  Heading("start-up");
  std::vector<double> firstFrame;
  std::vector<double> peakKilobytes;
  for (int run = 0; run < Runs; ++run) {
    PtySession pty(context.program, context.scratch, context.term);
    // The first frame clears the screen; the bytes before it switch the paste mode on.
    std::string seen;
    for (Chunk chunk = pty.ReadChunk(milliseconds(5000)); !chunk.bytes.empty();
         chunk = pty.ReadChunk(milliseconds(5000))) {
      seen += chunk.bytes;
      if (seen.find(FirstFrameMarker) == std::string::npos) continue;
      firstFrame.push_back(Milliseconds(chunk.at - pty.Started()));
      break;
    }
  }
  std::printf("time to the first frame, %d runs: median %.2f ms, max %.2f ms (goal < 10 ms)\n",
              Runs, Percentile(firstFrame, 50), Percentile(firstFrame, 100));

  // A whole run with every screen: menu, banner, form, save question, credits.
  PtySession pty(context.program, context.scratch, context.term);
  WaitForMenu(pty);
  GoToFirstField(pty);
  GoToSaveQuestion(pty, 23);
  pty.Write("n");
  long peakKb = 0;
  ExitReport exit = pty.Wait(milliseconds(10000), nullptr, &peakKb);
  if (exit.exited) {
    std::printf("peak resident memory of a whole run (VmHWM): %.2f MB (goal < 4 MB)\n",
                static_cast<double>(peakKb) / 1024.0);
  }
}

}  // namespace vrx::bench
