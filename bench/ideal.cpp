// The presenter against the ideal writer: for each frame of the courier session the
// program's bytes and the fewest an ideal writer needs for the same change, locally
// (UTF-8, with and without REP) and for a caller's ANSI-BBS terminal (code page 437);
// then per stage, the set-up and restore, the whole session, and the frames where the
// presenter is furthest from the ideal.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "benchmarks.h"
#include "device/presenter.h"
#include "door/telnet.h"
#include "figures.h"
#include "ideal_writer.h"
#include "ncurses_reference.h"
#include "recording.h"
#include "session_script.h"

namespace vrx::bench {

namespace {

struct Transition {
  std::string stage;
  std::size_t plain = 0, ideal = 0;     // the presenter and the ideal without REP
  std::size_t local = 0, idealRep = 0;  // the presenter as terminfo has it, the ideal with REP
  std::size_t door = 0, idealDoor = 0;

  void Add(const Transition& other) {
    plain += other.plain, ideal += other.ideal;
    local += other.local, idealRep += other.idealRep;
    door += other.door, idealDoor += other.idealDoor;
  }
};

double Ratio(std::size_t mine, std::size_t best) {
  return best == 0 ? (mine == 0 ? 1.0 : 0.0)
                   : static_cast<double>(mine) / static_cast<double>(best);
}

std::string RatioText(std::size_t mine, std::size_t best) {
  if (best == 0) return mine == 0 ? "-" : "inf";
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", Ratio(mine, best));
  return text;
}

void PrintRow(const std::string& name, const Transition& t) {
  std::printf("%-22s %7zu %7zu %5s %7zu %7zu %5s %7zu %7zu %5s\n", name.c_str(), t.plain, t.ideal,
              RatioText(t.plain, t.ideal).c_str(), t.local, t.idealRep,
              RatioText(t.local, t.idealRep).c_str(), t.door, t.idealDoor,
              RatioText(t.door, t.idealDoor).c_str());
}

void PrintHeader(const char* first) {
  std::printf("%-22s %7s %7s %5s %7s %7s %5s %7s %7s %5s\n", first, "no rep", "ideal", "x", "local",
              "+rep", "x", "door", "ideal", "x");
}

// The frames where the presenter sends the most bytes over the ideal's.
void PrintOffenders(const std::vector<Transition>& transitions, const char* what,
                    std::size_t Transition::*mine, std::size_t Transition::*best) {
  std::vector<std::size_t> order(transitions.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto extra = [&](std::size_t i) {
    return static_cast<long>(transitions[i].*mine) - static_cast<long>(transitions[i].*best);
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return extra(a) > extra(b); });
  std::printf("%s, most bytes over the ideal:", what);
  for (std::size_t k = 0; k < std::min<std::size_t>(8, order.size()); ++k) {
    const Transition& t = transitions[order[k]];
    std::printf("%s #%zu %s %zu/%zu", k == 0 ? "" : ",", order[k] + 1, t.stage.c_str(), t.*mine,
                t.*best);
  }
  std::printf("\n");
}

}  // namespace

// Locally the paste mode on and off, the cursor's underline shape and its reset, the
// cursor shown and the park below the last screen; on a connection the telnet greeting
// and the park.
std::size_t IdealSetUpAndRestore(const TerminalCaps& caps, IdealWriter& ideal, bool door) {
  if (door) return TelnetLayer::Greeting().size() + ideal.Park(ScreenRows).size();
  const std::string shape = "\x1b[4 q", shapeReset = "\x1b[0 q", shown = "\x1b[?25h";
  return caps.pasteOn.size() + shape.size() + shown.size() + shapeReset.size() +
         caps.pasteOff.size() + ideal.Park(ScreenRows).size();
}

void RunIdealWriter(const BenchContext& context) {
  Heading("the presenter against the ideal writer: the courier session, frame by frame");
  std::vector<Frame> frames = RecordSession(CourierSession(), context.scratch);
  TerminalCaps caps = CapsFor(context.term);
  bool rep = HasRepeat(context.term);
  TerminalCaps doorCaps = AnsiBbsCaps(CellEncoding::Cp437);
  TerminalCaps plainCaps = caps;
  plainCaps.repeatGlyph = false;
  Presenter plain(plainCaps), local(caps), door(doorCaps);
  IdealWriter ideal(IdealRules::Local), idealRep(IdealRules::LocalRep), idealDoor(IdealRules::Door);

  std::vector<Transition> transitions;
  for (const Frame& frame : frames) {
    Transition t;
    t.stage = frame.stage;
    t.plain = plain.Frame(frame.screen).size();
    t.local = local.Frame(frame.screen).size();
    t.ideal = ideal.Frame(frame.screen).size();
    t.idealRep = rep ? idealRep.Frame(frame.screen).size() : t.ideal;
    t.door = door.Frame(frame.screen).size();
    t.idealDoor = idealDoor.Frame(frame.screen).size();
    transitions.push_back(t);
  }
  std::printf(
      "local: TERM=%s (%s REP in terminfo), \"no rep\" the presenter with REP off;\n"
      "door: code page 437, ANSI-BBS\n",
      context.term.c_str(), rep ? "with" : "no");
  PrintHeader("frame");
  for (std::size_t i = 0; i < transitions.size(); ++i) {
    PrintRow("#" + std::to_string(i + 1) + " " + transitions[i].stage, transitions[i]);
  }

  std::printf("\n");
  PrintHeader("stage");
  std::vector<std::string> order;
  std::map<std::string, Transition> stages;
  Transition frameTotal;
  for (const Transition& t : transitions) {
    if (!stages.count(t.stage)) order.push_back(t.stage);
    stages[t.stage].Add(t);
    frameTotal.Add(t);
  }
  for (const std::string& stage : order) PrintRow(stage, stages[stage]);
  PrintRow("all frames", frameTotal);

  // Set-up and restore: the paste mode on and off, the cursor's underline shape and
  // its reset, the colours reset and the cursor parked below the last screen; on the
  // connection the telnet greeting and the park.
  Transition edges;
  std::size_t restore = caps.pasteOn.size() + caps.resetAttributes.size() + caps.showCursor.size() +
                        caps.resetCursorShape.size() + caps.pasteOff.size();
  edges.plain = restore + plain.Park(ScreenRows).size();
  edges.local = restore + local.Park(ScreenRows).size();
  edges.ideal = IdealSetUpAndRestore(caps, ideal, false);
  edges.idealRep = IdealSetUpAndRestore(caps, idealRep, false);
  edges.door = TelnetLayer::Greeting().size() + door.Park(ScreenRows).size();
  edges.idealDoor = IdealSetUpAndRestore(caps, idealDoor, true);
  PrintRow("set-up and restore", edges);
  Transition session = frameTotal;
  session.Add(edges);
  PrintRow("whole session", session);
  std::printf("(goals: door <= 1.03 x the ideal; local <= 1.03 x the ideal with REP)\n");
  PrintOffenders(transitions, "local, no REP", &Transition::plain, &Transition::ideal);
  if (rep) PrintOffenders(transitions, "local, REP", &Transition::local, &Transition::idealRep);
  PrintOffenders(transitions, "door", &Transition::door, &Transition::idealDoor);
}

}  // namespace vrx::bench
