// Decoding a generated 1280x720 picture as PNG, JPEG and JPEG with its alpha plane, in megapixels
// per second on one core: the cost of every sprite load.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "image/blend.h"
#include "image/image.h"
#include "image/jpeg.h"
#include "image/png.h"

namespace {

// Smooth shapes with a little grain, like a drawn sprite, and a soft alpha edge.
Image* makeSprite() {
  // The fixed seed gives the same pixels on each run, so the decoders get the same work from one
  // run to the next.
  Image* image = createImage(1280, 720, 32);
  uint32_t seed = 12345;
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) {
      seed = seed * 1664525u + 1013904223u;
      uint32_t grain = (seed >> 28) & 7;
      // The scaled coordinate reaches 255 at the far edge, so adding up to 7 of grain can pass a
      // byte; the mask wraps it, and 255 + 7 = 262 becomes 6.
      uint32_t r = uint32_t((x * 255 / 1279 + grain) & 0xFF), g = uint32_t((y * 255 / 719 + grain) & 0xFF);
      uint32_t b = uint32_t(((x ^ y) >> 3) & 0xFF);
      int dx = x - 640, dy = y - 360;
      int d = dx * dx / 4 + dy * dy;
      // Halving dx before squaring makes an ellipse, opaque within 600 pixels across and 300 down.
      // Outside it alpha falls linearly: d = 110000 gives 255 - 127 = 128, and from 130000 on it
      // is 0.
      uint32_t a = d < 90000 ? 255 : d < 130000 ? uint32_t(255 - (d - 90000) * 255 / 40000) : 0;
      image->pixels[y * 1280 + x] = a << 24 | r << 16 | g << 8 | b;
    }
  return image;
}

std::string encoded(int kind) {
  initImageTables();
  Image* image = makeSprite();
  void* buffer = nullptr;
  int size = 0;
  if (kind == 0) encodePngImage(image, 32, 6, 0, &buffer, &size);
  if (kind == 1) encodeJpegImage(image, 24, 90, 0, &buffer, &size);
  if (kind == 2) encodeJpegImage(image, 32, 90, 0, &buffer, &size);
  std::string out(static_cast<char*>(buffer), size_t(size));
  std::free(buffer);
  freeImage(&image);
  return out;
}

void decode(benchmark::State& state, int kind) {
  std::string file = encoded(kind);
  for (auto _ : state) {
    // Kinds 1 and 2 share one loader, which is told only the bytes and their length. The free is
    // timed along with the decode.
    Image* image = kind == 0 ? loadPngImage(file.data(), int(file.size())) : loadJpegImage(file.data(), int(file.size()));
    if (!image) state.SkipWithError("decode failed");
    freeImage(&image);
  }
  // One iteration is 0.9216 megapixels, so 10 ms of CPU time per decode reads as about 92 Mpix/s.
  state.counters["Mpix/s"] = benchmark::Counter(double(state.iterations()) * 1280 * 720 / 1e6, benchmark::Counter::kIsRate);
  state.counters["file KiB"] = double(file.size()) / 1024;
}

void BM_DecodePng1280x720(benchmark::State& state) { decode(state, 0); }
void BM_DecodeJpeg1280x720(benchmark::State& state) { decode(state, 1); }
void BM_DecodeJpegAlpha1280x720(benchmark::State& state) { decode(state, 2); }

}  // namespace

BENCHMARK(BM_DecodePng1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpeg1280x720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJpegAlpha1280x720)->Unit(benchmark::kMillisecond);
