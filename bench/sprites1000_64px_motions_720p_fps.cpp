// Frames per second of 1,000 moving 64x64 sprites at 1280x720 on the software GL: every frame runs
// the sprite update (the motions of x, y, alpha and rotation), the commit and the scene drawing.
// Beside it, in the same run, the raw-GL reference: the same quads of the same pictures drawn from
// one atlas in one draw call. The goal is at least 90 fps and within 1.5 times the reference.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/bench_renderer.h"
#include "bench/bench_smoke.h"
#include "display/engine_hooks.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "platform/gfx/gfx_reference.h"
#include "savedata/settings_store.h"
#include "sprite/sprite_motion.h"
#include "sprite/sprite_slots.h"

using namespace gfx;

namespace {

constexpr int kSprites = 1000;
constexpr int kSide = 64;
uint32_t g_clock = 1000;

uint32_t picturePixel(int n, int i) { return 0xC0000000u | ((n * 2654435761u + i) & 0xFFFFFF); }

bool buildSprites() {
  for (int n = 0; n < kSprites; ++n) {
    for (int b = 0; b < 2; ++b) {
      auto* px = static_cast<uint32_t*>(std::malloc(kSide * kSide * 4));
      if (!px) return false;
      for (int i = 0; i < kSide * kSide; ++i) px[i] = picturePixel(n, i);
      int w = kSide, h = kSide;
      const int scaleMode = 1;
      const uint32_t attributes = 0;
      if (!buildSprite(spriteBuffer(n, b), px, &w, &h, 0, &scaleMode, &attributes)) return false;
      resetSpriteProperty(spriteBuffer(n, b), 0);
    }
    copySlotText(g_aSpriteSlot[n].name, sizeof g_aSpriteSlot[n].name, "bench.png");
    linkSpriteLayer(n, 0, 0);
  }
  return true;
}

void startMotions() {
  for (int n = 0; n < kSprites; ++n) {
    const int d = 500 + n % 400;
    addSpriteMotionHook(MOTION_X, n, 32 + (n * 97) % 1216, 0, d, 11, 0x000);
    addSpriteMotionHook(MOTION_X, n, 1248 - (n * 97) % 1216, 0, d, 11, 0x001);
    addSpriteMotionHook(MOTION_Y, n, 32 + (n * 61) % 656, 0, d + 70, 2, 0x000);
    addSpriteMotionHook(MOTION_Y, n, 688 - (n * 61) % 656, 0, d + 70, -2, 0x001);
    addSpriteMotionHook(MOTION_A, n, 96, 0, d, 0, 0x000);
    addSpriteMotionHook(MOTION_A, n, 255, 0, d, 0, 0x001);
    addSpriteMotionHook(MOTION_RZ, n, -360, 0, d * 3, 0, 0x000);
  }
}

}  // namespace

static void BM_Sprites1000Size64MotionsAt720p(benchmark::State& state) {
  prepareBenchRenderer();
  g_pfnGetTime = [] { return g_clock; };
  g_nSystemActive = 0;
  setBenchScreen(1280, 720);
  GfxWindow* window = openBenchRenderer(state, 1280, 720);
  if (!window) return;
  if (!buildSprites()) {
    state.SkipWithError("sprites not built");
  } else {
    startMotions();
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
    std::vector<std::vector<uint32_t>> pictures(kSprites, std::vector<uint32_t>(kSide * kSide));
    for (int n = 0; n < kSprites; ++n)
      for (int i = 0; i < kSide * kSide; ++i) pictures[n][i] = picturePixel(n, i);
    AtlasQuadReference reference(1280, 720, kSide, pictures);
    if (!reference.ready()) {
      state.SkipWithError("reference not built");
    } else {
      std::vector<AtlasQuadReference::Quad> quads(kSprites);
      uint32_t clock = 0;
      for (auto _ : state) {
        clock += 16;
        for (int n = 0; n < kSprites; ++n) {
          const float d = 500.0f + n % 400, t = clock / d;
          const float swing = 0.5f - 0.5f * std::cos(t * 3.14159265f);
          quads[n] = {32 + (n * 97) % 1216 + swing * (1216 - 2 * ((n * 97) % 1216)),
                      32 + (n * 61) % 656 + swing * (656 - 2 * ((n * 61) % 656)), -t / 3 * 6.2831853f,
                      (96 + swing * 159) / 255.0f, n};
        }
        reference.drawFrame(quads);
      }
      state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
  }
  closeGfxWindow(window);
}
BENCHMARK(BM_RawGlAtlasOneDrawReference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(2.0));
