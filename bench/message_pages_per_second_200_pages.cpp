// Pages per second of a 200-page scenario through the message line processor: four lines a page
// with ruby and punctuation, then the page end. Arg 1 draws every glyph into its texture on the
// software GL device, as the game does; arg 0 is jump mode (the layout and log alone).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_renderer.h"
#include "bench/bench_text.h"
#include "commands/backlog_state.h"
#include "savedata/save_state.h"
#include "sprite/message_layout.h"
#include "sprite/text_object.h"

namespace {

constexpr int kPages = 200;

void layoutScenario(const std::vector<std::vector<std::string>>& pages) {
  for (const std::vector<std::string>& page : pages) {
    for (size_t l = 0; l < page.size(); ++l) {
      int next = l + 1 < page.size() ? int(page[l + 1].size()) : 0, afterNext = 0;
      layoutMessLine(page[l].c_str(), int(page[l].size()), &next, &afterNext);
    }
    endBacklogPage();  // the page end of clearMess
    g_nMessLine = 0;
    g_strMessText.clearTextChars();
    g_strMessRuby.clearTextChars();
  }
}

}  // namespace

static void BM_MessagePages200(benchmark::State& state) {
  const bool draw = state.range(0) != 0;
  prepareBenchRenderer();
  setBenchScreen(1280, 720);
  gfx::GfxWindow* window = draw ? openBenchRenderer(state, 1280, 720) : nullptr;
  if (draw && !window) return;
  makeBenchMessage();
  g_nRestoreMode = draw ? 0 : 1;
  std::vector<std::vector<std::string>> pages;
  for (int p = 0; p < kPages; ++p) pages.push_back(scenarioPage(p));
  clearBacklog();
  for (auto _ : state) layoutScenario(pages);
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()) * kPages, benchmark::Counter::kIsRate);
  g_nRestoreMode = 0;
  if (window) closeBenchRenderer(window);
  else closeTextObjects();
}
BENCHMARK(BM_MessagePages200)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
