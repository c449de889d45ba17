// Own-script statements per second on a loop of 10^6 iterations (for, cal, if), with Lua 5.2 and
// Squirrel 3.1 doing the same loop beside it for a ratio. Each own-script statement keeps its CRC-32
// key, its handler and its compiled arguments between runs; the first run of the loop's statements
// pays for them.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/bench_scratch.h"
#include "bench/bench_smoke.h"
#include "bench_squirrel.h"
#include "core/archive_writer.h"
#include "core/file_access.h"
#include "core/game_title.h"
#include "script_runtime/engine_wiring.h"
#include "script_runtime/main_loop.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"

namespace {

constexpr int kIterations = 1000000;
// Four statements run per iteration: cal, if, cal (half the time) and next; count three.
constexpr int kStatementsPerIteration = 3;

std::string makeGameFolder() {
  std::string dir = benchScratchFolder().string() + "/engine-bench-loop";
  std::filesystem::create_directories(dir);
  std::string script = "for %0, 1, " + std::to_string(kIterations) +
                       "\ncal %1 += %0 \\ 3\nif (%1 > 100000) cal %1 = 0\nnext\nend\n";
  std::FILE* out = std::fopen((dir + "/script.dat").c_str(), "wb");
  std::string error;
  writeScriptContainer(out, {PackItem("script/0.txt", script)}, gameTitle(), &error);
  std::fclose(out);
  return dir + "/";
}

void BM_OwnScriptLoop(benchmark::State& state) {
  installEngineHooks();
  g_szBaseDir = makeGameFolder();
  for (auto _ : state) {
    g_nScriptSlot = g_nScriptLine = g_nStatement = g_nEndOfLine = g_bEndScript = 0;
    g_aIntVar[1] = 0;
    runScript();
    benchmark::DoNotOptimize(g_aIntVar[1]);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kIterations * kStatementsPerIteration);
  state.SetLabel("items = statements");
}
BENCHMARK(BM_OwnScriptLoop)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

void BM_LuaLoop(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  // Lua 5.2 has no integer division operator: math.floor stands for the own script's '\'.
  std::string code = "local floor = math.floor local s = 0 for i = 1, " + std::to_string(kIterations) +
         " do s = s + floor(i / 3) if s > 100000 then s = 0 end end return s";
  for (auto _ : state) {
    if (luaL_dostring(L, code.c_str()) != 0) state.SkipWithError(lua_tostring(L, -1));
    lua_settop(L, 0);
  }
  lua_close(L);
  state.SetItemsProcessed(int64_t(state.iterations()) * kIterations * kStatementsPerIteration);
}
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

void BM_SquirrelLoop(benchmark::State& state) {
  HSQUIRRELVM v = sq_open(1024);
  // Squirrel divides integers as integers, like the own script's '\'.
  const std::string code = "local s = 0; for (local i = 1; i <= " + std::to_string(kIterations) +
                           "; i++) { s += i / 3; if (s > 100000) s = 0; } return s;";
  runSquirrelChunk(state, v, code);
  sq_close(v);
  state.SetItemsProcessed(int64_t(state.iterations()) * kIterations * kStatementsPerIteration);
}
BENCHMARK(BM_SquirrelLoop)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

}  // namespace
