// Frames per second of 1,000 alpha-blended 256x256 textured quads into a 1280x720 target.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/bench_smoke.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_window.h"

using namespace gfx;

namespace {

// Times frames in which each quad goes out as its own two-triangle strip through drawPrimitiveUP,
// so the cost of a thousand draw calls counts along with the blending. Window, textures, render
// states and vertices are set up once before the timed loop and stay bound throughout. Each
// iteration clears the target, draws, then calls finish, without which it could end while draws
// are still queued.
struct Vertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  float u, v;
};

// Waits for the GPU by reading one pixel of the target back.
void finish(Device* d, Surface* target, Surface* pixel, Surface* memory) {
  // Copying a single pixel into a 1x1 target first keeps a 1280x720 transfer out of the measured
  // time.
  Rect one{0, 0, 1, 1};
  d->stretchRect(target, &one, pixel, nullptr, TEXF_POINT);
  d->getRenderTargetData(pixel, memory);
}

}  // namespace

static void BM_Quads1000Alpha720p(benchmark::State& state) {
  // The final 0 keeps a driver already set in the environment; "offscreen" applies only when none
  // is. It has to be in place before the window opens.
  setenv("SDL_VIDEODRIVER", getenv("SDL_VIDEODRIVER") ? getenv("SDL_VIDEODRIVER") : "offscreen", 0);
  GfxWindow* window = openGfxWindow(1280, 720);
  if (!window) {
    state.SkipWithError("no GL window");
    return;
  }
  Direct* direct = createDirect(32);
  PresentParameters pp{};
  pp.backBufferFormat = FMT_X8R8G8B8;
  pp.windowed = 1;
  pp.presentationInterval = PRESENT_INTERVAL_IMMEDIATE;
  Device* d = nullptr;
  direct->createDevice(0, DEVTYPE_HAL, window->window, CREATE_HARDWARE_VERTEXPROCESSING, &pp, &d);
  Texture *picture = nullptr, *target = nullptr, *pixel = nullptr;
  d->createTexture(256, 256, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &picture, nullptr);
  LockedRect lr{};
  picture->lockRect(0, &lr, nullptr, 0);
  auto* px = static_cast<uint32_t*>(lr.bits);
  // Alpha climbs from 0 at the left column to 255 at the right. The shift leaves the product's top
  // byte zero, so the colour bits never disturb it: i = 1 gives 0x019E3779.
  for (int i = 0; i < 256 * 256; ++i) px[i] = (static_cast<uint32_t>(i % 256) << 24) | (i * 2654435761u >> 8);
  picture->unlockRect(0);
  d->createTexture(1280, 720, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &target, nullptr);
  d->createTexture(1, 1, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &pixel, nullptr);
  Surface *ts = nullptr, *ps = nullptr, *mem = nullptr;
  target->getSurfaceLevel(0, &ts);
  pixel->getSurfaceLevel(0, &ps);
  d->createOffscreenPlainSurface(1, 1, FMT_A8R8G8B8, POOL_SYSTEMMEM, &mem, nullptr);
  d->setRenderTarget(0, ts);
  d->setRenderState(RS_CULLMODE, CULL_NONE);
  d->setRenderState(RS_ALPHABLENDENABLE, 1);
  d->setRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
  d->setRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
  d->setTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
  d->setTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
  d->setTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
  d->setTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
  d->setSamplerState(0, SAMP_MINFILTER, TEXF_LINEAR);
  d->setSamplerState(0, SAMP_MAGFILTER, TEXF_LINEAR);
  d->setTexture(0, picture);
  d->setFVF(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1);
  std::vector<Vertex> quads(4000);
  for (int q = 0; q < 1000; ++q) {
    // The remainders keep quads inside the target: x is at most 1023 before the half-pixel shift,
    // so the right edge stays below 1280. For q = 11, 1067 % 1024 gives 42.5.
    float x = static_cast<float>((q * 97) % (1280 - 256)) - 0.5f, y = static_cast<float>((q * 61) % (720 - 256)) - 0.5f;
    // White leaves the texture's colour unchanged under modulation, while alpha 0xC0 scales its
    // alpha, so even the opaque right column blends at 192 of 255.
    uint32_t c = 0xC0FFFFFFu;
    quads[q * 4 + 0] = {x, y, 0, 1, c, 0, 0};
    quads[q * 4 + 1] = {x + 256, y, 0, 1, c, 1, 0};
    quads[q * 4 + 2] = {x, y + 256, 0, 1, c, 0, 1};
    quads[q * 4 + 3] = {x + 256, y + 256, 0, 1, c, 1, 1};
  }
  for (auto _ : state) {
    d->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1, 0);
    for (int q = 0; q < 1000; ++q) d->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, &quads[q * 4], sizeof(Vertex));
    finish(d, ts, ps, mem);
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  mem->release();
  ps->release();
  ts->release();
  pixel->release();
  target->release();
  picture->release();
  d->release();
  direct->release();
  closeGfxWindow(window);
}
BENCHMARK(BM_Quads1000Alpha720p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(benchMinTime(2.0));
