// Saving and loading a slot of a rich scene: 100 picture sprites with two-entry motion lists on
// four properties and a full 200-page backlog, written to and read from a compressed slot file; the
// target is under 50 ms each way.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/bench_renderer.h"
#include "bench/bench_scratch.h"
#include "commands/backlog_state.h"
#include "core/file_access.h"
#include "image/image.h"
#include "image/image_files.h"
#include "savedata/save_files.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "sprite/image_cache.h"
#include "sprite/sprite_motion.h"
#include "sprite/sprite_slots.h"

namespace {

// Scene prepares everything both benchmarks share: it writes the pictures, points the engine's
// folders at them, opens the renderer and fills the sprite and backlog globals. A null window
// means that setup failed, so each benchmark returns before touching the slot. Saving times the
// snapshot and the file write together; loading writes the slot once untimed, then reads it back
// repeatedly.
constexpr int kSprites = 100;
constexpr int kPictures = 10;
constexpr int kSlot = 1;

// Reuses one image for all the pictures, refilling it before each save. The returned path ends in
// a slash because Scene appends "save/" directly to it.
std::string gameFolder() {
  const std::filesystem::path dir = benchScratchFolder() / "bench_save_load";
  std::filesystem::create_directories(dir / "save");
  Image* image = createImage(200, 300, 32);
  for (int p = 0; p < kPictures; ++p) {
    // The factor p + 5 makes each picture different. At 200x300 pixels the largest product is
    // 59,999 * 14 = 839,986, below 2^24, so alpha stays 0xFF.
    for (int i = 0; i < image->count; ++i) image->pixels[i] = 0xFF000000u | uint32_t(i * (p + 5));
    saveImage((dir / ("chara" + std::to_string(p) + ".png")).string().c_str(), image, IMAGE_FILE_PNG, 32, 1, 0);
  }
  freeImage(&image);
  return dir.string() + "/";
}

// Stops with false at the first sprite that fails to load. Sprites share the pictures by
// remainder, so n = 37 uses chara7.png, with d = 759.
bool buildScene() {
  for (int n = 0; n < kSprites; ++n) {
    SpriteSlot& slot = g_aSpriteSlot[n];
    const std::string name = "chara" + std::to_string(n % kPictures) + ".png";
    if (!loadSprite(&n, &slot, name.c_str(), 0, 0)) return false;
    const int d = 500 + n * 7;
    // Each list: a first entry, then a second that joins it (flags 1).
    addSpriteMotionHook(MOTION_X, n, 100 + n * 10, 0, d, 3, 0x000);
    addSpriteMotionHook(MOTION_X, n, 1100 - n * 10, 0, d, -3, 0x001);
    addSpriteMotionHook(MOTION_Y, n, 80 + n * 5, 0, d + 50, 1, 0x000);
    addSpriteMotionHook(MOTION_Y, n, 640 - n * 5, 0, d + 50, -1, 0x001);
    addSpriteMotionHook(MOTION_A, n, 40, 0, d + 100, 0, 0x000);
    addSpriteMotionHook(MOTION_A, n, 255, 0, d + 100, 0, 0x001);
    addSpriteMotionHook(MOTION_RZ, n, -360, 0, d * 2, 0, 0x000);
    addSpriteMotionHook(MOTION_RZ, n, 0, 0, d * 2, 0, 0x001);
  }
  commitSprite();
  for (int p = 0; p < kBacklogPages; ++p) {
    g_aBacklogText[p] = "頁" + std::to_string(p) + "：夕暮れの村に鐘が鳴り、アンバーは橋の向こうに目をやった。風が冷たくなってきた。";
    std::snprintf(g_aBacklogTag[p], sizeof g_aBacklogTag[p], "アンバー");
    g_aBacklogScript[p] = 0x1234567890ull;
    g_aBacklogScriptLine[p] = uint16_t(p * 3);
    g_abBacklogLine[p] = 2;
  }
  // The position is an index and the count a total, so with 200 pages they are 199 and 200.
  g_nBacklogPos = kBacklogPages - 1;
  g_nLogCount = kBacklogPages;
  g_strSaveComment = "第三章 橋の上で";
  return true;
}

struct Scene {
  gfx::GfxWindow* window = nullptr;
  explicit Scene(benchmark::State& state) {
    prepareBenchRenderer();
    setBenchScreen(1280, 720);
    g_szBaseDir = gameFolder();
    g_szSaveFolder = g_szBaseDir + "save/";
    g_nCacheMaxSize = 256 << 20;
    window = openBenchRenderer(state, 1280, 720);
    // Closing here and clearing window keeps the destructor from closing the renderer a second
    // time.
    if (window && !buildScene()) {
      state.SkipWithError("the scene's sprites could not be made");
      closeBenchRenderer(window);
      window = nullptr;
    }
  }
  ~Scene() {
    if (!window) return;
    clearSpriteAll();
    clearImageCache();
    closeBenchRenderer(window);
  }
};

void BM_SaveRichScene(benchmark::State& state) {
  Scene scene(state);
  if (!scene.window) return;
  for (auto _ : state) {
    // Emptied on each pass so that makeSave does not start with the previous pass's snapshot in
    // place.
    g_strSaveSnapshot.clear();
    makeSave();
    saveSave(kSlot, 1);
  }
  state.counters["state_bytes"] = double(g_strSaveSnapshot.size());
  state.counters["file_bytes"] = double(std::filesystem::file_size(saveSlotPath(kSlot, 1)));
}
BENCHMARK(BM_SaveRichScene)->Unit(benchmark::kMillisecond);

void BM_LoadRichScene(benchmark::State& state) {
  Scene scene(state);
  if (!scene.window) return;
  g_strSaveSnapshot.clear();
  makeSave();
  saveSave(kSlot, 1);
  for (auto _ : state) {
    loadSave(kSlot, 1);
    commitSprite();
  }
  // Reaches kSprites when every sprite came back, which the timing alone would not show.
  state.counters["sprites_after_load"] = [] {
    int count = 0;
    for (int n = 0; n < kSprites; ++n) count += *frontSprite(n) != nullptr;
    return double(count);
  }();
}
BENCHMARK(BM_LoadRichScene)->Unit(benchmark::kMillisecond);

}  // namespace
