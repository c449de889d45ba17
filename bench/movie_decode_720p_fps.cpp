// Decoding 1280x720 movies on one core, in frames per second: a Theora stream through our plug-in
// with the conversion into the sprite's image through g_pfnYuvToRgb (the movie thread's work per
// frame; 120 fps is four times real time at 30 fps), and motion-JPEG frames as the animation
// threads decode them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/cpu_dispatch.h"
#include "image/blend.h"
#include "image/image.h"
#include "sprite/anim_stream.h"
#include "sprite/theora_binding.h"
#include "support/memory_movie.h"
#include "tools/moviemaker/movie_writer.h"

namespace {

constexpr int kW = 1280, kH = 720, kFrames = 60, kFps = 30;

// A scene that moves every frame: a drifting gradient, a moving disc and fine stripes.
Image* scene(int frame) {
  Image* image = createImage(kW, kH, 32);
  const double cx = 200 + frame * 14, cy = 360 + 200 * std::sin(frame * 0.1);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      uint32_t r = uint32_t((x + frame * 8) & 0xFF), g = uint32_t((y * 2 + frame * 3) & 0xFF);
      uint32_t b = ((x / 4 + y / 4) & 1) ? 180 : 60;
      const double dx = x - cx, dy = y - cy;
      if (dx * dx + dy * dy < 120 * 120) r = 250, g = 240, b = 200;
      image->pixels[size_t(y) * kW + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  return image;
}

const std::string& theoraMovie() {
  static const std::string stream = moviewriter::theoraStream(kW, kH, kFrames, kFps, scene, 40);
  return stream;
}

void BM_Theora720pDecodeAndConvert(benchmark::State& state) {
  initImageTables();
  initCpuDispatch(1, 1, 1, 1);
  if (!g_TheoraLib.loadTheoraLib(ENGINE_BIN_DIR "/plugin/TheoraLib.so")) {
    state.SkipWithError("the movie plug-in is not built");
    return;
  }
  MemoryMovie movie{theoraMovie()};
  Image* target = createImage(kW, (kH + 31) & ~31, 32);
  const uTheoraLib& t = g_TheoraLib;
  void* handle = t.theoralib_m_create();
  t.theoralib_m_load(
      handle, &movie, MemoryMovie::read, MemoryMovie::size, target, getTheoraFrameRow, [](void*, uint32_t) {},
      convertTheoraFrame);
  t.theoralib_m_setvrevers(handle, 1);
  int64_t frames = 0;
  for (auto _ : state) {
    for (uint32_t f = 0; f < kFrames; ++f) frames += t.theoralib_m_decodeframe(handle, f);
    benchmark::DoNotOptimize(target->pixels[0]);
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  state.counters["bytes/frame"] = double(movie.bytes.size()) / kFrames;
  t.theoralib_m_free(handle);
  freeImage(&target);
}
BENCHMARK(BM_Theora720pDecodeAndConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MotionJpeg720pDecode(benchmark::State& state) {
  initImageTables();
  std::vector<std::string> jpegs;
  for (int f = 0; f < 8; ++f) {
    Image* image = scene(f * 7);
    jpegs.push_back(moviewriter::encodeJpeg(image, 85));
    freeImage(&image);
  }
  int64_t frames = 0;
  for (auto _ : state) {
    for (const std::string& j : jpegs) {
      Image* image = decodeFrameData(reinterpret_cast<const uint8_t*>(j.data()), j.size());
      frames += image != nullptr;
      freeImage(&image);
    }
  }
  state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MotionJpeg720pDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
