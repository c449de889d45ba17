// CPU time of one frame's motion step and commit for 1,000 sprites, each running endless motion
// lists of x, y, alpha and rotation (two entries each); the target is under 1 ms on one core.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/bench_smoke.h"
#include "display/engine_hooks.h"
#include "savedata/settings_store.h"
#include "script_runtime/engine_wiring.h"
#include "sprite/sprite_motion.h"
#include "sprite/sprite_slots.h"

namespace {

constexpr int kSprites = 1000;
uint32_t g_clock = 1000;

// Blank buffers are enough: the step and the commit never touch textures.
bool placeSprites() {
  for (int n = 0; n < kSprites; ++n) {
    if (!allocSprite(spriteBuffer(n, 0), 64, 64, 0) || !allocSprite(spriteBuffer(n, 1), 64, 64, 0)) return false;
    resetSpriteProperty(spriteBuffer(n, 0), 0);
    resetSpriteProperty(spriteBuffer(n, 1), 0);
    copySlotText(g_aSpriteSlot[n].name, sizeof g_aSpriteSlot[n].name, "bench.png");
    linkSpriteLayer(n, 0, 0);
  }
  return true;
}

void startMotions() {
  for (int n = 0; n < kSprites; ++n) {
    const int d = 400 + n % 300;
    addSpriteMotionHook(MOTION_X, n, 100 + n % 1000, 0, d, 3, 0x000);
    addSpriteMotionHook(MOTION_X, n, 1100 - n % 1000, 0, d, -3, 0x001);
    addSpriteMotionHook(MOTION_Y, n, 80 + n % 500, 0, d + 50, 1, 0x000);
    addSpriteMotionHook(MOTION_Y, n, 640 - n % 500, 0, d + 50, -1, 0x001);
    addSpriteMotionHook(MOTION_A, n, 40, 0, d + 100, 0, 0x000);
    addSpriteMotionHook(MOTION_A, n, 255, 0, d + 100, 0, 0x001);
    addSpriteMotionHook(MOTION_RZ, n, -360, 0, d * 2, 0, 0x000);
    addSpriteMotionHook(MOTION_RZ, n, 0, 0, d * 2, 0, 0x001);
  }
}

}  // namespace

static void BM_MotionStepAndCommit1000Sprites(benchmark::State& state) {
  installEngineHooks();
  g_pfnGetTime = [] { return g_clock; };
  g_nSystemActive = 0;
  if (!placeSprites()) {
    state.SkipWithError("sprites not allocated");
    return;
  }
  startMotions();
  for (auto _ : state) {
    g_clock += 16;
    updateSpriteFrame();
    commitSprite();
  }
  state.counters["motion_lists"] = static_cast<double>(
      g_mapMotionX.size() + g_mapMotionY.size() + g_mapMotionA.size() + g_mapMotionRZ.size());
  clearSpriteAll();
}
BENCHMARK(BM_MotionStepAndCommit1000Sprites)->Unit(benchmark::kMicrosecond)->MinTime(benchMinTime(1.0));
