// The main script loop: the engine's start-up, the walk over the running script statement by
// statement, and the shutdown.
#pragma once
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "script_runtime/script_slot.h"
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
// 1 when the shutdown of the last run could not write the settings file (reported): the player's
// settings of the run are lost.
extern int g_bSettingsUnsaved;
// The end's writing of the running run (its settings, and its read flags at a signal), done by the
// signal watcher while the main thread is held in a call that does not come back; nothing once the
// run's own end has written them, or outside a run.
void writeRunEndInStead();
// Empties the call and loop stacks, the defsub map and the per-run lists of the commands.
void resetScriptState();

// The statement steps the loop is made of, for another program running a start script with a
// command map of its own (the settings tool).
using CommandMap = std::unordered_map<uint32_t, CommandHandler>;
// The running slot's statement at index `statement` of line, its word's key made on first use and
// kept with it.
StatementCache& keyedStatement(LineView line, size_t statement);
// Runs a command word: the given command map, then the defsub words, then the words bound to Lua and
// Squirrel functions; any other word is reported as "未対応の命令です". True when the word was in the
// map (only those end the loop at once).
bool dispatchCommand(const CommandMap& commands, std::string_view word, std::string_view args,
                     StatementCache& cache);
// While a `for` with an empty range skips statements: counts nested `for`s and ends the skip at the
// `next` that matches (key is the word's key).
void countSkippedWord(int& nesting, uint32_t key);
// The step after a statement: the script change, load or label call that the statement requested.
void carryOutScriptRequests();

// Puts the position, the if states, the variables, the labels and the backlog back as a fresh
// process has them (for runs of many games in one process: the tests and the fuzzing targets).
void resetInterpreterState();
