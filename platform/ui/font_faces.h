// The installed font families as fontconfig lists them, with the traits the engine's face lists
// choose by.
#pragma once
#include <string>
#include <vector>

namespace platform {

struct FontFace {
  std::string name;         // Shift-JIS; the Japanese family name where the font has one
  bool outline = false;     // TrueType or OpenType
  bool japanese = false;    // covers Japanese, as a face of the Shift-JIS character set does
  bool fixedPitch = false;  // monospaced, or CJK dual width (full and half width cells)
};

// Each family once, ordered by name; families whose name has no Shift-JIS form are left out.
std::vector<FontFace> listFontFaces();

}  // namespace platform
