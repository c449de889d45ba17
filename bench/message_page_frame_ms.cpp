// Frame time with a full message page (four lines of 28 characters at 28 px, with ruby) against
// the same frame without text, drawn through drawScene into 1280x720 on the software GL device.
// The difference is what the message text adds to a frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_renderer.h"
#include "bench/bench_smoke.h"
#include "bench/bench_text.h"
#include "display/sprite_drawing.h"
#include "sprite/message_layout.h"
#include "sprite/message_reveal.h"
#include "sprite/text_object.h"

static void BM_FrameWithMessagePage(benchmark::State& state) {
  const bool withText = state.range(0) != 0;
  prepareBenchRenderer();
  setBenchScreen(1280, 720);
  gfx::GfxWindow* window = openBenchRenderer(state, 1280, 720);
  if (!window) return;
  makeBenchMessage();
  if (withText) {
    const std::vector<std::string> page = scenarioPage(7);
    for (const std::string& line : page) {
      int next = 1, afterNext = 0;
      layoutMessLine(line.c_str(), int(line.size()), &next, &afterNext);
    }
    finishMessageReveal();
  }
  g_nWindowVisible = 2;
  GpuFence fence;
  for (auto _ : state) {
    g_pD3DDevice->setRenderTarget(0, g_pRenderTarget);
    g_pD3DDevice->clear(0, nullptr, gfx::CLEAR_TARGET, 0xFF203040u, 1.0f, 0);
    drawScene(0, &g_pRenderTarget);
    fence.wait(g_pRenderTarget);
  }
  state.counters["characters"] = double(g_strMessText.charCount + g_strMessRuby.charCount);
  g_nWindowVisible = 0;
  closeBenchRenderer(window);
}
BENCHMARK(BM_FrameWithMessagePage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(benchMinTime(2.0));
