// The 34 system functions every new Squirrel VM receives in its root table, before the commands.
#pragma once
#include <squirrel.h>

#include <cstddef>

struct SquirrelSystemFunction {
  const char* name;
  SQFUNCTION entry;
};

// The functions in their registration order.
const SquirrelSystemFunction* squirrelSystemFunctions(size_t* count);
void registerSquirrelSystemFunctions(HSQUIRRELVM v);
