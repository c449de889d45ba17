// Memory per sprite: the peak resident memory of a process that shows 1,000 sprites of one 64x64
// picture against one that shows 100 (each loaded as the sp command loads it, then drawn once),
// divided by the 900 sprites between them. The goal is at most 30 KB per extra sprite. Beside it,
// from the same run, the same sprites each loaded past the image cache, which share nothing.
// Each count runs in a process of its own (this program, started again), so no figure inherits
// another's heap.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/bench_renderer.h"
#include "bench/bench_scratch.h"
#include "bench/bench_smoke.h"
#include "core/file_access.h"
#include "display/sprite_drawing.h"
#include "image/blend.h"
#include "image/image.h"
#include "image/image_files.h"
#include "platform/os/process_figures.h"
#include "sprite/sprite_slots.h"

namespace {

constexpr int kSide = 64;
constexpr char kMarker[] = "sprites shown";

std::string gameFolder() { return benchScratchFolder().string() + "/engine-bench-sprite-memory"; }

bool writePicture(const std::string& folder) {
  std::filesystem::create_directories(folder);
  Image* image = createImage(kSide, kSide, 32);
  if (!image) return false;
  for (int i = 0; i < kSide * kSide; ++i) image->pixels[i] = 0xC0000000u | (static_cast<uint32_t>(i) * 2654435761u >> 8);
  const int ok = saveImage((folder + "/pic.png").c_str(), image, IMAGE_FILE_PNG, 32, 1, 0);
  freeImage(&image);
  return ok == 1;
}

// The child's work: count sprites of pic.png (in folder) spread over the screen, committed and
// drawn once.
int showSprites(const std::string& folder, int count, bool pastTheCache) {
  // Its end skips the destructors: it makes no scratch folder of its own.
  prepareBenchRenderer(folder + "/");
  initImageTables();
  setBenchScreen(1280, 720);
  const char* failure = "";
  gfx::GfxWindow* window = openRendererWindow(1280, 720, &failure);
  if (!window) {
    std::fprintf(stderr, "%s\n", failure);
    return 1;
  }
  g_szBaseDir = folder + "/";
  for (int n = 0; n < count; ++n) {
    if (!loadSprite(&n, &g_aSpriteSlot[n], "pic.png", pastTheCache ? 0x4 : 0, 0)) return 1;
    Sprite* s = *backSprite(n);
    s->x = static_cast<float>(32 + (n * 97) % 1216);
    s->y = static_cast<float>(32 + (n * 61) % 656);
  }
  commitSprite();
  GpuFence fence;
  g_pD3DDevice->setRenderTarget(0, g_pRenderTarget);
  g_pD3DDevice->clear(0, nullptr, gfx::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  drawScene(0, &g_pRenderTarget);
  fence.wait(g_pRenderTarget);
  std::printf("%s\n", kMarker);
  std::fflush(stdout);
  std::_Exit(0);  // the peak is taken; tearing down would only cost time
}

double peakMiB(int count, bool pastTheCache, benchmark::State& state) {
  std::vector<std::string> args{"--sprites=" + std::to_string(count)};
  if (pastTheCache) args.emplace_back("--past-the-cache");
  const platform::ProgramRunFigures f =
      platform::measureProgramRun(platform::runningExecutablePath(), args, {}, gameFolder(), kMarker, 120000);
  if (!f.sawMarker || f.exitCode != 0) {
    state.SkipWithError("the measured process failed");
    return 0;
  }
  return static_cast<double>(f.peakResidentBytes) / (1024.0 * 1024.0);
}

void measure(benchmark::State& state, bool pastTheCache) {
  if (!writePicture(gameFolder())) {
    state.SkipWithError("picture not written");
    return;
  }
  const int few = benchCount(100, 10), many = benchCount(1000, 20);
  double fewMiB = 0, manyMiB = 0;
  for (auto _ : state) {
    fewMiB = peakMiB(few, pastTheCache, state);
    manyMiB = peakMiB(many, pastTheCache, state);
  }
  state.counters["peak_MiB_" + std::to_string(few)] = fewMiB;
  state.counters["peak_MiB_" + std::to_string(many)] = manyMiB;
  state.counters["KB_per_extra_sprite"] = (manyMiB - fewMiB) * 1024.0 / (many - few);
}

void BM_OnePictureShared(benchmark::State& state) { measure(state, false); }
void BM_EachLoadedPastTheCache(benchmark::State& state) { measure(state, true); }

}  // namespace

BENCHMARK(BM_OnePictureShared)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EachLoadedPastTheCache)->Iterations(1)->Unit(benchmark::kMillisecond);

// Started with --sprites=N this program is the measured process; otherwise it runs the benchmarks.
int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--sprites=", 10) == 0) {
      bool pastTheCache = false;
      for (int j = 1; j < argc; ++j) pastTheCache |= std::strcmp(argv[j], "--past-the-cache") == 0;
      // It runs in the game folder of the process that started it.
      return showSprites(std::filesystem::current_path().string(), std::atoi(argv[i] + 10), pastTheCache);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
