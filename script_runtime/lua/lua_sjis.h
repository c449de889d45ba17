// Shift-JIS characters as the Lua changes see them: a narrower lead range than the engine's other
// text routines (0xF0-0xFC are single bytes here) and a tested trail byte.
#pragma once
#include <cstddef>
#include <cstdint>

inline bool isLuaLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }
inline bool isLuaTrail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Bytes of the character at p (2 for a lead byte followed by a trail byte before end, else 1).
inline size_t luaCharWidth(const char* p, const char* end) {
  return end - p >= 2 && isLuaLead(uint8_t(p[0])) && isLuaTrail(uint8_t(p[1])) ? 2 : 1;
}
// Character code: lead * 256 + trail for a pair, the byte otherwise.
inline unsigned luaCharCode(const char* p, size_t width) {
  return width == 2 ? unsigned(uint8_t(p[0])) << 8 | uint8_t(p[1]) : uint8_t(p[0]);
}
