// The program's end inside a Squirrel run: once a signal asks the program to end, every VM stops at
// its next backward jump or call and every engine call ends the run instead of running, so the run
// returns to the engine, which ends.
#pragma once
#include <squirrel.h>

// What a native closure returns to end the run of v: the engine's VM, called straight from the
// engine, is suspended where it stands (no try/catch of the script can hold that); deeper, the end
// is thrown, and every later engine call throws it again.
SQInteger raiseSquirrelEnd(HSQUIRRELVM v);
// True when the run of v that just returned (failed or not) was ended by the program's end: the
// engine then ends the VM without a report.
bool squirrelRunEnded(HSQUIRRELVM v, bool failed);
