// Engine commands per second called from Squirrel: a Squirrel loop of 10^6 calls of a settings
// command with one result (through the Squirrel binding and the body), beside the same loop calling
// a Squirrel function, for the cost of the call itself.
#include <string>

#include "bench/bench_smoke.h"
#include "bench_squirrel.h"
#include "commands/command_registry.h"
#include "script_runtime/squirrel/squirrel_binding.h"
#include "script_runtime/squirrel/squirrel_vm.h"

namespace {

constexpr int kCalls = 1000000;

void runLoop(benchmark::State& state, const std::string& prelude, const std::string& body) {
  HSQUIRRELVM v = createSquirrelVM();
  registerSquirrelCommands(v);
  SquirrelBindingScope scope(v);
  const std::string code = prelude + " local s = 0; for (local i = 0; i < " + std::to_string(kCalls) +
                           "; i++) s += " + body + "; return s;";
  runSquirrelChunk(state, v, code);
  sq_close(v);
  state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}

void BM_SquirrelCallsEngineCommand(benchmark::State& state) {
  runLoop(state, "", "getEffectSkip()");
  state.SetLabel("items = engine commands");
}
BENCHMARK(BM_SquirrelCallsEngineCommand)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

void BM_SquirrelCallsSquirrelFunction(benchmark::State& state) {
  runLoop(state, "function zero() { return 0; }", "zero()");
  state.SetLabel("items = Squirrel calls");
}
BENCHMARK(BM_SquirrelCallsSquirrelFunction)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));

}  // namespace
