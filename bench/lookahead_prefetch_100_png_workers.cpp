// The lookahead's prefetch of 100 PNG pictures (512x512, noisy, from loose files) into an empty
// image cache with W workers; the speed-up of W workers is the time of one over the time of W.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "bench/bench_scratch.h"
#include "bench/bench_smoke.h"
#include "core/cpu_dispatch.h"
#include "core/crc.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "image/blend.h"
#include "image/image.h"
#include "image/image_files.h"
#include "savedata/settings_store.h"
#include "sprite/image_cache.h"
#include "sprite/lookahead.h"

namespace {

const int kPictures = benchCount(100, 12);
constexpr int kSide = 512;

// A scratch folder of the run's own, removed at the end.
struct ScratchFolder {
  std::string path = benchScratchFolder().string() + "/lookahead_bench_" +
                     std::to_string(std::random_device()()) + "/";
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// The pictures, written once per run of the program.
const LookaheadMap& pictures() {
  static ScratchFolder scratch;
  static LookaheadMap set = [] {
    LookaheadMap paths;
    const std::string& folder = scratch.path;
    std::filesystem::create_directories(folder + "pic");
    g_szBaseDir = folder;
    g_szSaveDir = folder;
    Image* img = createImage(kSide, kSide, 32);
    for (int p = 0; p < kPictures && img; ++p) {
      uint32_t state = 2463534242u + static_cast<uint32_t>(p);
      for (int i = 0; i < img->count; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Smooth gradients with a little noise: pictures that compress as photographs do.
        const uint32_t x = static_cast<uint32_t>(i % kSide), y = static_cast<uint32_t>(i / kSide);
        img->pixels[i] = 0xFF000000u | ((x + (state & 15)) & 0xFF) << 16 | ((y + (state >> 8 & 15)) & 0xFF) << 8 |
                         ((x + y + static_cast<uint32_t>(p)) & 0xFF);
      }
      img->name[0] = 0;
      const std::string rel = "pic/p" + std::to_string(p) + ".png";
      if (saveImage((folder + rel).c_str(), img, IMAGE_FILE_PNG, 32, 6, 0) == 1) paths[crc32_hash(rel.c_str())] = rel;
    }
    freeImage(&img);
    return paths;
  }();
  return set;
}

// Every worker count from one to eight; the smoke run takes one and several.
void workerCounts(benchmark::internal::Benchmark* b) {
  if (benchSmokeRun()) b->Arg(1)->Arg(4);
  else b->DenseRange(1, 8, 1);
}

}  // namespace

static void BM_LookaheadPrefetch100Png(benchmark::State& state) {
  initImageTables();
  const LookaheadMap& set = pictures();
  if (set.size() != static_cast<size_t>(kPictures)) {
    state.SkipWithError("pictures not written");
    return;
  }
  const int savedCpus = g_nCpuCount;
  const int savedBudget = g_nCacheMaxSize;
  g_nCpuCount = static_cast<int>(state.range(0));
  g_nCacheMaxSize = 0x7FFFFFFF;
  for (auto _ : state) {
    state.PauseTiming();
    clearImageCache();
    state.ResumeTiming();
    LookaheadMap bases;
    runLookaheadWorkers(set, &bases, 0);
  }
  state.counters["cached"] = static_cast<double>(getCacheCount());
  state.counters["processors"] = static_cast<double>(std::thread::hardware_concurrency());
  clearImageCache();
  g_nCpuCount = savedCpus;
  g_nCacheMaxSize = savedBudget;
}
BENCHMARK(BM_LookaheadPrefetch100Png)
    ->ArgName("workers")
    ->Apply(workerCounts)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
