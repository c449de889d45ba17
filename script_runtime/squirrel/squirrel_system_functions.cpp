// The system functions of the Squirrel VM: the Squirrel entries of the shared system-function list,
// in its registration order.
#include "script_runtime/squirrel/squirrel_system_functions.h"

#include "script_runtime/squirrel/squirrel_entry.h"
#include "script_runtime/squirrel/squirrel_exports.h"
#include "script_runtime/system_functions.h"

namespace {

#define SQUIRREL_SYSTEM_FUNCTION(name, body, results) SquirrelSystemFunction{#name, squirrelEntry<body, results>},
const SquirrelSystemFunction kSystemFunctions[] = {ENGINE_SYSTEM_FUNCTIONS(SQUIRREL_SYSTEM_FUNCTION)};
#undef SQUIRREL_SYSTEM_FUNCTION
static_assert(sizeof kSystemFunctions / sizeof kSystemFunctions[0] == 34);

}  // namespace

const SquirrelSystemFunction* squirrelSystemFunctions(size_t* count) {
  *count = sizeof kSystemFunctions / sizeof kSystemFunctions[0];
  return kSystemFunctions;
}

void registerSquirrelSystemFunctions(HSQUIRRELVM v) {
  for (const SquirrelSystemFunction& f : kSystemFunctions) sq_register_func(v, f.name, f.entry);
}
