// The benchmarks' smoke run: ctest runs each program once with ENGINE_BENCH_SMOKE=1 to see that it
// still works, so every case runs briefly there. Run by hand, a program measures in full.
#pragma once
#include <cstdint>
#include <cstdlib>

inline bool benchSmokeRun() {
  static const bool smoke = [] {
    const char* value = std::getenv("ENGINE_BENCH_SMOKE");
    return value && *value && *value != '0';
  }();
  return smoke;
}

// A case's own minimum time overrides --benchmark_min_time, so the smoke run shortens it here.
inline double benchMinTime(double seconds) { return benchSmokeRun() ? 0.001 : seconds; }

// A fixed iteration count, one in the smoke run.
inline int64_t benchIterations(int64_t count) { return benchSmokeRun() ? 1 : count; }

// How much a case's set-up makes (pictures written, files packed): a few in the smoke run.
inline int benchCount(int full, int smoke) { return benchSmokeRun() ? smoke : full; }
