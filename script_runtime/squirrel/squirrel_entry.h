// The Squirrel entry of a command around its one body: a native closure that returns what the
// command's result count says, never a value the body did not push.
//
// What a Squirrel script receives from a command of `Results` results:
//   0          null.
//   1          the one value (a list result, such as split's, is that array), or null when the body
//              pushed nothing (it stopped at an error).
//   2 or more  one array of exactly `Results` values in the command's result order, padded with
//              null when the body stopped after some; null when it pushed nothing at all (an error,
//              or an event wait that met the quit message).
#pragma once
#include <squirrel.h>

#include "script_runtime/machine_life.h"
#include "script_runtime/script_binding.h"
#include "script_runtime/squirrel/squirrel_end.h"

// Turns what the body left above `base` into the call's return value; 1 when there is one.
SQInteger finishSquirrelCall(HSQUIRRELVM v, SQInteger base, int results);

// Once the program is asked to end, a command neither starts nor returns into the script: the run
// is ended instead (squirrel_end.h), before the body or after it, never inside it.
template <CommandBody Body, int Results>
SQInteger squirrelEntry(HSQUIRRELVM v) {
  if (machineRunEnding()) return raiseSquirrelEnd(v);
  const SQInteger base = sq_gettop(v);
  Body(v);
  if (machineRunEnding()) return raiseSquirrelEnd(v);
  return finishSquirrelCall(v, base, Results);
}
