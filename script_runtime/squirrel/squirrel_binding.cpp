// The Squirrel column of the script binding. Argument i is stack index i + 1 (index 1 is `this`).
// Numbers are the VM's 64-bit integers (the low 32 bits kept, as a 32-bit build would hold them)
// or 32-bit floats (truncated toward zero like the own script's); reading past the arguments, or a
// value of another type, gives 0 and an empty text.
#include "script_runtime/squirrel/squirrel_binding.h"

#include "script_runtime/expression.h"
#include "script_runtime/squirrel/squirrel_vm.h"

namespace {

HSQUIRRELVM V(ScriptContext c) { return static_cast<HSQUIRRELVM>(c); }

bool present(ScriptContext c, int i) { return i >= 1 && i + 1 <= sq_gettop(V(c)); }

template <int K>
int sqArgCount(ScriptContext c) {
  return int(sq_gettop(V(c)) - 1 + K);
}
int sqArgType(ScriptContext c, int i) { return present(c, i) ? int(sq_gettype(V(c), i + 1)) : -1; }
int sqAlways(ScriptContext, int) { return 1; }

int32_t sqGetInt(ScriptContext c, int i) {
  if (!present(c, i)) return 0;
  if (sq_gettype(V(c), i + 1) == OT_FLOAT) {
    SQFloat f = 0;
    sq_getfloat(V(c), i + 1, &f);
    return truncateToInt32(double(f));
  }
  SQInteger n = 0;
  if (SQ_FAILED(sq_getinteger(V(c), i + 1, &n))) return 0;
  return int32_t(uint32_t(uint64_t(n)));
}
float sqGetFloat(ScriptContext c, int i) {
  SQFloat f = 0;
  if (!present(c, i) || SQ_FAILED(sq_getfloat(V(c), i + 1, &f))) return 0;
  return f;
}
double sqGetDouble(ScriptContext c, int i) { return double(sqGetFloat(c, i)); }
const char* sqGetStringLen(ScriptContext c, int i, int* length) {
  const SQChar* s = nullptr;
  SQInteger n = 0;
  if (!present(c, i) || SQ_FAILED(sq_getstringandsize(V(c), i + 1, &s, &n))) {
    s = "";
    n = 0;
  }
  if (length) *length = int(n);
  return s;
}
const char* sqGetString(ScriptContext c, int i) { return sqGetStringLen(c, i, nullptr); }
void sqNothingN(ScriptContext, int) {}
void sqSetInt(ScriptContext c, int, int32_t v) { sq_pushinteger(V(c), v); }
void sqSetString(ScriptContext c, int, const char* s) { sq_pushstring(V(c), s ? s : "", -1); }
void sqSetStringLen(ScriptContext c, int, const char* s, int n) { sq_pushstring(V(c), s, n < 0 ? 0 : n); }
void sqPushNil(ScriptContext c) { sq_pushnull(V(c)); }
void sqNewList(ScriptContext c) { sq_newarray(V(c), 0); }
void sqAppend(ScriptContext c, int) { sq_arrayappend(V(c), -2); }
// The running code unwinds from the call (squirrel_entry.h ends the run when the body returns); the
// VM is closed once the run has returned to the engine, never under it.
void sqRequestEnd(ScriptContext) {
  endSquirrelVM();
  endMachineRuns();
}

constexpr ScriptBinding kSquirrelColumn = {
    {sqArgCount<0>, sqArgCount<1>, sqArgCount<2>, sqArgCount<3>, sqArgCount<4>, sqArgCount<5>, sqArgCount<6>},
    sqArgType, sqAlways, sqAlways, sqGetInt, sqGetInt, sqGetFloat, sqGetDouble, sqGetString, sqGetStringLen,
    sqNothingN, sqSetInt, sqSetString, sqSetStringLen, sqPushNil, sqNewList, sqAppend, sqAppend, sqRequestEnd,
    int(OT_STRING), 3,
};

}  // namespace

const ScriptBinding& squirrelColumn() { return kSquirrelColumn; }

void bindSquirrel(HSQUIRRELVM v) { bindLanguage(kSquirrelColumn, int(OT_INTEGER), v, squirrelPositionSource()); }

SquirrelBindingScope::SquirrelBindingScope(HSQUIRRELVM v)
    : BindingScope(kSquirrelColumn, int(OT_INTEGER), v, squirrelPositionSource()) {}
