// The benchmarks run_benchmarks prints, each a function that runs its sessions and
// prints its figures. None of them fails on a figure: they report, people judge.
#pragma once

#include <filesystem>
#include <string>

#include "device/terminal_caps.h"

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
void RunIdealWriter(const BenchContext& context);
void RunSlowReaders(const BenchContext& context);
// A caller at 240 bytes/s behind `socat - EXEC:`: Enter on the information screen to
// the whole form (door.cpp); skipped where socat is missing.
void PrintRelayedLag(const BenchContext& context);

}  // namespace vrx::bench
