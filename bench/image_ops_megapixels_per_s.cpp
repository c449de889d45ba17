// Megapixels of source per second of the plain image kernels: 1920x1080 -> 1280x720 resize by
// each filter, a 512x512 sprite rotated by 30 degrees, and box blurs of a 1280x720 image.
#include <benchmark/benchmark.h>

#include "image/blend.h"
#include "image/blur.h"
#include "image/image.h"
#include "image/resize.h"
#include "image/rotate.h"

namespace {

Image* makePicture(int width, int height) {
  Image* image = createImage(width, height, 32);
  uint32_t seed = 12345;
  for (int i = 0; i < image->count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // Setting the top bit keeps alpha at 128 or more, so no pixel is fully transparent. Only the
    // stored value changes; the generator's own state runs on untouched.
    image->pixels[i] = seed | 0x80000000u;
  }
  return image;
}

void countSourcePixels(benchmark::State& state, const Image* src) {
  // This flag multiplies by the iteration count before dividing by time, so the value given is for
  // one iteration: 2.0736 for a 1920x1080 source, whatever the size of the result.
  state.counters["Mpx/s"] = benchmark::Counter(double(src->count) / 1e6,
                                               benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Resize1080pTo720p(benchmark::State& state) {
  int filter = int(state.range(0));
  Image* src = makePicture(1920, 1080);
  Image* dst = nullptr;
  // The pointer starts null and is passed by address, so what one call leaves in it goes into the
  // next, and a single free after the loop suffices.
  for (auto _ : state) benchmark::DoNotOptimize(resizeImage(&dst, src, 1280, 720, 1, filter, filter));
  countSourcePixels(state, src);
  freeImage(&dst);
  freeImage(&src);
}
BENCHMARK(BM_Resize1080pTo720p)->ArgName("filter")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RotateSprite30Degrees(benchmark::State& state) {
  int filter = int(state.range(0));
  Image* src = makePicture(512, 512);
  Image* dst = nullptr;
  for (auto _ : state) benchmark::DoNotOptimize(rotateImage(&dst, src, 30, 1, filter));
  countSourcePixels(state, src);
  freeImage(&dst);
  freeImage(&src);
}
BENCHMARK(BM_RotateSprite30Degrees)->ArgName("filter")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Blur720p(benchmark::State& state) {
  initImageTables();
  int radius = int(state.range(0));
  Image* image = makePicture(1280, 720);
  // The picture is not rebuilt between iterations, so whatever one pass leaves in it is the input
  // of the next.
  for (auto _ : state) benchmark::DoNotOptimize(blurImage(image, radius, radius));
  countSourcePixels(state, image);
  freeImage(&image);
}
BENCHMARK(BM_Blur720p)->ArgName("radius")->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
