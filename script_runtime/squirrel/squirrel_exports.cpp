// The Squirrel registration functions for plug-ins, and the table that keeps them in the program.
#include "script_runtime/squirrel/squirrel_exports.h"

#include "core/exports.h"
#include "script_runtime/script_binding.h"
#include "script_runtime/squirrel/squirrel_vm.h"

static_assert(sizeof(SquirrelClassRow) == 32, "a row of pointers: 32 bytes on 64-bit");

extern "C" void sq_register_func(HSQUIRRELVM v, const SQChar* name, SQFUNCTION function) {
  sq_pushroottable(v);
  sq_pushstring(v, name, -1);
  sq_newclosure(v, function, 0);
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
}

extern "C" void sq_register_class(HSQUIRRELVM v, const SQChar* name, const SquirrelClassRow* rows) {
  SquirrelStackTop stack(v);
  sq_pushroottable(v);
  sq_pushstring(v, name, -1);
  sq_newclass(v, SQFalse);
  sq_settypetag(v, -1, const_cast<SQChar*>(name));
  for (const SquirrelClassRow* row = rows; row && row->name; ++row) {
    sq_pushstring(v, row->name, -1);
    sq_newclosure(v, row->function, 0);
    sq_setparamscheck(v, row->paramCount, row->typeMask);
    sq_setnativeclosurename(v, -1, row->name);
    sq_newslot(v, -3, SQFalse);
  }
  sq_newslot(v, -3, SQFalse);
}

// The `this` of the running call is stack index 1 only while a call of this very VM runs; any other
// time (no machine bound, or another language's) the constant goes to the constant table.
extern "C" void sq_const_int(HSQUIRRELVM v, const SQChar* name, int32_t value) {
  SquirrelStackTop stack(v);
  const bool inCall = g_pCurrentVM == v && sq_gettop(v) >= 1;
  sq_pushconsttable(v);
  sq_pushstring(v, name, -1);
  sq_pushinteger(v, value);
  sq_newslot(v, inCall ? 1 : -3, SQFalse);
}

extern "C" const ExportEntry g_aSquirrelExports[] = {
    {"sq_register_func", reinterpret_cast<void (*)()>(&sq_register_func)},
    {"sq_register_class", reinterpret_cast<void (*)()>(&sq_register_class)},
    {"sq_const_int", reinterpret_cast<void (*)()>(&sq_const_int)},
};
extern "C" const size_t g_nSquirrelExportCount = sizeof g_aSquirrelExports / sizeof g_aSquirrelExports[0];
