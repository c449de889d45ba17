// Text commands of the base library: length and substring, ASCII case, kana conversions, counting,
// finding and splitting at one character, hexadecimal text of a number.
#pragma once
#include <string>

#include "script_runtime/script_binding.h"

// Converts the text in place by the kana option letters (C/h, c/k, H/K); through the
// regular-expression plug-in when it is loaded, else by the same table replacement directly.
void convertKana(std::string& text, const std::string& options);

void bodyLen(ScriptContext c);
void bodyMid(ScriptContext c);
void bodyItos16(ScriptContext c);
void bodyCount(ScriptContext c);
void bodyMatch(ScriptContext c);      // own script: the position into the variable
void bodyMatchList(ScriptContext c);  // Lua and Squirrel: a list or nil
void bodySplitList(ScriptContext c);  // Lua and Squirrel: the list of pieces
void cmdUpper(const char* args, int length);
void cmdLower(const char* args, int length);
void cmdKana(const char* args, int length);
void cmdSplit(const char* args, int length);
