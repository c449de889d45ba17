// Cost of one frame's scaling pass and present, per interpolation mode, 1280x720 scaled to 1920x1080.
#include <benchmark/benchmark.h>

#include "bench/bench_renderer.h"
#include "bench/bench_smoke.h"
#include "display/frame.h"
#include "display/interpolation.h"

using namespace gfx;

// Runs once for each g_nInterpolation value from 0 to 7. The screen, display and window sizes are
// set before updateScreenQuads and the renderer's opening, and each timed frame waits on the back
// buffer.
static void BM_ScalingPresent(benchmark::State& state) {
  prepareBenchRenderer();
  g_nScreenWidth = 1280;
  g_nScreenHeight = 720;
  g_nDisplayWidth = g_nWindowWidth = 1920;
  g_nDisplayHeight = g_nWindowHeight = 1080;
  g_nVSyncWait = 0;
  g_nInterpolation = static_cast<int>(state.range(0));
  updateScreenQuads();
  GfxWindow* window = openBenchRenderer(state, 1920, 1080);
  if (!window) return;
  {
    // The inner block destroys the fence before closeBenchRenderer runs.
    GpuFence fence;
    for (auto _ : state) {
      g_pfnDrawFrame(0, 0, 0, 0);
      fence.wait(g_pBackBuffer);
    }
  }
  closeBenchRenderer(window);
}
BENCHMARK(BM_ScalingPresent)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(1.0));
