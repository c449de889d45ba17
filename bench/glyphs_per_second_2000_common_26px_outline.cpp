// Glyphs per second: the 2,000 most used Japanese characters rasterised at 26 px, anti-aliased,
// with an outline (style 20) and with the default message style (30: shadow, outline, gradient).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_text.h"
#include "sprite/text_object.h"

static void BM_Glyphs2000Common26px(benchmark::State& state) {
  const int style = int(state.range(0));
  CString text;
  text.Create("ＭＳ ゴシック", 26, style, 0, 0);  // an installed Japanese face stands in
  if (!text.hasFace()) {
    state.SkipWithError("no Japanese face installed");
    return;
  }
  text.setTextColor(0xFFFFFF, 0xC0C0FF, 0x000000);
  const std::vector<uint16_t> codes = commonJapaneseCodes();
  std::vector<uint32_t> cell(32 * 32);
  const GlyphTarget target{reinterpret_cast<uint8_t*>(cell.data()), 32 * 4, 32, 32};
  for (auto _ : state) {
    for (uint16_t code : codes) {
      std::fill(cell.begin(), cell.end(), 0u);
      text.drawGlyph(target, code, 0, 0);
    }
    benchmark::DoNotOptimize(cell.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(codes.size()));
  state.counters["glyphs/s"] =
      benchmark::Counter(double(state.iterations()) * double(codes.size()), benchmark::Counter::kIsRate);
  text.closeFont();
}
BENCHMARK(BM_Glyphs2000Common26px)->Arg(kStyleAntialias | kStyleOutline)->Arg(30)->Unit(benchmark::kMillisecond);
