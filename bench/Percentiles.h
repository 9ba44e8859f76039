// The median and the 99th percentile of a benchmark's own per-step times, as
// counters beside Google Benchmark's mean: the goals here are about spikes.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace bench {

// Counters "<prefix>p50_<unit>" and "<prefix>p99_<unit>"; sorts `times`.
inline void Percentiles(benchmark::State& state, std::vector<double>& times, const std::string& prefix = "",
                        const char* unit = "us") {
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  state.counters[prefix + "p50_" + unit] = times[times.size() / 2];
  state.counters[prefix + "p99_" + unit] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
}

// Microseconds since `t`.
inline double Since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t).count();
}

// Microseconds of CPU this thread has used: on a machine shared with other
// work a wall-clock p99 is mostly the time the thread waited for a core,
// while the thread's own CPU time is not. (Each reading is a system call
// of a fraction of a microsecond, counted in the time it ends.)
inline double ThreadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

// The benchmark runs as a test (SQ_BENCH_SMOKE set): once, as small as it
// goes, only to show that it still works.
inline bool Smoke() {
  static const bool smoke = std::getenv("SQ_BENCH_SMOKE") != nullptr;
  return smoke;
}

// A fixed iteration count or minimum time, cut to the least in a smoke run.
inline int Iterations(int n) { return Smoke() ? 1 : n; }
inline double MinTime(double seconds) { return Smoke() ? 1e-6 : seconds; }
// A work size (frames, rays, soldiers...), the small one in a smoke run.
inline int Sized(int full, int smoke) { return Smoke() ? smoke : full; }

}  // namespace bench
