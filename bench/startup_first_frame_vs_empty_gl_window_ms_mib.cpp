// Start-up: the time from the start of the engine program to its first presented frame of a game of
// one picture and one text line, and the peak resident memory of that run, against a program that
// only opens an empty SDL+GL window and presents it, measured in the same run (each started five
// times, alternately; the medians count; the empty window is the program empty_gl_window). The goal
// is within 1.25 times the time and 30 MiB above the memory of the empty window. Run it as the player's machine runs the game (a display, or the
// offscreen driver; the same shader cache for both). A second reference, one_picture_gl_window, shows
// what GL itself costs for a first frame with a picture: one program, one texture, one draw.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_scratch.h"
#include "bench/bench_smoke.h"
#include "core/archive_writer.h"
#include "core/game_title.h"
#include "image/blend.h"
#include "image/image.h"
#include "image/image_files.h"
#include "platform/os/process_figures.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMarker[] = "first frame";

// The game: its window, the message text object, one picture and one line, then the frame; the
// marker is printed once the frame is presented.
const char kScript[] =
    "screen 1280, 720, 1280, 2\n"
    "setMessCreate 100, 50\n"
    "setMessXY 100, 600\n"
    "setWindowVisible 3\n"
    "sp 1, 'bg.png', 0, 0\n"
    "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\x81\x41\x88\xEA\x8D\x73\x82\xBE\x82\xAF\x82\xCC\x83\x51\x81\x5B\x83\x80"
    "\x82\xC5\x82\xB7\x81\x42\n"  // こんにちは、一行だけのゲームです。
    "endMessDraw\n"
    "draw\n"
    "print 'first frame'\n"
    "end\n";

// One folder per run: two builds benchmarked at once must not start each other's engine.
const std::string& gameFolder() {
  static const std::string folder = benchScratchFolder().string() + "/engine-bench-first-frame-" +
                                    std::to_string(std::random_device{}());
  return folder;
}

bool writeGame(const std::string& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::FILE* out = std::fopen((folder + "/script.dat").c_str(), "wb");
  if (!out) return false;
  std::string error;
  const bool packed = writeScriptContainer(out, {PackItem("script/0.txt", kScript)}, gameTitle(), &error);
  std::fclose(out);
  initImageTables();
  Image* picture = createImage(1280, 720, 32);
  if (!packed || !picture) return false;
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x)
      picture->pixels[y * 1280 + x] = 0xFF000000u | static_cast<uint32_t>(y * 255 / 720) << 16 | static_cast<uint32_t>(x * 255 / 1280);
  const int saved = saveImage((folder + "/bg.png").c_str(), picture, IMAGE_FILE_PNG, 32, 1, 0);
  freeImage(&picture);
  std::FILE* flag = std::fopen((folder + "/save.dat").c_str(), "wb");  // saves in the game folder: no question
  if (flag) std::fclose(flag);
  std::error_code ec;
  fs::create_symlink(fs::path(ENGINE_BIN_DIR) / "Release", fs::path(folder) / "Release", ec);
  fs::create_directory_symlink(fs::path(ENGINE_BIN_DIR) / "plugin", fs::path(folder) / "plugin", ec);
  return saved == 1 && flag;
}

struct Figures {
  std::vector<double> ms, mib;
  double medianMs() { return median(ms); }
  double medianMiB() { return median(mib); }
  static double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
};

bool run(const std::string& program, const std::vector<std::string>& args, Figures& into) {
  const platform::ProgramRunFigures f = platform::measureProgramRun(program, args, {}, gameFolder(), kMarker, 60000);
  if (!f.sawMarker) return false;
  into.ms.push_back(f.msToMarker);
  into.mib.push_back(static_cast<double>(f.peakResidentBytes) / (1024.0 * 1024.0));
  return true;
}

void BM_FirstFrameAgainstEmptyGlWindow(benchmark::State& state) {
  if (!writeGame(gameFolder())) {
    state.SkipWithError("game not written");
    return;
  }
  Figures engine, empty, picture;
  const int runs = benchCount(5, 1);
  std::string emptyWindow(ENGINE_BIN_DIR), pictureWindow(ENGINE_BIN_DIR);
  emptyWindow += "/empty_gl_window";
  pictureWindow += "/one_picture_gl_window";
  for (auto _ : state) {
    for (int i = 0; i < runs; ++i) {
      if (!run(emptyWindow, {}, empty) || !run(pictureWindow, {}, picture) ||
          !run(gameFolder() + "/Release", {}, engine)) {
        state.SkipWithError("a measured program did not show its frame");
        return;
      }
    }
  }
  const double engineMs = engine.medianMs(), emptyMs = empty.medianMs();
  state.counters["engine_ms"] = engineMs;
  state.counters["empty_window_ms"] = emptyMs;
  state.counters["time_ratio"] = emptyMs > 0 ? engineMs / emptyMs : 0;
  state.counters["engine_MiB"] = engine.medianMiB();
  state.counters["empty_window_MiB"] = empty.medianMiB();
  state.counters["MiB_above"] = engine.medianMiB() - empty.medianMiB();
  state.counters["gl_picture_ms"] = picture.medianMs();
  state.counters["gl_picture_time_ratio"] = emptyMs > 0 ? picture.medianMs() / emptyMs : 0;
  state.counters["gl_picture_MiB_above"] = picture.medianMiB() - empty.medianMiB();
  std::error_code ec;
  fs::remove_all(gameFolder(), ec);
}

}  // namespace

BENCHMARK(BM_FirstFrameAgainstEmptyGlWindow)->Iterations(1)->Unit(benchmark::kMillisecond);
