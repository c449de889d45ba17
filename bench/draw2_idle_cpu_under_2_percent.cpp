// CPU taken by a script idling in draw2 (nothing moves, so each call sleeps a millisecond instead of
// drawing): the share of one core while it idles, to stay under 2 %. Beside it, the same loop of
// bare one-millisecond sleeps (what the idle draw2 must do at least, on this machine) and the cost
// of draw2's own test of whether anything moves.
#include <benchmark/benchmark.h>

#include <ctime>

#include "bench/bench_smoke.h"
#include "commands/frame_commands.h"
#include "platform/os/clock.h"

namespace {

// Runs body for one second of wall time per iteration; the counter is CPU over wall time.
template <typename Body>
void idleSecond(benchmark::State& state, Body body) {
  double cpuSeconds = 0, wallSeconds = 0;
  for (auto _ : state) {
    const std::clock_t cpu0 = std::clock();
    const uint32_t wall0 = platform::timeMs();
    while (platform::timeMs() - wall0 < 1000u) body();
    cpuSeconds += double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    wallSeconds += (platform::timeMs() - wall0) / 1000.0;
  }
  state.counters["cpu_percent_of_a_core"] = wallSeconds > 0 ? 100.0 * cpuSeconds / wallSeconds : 0;
}

void BM_Draw2Idle(benchmark::State& state) { idleSecond(state, [] { bodyDraw2(nullptr); }); }
BENCHMARK(BM_Draw2Idle)->Iterations(benchIterations(3))->Unit(benchmark::kMillisecond);

void BM_Sleep1msAlone(benchmark::State& state) { idleSecond(state, [] { platform::sleepMs(1); }); }
BENCHMARK(BM_Sleep1msAlone)->Iterations(benchIterations(3))->Unit(benchmark::kMillisecond);

void BM_Draw2MovementTest(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pictureMayChange());
}
BENCHMARK(BM_Draw2MovementTest)->Unit(benchmark::kMicrosecond);

}  // namespace
