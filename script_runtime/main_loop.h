// The main script loop: the engine's start-up, the walk over the running script statement by
// statement, and the shutdown.
#pragma once

// Returns 1 after a complete run (the shutdown has run), 0 when the start-up failed.
int runScript();
// Empties the call and loop stacks, the defsub map and the per-run lists of the commands.
void resetScriptState();
