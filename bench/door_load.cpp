// Load: 50 callers at once on the loopback, each typing a whole application with its
// own abbreviation, and 50 who hang up halfway through the form: whether every file is
// the model's, byte for byte, and no other is left; the peak memory of each caller's
// program and the CPU time of them all.
#include <cstdio>

#include "benchmarks.h"
#include "e2e/door_load.h"
#include "figures.h"

namespace vrx::bench {

namespace {

constexpr int Saving = 50;
constexpr int HangingUp = 50;

double CpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

void RunDoorLoad(const BenchContext& context) {
  Heading("door load: 50 callers saving and 50 hanging up, at once");
  std::filesystem::path applications = context.scratch / "load";
  std::filesystem::create_directories(applications);
  door::DoorStart start;
  start.program = context.program;
  start.arguments = {"--telnet", "--dir", applications.string()};
  start.directory = context.scratch;
  start.stderrPath = context.scratch / "load-stderr";
  door::LoadResult load = door::RunLoad(Saving, HangingUp, start, applications);

  int exact = 0, fromHungUp = 0, other = 0, rightStatus = 0;
  for (const auto& [name, bytes] : load.found) {
    auto wanted = load.wanted.find(name);
    if (wanted != load.wanted.end()) {
      exact += wanted->second == bytes;
      continue;
    }
    bool hungUp = false;
    for (const door::CallerResult& caller : load.callers) {
      hungUp |= caller.hangsUp && name.rfind(caller.abbreviation, 0) == 0;
    }
    (hungUp ? fromHungUp : other) += 1;
  }
  std::vector<double> peaks, cpu;
  double totalCpu = 0;
  for (const door::CallerResult& caller : load.callers) {
    rightStatus += caller.exit.exited && caller.exit.status == (caller.hangsUp ? 129 : 0);
    peaks.push_back(static_cast<double>(caller.peakResidentKb) / 1024.0);
    cpu.push_back(CpuSeconds(caller.exit.usage) * 1000.0);
    totalCpu += CpuSeconds(caller.exit.usage);
  }
  std::printf("files byte for byte as the model's: %d of %d\n", exact, Saving);
  std::printf("files from callers who hung up: %d; other files (temporary ones): %d\n", fromHungUp,
              other);
  std::printf("programs ending as their caller did (0 saved, 129 hung up): %d of %d\n", rightStatus,
              Saving + HangingUp);
  std::printf("wall time, first connection to last exit: %.1f s\n", load.seconds);
  std::printf("peak resident memory (VmHWM) per caller's program: median %.2f MB, max %.2f MB\n",
              Percentile(peaks, 50), Percentile(peaks, 100));
  std::printf("CPU time of all %d programs: %.3f s (per program median %.1f ms, max %.1f ms)\n",
              Saving + HangingUp, totalCpu, Percentile(cpu, 50), Percentile(cpu, 100));
  std::filesystem::remove_all(applications);
}

}  // namespace vrx::bench
