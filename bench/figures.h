// Small helpers for the figures the benchmarks print: percentiles, durations in
// milliseconds, aligned table rows.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace vrx::bench {

// The p-th percentile (0 to 100) by nearest rank; 0 for no samples.
inline double Percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  std::size_t rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(samples.size()));
  return samples[std::min(rank, samples.size() - 1)];
}

template <typename Duration>
double Milliseconds(Duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

inline void Heading(const std::string& title) {
  std::printf("\n== %s\n", title.c_str());
}

}  // namespace vrx::bench
