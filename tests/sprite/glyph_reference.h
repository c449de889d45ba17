// Glyphs rasterised straight through FreeType, independently of the engine's text object, and the
// Japanese face the text tests open by its file path.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The IPA Gothic file the set-up installs (found through fontconfig when not at its usual place);
// empty when there is none.
std::string japaneseFontPath();

struct ReferenceGlyph {
  int left = 0, top = 0, width = 0, rows = 0;
  std::vector<uint8_t> coverage;  // width x rows, 0..255
  int at(int x, int y) const { return x < 0 || y < 0 || x >= width || y >= rows ? 0 : coverage[size_t(y) * width + x]; }
};

class ReferenceFace {
 public:
  explicit ReferenceFace(const std::string& path);
  ~ReferenceFace();
  bool ok() const { return face_ != nullptr; }
  // The glyph of a UTF-16 character at a pixel size (outline grown by strength/64): anti-aliased
  // from the outline, or monochrome as the face gives it (embedded bitmaps allowed).
  ReferenceGlyph glyph(uint32_t unicode, int size, int strength = 0, bool mono = false);
  // Pixels from the cell top to the baseline at that size.
  int ascent(int size);

 private:
  void* library_ = nullptr;
  void* face_ = nullptr;
};
