// The core export table: files, error report, CRC keys, number and text conversions.
// Still to join it with their subsystems: atan2_fast and the SIMD data pointers, getScreenWidth,
// getScreenHeight and getVMSquirrel.
#include "core/exports.h"

#include "core/convert.h"
#include "core/crc.h"
#include "core/encoding.h"
#include "core/error_report.h"
#include "core/file_access.h"

// The Lua embedding's (script_runtime/lua/lua_state.h); declared here so core needs no Lua headers.
struct lua_State;
lua_State** getVMLua(lua_State** out);

uint64_t crc64_hash(const char* text) { return crc64String(text); }
uint64_t crc64_hash2(const void* data, uint32_t size) { return crc64Buffer(data, size); }

namespace {
template <typename F>
constexpr void (*fn(F* f))() {
  return reinterpret_cast<void (*)()>(f);
}
}  // namespace

extern "C" const ExportEntry g_aCoreExports[] = {
    {"loadFile", fn(&loadFile)},
    {"getFileMemory", fn(&getFileMemory)},
    {"freeMemory", fn(&freeMemory)},
    {"errorc", fn(&errorc)},
    {"errord", fn(&errord)},
    {"getErrorCmd", fn(&getErrorCmd)},
    {"crc32_hash", fn(&crc32_hash)},
    {"crc32_hash2", fn(&crc32_hash2)},
    {"crc64_hash", fn(&crc64_hash)},
    {"crc64_hash2", fn(&crc64_hash2)},
    {"itoa10", fn(&itoa10)},
    {"itoa16", fn(&itoa16)},
    {"lltoa16", fn(&lltoa16)},
    {"ftoa10", fn(&ftoa10)},
    {"dtoa10", fn(&dtoa10)},
    {"atoi10", fn(&atoi10)},
    {"atol10", fn(&atol10)},
    {"atoi16", fn(&atoi16)},
    {"atoll16", fn(&atoll16)},
    {"atof10", fn(&atof10)},
    {"atod10", fn(&atod10)},
    {"stoi10", fn(&stoi10)},
    {"stol10", fn(&stol10)},
    {"stoi16", fn(&stoi16)},
    {"stoll16", fn(&stoll16)},
    {"stof10", fn(&stof10)},
    {"stod10", fn(&stod10)},
    {"itos10", fn(&itos10)},
    {"itos16", fn(&itos16)},
    {"lltos16", fn(&lltos16)},
    {"ftos10", fn(&ftos10)},
    {"dtos10", fn(&dtos10)},
    {"sjis_to_utf16", fn(&sjis_to_utf16)},
    {"sjis_to_utf8_s", fn(&sjis_to_utf8_s)},
    {"sjis_to_utf8", fn(&sjis_to_utf8)},
    {"utf16_to_utf8", fn(&utf16_to_utf8)},
    {"utf16_to_sjis", fn(&utf16_to_sjis)},
    {"utf8_to_sjis", fn(&utf8_to_sjis)},
    {"utf8_to_utf16", fn(&utf8_to_utf16)},
    {"getVMLua", fn(&getVMLua)},
};
extern "C" const size_t g_nCoreExportCount = sizeof g_aCoreExports / sizeof g_aCoreExports[0];
