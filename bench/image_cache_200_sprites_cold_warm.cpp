// Loading 200 different 512x512 PNG sprites through the image cache: cold (every file read and
// decoded) and warm (every image copied out of the cache, or handed out shared as sprites load it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_scratch.h"
#include "bench/bench_smoke.h"
#include "core/file_access.h"
#include "image/image.h"
#include "image/image_files.h"
#include "savedata/settings_store.h"
#include "sprite/image_cache.h"

namespace {

const int kSprites = benchCount(200, 20);

// The file name of picture n: "s<n>.png".
std::string spriteName(int n) {
  std::string name(1, 's');
  name += std::to_string(n);
  name += ".png";
  return name;
}

// Writes the pictures once into a scratch folder that the file access reads from.
const std::string& spriteFolder() {
  static std::string folder = [] {
    std::filesystem::path dir = benchScratchFolder() / "bench_image_cache";
    std::filesystem::create_directories(dir);
    Image* image = createImage(512, 512, 32);
    for (int n = 0; n < kSprites; ++n) {
      for (int i = 0; i < 512 * 512; ++i)
        image->pixels[i] = 0xFF000000u | (uint32_t((i * (n + 3)) ^ ((i >> 9) * 77)) & 0xFFFFFFu);
      std::string path = (dir / spriteName(n)).string();
      saveImage(path.c_str(), image, IMAGE_FILE_PNG, 32, 1, 0);
    }
    freeImage(&image);
    return dir.string() + "/";
  }();
  return folder;
}

void loadAll() {
  for (int n = 0; n < kSprites; ++n) {
    const std::string name = spriteName(n);
    Image* image = loadImageCached(name.c_str(), nullptr, 1, 0);
    benchmark::DoNotOptimize(image);
    freeImage(&image);
  }
}

void loadAllShared() {
  for (int n = 0; n < kSprites; ++n) {
    const std::string name = spriteName(n);
    SharedImage image = loadImageShared(name.c_str(), nullptr, 1, 0);
    benchmark::DoNotOptimize(image);
  }
}

void BM_ImageCacheCold(benchmark::State& state) {
  g_szBaseDir = spriteFolder();
  g_nCacheMaxSize = 512 << 20;
  for (auto _ : state) {
    state.PauseTiming();
    clearImageCache();
    state.ResumeTiming();
    loadAll();
  }
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_ImageCacheCold)->Unit(benchmark::kMillisecond);

// Loads every sprite once to fill the cache, then again and again.
void runWarm(benchmark::State& state, void (*load)()) {
  g_szBaseDir = spriteFolder();
  g_nCacheMaxSize = 512 << 20;
  clearImageCache();
  load();
  for (auto _ : state) load();
  state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_ImageCacheWarm(benchmark::State& state) { runWarm(state, loadAll); }
BENCHMARK(BM_ImageCacheWarm)->Unit(benchmark::kMillisecond);

void BM_ImageCacheWarmShared(benchmark::State& state) { runWarm(state, loadAllShared); }
BENCHMARK(BM_ImageCacheWarmShared)->Unit(benchmark::kMillisecond);

}  // namespace
