// Reads Windows cursor (.cur, .ico) and animated cursor (.ani) files from memory into pixels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct CursorImage {
  int width = 0, height = 0;
  int hotX = 0, hotY = 0;
  std::vector<uint32_t> argb;  // 0xAARRGGBB, rows top-down
};

// Picks the entry nearest to 32 x 32 pixels; for an animated cursor the first frame shown.
// False (with the reason in error) for a damaged or unsupported file; never reads past the end.
bool readCursorFile(const uint8_t* data, size_t size, CursorImage& out, std::string* error);

}  // namespace platform
