// The benchmarks run_benchmarks prints, each a function that runs its sessions and
// prints its figures. None of them fails on a figure: they report, people judge.
#pragma once

#include <filesystem>
#include <string>

namespace vrx::bench {

struct BenchContext {
  std::filesystem::path program;  // the built vrxapp
  std::filesystem::path scratch;  // a directory the program may write its file into
  std::string term = "xterm-256color";
};

void RunOutputEconomy(const BenchContext& context);
void RunWaitingCost(const BenchContext& context);
void RunLatency(const BenchContext& context);
void RunTypedAhead(const BenchContext& context);
void RunStartUp(const BenchContext& context);
void RunDoor(const BenchContext& context);
void RunDoorLoad(const BenchContext& context);

}  // namespace vrx::bench
