// Engine commands per second called from Lua: a Lua loop of 10^6 calls of a settings command with
// one result (through the Lua binding, the body and the result padding), beside the same loop
// calling a global Lua function, for the cost of the call itself, and resuming a coroutine (the
// state's resume names the coroutine it runs, for the program's end).
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <string>

#include "bench/bench_smoke.h"
#include "commands/command_registry.h"
#include "script_runtime/lua/lua_binding.h"
#include "script_runtime/lua/lua_state.h"

namespace {

constexpr int kCalls = 1000000;

void runLoop(benchmark::State& state, const std::string& prelude, const std::string& body) {
  lua_State* L = createLuaState();
  registerLuaCommands(L);
  LuaBindingScope scope(L);
  const std::string code = prelude + " local s = 0 for i = 1, " + std::to_string(kCalls) + " do s = s + " + body + " end return s";
  for (auto _ : state) {
    if (luaL_dostring(L, code.c_str()) != 0) state.SkipWithError(lua_tostring(L, -1));
    lua_settop(L, 0);
  }
  lua_close(L);
  state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}

void BM_LuaCallsEngineCommand(benchmark::State& state) {
  runLoop(state, "", "getEffectSkip()");
  state.SetLabel("items = engine commands");
}
BENCHMARK(BM_LuaCallsEngineCommand)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

void BM_LuaCallsLuaFunction(benchmark::State& state) {
  runLoop(state, "function zero() return 0 end", "zero()");
  state.SetLabel("items = Lua calls");
}
BENCHMARK(BM_LuaCallsLuaFunction)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

void BM_LuaResumesCoroutine(benchmark::State& state) {
  runLoop(state, "local co = coroutine.wrap(function() while true do coroutine.yield(0) end end)", "co()");
  state.SetLabel("items = coroutine resumes");
}
BENCHMARK(BM_LuaResumesCoroutine)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

}  // namespace
