// A plug-in made for the tests: it links no engine library and reads game files, keys texts and
// reports errors only through the functions the loading program exports.
#include <cstring>

#include "core/crc.h"
#include "core/error_report.h"
#include "core/exports.h"
#include "core/file_access.h"

extern "C" int probeReadFile(const char* path, char* out, uint32_t outSize, uint32_t* size) {
  uint8_t* buffer = nullptr;
  uint32_t capacity = 0;
  uint32_t n = 0;
  if (!loadFile(path, &buffer, &n, &capacity)) return 0;
  std::memcpy(out, buffer, n < outSize ? n : outSize);
  *size = n;
  freeMemory(buffer);
  return 1;
}

// Reads into the engine's shared buffer found through getFileMemory; returns its address.
extern "C" const uint8_t* probeReadShared(const char* path, uint32_t* size) {
  uint8_t** buffer = nullptr;
  uint32_t* capacity = nullptr;
  getFileMemory(&buffer, &capacity);
  *size = 0;
  return loadFile(path, buffer, size, capacity) ? *buffer : nullptr;
}

extern "C" uint32_t probeCrc32(const char* text) { return crc32_hash(text) ^ crc32_hash2(text, 1); }
extern "C" uint64_t probeCrc64(const char* text) { return crc64_hash(text) ^ crc64_hash2(text, 1); }

extern "C" void probeReport(const char* command, const char* message) {
  char** slot = nullptr;
  char* name = nullptr;
  slot = getErrorCmd(&name);
  if (slot) std::strcpy(name, command);
  errorc(message, 1);
}
