// The Squirrel registration functions the engine exports to plug-ins.
#pragma once
#include <squirrel.h>

#include <cstddef>
#include <cstdint>

#include "core/exports.h"

// One method of a class registered by sq_register_class; a row whose name is null ends the table.
struct SquirrelClassRow {
  const SQChar* name;
  SQFUNCTION function;
  int32_t paramCount;      // as sq_setparamscheck takes it (0: no check)
  const SQChar* typeMask;  // as sq_setparamscheck takes it (null: no type check)
};

extern "C" {
// A native closure of `function` under `name` in the root table.
void sq_register_func(HSQUIRRELVM v, const SQChar* name, SQFUNCTION function);
// A class without a base under `name` in the root table, type-tagged with the address of the name,
// with one method per row.
void sq_register_class(HSQUIRRELVM v, const SQChar* name, const SquirrelClassRow* rows);
// An integer constant: into the constant table (seen by scripts compiled afterwards), or, while a
// call of this VM is running, into the `this` of that call.
void sq_const_int(HSQUIRRELVM v, const SQChar* name, int32_t value);

// The three above, kept in the program by the linker (the engine itself calls only the first).
extern const ExportEntry g_aSquirrelExports[];
extern const size_t g_nSquirrelExportCount;
}
