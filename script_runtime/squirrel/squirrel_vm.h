// The engine's one Squirrel VM: its creation with the standard libraries and the system functions,
// the print buffer its reports are collected in, running a Squirrel file, and the VM's end.
#pragma once
#include <squirrel.h>

#include <string>

class ScriptPositionSource;

#include "script_runtime/script_machines.h"

// g_pSquirrelVM (script_machines.h) is none until the first loadSqu, and none again once an error
// or `end` has closed the VM; plug-ins read it through getVMSquirrel (core/exports.h).

// Everything the VM printed since it was last emptied (its print and error output, a deep call stack
// shortened), at most kSquirrelPrintSize - 1 bytes; longer output is cut before the first character
// that does not fit whole.
constexpr size_t kSquirrelPrintSize = 1024;
extern char g_szSquirrelPrint[kSquirrelPrintSize];
void clearSquirrelPrint();

// A new VM with a stack of 1024 slots, squirrelPrint and squirrelErrorPrint as its print and error
// functions, the io, blob, math, system and string libraries, the standard error handlers and the
// 34 system functions in the root table.
HSQUIRRELVM createSquirrelVM();
// The VM's print function: to the console, and (each print cut to at most 255 bytes of whole
// characters) into g_szSquirrelPrint.
void squirrelPrint(HSQUIRRELVM v, const SQChar* format, ...);
// The VM's error function (the compiler's and the error handler's reports, printed piece by piece):
// into g_szSquirrelPrint as squirrelPrint does, and kept whole for reportSquirrelFailure; a call
// stack of more than 11 levels keeps its first and last 5 (CallStackShortener).
void squirrelErrorPrint(HSQUIRRELVM v, const SQChar* format, ...);
// Reports a failed compile or call: head followed by g_szSquirrelPrint, through errorc with the box;
// the console gets what the error function printed since the buffer was emptied, in one piece.
void reportSquirrelFailure(const std::string& head);

// Runs a Squirrel file (archives first, then the disk) on v. With bind set the Squirrel binding is
// in place while it runs and the caller's afterwards. A compile or run-time error is reported and
// ends the VM. The stack is as it was before when the run returns.
void runSquirrelFile(HSQUIRRELVM v, const char* path, int bind);

// Ends the VM: it is closed (and the holder cleared) once no run of the engine is inside it.
void endSquirrelVM();
// Closes an ended VM when no run is inside it; the next loadSqu then makes a fresh one.
void closeEndedSquirrelVM();
// True while the VM is usable: it exists and has not been ended.
bool squirrelVMUsable();

// Counts a run of the engine inside the VM (a file or a bound function) for its lifetime.
class SquirrelRun {
 public:
  SquirrelRun();
  ~SquirrelRun();
  SquirrelRun(const SquirrelRun&) = delete;
  SquirrelRun& operator=(const SquirrelRun&) = delete;
};

// Restores the VM's stack top on every way out of a scope.
class SquirrelStackTop {
 public:
  explicit SquirrelStackTop(HSQUIRRELVM v) : v_(v), top_(sq_gettop(v)) {}
  ~SquirrelStackTop();
  SquirrelStackTop(const SquirrelStackTop&) = delete;
  SquirrelStackTop& operator=(const SquirrelStackTop&) = delete;

 private:
  HSQUIRRELVM v_;
  SQInteger top_;
};

// The call levels of the bound VM as the error report prints them.
const ScriptPositionSource* squirrelPositionSource();
