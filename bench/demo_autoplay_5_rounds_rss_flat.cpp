// The bundled demo played through in auto play five times in a row by one engine process (the title
// comes back after each ending): the peak and final resident memory of every round, which after the
// first round must not grow.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_smoke.h"
#include "savedata/data_container.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// What the demo prints at the end of each round (the console speaks UTF-8).
const std::string kRoundEnd = "\xE5\x91\xA8\xE5\x9B\x9E\xE3\x81\xAE\xE7\xB5\x82\xE3\x82\x8F\xE3\x82\x8A";

// The demo game as the build lays it out beside the program, asked to play `rounds` rounds.
bool installDemo(const TempDir& game, int rounds) {
  std::error_code ec;
  for (const char* file : {"script.dat", "arc0.dat", "arc1.dat", "save.dat"})
    fs::copy_file(fs::path(ENGINE_BIN_DIR) / file, game.path() / file, ec);
  for (const char* folder : {"lua", "squirrel", "sound"})
    fs::copy(fs::path(ENGINE_BIN_DIR) / folder, game.path() / folder, fs::copy_options::recursive, ec);
  fs::create_symlink(fs::path(ENGINE_BIN_DIR) / "Release", game.path() / "Release", ec);
  fs::create_directory_symlink(fs::path(ENGINE_BIN_DIR) / "plugin", game.path() / "plugin", ec);
  fs::create_directories(game.path() / "save", ec);
  fs::create_directories(game.path() / "shots", ec);
  if (saveDataZlib(game.file("save/setting.dat").c_str(), 1, "Interpolation=0\n") != 0) return false;
  game.write("autoplay.txt", (game.path() / "shots").string() + "/||" + std::to_string(rounds));
  return fs::exists(game.path() / "script.dat");
}

// A kB figure of /proc/<pid>/status ("VmRSS", "VmHWM"), 0 when unreadable.
double statusMegabytes(int pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, field.size() + 1, field + ":") != 0) continue;
    std::istringstream value(line.substr(field.size() + 1));
    double kb = 0;
    value >> kb;
    return kb / 1024.0;
  }
  return 0;
}

// Starts the peak (VmHWM) again from the present resident size.
void resetPeak(int pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

struct Round {
  double peakMb = 0, finalMb = 0;
};

// Samples the program every few milliseconds; at each round's end takes its peak and final size.
// `end` ends a round as the demo's round end does (the smoke run's title screen).
class RoundMeter {
 public:
  explicit RoundMeter(std::string end) : end_(std::move(end)) {}
  void operator()(int pid, const std::string& output) {
    const double rss = statusMegabytes(pid, "VmRSS");
    sampledPeak_ = std::max(sampledPeak_, rss);
    for (size_t at = output.find(end_, seen_); at != std::string::npos; at = output.find(end_, seen_)) {
      seen_ = at + end_.size();
      rounds.push_back({std::max(sampledPeak_, statusMegabytes(pid, "VmHWM")), rss});
      resetPeak(pid);
      sampledPeak_ = rss;
    }
  }
  std::vector<Round> rounds;

 private:
  std::string end_;
  size_t seen_ = 0;
  double sampledPeak_ = 0;
};

void BM_DemoAutoplayRoundsRss(benchmark::State& state) {
  // The smoke run stops the program at the title screen: a whole round takes half a minute.
  const int rounds = benchCount(5, 1);
  for (auto _ : state) {
    TempDir game;
    if (!installDemo(game, rounds)) {
      state.SkipWithError("the demo is not built");
      return;
    }
    RoundMeter meter(benchSmokeRun() ? "[title]" : kRoundEnd);
    const ProcessResult r =
        runProcessWatched((game.path() / "Release").string(), {}, rounds * 180000, 5,
                          [&meter, rounds](int pid, const std::string& out) {
                            meter(pid, out);
                            return !benchSmokeRun() || meter.rounds.size() < static_cast<size_t>(rounds);
                          });
    if ((r.exitCode != 0 && !benchSmokeRun()) || meter.rounds.size() != static_cast<size_t>(rounds)) {
      state.SkipWithError(("the demo did not play its rounds: " + r.errors.substr(0, 400)).c_str());
      return;
    }
    for (size_t i = 0; i < meter.rounds.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      state.counters["round" + n + "_peak_MB"] = meter.rounds[i].peakMb;
      state.counters["round" + n + "_final_MB"] = meter.rounds[i].finalMb;
    }
    // Growth from the second round on: the first one fills the caches the later ones reuse.
    const Round& second = meter.rounds[std::min<size_t>(1, meter.rounds.size() - 1)];
    const Round& last = meter.rounds.back();
    state.counters["growth_final_MB"] = last.finalMb - second.finalMb;
    state.counters["growth_peak_MB"] = last.peakMb - second.peakMb;
  }
}
BENCHMARK(BM_DemoAutoplayRoundsRss)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
