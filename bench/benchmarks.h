// The benchmarks run_benchmarks prints, each a function that runs its sessions and
// prints its figures. None of them fails on a figure: they report, people judge.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "device/terminal_caps.h"
#include "ideal_writer.h"

namespace vrx::bench {

struct BenchContext {
  std::filesystem::path program;  // the built vrxapp
  std::filesystem::path scratch;  // a directory the program may write its file into
  std::string term = "xterm-256color";
};

// The caps the program itself reads for a TERM, from a fresh pty.
TerminalCaps CapsFor(const std::string& term);

void RunOutputEconomy(const BenchContext& context);
void RunWaitingCost(const BenchContext& context);
void RunLatency(const BenchContext& context);
void RunTypedAhead(const BenchContext& context);
void RunStartUp(const BenchContext& context);
void RunDoor(const BenchContext& context);
void RunDoorLoad(const BenchContext& context);
void RunCrowd(const BenchContext& context);
void RunIdealWriter(const BenchContext& context);
void RunSlowReaders(const BenchContext& context);
void RunWire(const BenchContext& context);

// The courier session over a loopback telnet connection, step by step (door.cpp), in
// code page 437 or UTF-8, the caller answering the program's timing marks or not.
struct TelnetStep {
  std::string name;
  std::size_t bytes = 0;  // the program sent, telnet included
  std::size_t data = 0;   // of them, the screen's bytes
  std::size_t marks = 0;  // timing marks among them
  std::size_t up = 0;     // the caller sent: keys, option answers, answers to the marks
};
std::vector<TelnetStep> CourierOverTelnet(const BenchContext& context, bool utf8,
                                          bool answersMarks);
// The ideal's bytes around the frames of a whole session, its frames drawn: locally the
// modes set and put back, on a connection (`door`) the telnet greeting, and the park.
std::size_t IdealSetUpAndRestore(const TerminalCaps& caps, IdealWriter& ideal, bool door);

}  // namespace vrx::bench
