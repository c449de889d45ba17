// Ending a Squirrel run at the program's end: the library's interruption stops a loop that calls
// nothing; an engine call suspends the engine's VM where it allows one, else throws a marker.
#include "script_runtime/squirrel/squirrel_end.h"

#include "script_runtime/machine_life.h"
#include "script_runtime/script_machines.h"

namespace {

const char kEndMarker = 0;

}  // namespace

SQInteger raiseSquirrelEnd(HSQUIRRELVM v) {
  // The VM is closing: the error handler's print of the end and its call stack would be noise.
  sq_setprintfunc(v, sq_getprintfunc(v), nullptr);
  if (v == g_pSquirrelVM) {
    const SQRESULT suspended = sq_suspendvm(v);  // refused below a native call of the script
    if (suspended != SQ_ERROR) return suspended;
  }
  sq_pushuserpointer(v, const_cast<char*>(&kEndMarker));
  return sq_throwobject(v);
}

void interruptSquirrelRuns() { sq_setinterrupt(SQTrue); }

void resumeSquirrelRuns() {
  if (platform::endSignal() == 0) sq_setinterrupt(SQFalse);
}

bool squirrelRunEnded(HSQUIRRELVM v, bool failed) {
  return sq_getvmstate(v) == SQ_VMSTATE_SUSPENDED || (failed && machineRunEnding());
}
