// Own-script words bound to Lua or Squirrel functions by `funcLua` and `funcSqu`.
#pragma once
#include <cstdint>
#include <unordered_map>

struct BoundFunction {
  char name[16] = "";  // at most 15 bytes
  int32_t kind = 0;    // 0 no result, 1 integer result, 2 string result
  void (*handler)(const char* name, const char* args, int length) = nullptr;
};

// Keyed by the CRC-32 of the word, like the command map; the loader enters empty bindings.
extern std::unordered_map<uint32_t, BoundFunction> g_mapFuncBind;
