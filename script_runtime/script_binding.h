// The script binding: one table of operations through which every command body reads its
// arguments and returns its results, whichever language called it. Switched to Lua or Squirrel
// while those run, and back to the own script afterwards.
#pragma once
#include <cstdint>
#include <string>

class ScriptPositionSource;

using ScriptContext = void*;  // own script: CommandArgs*; Lua: lua_State*; Squirrel: the VM

struct ScriptBinding {
  int (*argCount[7])(ScriptContext);  // argCount0..argCount6: K result places
  int (*argType)(ScriptContext, int i);
  int (*isIntTarget)(ScriptContext, int i);
  int (*isStringTarget)(ScriptContext, int i);
  int32_t (*getInt)(ScriptContext, int i);
  int32_t (*getIntWide)(ScriptContext, int i);
  float (*getFloat)(ScriptContext, int i);
  double (*getDouble)(ScriptContext, int i);
  const char* (*getString)(ScriptContext, int i);
  const char* (*getStringLen)(ScriptContext, int i, int* length);
  void (*popValues)(ScriptContext, int n);
  void (*setInt)(ScriptContext, int k, int32_t v);
  void (*setString)(ScriptContext, int k, const char* s);
  void (*setStringLen)(ScriptContext, int k, const char* s, int n);
  void (*pushNil)(ScriptContext);
  void (*newList)(ScriptContext);
  void (*setListField)(ScriptContext, int k);
  void (*appendList)(ScriptContext, int k);
  void (*requestEnd)(ScriptContext);
  int stringType;
  int vmKind;  // 1 own script, 2 Lua, 3 Squirrel
};

extern ScriptBinding g_scriptBinding;
// Argument i as an integer, and as a text with its whole length (a missing one reads as "").
int argInt(ScriptContext c, int i);
std::string argText(ScriptContext c, int i);
extern int g_nNumberType;    // type code of numbers in the bound language
extern void* g_pCurrentVM;   // none for the own script

// Installs the own script's column and its position for the error report.
void bindOwnScript();
// Installs another language's column (the Lua and Squirrel embeddings provide theirs); a position
// source given with it becomes the error report's (null leaves the report's source alone).
void bindLanguage(const ScriptBinding& column, int numberType, void* vm,
                  const ScriptPositionSource* position = nullptr);

// Binds a language for the life of the scope and then restores whatever was bound before, so a
// file or function run from any language hands the binding back to its caller's language.
class BindingScope {
 public:
  BindingScope(const ScriptBinding& column, int numberType, void* vm, const ScriptPositionSource* position);
  ~BindingScope();
  BindingScope(const BindingScope&) = delete;
  BindingScope& operator=(const BindingScope&) = delete;

 private:
  ScriptBinding savedColumn_;
  int savedNumberType_;
  void* savedVM_;
  const ScriptPositionSource* savedPosition_;
};

// Shorthands for bodies.
inline int argCount(ScriptContext c, int resultPlaces = 0) { return g_scriptBinding.argCount[resultPlaces](c); }
// A command with several results calls newList once, then one of these per result in order: the
// own script stores each at its position k, Lua returns them as separate values and Squirrel gets
// them as one array (squirrel/squirrel_entry.h).
inline void appendInt(ScriptContext c, int k, int32_t v) {
  g_scriptBinding.setInt(c, k, v);
  g_scriptBinding.appendList(c, k);
}
inline void appendStringLen(ScriptContext c, int k, const char* s, int n) {
  g_scriptBinding.setStringLen(c, k, s, n);
  g_scriptBinding.appendList(c, k);
}

// The own-script entry of a command: evaluates the arguments and runs the body with them.
using CommandBody = void (*)(ScriptContext);
void runOwnScriptEntry(const char* args, int length, CommandBody body);
template <CommandBody Body>
void ownScriptEntry(const char* args, int length) {
  runOwnScriptEntry(args, length, Body);
}
