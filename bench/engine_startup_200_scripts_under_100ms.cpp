// Start-up of the main loop on a game of 200 scripts and 20,000 lines: reading the container's
// index, unpacking every script and scanning its labels, until the first statement runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_scratch.h"
#include "core/archive_writer.h"
#include "core/file_access.h"
#include "core/game_title.h"
#include "script_runtime/main_loop.h"
#include "script_runtime/script_state.h"

namespace {

// 100 lines a script: labels, statements, and text blocks of two message lines.
std::string makeScript(int n) {
  std::string s;
  for (int line = 0; line < 100; line += 10) {
    s += "*s" + std::to_string(n) + "_" + std::to_string(line) + "\n";
    s += "cal %0 += 1 : if (%0 > 3) cal %1 = %0 * 2\n";
    s += "for %2, 1, 3 : cal $0 = $0 + 'abc' : next\n";
    s += "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD message text of the block\n";
    s += "\x82\xB3\x82\xE6\x82\xA4\x82\xC8\x82\xE7 second line of the block\n\n";
    s += "gosub *s" + std::to_string(n) + "_" + std::to_string(line) + "\n";
    s += "string text = 'some words', more = 'other words'\n";
    s += "int value = 12345\n";
    s += "goto *s" + std::to_string(n) + "_0\n";
  }
  return s;
}

void BM_StartUp200Scripts(benchmark::State& state) {
  std::string dir = benchScratchFolder().string() + "/engine-bench-startup";
  std::filesystem::create_directories(dir);
  std::vector<PackItem> items{PackItem("script/0.txt", "end\n")};
  for (int i = 1; i < 200; ++i) items.emplace_back("script/ch" + std::to_string(i) + ".txt", makeScript(i));
  std::FILE* out = std::fopen((dir + "/script.dat").c_str(), "wb");
  std::string error;
  writeScriptContainer(out, items, gameTitle(), &error);
  std::fclose(out);
  g_szBaseDir = dir + "/";
  for (auto _ : state) {
    g_nScriptSlot = g_nScriptLine = g_nStatement = g_nEndOfLine = g_bEndScript = 0;
    runScript();  // loads, scans 200 scripts, runs `end`, shuts down
  }
  state.SetLabel("200 scripts, 20,000 lines");
}
BENCHMARK(BM_StartUp200Scripts)->Unit(benchmark::kMillisecond);

}  // namespace
