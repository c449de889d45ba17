// Milliseconds per 1280x720 call of each form of the dispatched kernels (plain, MMX, SSE/SSE2,
// threaded) for blend, cross-fade, resize, rotation and YUV conversion; the YUV figures are set
// against a plain copy of the same number of output bytes (GB/s counters).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/cpu_dispatch.h"
#include "core/math_kernels.h"
#include "core/yuv.h"
#include "image/blend.h"
#include "image/image.h"
#include "image/resize.h"
#include "image/rotate.h"
#include "image/simd_kernels.h"

namespace {

constexpr int kW = 1280, kH = 720;

Image* makePicture(uint32_t seed, bool mixedAlpha) {
  Image* image = createImage(kW, kH, 32);
  std::mt19937 rng(seed);
  for (int i = 0; i < image->count; ++i) {
    uint32_t p = rng();
    if (mixedAlpha) {
      // A row holds 20 runs of 64, a multiple of 4, so the runs line up as vertical bands: pixel
      // 1344 is x = 64 of row 1, and 1344 / 64 = 21 gives kind 1, opaque, as at x = 64 of row 0.
      // Kinds 2 and 3 both keep their random alpha, so half the picture is translucent.
      uint32_t kind = (i / 64) % 4;  // runs of transparent, opaque and translucent pixels, as sprites have
      p = (p & 0xFFFFFF) | (kind == 0 ? 0 : kind == 1 ? 0xFF000000u : p & 0xFF000000u);
    } else {
      p |= 0xFF000000u;
    }
    image->pixels[i] = p;
  }
  return image;
}

struct Tables {
  Tables() { initImageTables(); }
};
// The local static fills the tables on the first call only, so each benchmark that needs them can
// ask for them, in any order or when run alone.
const Tables& tables() {
  static Tables t;
  return t;
}

void BM_Blend(benchmark::State& state) {
  tables();
  BlendKernel kernel = state.range(0) ? blendAlphaImageMMX : blendAlphaImage;
  Image* base = makePicture(1, false);
  Image* sprite = makePicture(2, true);
  Image* dst = createImage(kW, kH, 32);
  for (auto _ : state) {
    state.PauseTiming();
    // The kernel draws into dst, so the background is put back before each call, with the clock
    // stopped. Without this, later iterations would blend the sprite over their own earlier
    // results.
    std::memcpy(dst->pixels, base->pixels, size_t(base->count) * 4);
    state.ResumeTiming();
    benchmark::DoNotOptimize(kernel(dst, sprite, 0, 0, 200));
  }
  freeImage(&dst);
  freeImage(&sprite);
  freeImage(&base);
}
BENCHMARK(BM_Blend)->ArgName("mmx")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CrossFade(benchmark::State& state) {
  tables();
  CrossFadeKernel kernel = state.range(0) ? crossFadeImageMMX : crossFadeImage;
  Image* a = makePicture(3, true);
  Image* b = makePicture(4, false);
  Image* out = createImage(kW, kH, 32);
  // The result goes to a third image, so the two inputs need no restoring between iterations.
  for (auto _ : state) benchmark::DoNotOptimize(kernel(out, a->pixels, b->pixels, 100));
  freeImage(&out);
  freeImage(&b);
  freeImage(&a);
}
BENCHMARK(BM_CrossFade)->ArgName("mmx")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// form 0 plain, 1 SSE, 2 threaded over every processor (at most 16 slices).
ResizeKernel resizeForm(int form) {
  // The processor count is set before the kernel is picked, whatever the form, so it is in place
  // when the threaded form runs. It is a global and keeps this value afterwards.
  g_nCpuCount = countProcessors();
  return form == 0 ? resizeBilinearImage : form == 1 ? resizeBilinearImageSSE : resizeBilinearImageMT;
}

void BM_ResizeUpTo1920x1080(benchmark::State& state) {
  ResizeKernel kernel = resizeForm(int(state.range(0)));
  Image* src = makePicture(5, false);
  Image* dst = createImage(1920, 1080, 32);
  for (auto _ : state) benchmark::DoNotOptimize(kernel(dst, src));
  freeImage(&dst);
  freeImage(&src);
}
// Wall time is used because the threaded form works on other threads, whose CPU time the default
// clock of the calling thread would not include.
BENCHMARK(BM_ResizeUpTo1920x1080)->ArgName("form")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResizeDownTo640x360(benchmark::State& state) {
  ResizeKernel kernel = resizeForm(int(state.range(0)));
  Image* src = makePicture(6, false);
  Image* dst = createImage(640, 360, 32);
  // The kernel gets no scale, only the two images, so the sizes given to createImage set the
  // ratio: here half each way, a quarter of the source pixels.
  for (auto _ : state) benchmark::DoNotOptimize(kernel(dst, src));
  freeImage(&dst);
  freeImage(&src);
}
BENCHMARK(BM_ResizeDownTo640x360)->ArgName("form")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Rotate30Degrees(benchmark::State& state) {
  int form = int(state.range(0));
  g_nCpuCount = countProcessors();
  RotateKernel kernel = form == 0 ? rotateBilinearImage : form == 1 ? rotateBilinearImageSSE : rotateBilinearImageMT;
  Image* src = makePicture(7, true);
  Image* dst = nullptr;
  for (auto _ : state) benchmark::DoNotOptimize(kernel(&dst, src, 30.0, 1.0));
  freeImage(&dst);
  freeImage(&src);
}
BENCHMARK(BM_Rotate30Degrees)->ArgName("form")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// form 0 plain, 1 MMX, 2 SSE, 3 SSE2; the GB/s counter counts output bytes.
void BM_YuvToRgb(benchmark::State& state) {
  // The benchmark argument indexes this table directly, so the order here is the meaning of the
  // form numbers, and the Arg list below has to stay within 0 to 3.
  const YuvToRgbKernel forms[] = {yuv420ToRgb32, yuv420ToRgb32Mmx, yuv420ToRgb32Sse, yuv420ToRgb32Sse2};
  YuvToRgbKernel kernel = forms[state.range(0)];
  // Chroma is halved in both directions: 921,600 bytes of luma and 230,400 for each of u and v. v
  // takes its size from u, so u must be declared first.
  std::vector<uint8_t> y(size_t(kW) * kH), u(size_t(kW / 2) * (kH / 2)), v(u.size());
  std::mt19937 rng(8);
  for (auto* plane : {&y, &u, &v})
    for (uint8_t& b : *plane) b = uint8_t(rng());
  Image* out = createImage(kW, kH, 32);
  for (auto _ : state) kernel(y.data(), u.data(), v.data(), out->pixels, kW, kH, kW, 0, kW);
  benchmark::DoNotOptimize(out->pixels[0]);
  // One call writes 1280 x 720 x 4 = 3,686,400 bytes, so a call of 1 ms reads as about 3.69 GB/s.
  state.counters["GB/s"] = benchmark::Counter(double(out->count) * 4 / 1e9, benchmark::Counter::kIsIterationInvariantRate);
  freeImage(&out);
}
BENCHMARK(BM_YuvToRgb)->ArgName("form")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// The bandwidth bound: a copy of as many bytes as the conversion writes (0 standard, 1 streaming).
void BM_CopyOutputBytes(benchmark::State& state) {
  CopyKernel kernel = state.range(0) ? memcpySse : copyBytes;
  // Both vectors are filled on construction, so their memory has been written once before the
  // timed copies start.
  std::vector<uint32_t> src(size_t(kW) * kH, 0x12345678u), dst(src.size());
  for (auto _ : state) benchmark::DoNotOptimize(kernel(dst.data(), src.data(), src.size() * 4));
  state.counters["GB/s"] = benchmark::Counter(double(src.size()) * 4 / 1e9, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CopyOutputBytes)->ArgName("streaming")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
