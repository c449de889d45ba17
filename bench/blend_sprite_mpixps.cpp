// Blending a 1280x720 half-transparent sprite onto a 1280x720 picture in the normal mode and in
// table modes, in megapixels per second on one core.
#include <benchmark/benchmark.h>

#include "image/blend.h"
#include "image/image.h"

namespace {

Image* makeLayer(uint32_t seed, bool soft) {
  Image* image = createImage(1280, 720, 32);
  for (int i = 0; i < image->count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    uint32_t x = uint32_t(i % 1280);
    // Opaque, transparent and soft regions in bands, so that every path of the kernels runs.
    uint32_t a = !soft ? 255 : x < 320 ? 255 : x < 640 ? 0 : (seed >> 24);
    image->pixels[i] = a << 24 | (seed & 0xFFFFFF);
  }
  return image;
}

void blend(benchmark::State& state, int mode, bool softDestination) {
  initImageTables();
  Image* sprite = makeLayer(7, true);
  Image* base = makeLayer(99, softDestination);
  for (auto _ : state) {
    state.PauseTiming();
    Image* dst = createImage(1280, 720, 32);
    for (int i = 0; i < dst->count; ++i) dst->pixels[i] = base->pixels[i];
    state.ResumeTiming();
    g_pfnBlendImage[mode](dst, sprite, 0, 0, 256);
    benchmark::DoNotOptimize(dst->pixels[0]);
    freeImage(&dst);
  }
  state.counters["Mpix/s"] = benchmark::Counter(double(state.iterations()) * 1280 * 720 / 1e6, benchmark::Counter::kIsRate);
  freeImage(&sprite);
  freeImage(&base);
}

void BM_BlendNormal_OpaqueBase(benchmark::State& s) { blend(s, BLEND_NORMAL, false); }
void BM_BlendNormal_SoftBase(benchmark::State& s) { blend(s, BLEND_NORMAL, true); }
void BM_BlendMultiply_OpaqueBase(benchmark::State& s) { blend(s, BLEND_MULTIPLY, false); }
void BM_BlendSoftLight_SoftBase(benchmark::State& s) { blend(s, BLEND_SOFT_LIGHT, true); }

}  // namespace

BENCHMARK(BM_BlendNormal_OpaqueBase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendNormal_SoftBase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendMultiply_OpaqueBase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendSoftLight_SoftBase)->Unit(benchmark::kMillisecond);
