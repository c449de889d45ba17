// Latency of eventWait from a mouse click arriving at the game window (an SDL event pushed by
// another thread, as the desktop delivers it) to the command's return with that click, while the
// script waits in the usual loop of eventWait and draw2. The figure to beat is one frame period
// (16.7 ms at 60 Hz).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "bench/bench_smoke.h"
#include "commands/frame_commands.h"
#include "display/input.h"
#include "display/main_window.h"
#include "display/screen_modes.h"
#include "platform/window/message_pump.h"
#include "platform/window/window.h"
#include "platform/window/window_sdl.h"
#include "savedata/settings_store.h"
#include "script_runtime/engine_wiring.h"

namespace {

// The high-resolution counter in milliseconds.
double nowMs() { return double(SDL_GetPerformanceCounter()) * 1000.0 / double(SDL_GetPerformanceFrequency()); }

// Pushes one click after a delay each time it is asked; the push time is the start of the wait.
class ClickInjector {
 public:
  explicit ClickInjector(uint32_t windowId) : windowId_(windowId), thread_([this] { run(); }) {}
  ~ClickInjector() {
    {
      std::lock_guard<std::mutex> g(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void clickAfter(int micros) {
    std::lock_guard<std::mutex> g(lock_);
    delay_ = micros;
    pushed_ = false;
    asked_ = true;
    wake_.notify_all();
  }
  bool pushed(double* at) const {
    if (!pushed_.load()) return false;
    *at = pushedAt_;
    return true;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
      wake_.wait(g, [this] { return asked_ || stop_; });
      if (stop_) return;
      asked_ = false;
      const int delay = delay_;
      g.unlock();
      const double wakeAt = nowMs() + delay / 1000.0;
      while (nowMs() < wakeAt) std::this_thread::yield();
      SDL_Event e{};
      e.type = SDL_MOUSEBUTTONDOWN;
      e.button.windowID = windowId_;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = SDL_PRESSED;
      e.button.clicks = 1;
      e.button.x = 100;
      e.button.y = 100 + platform::menuStripHeight(g_hWnd);
      pushedAt_ = nowMs();
      SDL_PushEvent(&e);
      pushed_ = true;
      g.lock();
    }
  }
  uint32_t windowId_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool asked_ = false, stop_ = false;
  int delay_ = 0;
  std::atomic<bool> pushed_{false};
  double pushedAt_ = 0;
  std::thread thread_;
};

void BM_EventWaitClickLatency(benchmark::State& state) {
  installEngineHooks();
  if (!platform::initVideo() || !initWindowExtras() || !setScreenSize(1280, 720, 1)) {
    state.SkipWithError("no window");
    return;
  }
  applyScreenMode(1, 1, 0);
  g_nSystemActive |= 2;
  ClickInjector injector(SDL_GetWindowID(platform::getSdlWindow(g_hWnd)));
  std::mt19937 random(7);
  std::vector<double> latencies;
  for (auto _ : state) {
    MSG m;
    while (platform::peekMessage(m, true)) {
    }
    injector.clickAfter(int(random() % 3000));
    int button = 0, code = 0, kind = 0;
    for (;;) {
      pollEventInput(&button, &code, &kind, 0, nullptr);
      if (code == 1 && kind == 2) break;
      bodyDraw2(nullptr);  // the script's idle frame: sleeps a millisecond
    }
    const double returned = nowMs();
    double pushedAt = 0;
    while (!injector.pushed(&pushedAt)) {
    }
    const double ms = returned - pushedAt;
    state.SetIterationTime(ms / 1000.0);
    latencies.push_back(ms);
  }
  std::sort(latencies.begin(), latencies.end());
  double total = 0;
  for (double ms : latencies) total += ms;
  if (!latencies.empty()) {
    state.counters["mean_ms"] = total / double(latencies.size());
    state.counters["p95_ms"] = latencies[latencies.size() * 95 / 100];
    state.counters["worst_ms"] = latencies.back();
  }
  state.counters["frame_ms"] = 1000.0 / 60.0;
  destroyMainWindow();
  platform::shutdownVideo();
}
BENCHMARK(BM_EventWaitClickLatency)->UseManualTime()->Iterations(benchIterations(200))->Unit(benchmark::kMillisecond);

}  // namespace
