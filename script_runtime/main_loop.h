// The main script loop: the engine's start-up, the walk over the running script statement by
// statement, and the shutdown.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "script_runtime/script_state.h"

// Bounds on a run of a script nobody vouches for (the fuzzing targets set them; the programs never
// do): the statements a run may still carry out before it ends as at the script's end (below 0: no
// bound), and a filter that may drop commands from the map once they are registered.
struct ScriptRunLimits {
  int64_t statementBudget = -1;
  void (*filterCommands)(std::unordered_map<uint32_t, CommandHandler>& map) = nullptr;
};
extern ScriptRunLimits g_scriptRunLimits;

// Returns 1 after a complete run (the shutdown has run), 0 when the start-up failed.
int runScript();
// Empties the call and loop stacks, the defsub map and the per-run lists of the commands.
void resetScriptState();
// Puts the position, the if states, the variables, the labels and the backlog back as a fresh
// process has them (for runs of many games in one process: the tests and the fuzzing targets).
void resetInterpreterState();
