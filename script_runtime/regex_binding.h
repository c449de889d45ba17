// The binding of the regular-expression plug-in: loading it, the engine functions over its five
// entries, and the script commands that use them.
#pragma once
#include <string>
#include <vector>

#include "platform/os/library.h"
#include "script_runtime/regex_record.h"
#include "script_runtime/script_binding.h"

struct RegexPlugin {
  platform::Library module;
  BMatchFn BMatch = nullptr;
  BSubstFn BSubst = nullptr;
  BTransFn BTrans = nullptr;
  BSplitFn BSplit = nullptr;
  BRegfreeFn BRegfree = nullptr;
  bool ready() const { return BMatch && BSubst && BTrans && BSplit && BRegfree; }
};
extern RegexPlugin g_regexPlugin;

// 1 when the plug-in is (or already was) loaded with all five entries; a relative path names a
// library of the program folder or its plugin folder.
int loadBregexp(const char* path);
// Each returns 0 (or the empty result) when the plug-in is not loaded, the text or the expression
// is empty, or the plug-in rejects the expression (nothing is reported: the script checks the
// result).
int regexCount(const std::string& text, const char* expr);
// Length of the first match; on a match *position and *matched receive its offset and bytes.
int regexMatch(const std::string& text, const char* expr, int* position, std::string* matched);
int regexSubst(std::string& text, const char* expr);
int regexTrans(std::string& text, const char* expr);
// With nothing split off (no match, or a rejected expression) the whole text is the one piece.
std::vector<std::string> regexSplit(const std::string& text, const char* expr, size_t minCount);
std::string regexSubstitute(const std::string& text, const char* expr);

void bodyRegexpCreate(ScriptContext c);
void bodyRegexpCount(ScriptContext c);
void bodyRegexpReplace(ScriptContext c);
void bodyRegexpTrans(ScriptContext c);
void bodyRegexpMatchList(ScriptContext c);  // Lua and Squirrel form
void bodyRegexpSplitList(ScriptContext c);  // Lua and Squirrel form
void cmdRegexpMatch(const char* args, int length);
void cmdRegexpSplit(const char* args, int length);
