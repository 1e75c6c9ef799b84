// Output economy: the bytes the program writes for the courier session, on a pty and
// stage by stage; beside them the same frames for a terminal without erasing in
// colour, what ncurses writes for them, and the changed cells' glyphs alone. The banner's frames
// are counted one by one, and its byte rate set against a 9600-baud line (960 bytes per second).
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "benchmarks.h"
#include "device/presenter.h"
#include "figures.h"
#include "ncurses_reference.h"
#include "pty_session.h"
#include "recording.h"
#include "session_steps.h"
#include "terminal/posix/terminfo.h"

namespace vrx::bench {

namespace {

constexpr int BannerFrames = 18;
// A terminal type without erasing in colour, its frames counted beside the others.
constexpr const char* NoBceTerm = "tmux-256color";

struct FrameBytes {
  std::string stage;
  std::size_t presenter = 0;
  std::size_t presenterNoBce = 0;  // the same caps, less erasing in colour (tmux, screen)
  std::size_t presenterTrueColor = 0;
  std::size_t ncurses = 0;
  std::size_t glyphs = 0;  // the changed cells' glyphs alone
  std::size_t glyphsWithRepeats = 0;
  bool changed = false;  // the frame differs from the one before

  void Add(const FrameBytes& other) {
    presenter += other.presenter;
    presenterNoBce += other.presenterNoBce;
    presenterTrueColor += other.presenterTrueColor;
    ncurses += other.ncurses;
    glyphs += other.glyphs;
    glyphsWithRepeats += other.glyphsWithRepeats;
  }
};

std::vector<FrameBytes> CountFrames(const std::vector<Frame>& frames, const TerminalCaps& caps,
                                    const TerminalCaps& noBceCaps, NcursesReference& reference) {
  TerminalCaps trueColor = caps;
  trueColor.colorMode = ColorMode::TrueColor;
  Presenter sixteen(caps);
  Presenter noBce(noBceCaps);
  Presenter full(trueColor);
  Screen shown;  // a cleared terminal
  std::vector<FrameBytes> counted;
  for (const Frame& frame : frames) {
    FrameBytes bytes;
    bytes.stage = frame.stage;
    bytes.presenter = sixteen.Frame(frame.screen).size();
    bytes.presenterNoBce = noBce.Frame(frame.screen).size();
    bytes.presenterTrueColor = full.Frame(frame.screen).size();
    bytes.ncurses = reference.Present(frame.screen);
    bytes.glyphs = ChangedGlyphBytes(shown, frame.screen);
    bytes.glyphsWithRepeats = ChangedGlyphBytesWithRepeats(shown, frame.screen);
    bytes.changed = !(frame.screen == shown);
    counted.push_back(bytes);
    shown = frame.screen;
  }
  return counted;
}

void PrintPty(const std::vector<PtySegment>& segments) {
  if (const char* dump = std::getenv("VRXAPP_BENCH_DUMP")) {
    std::FILE* out = std::fopen(dump, "wb");
    for (const PtySegment& segment : segments) {
      std::fprintf(out, "\n#### %s\n", segment.name.c_str());
      for (const Chunk& chunk : segment.chunks) {
        std::fprintf(out, "\n## chunk %zu\n", chunk.bytes.size());
        std::fwrite(chunk.bytes.data(), 1, chunk.bytes.size(), out);
      }
    }
    std::fclose(out);
  }
  std::printf("%-36s %8s %8s\n", "program on the pty", "reads", "bytes");
  std::size_t total = 0;
  for (const PtySegment& segment : segments) {
    std::printf("%-36s %8zu %8zu\n", segment.name.c_str(), segment.chunks.size(),
                ByteCount(segment.chunks));
    total += ByteCount(segment.chunks);
  }
  std::printf("%-36s %8s %8zu\n", "total", "", total);
}

void PrintRow(const char* name, std::size_t frames, const FrameBytes& sum) {
  std::printf("%-16s %7zu %10zu %8zu %8zu %8zu %8zu %11zu\n", name, frames, sum.presenter,
              sum.presenterNoBce, sum.ncurses, sum.glyphs, sum.glyphsWithRepeats,
              sum.presenterTrueColor);
}

void PrintStages(const std::vector<FrameBytes>& counted, std::size_t ncursesSetup,
                 std::size_t ncursesEnd, const std::string& noBceTerm) {
  std::printf("\n%-16s %7s %10s %8s %8s %8s %8s %11s\n", "model frames", "frames", "presenter",
              "no bce", "ncurses", "glyphs", "+rep", "24-bit col");
  std::vector<std::string> order;
  std::map<std::string, FrameBytes> sums;
  std::map<std::string, std::size_t> counts;
  FrameBytes total;
  for (const FrameBytes& frame : counted) {
    if (!sums.count(frame.stage)) order.push_back(frame.stage);
    sums[frame.stage].Add(frame);
    ++counts[frame.stage];
    total.Add(frame);
  }
  for (const std::string& stage : order) PrintRow(stage.c_str(), counts[stage], sums[stage]);
  PrintRow("frames total", counted.size(), total);
  std::printf("no bce (%s caps): %.2f x the presenter's bytes\n", noBceTerm.c_str(),
              static_cast<double>(total.presenterNoBce) / static_cast<double>(total.presenter));
  int worse = 0;
  for (const FrameBytes& frame : counted) worse += frame.presenter > frame.ncurses ? 1 : 0;
  std::printf("frames where the presenter sends more than ncurses: %d of %zu\n", worse,
              counted.size());
  std::printf("%-16s %7s %10s %10zu\n", "ncurses set-up", "", "", ncursesSetup);
  std::printf("%-16s %7s %10s %10zu\n", "ncurses endwin", "", "", ncursesEnd);
  std::printf("%-16s %7s %10s %10zu\n", "ncurses total", "", "",
              total.ncurses + ncursesSetup + ncursesEnd);
}

// The banner frames are the info screen's frames after the one that draws it; the
// poll between cycles presents an unchanged screen, which is left out.
std::vector<FrameBytes> BannerFramesOf(const std::vector<FrameBytes>& counted) {
  std::vector<FrameBytes> banner;
  bool drawn = false;
  for (const FrameBytes& frame : counted) {
    if (frame.stage != "info screen") continue;
    if (!drawn) {
      drawn = true;
      continue;
    }
    if (frame.changed) banner.push_back(frame);
  }
  return banner;
}

struct PtyCycle {
  double seconds = 0;
  std::size_t bytes = 0;
};

// The second banner cycle as the pty carried it: one read per frame, the first read of
// the info step being the screen itself, so cycle 2 is reads 19 to 36.
PtyCycle SecondCycleOnPty(const std::vector<PtySegment>& segments) {
  for (const PtySegment& segment : segments) {
    if (segment.name.rfind("info", 0) != 0) continue;
    const std::vector<Chunk>& chunks = segment.chunks;
    std::size_t cycleTwo = 1 + BannerFrames;
    std::size_t cycleThree = 1 + 2 * BannerFrames;
    if (chunks.size() <= cycleThree) return {};
    PtyCycle cycle;
    cycle.seconds =
        std::chrono::duration<double>(chunks[cycleThree].at - chunks[cycleTwo].at).count();
    for (std::size_t i = cycleTwo; i < cycleThree; ++i) cycle.bytes += chunks[i].bytes.size();
    return cycle;
  }
  return {};
}

void PrintBanner(const std::vector<FrameBytes>& banner, PtyCycle onPty) {
  double cycleSeconds = onPty.seconds;
  std::printf("\nbanner, bytes per frame (cycle 2)\n%-6s %10s %10s %10s %11s\n", "frame",
              "presenter", "ncurses", "glyphs", "24-bit col");
  if (banner.size() < 2 * BannerFrames) {
    std::printf("  only %zu banner frames recorded\n", banner.size());
    return;
  }
  std::size_t cycle = 0;
  std::size_t cycleNcurses = 0;
  std::size_t cycleTrue = 0;
  std::size_t cycleLower = 0;
  int presenterWins = 0;
  for (int k = 0; k < BannerFrames; ++k) {
    const FrameBytes& frame = banner[BannerFrames + k];
    std::printf("%-6d %10zu %10zu %10zu %11zu\n", k + 1, frame.presenter, frame.ncurses,
                frame.glyphs, frame.presenterTrueColor);
    cycle += frame.presenter;
    cycleNcurses += frame.ncurses;
    cycleTrue += frame.presenterTrueColor;
    cycleLower += frame.glyphs;
    if (frame.presenter <= frame.ncurses) ++presenterWins;
  }
  std::printf("%-6s %10zu %10zu %10zu %11zu\n", "cycle", cycle, cycleNcurses, cycleLower,
              cycleTrue);
  std::printf("frames where the presenter sends no more than ncurses: %d of %d\n", presenterWins,
              BannerFrames);
  if (cycleSeconds > 0) {
    std::printf("the same cycle on the pty: %zu bytes in 18 reads\n", onPty.bytes);
    std::printf(
        "cycle length on the pty %.3f s: %.0f bytes/s in 16 colours (ncurses %.0f, "
        "24-bit %.0f); 9600 baud carries 960\n",
        cycleSeconds, static_cast<double>(cycle) / cycleSeconds,
        static_cast<double>(cycleNcurses) / cycleSeconds,
        static_cast<double>(cycleTrue) / cycleSeconds);
  }
}

}  // namespace

// The caps the program itself reads for the benchmark's TERM, from a fresh pty.
TerminalCaps CapsFor(const std::string& term) {
  setenv("TERM", term.c_str(), 1);
  unsetenv("COLORTERM");
  int master = -1;
  int slave = -1;
  std::optional<TerminalCaps> caps;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    caps = ReadTerminalCaps(slave);
    close(master);
    close(slave);
  }
  return caps ? *caps : AnsiCaps(ColorMode::Sixteen);
}

void RunOutputEconomy(const BenchContext& context) {
  Heading("output economy: the courier session (TERM=" + context.term + ")");
  std::vector<SessionStep> session = CourierSession();
  PtySession pty(context.program, context.scratch, context.term);
  std::vector<PtySegment> segments = RunOnPty(pty, session);
  PrintPty(segments);

  std::vector<Frame> frames = RecordSession(session, context.scratch);
  TerminalCaps caps = CapsFor(context.term);
  TerminalCaps noBce = CapsFor(NoBceTerm);
  NcursesReference reference(context.term);
  std::vector<FrameBytes> counted = CountFrames(frames, caps, noBce, reference);
  std::size_t ncursesEnd = reference.End();
  PrintStages(counted, reference.SetupBytes(), ncursesEnd, NoBceTerm);
  PrintBanner(BannerFramesOf(counted), SecondCycleOnPty(segments));
}

}  // namespace vrx::bench
