// The core export table: files, error report, CRC keys, number and text conversions, the math
// kernels, the screen size and the script machines, and the plain names plug-ins in C call them by.
#include "core/exports.h"

#include <string>

#include "core/convert.h"
#include "core/crc.h"
#include "core/encoding.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "core/math_kernels.h"
#include "display/screen_modes.h"
#include "script_runtime/script_machines.h"

// The Lua embedding's (script_runtime/lua/lua_state.h); declared here so core needs no Lua headers.
lua_State** getVMLua(lua_State** out);

uint64_t crc64_hash(const char* text) { return crc64String(text); }
uint64_t crc64_hash2(const void* data, uint32_t size) { return crc64Buffer(data, size); }

// The C linkage comes from the declaration in exports.h, so this and the other functions declared
// there as extern "C" carry a plain name already and need no wrapper in plain_names.
int getScreenWidth() { return g_nScreenWidth; }

// With a base of 640 x 480 and a width of 1280 this gives 480 * 1280 / 640 = 960. The division
// drops the fraction: 800 x 600 at width 1366 gives 1024, not 1024.5.
int getScreenHeight() {
  // Must come before the division below, which would otherwise divide by zero.
  if (g_nBaseWidth == 0) return 0;
  // The product in 64 bits, the quotient as the 32-bit original keeps it.
  const int64_t height = int64_t(g_nBaseHeight) * g_nScreenWidth / g_nBaseWidth;
  // Going through the unsigned types keeps the low 32 bits: a quotient of 4294967301 comes back as
  // 5.
  return int32_t(uint32_t(uint64_t(height)));
}

// Copies the pointer as it is at the time of the call; a machine made later is seen only by
// calling again.
SQVM** getVMSquirrel(SQVM** out) {
  if (out) *out = g_pSquirrelVM;
  return out;
}

// The plain names: each forwards to the engine's function of the same name.
namespace plain_names {
extern "C" {
// C linkage leaves the namespace out of the symbol, while the namespace keeps the wrapper from
// clashing with the C++ function of the same parameters. The leading :: is needed, or the wrapper
// would call itself. *size must be set beforehand: 0 asks for the whole file, and a larger value
// than the file is cut to it. With *size 0, *capacity 4096 and a 10000-byte file, the old buffer
// is freed, a new one allocated, and both numbers become 10000. *buffer must therefore be null or
// come from this allocator.
int loadFile(const char* path, uint8_t** buffer, uint32_t* size, uint32_t* capacity) {
  return ::loadFile(path, buffer, size, capacity);
}
// Hands out the addresses of the shared buffer's pointer and capacity, so loadFile can replace the
// buffer through them. A copy of the pointer itself goes stale once loadFile has to grow it.
void getFileMemory(uint8_t*** buffer, uint32_t** capacity) { ::getFileMemory(buffer, capacity); }
// Takes only memory from allocateFileMemory, such as a buffer filled by loadFile, because the
// 16-byte aligned delete must match its new. The caller's pointer and capacity stay as they were;
// reset both before passing them to loadFile again.
void freeMemory(void* buffer) { ::freeMemory(buffer); }
// A null message becomes an empty one, since a std::string must not be built from null. With
// showBox 0 the report goes to the console and not to the log.
void errorc(const char* message, int showBox) { ::errorc(message ? message : "", showBox); }
void errord(const char* message, int showBox) { ::errord(message ? message : "", showBox); }
// Gives the live 128-byte array, not a copy: the next setErrorCmd changes the text behind the
// pointer.
char** getErrorCmd(char** out) { return ::getErrorCmd(out); }
uint32_t crc32_hash(const char* text) { return ::crc32_hash(text); }
uint32_t crc32_hash2(const void* data, uint32_t size) { return ::crc32_hash2(data, size); }
uint64_t crc64_hash(const char* text) { return ::crc64_hash(text); }
// Over a game path's bytes, without the terminator, this yields the key by which locate finds the
// path in g_mapArchive.
uint64_t crc64_hash2(const void* data, uint32_t size) { return ::crc64_hash2(data, size); }
// No buffer size is passed, so the caller must leave room for the longest text: -2147483648 takes
// 11 characters and a terminator.
char* itoa10(int32_t value, char* buffer) { return ::itoa10(value, buffer); }
char* itoa16(uint32_t value, char* buffer) { return ::itoa16(value, buffer); }
char* lltoa16(uint64_t value, char* buffer) { return ::lltoa16(value, buffer); }
char* ftoa10(float value, char* buffer) { return ::ftoa10(value, buffer); }
char* dtoa10(double value, char* buffer) { return ::dtoa10(value, buffer); }
int32_t atoi10(const char* text) { return ::atoi10(text); }
uint32_t atol10(const char* text) { return ::atol10(text); }
uint32_t atoi16(const char* text) { return ::atoi16(text); }
uint64_t atoll16(const char* text) { return ::atoll16(text); }
float atof10(const char* text) { return ::atof10(text); }
double atod10(const char* text) { return ::atod10(text); }
char16_t* sjis_to_utf16(const char* sjis, uint32_t* length) { return ::sjis_to_utf16(sjis, length); }
char* sjis_to_utf8_s(char* sjis, uint32_t* length, uint32_t capacity) {
  return ::sjis_to_utf8_s(sjis, length, capacity);
}
char* sjis_to_utf8(const char* sjis, uint32_t* length) { return ::sjis_to_utf8(sjis, length); }
char* utf16_to_utf8(const char16_t* utf16, uint32_t* length) { return ::utf16_to_utf8(utf16, length); }
char* utf16_to_sjis(const char16_t* utf16, uint32_t* length) { return ::utf16_to_sjis(utf16, length); }
char* utf8_to_sjis(const char* utf8, uint32_t* length) { return ::utf8_to_sjis(utf8, length); }
char16_t* utf8_to_utf16(const char* utf8, uint32_t* length) { return ::utf8_to_utf16(utf8, length); }
float atan2_fast(int y, int x) { return ::atan2_fast(y, x); }
lua_State** getVMLua(lua_State** out) { return ::getVMLua(out); }
}
}  // namespace plain_names

// A function row fills address and leaves data null; the _simd rows do the reverse, so their user
// must read through data instead of calling address. The cast in exportedFunction drops the
// signature, so the compiler cannot notice a name paired with the wrong function.
extern "C" const ExportEntry g_aCoreExports[] = {
    {"loadFile", exportedFunction(&plain_names::loadFile)},
    {"getFileMemory", exportedFunction(&plain_names::getFileMemory)},
    {"freeMemory", exportedFunction(&plain_names::freeMemory)},
    {"errorc", exportedFunction(&plain_names::errorc)},
    {"errord", exportedFunction(&plain_names::errord)},
    {"getErrorCmd", exportedFunction(&plain_names::getErrorCmd)},
    {"crc32_hash", exportedFunction(&plain_names::crc32_hash)},
    {"crc32_hash2", exportedFunction(&plain_names::crc32_hash2)},
    {"crc64_hash", exportedFunction(&plain_names::crc64_hash)},
    {"crc64_hash2", exportedFunction(&plain_names::crc64_hash2)},
    {"itoa10", exportedFunction(&plain_names::itoa10)},
    {"itoa16", exportedFunction(&plain_names::itoa16)},
    {"lltoa16", exportedFunction(&plain_names::lltoa16)},
    {"ftoa10", exportedFunction(&plain_names::ftoa10)},
    {"dtoa10", exportedFunction(&plain_names::dtoa10)},
    {"atoi10", exportedFunction(&plain_names::atoi10)},
    {"atol10", exportedFunction(&plain_names::atol10)},
    {"atoi16", exportedFunction(&plain_names::atoi16)},
    {"atoll16", exportedFunction(&plain_names::atoll16)},
    {"atof10", exportedFunction(&plain_names::atof10)},
    {"atod10", exportedFunction(&plain_names::atod10)},
    {"stoi10", exportedFunction(&stoi10)},
    {"stol10", exportedFunction(&stol10)},
    {"stoi16", exportedFunction(&stoi16)},
    {"stoll16", exportedFunction(&stoll16)},
    {"stof10", exportedFunction(&stof10)},
    {"stod10", exportedFunction(&stod10)},
    {"itos10", exportedFunction(&itos10)},
    {"itos16", exportedFunction(&itos16)},
    {"lltos16", exportedFunction(&lltos16)},
    {"ftos10", exportedFunction(&ftos10)},
    {"dtos10", exportedFunction(&dtos10)},
    {"sjis_to_utf16", exportedFunction(&plain_names::sjis_to_utf16)},
    {"sjis_to_utf8_s", exportedFunction(&plain_names::sjis_to_utf8_s)},
    {"sjis_to_utf8", exportedFunction(&plain_names::sjis_to_utf8)},
    {"utf16_to_utf8", exportedFunction(&plain_names::utf16_to_utf8)},
    {"utf16_to_sjis", exportedFunction(&plain_names::utf16_to_sjis)},
    {"utf8_to_sjis", exportedFunction(&plain_names::utf8_to_sjis)},
    {"utf8_to_utf16", exportedFunction(&plain_names::utf8_to_utf16)},
    {"atan2_fast", exportedFunction(&plain_names::atan2_fast)},
    {"sin_simd", nullptr, &sin_simd},
    {"cos_simd", nullptr, &cos_simd},
    {"sincos_simd", nullptr, &sincos_simd},
    {"sqrt_simd", nullptr, &sqrt_simd},
    {"rsqrt_simd", nullptr, &rsqrt_simd},
    {"memcpy_simd", nullptr, &memcpy_simd},
    {"getScreenWidth", exportedFunction(&getScreenWidth)},
    {"getScreenHeight", exportedFunction(&getScreenHeight)},
    {"getVMLua", exportedFunction(&plain_names::getVMLua)},
    {"getVMSquirrel", exportedFunction(&getVMSquirrel)},
};
// Has to be computed here, where the array's bound is known; the header declares it without one.
extern "C" const size_t g_nCoreExportCount = sizeof g_aCoreExports / sizeof g_aCoreExports[0];
