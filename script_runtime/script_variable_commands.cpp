// Script variables from Lua and Squirrel. A number key outside 0-255 names no variable (nil), as an
// undeclared name does; nothing is ever created by a set.
#include "script_runtime/script_variable_commands.h"

#include <string>

#include "core/error_report.h"
#include "script_runtime/variables.h"

namespace {

// The variable a key names: Found, Missing (the result is nil) or NoKey (a key of another type:
// nothing happens and nothing is returned).
enum class KeyLookup { Found, Missing, NoKey };

template <typename T>
KeyLookup findVariable(ScriptContext c, T (&numbered)[kNumberedVarCount], std::unordered_map<std::string, T>& named,
                       T** out) {
  const int type = g_scriptBinding.argType(c, 1);
  *out = nullptr;
  if (type == g_nNumberType) {
    const int32_t key = g_scriptBinding.getInt(c, 1);
    if (key >= 0 && key < kNumberedVarCount) *out = &numbered[key];
  } else if (type == g_scriptBinding.stringType) {
    auto it = named.find(g_scriptBinding.getString(c, 1));
    if (it != named.end()) *out = &it->second;
  } else {
    return KeyLookup::NoKey;
  }
  return *out ? KeyLookup::Found : KeyLookup::Missing;
}

// The declaring command of the own script with the first argument as its argument text.
void declare(ScriptContext c, void (*command)(const char*, int)) {
  int length = 0;
  const char* s = g_scriptBinding.getStringLen(c, 1, &length);
  const std::string text(s, size_t(length));
  command(text.c_str(), length);
}

void pushString(ScriptContext c, int k, const std::string& s) {
  g_scriptBinding.setStringLen(c, k, s.data(), int(s.size()));
}

}  // namespace

void bodyNewScriptInteger(ScriptContext c) {
  setErrorCmd("newScriptInteger");
  declare(c, cmdInt);
}

void bodyNewScriptString(ScriptContext c) {
  setErrorCmd("newScriptString");
  declare(c, cmdString);
}

void bodySetScriptInteger(ScriptContext c) {
  setErrorCmd("setScriptInteger");
  int32_t* v = nullptr;
  switch (findVariable(c, g_aIntVar, g_mapIntVar, &v)) {
    case KeyLookup::Found:
      *v = g_scriptBinding.getInt(c, 2);
      g_scriptBinding.setInt(c, 3, *v);
      break;
    case KeyLookup::Missing: g_scriptBinding.pushNil(c); break;
    case KeyLookup::NoKey: break;
  }
}

void bodyGetScriptInteger(ScriptContext c) {
  setErrorCmd("getScriptInteger");
  int32_t* v = nullptr;
  switch (findVariable(c, g_aIntVar, g_mapIntVar, &v)) {
    case KeyLookup::Found: g_scriptBinding.setInt(c, 2, *v); break;
    case KeyLookup::Missing: g_scriptBinding.pushNil(c); break;
    case KeyLookup::NoKey: break;
  }
}

void bodySetScriptString(ScriptContext c) {
  setErrorCmd("setScriptString");
  std::string* v = nullptr;
  switch (findVariable(c, g_aStringVar, g_mapStringVar, &v)) {
    case KeyLookup::Found:
      *v = g_scriptBinding.getString(c, 2);  // up to its first zero byte
      pushString(c, 3, *v);
      break;
    case KeyLookup::Missing: g_scriptBinding.pushNil(c); break;
    case KeyLookup::NoKey: break;
  }
}

void bodyGetScriptString(ScriptContext c) {
  setErrorCmd("getScriptString");
  std::string* v = nullptr;
  switch (findVariable(c, g_aStringVar, g_mapStringVar, &v)) {
    case KeyLookup::Found: pushString(c, 2, *v); break;
    case KeyLookup::Missing: g_scriptBinding.pushNil(c); break;
    case KeyLookup::NoKey: break;
  }
}
