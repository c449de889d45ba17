// Composing the picture of a backlog page on one core: 16 logged sprites (a 1280x720 background,
// characters with soft edges, some faded, one added, one zoomed, one turned) at 1280x720, with the
// images in the cache as they are while a game runs. The target is under 30 ms a page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "bench/bench_scratch.h"
#include "commands/backlog_state.h"
#include "commands/log_image.h"
#include "commands/log_sprites.h"
#include "core/file_access.h"
#include "display/screen_modes.h"
#include "image/blend.h"
#include "image/image.h"
#include "image/image_files.h"
#include "image/threaded_slices.h"
#include "savedata/settings_store.h"
#include "sprite/image_cache.h"

namespace {

// Writes the pictures once into a scratch folder that the file access reads from.
const std::string& pictureFolder() {
  static std::string folder = [] {
    std::filesystem::path dir = benchScratchFolder() / "bench_log_image";
    std::filesystem::create_directories(dir);
    Image* bg = createImage(1280, 720, 32);
    for (int i = 0; i < bg->count; ++i) bg->pixels[i] = 0xFF000000u | uint32_t(i % 1280) << 8 | uint32_t(i / 1280 / 3);
    saveImage((dir / "bg.png").string().c_str(), bg, IMAGE_FILE_PNG, 32, 1, 0);
    freeImage(&bg);
    Image* chara = createImage(240, 420, 32);
    for (int y = 0; y < 420; ++y)
      for (int x = 0; x < 240; ++x) {
        const int edge = std::min(std::min(x, 239 - x), 40);
        chara->pixels[y * 240 + x] = uint32_t(edge * 255 / 40) << 24 | 0x00C04040u;
      }
    saveImage((dir / "chara.png").string().c_str(), chara, IMAGE_FILE_PNG, 32, 1, 0);
    freeImage(&chara);
    return dir.string() + "/";
  }();
  return folder;
}

void fill(LogSprite& e, int number, const char* name, int x, int y, int alpha, int blend) {
  std::memset(&e, 0, sizeof e);
  std::strcpy(e.imageName, name);
  e.x = int16_t(x);
  e.y = int16_t(y);
  e.scaleW = e.scaleH = 100;
  e.alpha = uint8_t(alpha);
  e.kindBlend = uint8_t(blend << 4);
  e.spriteGroup = uint32_t(number) << 16;
}

void logSixteenSprites(int page) {
  LogSprite* list = g_aLogSprite[page];
  fill(list[0], 50, "bg.png", 0, 0, 255, 1);
  for (int i = 1; i < 16; ++i)
    fill(list[i], 16 - i, "chara.png", 60 + i * 70, 150 + (i % 3) * 60, i % 4 ? 255 : 160, i == 5 ? 2 : 1);
  list[7].scaleW = list[7].scaleH = 120;
  list[9].rotation = 15;
  g_aLogView[page] = LogView{0, 0, 100, 100};
}

bool noWorkerThreads(int) { return false; }

void BM_LogImage16Sprites720p(benchmark::State& state) {
  initImageTables();
  g_szBaseDir = pictureFolder();
  g_nCacheMaxSize = 64 << 20;
  g_nBaseWidth = 1280;
  g_nBaseHeight = 720;
  g_fResolutionScale = 1.0f;
  g_pfnAllowSliceThread = noWorkerThreads;  // one core
  clearBacklog();
  logSixteenSprites(0);
  g_nBacklogPos = 1;
  clearImageCache();
  for (auto _ : state) {
    Image* page = renderLogPage(1);
    benchmark::DoNotOptimize(page);
    freeImage(&page);
  }
  g_pfnAllowSliceThread = nullptr;
  clearImageCache();
}
BENCHMARK(BM_LogImage16Sprites720p)->Unit(benchmark::kMillisecond);

}  // namespace
