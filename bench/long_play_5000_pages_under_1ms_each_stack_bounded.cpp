// A long play of 5,000 pages, each pushed onto the rollback stack with pushSave 1: the time per page
// (the push, and the stack rewrite once per batch of pages out of reach; the target is under 1 ms)
// and the stack and slot at the end, which stay those of the 200 pages the backlog can go back to.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/bench_scratch.h"
#include "bench/bench_smoke.h"
#include "savedata/data_container.h"
#include "savedata/save_files.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "support/long_play.h"

namespace {

void BM_LongPlay5000Pages(benchmark::State& state) {
  const int pages = benchCount(5000, 300);
  const std::filesystem::path dir = benchScratchFolder() / "bench_long_play";
  std::filesystem::create_directories(dir);
  g_szSaveFolder = dir.string() + "/";
  size_t sections = 0, slotBytes = 0;
  for (auto _ : state) {
    startLongPlay();
    for (int i = 0; i < pages; ++i) showPlayPage(i);
    state.PauseTiming();
    sections = splitStackSections(g_strSaveStack).size();
    makeSave();
    saveSave(1, 1);
    slotBytes = size_t(std::filesystem::file_size(dir / "save001.dat"));
    endLongPlay();
    state.ResumeTiming();
  }
  state.counters["pages_per_s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["sections"] = double(sections);
  state.counters["slot_KiB"] = double(slotBytes) / 1024.0;
  g_szSaveFolder.clear();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LongPlay5000Pages)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

}  // namespace
