// The core family of the functions the engine program exports to plug-ins, and the tables that
// keep every exported function in the program. Each table is kept by the linker (see the top
// CMakeLists.txt), so every object it names stays in the program, and the program exports them all.
// Plug-ins written in C call the functions by their plain names: every exported function has one
// (core/exports.cpp, image/plugin_exports.cpp, display/plugin_exports.cpp,
// commands/sound_exports.cpp), beside the C++ name that our own plug-ins built against the headers
// use. The byte-string forms of the number
// conversions exist under their C++ names only.
#pragma once
#include <cstddef>
#include <cstdint>

struct lua_State;
struct SQVM;

// CRC-64 keys for plug-ins: they only forward to crc64String and crc64Buffer.
uint64_t crc64_hash(const char* text);
uint64_t crc64_hash2(const void* data, uint32_t size);

extern "C" {
// The game screen's width, 0 until `screen` has set it up.
int getScreenWidth();
// The screen height at the width in use, with the aspect of the base size; 0 while the base width
// is 0 (before `screen`).
int getScreenHeight();
// Stores the Squirrel machine (null until made) through the pointer when it is not null, and
// returns the pointer; getVMLua does the same for the Lua state (script_runtime/lua/lua_state.h).
SQVM** getVMSquirrel(SQVM** out);
}

struct ExportEntry {
  const char* name;
  void (*address)();          // a function, cast back by the name's signature
  const void* data = nullptr;  // or a data export: the address of the variable
};
// A table entry's address for any function.
template <typename F>
constexpr void (*exportedFunction(F* f))() {
  return reinterpret_cast<void (*)()>(f);
}

extern "C" const ExportEntry g_aCoreExports[];
extern "C" const size_t g_nCoreExportCount;
