// Runs a Squirrel chunk once per benchmark iteration: compiled once, called on the VM each time.
#pragma once
#include <benchmark/benchmark.h>
#include <squirrel.h>

#include <string>

inline void runSquirrelChunk(benchmark::State& state, HSQUIRRELVM v, const std::string& code) {
  if (SQ_FAILED(sq_compilebuffer(v, code.c_str(), SQInteger(code.size()), "loop", SQFalse))) {
    state.SkipWithError("compile");
    return;
  }
  for (auto _ : state) {
    sq_push(v, -1);
    sq_pushroottable(v);
    if (SQ_FAILED(sq_call(v, 1, SQTrue, SQFalse))) state.SkipWithError("call");
    sq_pop(v, 2);
  }
  sq_pop(v, 1);
}
