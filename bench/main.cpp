// run_benchmarks [name...]: runs the benchmarks (all, or those named: economy,
// waiting, latency, burst, startup, door, load, crowd, ideal, slow, wire) against the built program
// and prints their figures. VRXAPP_BENCH_PROGRAM names another build of the program to measure.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "benchmarks.h"

namespace {

bool Wanted(int argc, char** argv, const char* name) {
  if (argc < 2) return true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  vrx::bench::BenchContext context;
  context.program = VRXAPP_BINARY;
  if (const char* other = std::getenv("VRXAPP_BENCH_PROGRAM")) context.program = other;
  std::string scratchTemplate =
      (std::filesystem::temp_directory_path() / "vrxapp-bench-XXXXXX").string();
  if (!mkdtemp(scratchTemplate.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  context.scratch = scratchTemplate;
  std::printf("vrxapp benchmarks: %s, TERM=%s, scratch %s\n", context.program.c_str(),
              context.term.c_str(), context.scratch.c_str());

  if (Wanted(argc, argv, "economy")) vrx::bench::RunOutputEconomy(context);
  if (Wanted(argc, argv, "waiting")) vrx::bench::RunWaitingCost(context);
  if (Wanted(argc, argv, "latency")) vrx::bench::RunLatency(context);
  if (Wanted(argc, argv, "burst")) vrx::bench::RunTypedAhead(context);
  if (Wanted(argc, argv, "startup")) vrx::bench::RunStartUp(context);
  if (Wanted(argc, argv, "door")) vrx::bench::RunDoor(context);
  if (Wanted(argc, argv, "load")) vrx::bench::RunDoorLoad(context);
  if (Wanted(argc, argv, "crowd")) vrx::bench::RunCrowd(context);
  if (Wanted(argc, argv, "ideal")) vrx::bench::RunIdealWriter(context);
  if (Wanted(argc, argv, "slow")) vrx::bench::RunSlowReaders(context);
  if (Wanted(argc, argv, "wire")) vrx::bench::RunWire(context);

  std::filesystem::remove_all(context.scratch);
  return 0;
}
