// Frames per second of the scene drawing: 1,000 alpha-blended 256x256 sprites, each moved every
// frame (so every world matrix is recomputed), drawn through drawScene into a 1280x720 screen.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "bench/bench_renderer.h"
#include "bench/bench_smoke.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "sprite/sprite_slots.h"

using namespace gfx;

namespace {

constexpr int kSprites = 1000;
constexpr int kSide = 256;

// One picture built the ordinary way; the other sprites share its texture (each holding a
// reference), so the figure is the drawing's and not the texture memory's.
bool buildSprites() {
  auto* px = static_cast<uint32_t*>(std::malloc(kSide * kSide * 4));
  if (!px) return false;
  for (int i = 0; i < kSide * kSide; ++i) px[i] = (static_cast<uint32_t>(0x80 + (i & 0x7F)) << 24) | (i * 2654435761u >> 8);
  int w = kSide, h = kSide;
  const int scaleMode = 1;
  const uint32_t attributes = 0;
  if (!buildSprite(spriteBuffer(0, 0), px, &w, &h, 0, &scaleMode, &attributes)) return false;
  resetSpriteProperty(spriteBuffer(0, 0), 0);
  const Sprite* first = *spriteBuffer(0, 0);
  for (int n = 1; n < kSprites; ++n) {
    Sprite* s = new (std::nothrow) Sprite(*first);
    if (!s) return false;
    s->pixels = nullptr;
    s->tileTexture[0]->addRef();
    *spriteBuffer(n, 0) = s;
  }
  for (int n = 0; n < kSprites; ++n) linkSpriteLayer(n, 0, 0);
  return true;
}

void moveSprites(int frame) {
  for (int n = 0; n < kSprites; ++n) {
    Sprite* s = *spriteBuffer(n, 0);
    s->x = static_cast<float>((n * 97 + frame * 3) % (1280 - kSide) + kSide / 2);
    s->y = static_cast<float>((n * 61 + frame * 2) % (720 - kSide) + kSide / 2);
    s->dirty = 1;
  }
}

}  // namespace

static void BM_Sprites1000Moving720p(benchmark::State& state) {
  prepareBenchRenderer();
  setBenchScreen(1280, 720);
  GfxWindow* window = openBenchRenderer(state, 1280, 720);
  if (!window) return;
  if (!buildSprites()) {
    state.SkipWithError("sprites not built");
  } else {
    GpuFence fence;
    int frame = 0;
    for (auto _ : state) {
      moveSprites(frame++);
      g_pD3DDevice->setRenderTarget(0, g_pRenderTarget);
      g_pD3DDevice->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
      drawScene(0, &g_pRenderTarget);
      fence.wait(g_pRenderTarget);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  }
  for (Sprite*& s : g_apSprite) destroySprite(&s);
  clearSpriteLayers();
  closeBenchRenderer(window);
}
BENCHMARK(BM_Sprites1000Moving720p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(2.0));
