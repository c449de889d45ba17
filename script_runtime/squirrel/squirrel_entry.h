// The Squirrel entry of a command around its one body: a native closure that always returns one
// value, the top of the stack (the pushed result, the array of several, or the last argument when
// the body pushed nothing).
#pragma once
#include <squirrel.h>

#include "script_runtime/script_binding.h"

template <CommandBody Body>
SQInteger squirrelEntry(HSQUIRRELVM v) {
  Body(v);
  return 1;
}
