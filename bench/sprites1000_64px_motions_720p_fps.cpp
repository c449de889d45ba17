// Frames per second of 1,000 moving 64x64 sprites at 1280x720 on the software GL: every frame runs
// the sprite update (the motions of x, y, alpha and rotation), the commit and the scene drawing.
// Beside it, in the same run, the raw-GL reference: the same quads of the same pictures drawn from
// one atlas in one draw call. The goal is at least 90 fps and within 1.5 times the reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_renderer.h"
#include "bench/bench_smoke.h"
#include "bench/bench_sprites.h"
#include "display/engine_hooks.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "platform/gfx/gfx_reference.h"
#include "savedata/settings_store.h"
#include "sprite/sprite_slots.h"

using namespace gfx;

namespace {

constexpr int kSprites = 1000;
constexpr int kSide = 64;
uint32_t g_clock = 1000;

}  // namespace

static void BM_Sprites1000Size64MotionsAt720p(benchmark::State& state) {
  prepareBenchRenderer();
  g_pfnGetTime = [] { return g_clock; };
  g_nSystemActive = 0;
  setBenchScreen(1280, 720);
  GfxWindow* window = openBenchRenderer(state, 1280, 720);
  if (!window) return;
  if (!buildBenchSprites(kSprites, kSide)) {
    state.SkipWithError("sprites not built");
  } else {
    startBenchMotions(kSprites, kSide, 1280, 720);
    GpuFence fence;
    for (auto _ : state) {
      g_clock += 16;
      updateSpriteFrame();
      commitSprite();
      g_pD3DDevice->setRenderTarget(0, g_pRenderTarget);
      g_pD3DDevice->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
      drawScene(0, &g_pRenderTarget);
      fence.wait(g_pRenderTarget);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  }
  clearSpriteAll();
  closeBenchRenderer(window);
}
BENCHMARK(BM_Sprites1000Size64MotionsAt720p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(2.0));

// The reference: the same 1,000 pictures in one atlas, the quads moving, turning and fading as the
// motions above move them, all drawn with one draw call.
static void BM_RawGlAtlasOneDrawReference(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  GfxWindow* window = openGfxWindow(1280, 720);
  if (!window) {
    state.SkipWithError("no GL window");
    return;
  }
  {
    AtlasQuadReference reference(1280, 720, kSide, benchPictures(kSprites, kSide));
    if (!reference.ready()) {
      state.SkipWithError("reference not built");
    } else {
      std::vector<AtlasQuadReference::Quad> quads(kSprites);
      uint32_t clock = 0;
      for (auto _ : state) {
        clock += 16;
        placeBenchQuads(quads, clock, kSide, 1280, 720);
        reference.drawFrame(quads);
      }
      state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
  }
  closeGfxWindow(window);
}
BENCHMARK(BM_RawGlAtlasOneDrawReference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(2.0));
