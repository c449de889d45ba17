// The return value shared by every Squirrel entry: what the body pushed, shaped by the command's
// result count (see squirrel_entry.h).
#include "script_runtime/squirrel/squirrel_entry.h"

SQInteger finishSquirrelCall(HSQUIRRELVM v, SQInteger base, int results) {
  if (results == 0) return 0;
  if (sq_gettop(v) <= base) {
    sq_pushnull(v);
    return 1;
  }
  if (results > 1 && sq_gettype(v, -1) == OT_ARRAY) {
    for (SQInteger n = sq_getsize(v, -1); n < results; ++n) {
      sq_pushnull(v);
      sq_arrayappend(v, -2);
    }
  }
  return 1;
}
