// CPU taken by the settings tool left untouched on its メッセージ page, where the sample message plays
// again and again, beside its ウィンドウ page, where nothing moves: the share of one core of each and
// their ratio, measured in one run of the real program on an X server of its own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_smoke.h"
#include "platform/os/clock.h"
#include "support/child_programs.h"
#include "support/demo_folder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// The メッセージ tab in the tool's client area; a point in the sample's message window left of its
// first character, dark blue once the page shows.
constexpr int kMessageTabX = 268, kMessageTabY = 12;
constexpr int kSampleWindowX = 17, kSampleWindowY = 243;
// With the demo's settings the sample takes about 1.4 s a replay (its reveal and the auto-mode wait).
constexpr uint32_t kReplayMs = 1400;

bool xdotool(const std::vector<std::string>& env, const std::vector<std::string>& args, std::string* out = nullptr) {
  const ProcessResult r = runProcess(findOnPath("xdotool"), args, 10000, &env);
  if (out) *out = r.output;
  return r.exitCode == 0;
}

// The colour (0xRRGGBB) of one pixel of the window's client area, read from the screen; -1 when it
// cannot be read.
long windowPixel(const std::vector<std::string>& env, const std::string& window, int x, int y) {
  std::string geometry;
  if (!xdotool(env, {"getwindowgeometry", "--shell", window}, &geometry)) return -1;
  auto field = [&](const char* name) {
    const size_t at = geometry.find(std::string("\n") + name + "=");
    return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + std::strlen(name) + 2);
  };
  const std::string crop = "1x1+" + std::to_string(field("X") + x) + "+" + std::to_string(field("Y") + y);
  const ProcessResult r =
      runProcess(findOnPath("import"), {"-window", "root", "-crop", crop, "-depth", "8", "txt:-"}, 10000, &env);
  const size_t pixel = r.output.find("0,0:"), hash = r.output.find('#', pixel);
  if (r.exitCode != 0 || pixel == std::string::npos || hash == std::string::npos) return -1;
  return std::strtol(r.output.substr(hash + 1, 6).c_str(), nullptr, 16);
}

// Dark blue: the sample's message window, so the メッセージ page shows.
bool sampleWindowShown(long pixel) { return pixel >= 0 && (pixel & 0xFF) >= ((pixel >> 16) & 0xFF) + 60; }

enum class Stage { Opening, Settling, WindowPage, Turning, Turned, MessagePage, Done };

struct PageSamples {
  Stage stage = Stage::Opening;
  uint32_t since = 0;  // when the stage began
  std::string window;
  int looks = 0;  // read-backs while the page turns
  double cpu[4] = {-1, -1, -1, -1};  // ウィンドウ page from, to; メッセージ page from, to
  uint32_t wall[4] = {};
  double percent(int from, int to) const {
    const double seconds = platform::timeDiff(wall[to], wall[from]) / 1000.0;
    return seconds > 0 ? 100.0 * (cpu[to] - cpu[from]) / seconds : 0;
  }
};

// Runs the tool, samples both pages for spanMs each, and reads the page back at the end.
bool measurePages(uint32_t spanMs, PageSamples& s, long& samplePixel, std::string& why) {
  VirtualDisplay display;
  if (!display.ok()) {
    why = "no X server (Xvfb) could be started";
    return false;
  }
  const std::vector<std::string> env = display.environment();
  TempDir game;
  installDemo(game);
  auto take = [&](int pid, int i) {
    s.cpu[i] = processCpuSeconds(pid);
    s.wall[i] = platform::timeMs();
  };
  auto next = [&](Stage stage) {
    s.stage = stage;
    s.since = platform::timeMs();
  };
  auto after = [&](uint32_t ms) { return platform::timeDiff(platform::timeMs(), s.since) >= int32_t(ms); };
  const ProcessResult r = runProcessWatched(
      (game.path() / "Setting").string(), {}, 120000 + 2 * int(spanMs), 50,
      [&](int pid, const std::string&) {
        switch (s.stage) {
          case Stage::Opening: {
            std::string found;
            if (!after(200) || !xdotool(env, {"search", "--name", "^Engine Setting$"}, &found) || found.empty())
              return true;
            s.window = found.substr(0, found.find('\n'));
            xdotool(env, {"mousemove", "0", "0"});  // the pointer off the window: nothing hovered
            next(Stage::Settling);
            return true;
          }
          case Stage::Settling:
            if (!after(1500)) return true;
            take(pid, 0);
            next(Stage::WindowPage);
            return true;
          case Stage::WindowPage:
            if (!after(spanMs)) return true;
            take(pid, 1);
            xdotool(env, {"mousemove", "--window", s.window, std::to_string(kMessageTabX), std::to_string(kMessageTabY),
                          "click", "1", "mousemove", "0", "0"});
            next(Stage::Turning);
            return true;
          case Stage::Turning:
            // Read back until the page shows (a loaded machine draws late); a page that never
            // comes ends the run unmeasured.
            if (!after(250)) return true;
            if (!sampleWindowShown(windowPixel(env, s.window, kSampleWindowX, kSampleWindowY))) {
              if (++s.looks > 120) return false;
              next(Stage::Turning);
              return true;
            }
            next(Stage::Turned);
            return true;
          case Stage::Turned:
            if (!after(500)) return true;
            take(pid, 2);
            next(Stage::MessagePage);
            return true;
          case Stage::MessagePage:
            if (!after(spanMs)) return true;
            take(pid, 3);
            samplePixel = windowPixel(env, s.window, kSampleWindowX, kSampleWindowY);
            next(Stage::Done);
            return false;
          case Stage::Done:
            return false;
        }
        return false;
      },
      &env);
  if (s.stage == Stage::Turning) {
    why = "the message page did not show after a click on its tab";
    return false;
  }
  if (s.stage != Stage::Done || s.cpu[0] < 0 || s.cpu[3] < 0) {
    why = "the tool did not stay open through both pages: " + r.output.substr(0, 200) + r.errors.substr(0, 400);
    return false;
  }
  return true;
}

void BM_SettingMessagePageAgainstWindowPage(benchmark::State& state) {
  const uint32_t spanMs = benchSmokeRun() ? 500 : 8 * kReplayMs;
  for (auto _ : state) {
    PageSamples s;
    long pixel = -1;
    std::string why;
    if (!measurePages(spanMs, s, pixel, why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    // Still on the page at the end of its span.
    if (!sampleWindowShown(pixel)) {
      char text[80];
      std::snprintf(text, sizeof text, "the message page did not show (a pixel of %06lX)", pixel);
      state.SkipWithError(text);
      return;
    }
    const double window = s.percent(0, 1), message = s.percent(2, 3);
    state.counters["window_page_cpu_percent"] = window;
    state.counters["message_page_cpu_percent"] = message;
    state.counters["message_over_window"] = window > 0 ? message / window : 0;
    state.counters["replays_measured"] = double(spanMs) / kReplayMs;
  }
}
BENCHMARK(BM_SettingMessagePageAgainstWindowPage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
