// Calling a Squirrel function from the own script through a word bound by funcSqu. The VM's stack
// is as it was before on every way out, and a failed call keeps the VM; a word never reaches a VM
// that an error or `end` has closed.
#include "script_runtime/squirrel/func_squ.h"

#include "core/error_report.h"
#include "script_runtime/expression.h"
#include "script_runtime/func_bind.h"
#include "script_runtime/squirrel/squirrel_binding.h"
#include "script_runtime/squirrel/squirrel_end.h"
#include "script_runtime/squirrel/squirrel_vm.h"

namespace {

// Pushes the call's arguments; false after a report when one is neither a number nor a text.
bool pushArguments(HSQUIRRELVM v, const BoundCall& call) {
  if (SQ_FAILED(sq_reservestack(v, call.count + 1))) {
    errorc("引数の数が不正です", 1);
    return false;
  }
  for (int i = 0; i < call.count; ++i) {
    const ScriptValue& value = call.args.values[size_t(i)];
    if (value.type == 0) {
      sq_pushfloat(v, SQFloat(value.number));  // the VM's numbers are 32-bit floats
    } else if (value.type == 1) {
      sq_pushstring(v, value.text.data(), SQInteger(value.text.size()));
    } else {
      errorc("引数の型が不正です", 1);
      return false;
    }
  }
  return true;
}

void storeResult(HSQUIRRELVM v, const BoundCall& call) {
  if (call.intResult) {
    SQInteger n = 0;
    if (sq_gettype(v, -1) == OT_FLOAT) {
      SQFloat f = 0;
      sq_getfloat(v, -1, &f);
      *call.intResult = truncateToInt32(double(f));
    } else if (SQ_SUCCEEDED(sq_getinteger(v, -1, &n))) {
      *call.intResult = int32_t(uint32_t(uint64_t(n)));
    }
  } else if (call.stringResult) {
    const SQChar* s = nullptr;
    if (SQ_SUCCEEDED(sq_getstring(v, -1, &s))) {
      *call.stringResult = s;  // up to its first zero byte
    } else {
      errorc("戻り値が文字列ではありません", 1);
    }
  }
}

// Everything between fetching the function and reading its result; the caller restores the stack.
void callOn(HSQUIRRELVM v, const char* name, int kind, const BoundCall& call) {
  sq_pushroottable(v);
  sq_pushstring(v, name, -1);
  clearSquirrelPrint();
  if (SQ_FAILED(sq_get(v, -2))) {
    reportSquirrelFailure("sq_get\n");
    return;
  }
  sq_pushroottable(v);  // `this`
  if (!pushArguments(v, call)) return;
  bool ok;
  {
    SquirrelRun run;
    SquirrelBindingScope scope(v);
    clearSquirrelPrint();
    ok = SQ_SUCCEEDED(sq_call(v, call.count + 1, kind != 0 ? SQTrue : SQFalse, SQTrue));
  }
  setErrorCmd(name);  // the function's code wrote the names of the commands it called
  if (squirrelRunEnded(v, !ok)) {
    endSquirrelVM();  // no result to read, and nothing to report
    return;
  }
  if (!ok) {
    reportSquirrelFailure("sq_call\n");
    return;
  }
  if (kind != 0) storeResult(v, call);
}

}  // namespace

void cmdFuncSqu(const char* args, int length) { bindScriptFunction(args, length, "funcSqu", callSquirrelFunc); }

void callSquirrelFunc(const char* name, const char* args, int length) {
  setErrorCmd(name);
  const int kind = boundKind(name);
  BoundCall call(args, length);
  if (!prepareBoundCall(call, kind)) return;
  if (!squirrelVMUsable()) {
    errorc("Squirrel が読み込まれていません", 1);
    return;
  }
  {
    SquirrelStackTop stack(g_pSquirrelVM);
    callOn(g_pSquirrelVM, name, kind, call);
  }
  closeEndedSquirrelVM();  // `end` ran inside
}
