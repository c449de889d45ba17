// The core family of the functions the engine program exports to plug-ins. The program is linked with
// the symbol g_aCoreExports kept (see the top CMakeLists.txt), so every object the table names stays in
// the program even when only plug-ins call it, and the program exports them all.
#pragma once
#include <cstddef>
#include <cstdint>

// CRC-64 keys for plug-ins: they only forward to crc64String and crc64Buffer.
uint64_t crc64_hash(const char* text);
uint64_t crc64_hash2(const void* data, uint32_t size);

struct ExportEntry {
  const char* name;
  void (*address)();  // any function, cast back by the name's signature
};
extern "C" const ExportEntry g_aCoreExports[];
extern "C" const size_t g_nCoreExportCount;
