// Own-script words bound to Lua or Squirrel functions by `funcLua` and `funcSqu`, and the steps
// their handlers share.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "script_runtime/expression.h"

using BoundHandler = void (*)(const char* name, const char* args, int length);

struct BoundFunction {
  char name[16] = "";  // at most 15 bytes
  int32_t kind = 0;    // 0 no result, 1 integer result, 2 string result
  BoundHandler handler = nullptr;
};

// Keyed by the CRC-32 of the word, like the command map; the loader enters empty bindings.
extern std::unordered_map<uint32_t, BoundFunction> g_mapFuncBind;

// `funcLua` / `funcSqu` name, kind: binds the word `name` to the language's function of that name.
// Refused with a report when fewer than two arguments are given or the name is over 15 bytes.
void bindScriptFunction(const char* args, int length, const char* command, BoundHandler handler);
void cmdFuncLua(const char* args, int length);
void cmdFuncSqu(const char* args, int length);

// One call of a bound word: its evaluated arguments, how many of them the function receives, and
// the variable its result goes to (kind 1 an integer variable, other kinds a string variable).
struct BoundCall {
  CommandArgs args;
  int count = 0;
  int32_t* intResult = nullptr;
  std::string* stringResult = nullptr;
  BoundCall(const char* text, int length) : args(text, length) {}
};
// First step of a handler: with a result kind the last argument must name the result variable
// (reported and false when it does not).
bool prepareBoundCall(BoundCall& call, int kind);
// The kind the word was bound with (0 for a word never bound).
int boundKind(const char* name);
