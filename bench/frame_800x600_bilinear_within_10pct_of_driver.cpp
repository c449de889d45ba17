// Whole frames (sprite update, commit, the frame-draw callback with its present) in an 800x600
// window on a 1600x1000 desktop, as the `draw` command makes them, with the scaling setting of a
// first start (Interpolation 2, BiLinear) and with Interpolation 0 (Driver), in one run: an empty
// scene and 100 and 1,000 moving 64x64 sprites. At the game's own size the picture needs no scaling,
// so the goal is Interpolation 2 within 10 % of Interpolation 0 in frames per second and process
// CPU per frame. Beside them the raw-GL reference draws the same quads from one atlas in one call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_renderer.h"
#include "bench/bench_smoke.h"
#include "bench/bench_sprites.h"
#include "display/engine_hooks.h"
#include "display/frame.h"
#include "display/interpolation.h"
#include "display/screen_modes.h"
#include "platform/gfx/gfx_reference.h"
#include "savedata/settings_store.h"
#include "sprite/sprite_slots.h"

using namespace gfx;

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kSide = 64;
uint32_t g_clock = 1000;

}  // namespace

// Arguments: Interpolation, sprite count.
static void BM_Frame800x600(benchmark::State& state) {
  const int interpolation = static_cast<int>(state.range(0));
  const int sprites = static_cast<int>(state.range(1));
  prepareBenchRenderer();
  g_pfnGetTime = [] { return g_clock; };
  g_nSystemActive = 0;
  setBenchScreen(kWidth, kHeight);
  g_nDisplayWidth = 1600;  // the desktop the window sits on
  g_nDisplayHeight = 1000;
  g_nInterpolation = interpolation;
  updateScreenQuads();
  GfxWindow* window = openBenchRenderer(state, kWidth, kHeight);
  if (!window) return;
  if (!buildBenchSprites(sprites, kSide)) {
    state.SkipWithError("sprites not built");
  } else {
    startBenchMotions(sprites, kSide, kWidth, kHeight);
    GpuFence fence;
    for (auto _ : state) {
      g_clock += 16;
      commitSprite();
      g_pfnDrawFrame(0, 0, 0, 0);
      fence.wait(g_pBackBuffer);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["backbuffer_kib"] =
        static_cast<double>(g_d3dpp.backBufferWidth) * g_d3dpp.backBufferHeight * 4 / 1024.0;
  }
  clearSpriteAll();
  closeBenchRenderer(window);
}
BENCHMARK(BM_Frame800x600)
    ->ArgNames({"interpolation", "sprites"})
    ->ArgsProduct({{0, 2}, {0, 100, 1000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(benchMinTime(2.0));

// The reference: the same pictures in one atlas, the quads moving, turning and fading as the motions
// above move them, all drawn with one draw call into an 800x600 target (nothing presented).
static void BM_RawGlAtlasOneDrawReference800x600(benchmark::State& state) {
  const int sprites = static_cast<int>(state.range(0));
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  GfxWindow* window = openGfxWindow(kWidth, kHeight);
  if (!window) {
    state.SkipWithError("no GL window");
    return;
  }
  {
    AtlasQuadReference reference(kWidth, kHeight, kSide, benchPictures(sprites, kSide));
    if (!reference.ready()) {
      state.SkipWithError("reference not built");
    } else {
      std::vector<AtlasQuadReference::Quad> quads(static_cast<size_t>(sprites));
      uint32_t clock = 0;
      for (auto _ : state) {
        clock += 16;
        placeBenchQuads(quads, clock, kSide, kWidth, kHeight);
        reference.drawFrame(quads);
      }
      state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
  }
  closeGfxWindow(window);
}
BENCHMARK(BM_RawGlAtlasOneDrawReference800x600)
    ->ArgName("sprites")
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->MinTime(benchMinTime(2.0));
