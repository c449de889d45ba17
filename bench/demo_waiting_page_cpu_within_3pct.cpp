// CPU taken by the bundled demo while its first story page waits for a click (music playing, the
// wait mark bobbing for its first seconds and then resting): the share of one core, to stay within
// 3 %. Beside it, the title screen waiting the same way, which draws nothing and plays nothing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_smoke.h"
#include "platform/os/clock.h"
#include "savedata/data_container.h"
#include "support/demo_folder.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The wait mark bobs for this long after the page shows, then rests (script/scene_text.txt).
constexpr uint32_t kBobbingMs = 1000;

// The demo as the build lays it out; with `toStory` its start script goes to the story's first page
// at once instead of to the title (a script container packed from the build's staged scripts).
bool installWaitingDemo(const TempDir& game, bool toStory) {
  installDemo(game);
  fs::create_directories(game.path() / "save");
  if (saveDataZlib(game.file("save/setting.dat").c_str(), 1, "Interpolation=0\n") != 0) return false;
  if (!toStory) return true;
  TempDir source;
  std::error_code ec;
  fs::copy(fs::path(ENGINE_DEMO_SCRIPT_DIR), source.path() / "script", fs::copy_options::recursive, ec);
  std::string start = TempDir::read(source.file("script/0.txt"));
  const std::string toTitle = "\ngoto *title", toFirstPage = "\ngoto *story";
  const size_t at = start.find(toTitle);
  if (ec || at == std::string::npos) return false;
  start.replace(at, toTitle.size(), toFirstPage);
  source.write("script/0.txt", start);
  const ProcessResult packed = runProcess(ENGINE_BIN_DIR "/pack",
                                          {"scripts", game.file("script.dat"), source.path().string(), "script"});
  return packed.exitCode == 0;
}

// The program's environment: a display where there is one (else SDL's offscreen driver), and a sound
// device that plays at the real rate where none is named, as on a player's machine.
std::vector<std::string> programEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) env.emplace_back("SDL_VIDEODRIVER=offscreen");
  if (!std::getenv("SDL_AUDIODRIVER")) env.emplace_back("SDL_AUDIODRIVER=dummy");
  return env;
}

// CPU and wall time sampled from the moment the screen waits: at its start, after the bobbing and at
// the end of the measured time.
struct WaitSamples {
  double cpu[3] = {-1, -1, -1};
  uint32_t wall[3] = {0, 0, 0};
  int taken = 0;
  double percent(int from, int to) const {
    const double wall = platform::timeDiff(this->wall[to], this->wall[from]) / 1000.0;
    return wall > 0 ? 100.0 * (cpu[to] - cpu[from]) / wall : 0;
  }
};

// Runs the demo until `mark` shows and then for waitMs more, sampling its CPU time.
bool measureWait(bool toStory, const std::string& mark, uint32_t waitMs, WaitSamples& samples, std::string& why) {
  TempDir game;
  if (!installWaitingDemo(game, toStory)) {
    why = "the demo is not built, or its start script could not be packed again";
    return false;
  }
  const std::vector<std::string> env = programEnvironment();
  const uint32_t offsets[3] = {0, kBobbingMs, waitMs};
  const ProcessResult r = runProcessWatched(
      (game.path() / "Release").string(), {}, 120000, 20,
      [&](int pid, const std::string& output) {
        if (samples.taken == 0 && output.find(mark) == std::string::npos) return true;
        const uint32_t now = platform::timeMs();
        if (samples.taken > 0 && platform::timeDiff(now, samples.wall[0]) < int32_t(offsets[samples.taken])) return true;
        samples.cpu[samples.taken] = processCpuSeconds(pid);
        samples.wall[samples.taken] = now;
        return ++samples.taken < 3;
      },
      &env);
  if (samples.taken < 3 || samples.cpu[0] < 0 || samples.cpu[2] < 0) {
    why = "the demo never waited long enough on " + mark + ": " + r.output.substr(0, 200) + r.errors.substr(0, 400);
    return false;
  }
  return true;
}

void waitingScreen(benchmark::State& state, bool toStory, const std::string& mark) {
  const uint32_t waitMs = benchSmokeRun() ? kBobbingMs + 500 : 20000;
  for (auto _ : state) {
    WaitSamples samples;
    std::string why;
    if (!measureWait(toStory, mark, waitMs, samples, why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    state.counters["cpu_percent_of_a_core"] = samples.percent(0, 2);
    state.counters["while_bobbing_percent"] = samples.percent(0, 1);
    state.counters["at_rest_percent"] = samples.percent(1, 2);
  }
}

// The first page of the story: the music plays, the mark bobs and then rests.
void BM_DemoWaitingPage(benchmark::State& state) { waitingScreen(state, true, "<page 1>"); }
BENCHMARK(BM_DemoWaitingPage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The title screen: nothing moves or plays; what any waiting screen costs on this machine (its two
// spans are the same lengths as the page's, for comparison).
void BM_DemoWaitingTitle(benchmark::State& state) { waitingScreen(state, false, "<title>"); }
BENCHMARK(BM_DemoWaitingTitle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
