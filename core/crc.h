// CRC keys: CRC-32 (ISO-HDLC) for names, CRC-64/WE for paths and script identities.
#pragma once
#include <cstdint>
#include <string_view>

uint32_t crc32_hash(const char* text);                        // key of a NUL-terminated name
uint32_t crc32_hash2(const void* data, uint32_t size);        // key of exactly size bytes
uint64_t crc64String(const char* text);                       // key of a NUL-terminated path
uint64_t crc64Buffer(const void* data, uint32_t size);        // key of exactly size bytes

// Same keys for sized byte strings (no terminator needed).
inline uint32_t crc32Key(std::string_view s) { return crc32_hash2(s.data(), uint32_t(s.size())); }
inline uint64_t crc64Key(std::string_view s) { return crc64Buffer(s.data(), uint32_t(s.size())); }
