// CPU taken by the bundled demo while its first story page waits for a click (music playing, the
// wait mark bobbing for its first seconds and then resting): the share of one core, to stay within
// 3 %. Beside it, the title screen waiting the same way, which draws nothing and plays nothing, the
// sound scene's bell reached in skip mode, which rests while its button waits: its sounds start in
// its first second, then only its time bar steps; and the quit question over a page and over the
// movie scene, whose movie and spinner stop under it: the movie's within 2.5 times the page's.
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

// The wait mark bobs for this long after the page shows, then rests (script/scene_text.txt); the
// bell's delayed sounds have started by then (script/scene_sound.txt).
constexpr uint32_t kBobbingMs = 1000;

// A change to one of the demo's staged scripts before it is packed again: the text `from` becomes `to`.
struct ScriptEdit {
  const char* file;
  const char* from;
  const char* to;
};

// The demo as the build lays it out, with its settings file holding `settings`; with edits, its
// scripts packed again from the build's staged scripts with those changes (such as a start script
// that goes to the story's first page at once instead of to the title).
bool installWaitingDemo(const TempDir& game, const std::vector<ScriptEdit>& edits, const std::string& settings) {
  installDemo(game);
  fs::create_directories(game.path() / "save");
  if (saveDataZlib(game.file("save/setting.dat").c_str(), 1, "Interpolation=0\n" + settings) != 0) return false;
  if (edits.empty()) return true;
  TempDir source;
  std::error_code ec;
  fs::copy(fs::path(ENGINE_DEMO_SCRIPT_DIR), source.path() / "script", fs::copy_options::recursive, ec);
  if (ec) return false;
  for (const ScriptEdit& edit : edits) {
    const std::string file = std::string("script/") + edit.file;
    std::string text = TempDir::read(source.file(file));
    const size_t at = text.find(edit.from);
    if (at == std::string::npos) return false;
    text.replace(at, std::string(edit.from).size(), edit.to);
    source.write(file, text);
  }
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

// CPU and wall time sampled from the moment the screen waits: at its start, after its first second
// (the page's mark bobbing, the bell's sounds starting) and at the end of the measured time.
struct WaitSamples {
  double cpu[3] = {-1, -1, -1};
  uint32_t wall[3] = {0, 0, 0};
  int taken = 0;
  double percent(int from, int to) const {
    const double wall = platform::timeDiff(this->wall[to], this->wall[from]) / 1000.0;
    return wall > 0 ? 100.0 * (cpu[to] - cpu[from]) / wall : 0;
  }
};

// What one case runs: the demo's edits and settings, the mark of the screen that waits, and how long
// it is measured (the bell goes on by itself after five seconds).
struct WaitingScreen {
  std::vector<ScriptEdit> edits;
  std::string settings;
  std::string mark;
  uint32_t waitMs;
};

// Runs the demo until the screen's mark shows and then for its time more, sampling its CPU time.
bool measureWait(const WaitingScreen& screen, WaitSamples& samples, std::string& why) {
  TempDir game;
  if (!installWaitingDemo(game, screen.edits, screen.settings)) {
    why = "the demo is not built, or its scripts could not be packed again";
    return false;
  }
  const std::vector<std::string> env = programEnvironment();
  const uint32_t offsets[3] = {0, kBobbingMs, screen.waitMs};
  const ProcessResult r = runProcessWatched(
      (game.path() / "Release").string(), {}, 120000, 20,
      [&](int pid, const std::string& output) {
        if (samples.taken == 0 && output.find(screen.mark) == std::string::npos) return true;
        const uint32_t now = platform::timeMs();
        if (samples.taken > 0 && platform::timeDiff(now, samples.wall[0]) < int32_t(offsets[samples.taken])) return true;
        samples.cpu[samples.taken] = processCpuSeconds(pid);
        samples.wall[samples.taken] = now;
        return ++samples.taken < 3;
      },
      &env);
  if (samples.taken < 3 || samples.cpu[0] < 0 || samples.cpu[2] < 0) {
    why = "the demo never waited long enough on " + screen.mark + ": " + r.output.substr(0, 200) + r.errors.substr(0, 400);
    return false;
  }
  return true;
}

void waitingScreen(benchmark::State& state, const WaitingScreen& screen, const char* firstSecond) {
  for (auto _ : state) {
    WaitSamples samples;
    std::string why;
    if (!measureWait(screen, samples, why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    state.counters["cpu_percent_of_a_core"] = samples.percent(0, 2);
    state.counters[firstSecond] = samples.percent(0, 1);
    state.counters["at_rest_percent"] = samples.percent(1, 2);
  }
}

uint32_t restMs() { return benchSmokeRun() ? kBobbingMs + 500 : 20000; }

// The start script goes to the story's first page instead of the title.
constexpr ScriptEdit kToStory = {"0.txt", "\ngoto *title", "\ngoto *story"};

// The first page of the story: the music plays, the mark bobs and then rests.
void BM_DemoWaitingPage(benchmark::State& state) {
  waitingScreen(state, {{kToStory}, "", "<page 1>", restMs()}, "while_bobbing_percent");
}
BENCHMARK(BM_DemoWaitingPage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The title screen: nothing moves or plays; what any waiting screen costs on this machine (its two
// spans are the same lengths as the page's, for comparison).
void BM_DemoWaitingTitle(benchmark::State& state) {
  waitingScreen(state, {{}, "", "<title>", restMs()}, "while_bobbing_percent");
}
BENCHMARK(BM_DemoWaitingTitle)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The sound scene's bell, reached in skip mode from the story's first page (the settings skip unread
// pages too): skip mode rests while the button waits. In its first second it is drawn and its sound
// effect and voice start (skip mode brought the bell before their delays ran out); afterwards the
// music and the voice play and only the time bar changes, once a second, up to 4.5 s, before the
// bell goes on by itself.
void BM_DemoWaitingBellInSkipMode(benchmark::State& state) {
  const ScriptEdit skipFromPageOne = {"scene_text.txt", "\nsetWindowVisible 3\n",
                                      "\nsetWindowVisible 3\nif (%pages_shown == 0) setSkip 1\n"};
  const uint32_t waitMs = benchSmokeRun() ? kBobbingMs + 500 : 4500;
  waitingScreen(state, {{kToStory, skipFromPageOne}, "AlreadyReadSkip=1\n", "<bell>", waitMs}, "sounds_starting_percent");
}
BENCHMARK(BM_DemoWaitingBellInSkipMode)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The window's close box asks first (ConfirmExit), and nobody answers: the question's box waits over
// the screen it came from, and the screen's scene is held under it.
const char* const kConfirmExit = "ConfirmExit=1\n";

// The quit question over the story's first page, raised as the page starts waiting (the music plays
// on under it, the page's fade ends in its first second).
void BM_DemoQuitQuestionOverPage(benchmark::State& state) {
  const ScriptEdit askOnPageOne = {"scene_text.txt", "\nmark 'page ' + $(%pages_shown)\n",
                                   "\nmark 'page ' + $(%pages_shown)\nif (%pages_shown == 1) gosub *close_request\n"};
  waitingScreen(state, {{kToStory, askOnPageOne}, kConfirmExit, "<quit?>", restMs()}, "first_second_percent");
}
BENCHMARK(BM_DemoQuitQuestionOverPage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The quit question over the movie scene, started at once, raised 1.5 s into the movie while the
// spinner beside it turns: neither plays on under the question.
void BM_DemoQuitQuestionOverMovie(benchmark::State& state) {
  const ScriptEdit toMovie = {"0.txt", "\ngoto *title", "\ngoto *scene_movie"};
  const ScriptEdit askInMovie = {"scene_movie.txt", "\nsp_exist 60, %42\n",
                                 "\nif (%44 == 1) cal %44 = 2 : gosub *close_request\nsp_exist 60, %42\n"};
  waitingScreen(state, {{toMovie, askInMovie}, kConfirmExit, "<quit?>", restMs()}, "first_second_percent");
}
BENCHMARK(BM_DemoQuitQuestionOverMovie)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
