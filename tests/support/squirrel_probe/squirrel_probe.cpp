// A plug-in for the tests that adds a Squirrel class when it is loaded: it links no Squirrel of its
// own and reaches the engine's VM and its Squirrel functions only through the loading program.
#include <squirrel.h>

#include <string>

#include "script_runtime/squirrel/squirrel_exports.h"

namespace {

SQInteger twice(HSQUIRRELVM v) {
  SQInteger n = 0;
  sq_getinteger(v, 2, &n);
  sq_pushinteger(v, n * 2);
  return 1;
}

SQInteger join(HSQUIRRELVM v) {
  const SQChar* a = nullptr;
  const SQChar* b = nullptr;
  sq_getstring(v, 2, &a);
  sq_getstring(v, 3, &b);
  const std::string joined = std::string(a) + b;
  sq_pushstring(v, joined.c_str(), SQInteger(joined.size()));
  return 1;
}

const SquirrelClassRow kProbeRows[] = {
    {"twice", twice, 2, ".n"},
    {"join", join, 3, ".ss"},
    {nullptr, nullptr, 0, nullptr},
};

// Runs when the library is loaded: a script's loadLibrary call is the running call of the VM.
__attribute__((constructor)) void registerProbe() {
  HSQUIRRELVM v = nullptr;
  getVMSquirrel(&v);
  if (!v) return;
  sq_register_class(v, "Probe", kProbeRows);
  sq_const_int(v, "PROBE_LIMIT", 99);
}

}  // namespace
