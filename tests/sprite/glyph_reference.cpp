/*
 * Finds a Japanese font file and turns its characters into coverage maps directly through
 * FreeType. A face is opened once and kept for the object's lifetime; ascent and glyph each set
 * the pixel size on it again, so calls may mix sizes. Both dereference the face, so check ok()
 * first.
 */
#include "glyph_reference.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <filesystem>

#include "platform/font/font_catalog.h"

std::string japaneseFontPath() {
  const char* usual = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
  if (std::filesystem::exists(usual)) return usual;
  platform::FontFileMatch m;
  // Fontconfig may offer a substitute family, so only an exact match counts.
  if (platform::matchFontFamily("IPAGothic", false, m) && m.exactFamily) return m.file;
  return "";
}

ReferenceFace::ReferenceFace(const std::string& path) {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return;
  library_ = lib;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, path.c_str(), 0, &face) == 0) face_ = face;
}

ReferenceFace::~ReferenceFace() {
  // The face goes first, because FT_Done_FreeType also destroys the library's remaining faces.
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

int ReferenceFace::ascent(int size) {
  FT_Face face = static_cast<FT_Face>(face_);
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
  const long upem = face->units_per_EM;
  // With an even upem this is the truncated quotient plus one: 20 pixels, ascender 880, upem 1000
  // gives 18600 / 1000 = 18.
  return int((face->size->metrics.y_ppem * face->ascender + 2 * (upem / 2)) / upem);
}

ReferenceGlyph ReferenceFace::glyph(uint32_t unicode, int size, int strength, bool mono) {
  ReferenceGlyph g;
  FT_Face face = static_cast<FT_Face>(face_);
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
  if (FT_Load_Glyph(face, FT_Get_Char_Index(face, unicode), mono ? FT_LOAD_DEFAULT : FT_LOAD_NO_BITMAP) != 0) return g;
  // An embedded bitmap arrives already rendered, so strength does not affect it.
  if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline_Embolden(&face->glyph->outline, strength);
    if (FT_Render_Glyph(face->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return g;
  }
  const FT_Bitmap& b = face->glyph->bitmap;
  g.left = face->glyph->bitmap_left;
  g.top = face->glyph->bitmap_top;
  g.width = int(b.width);
  g.rows = int(b.rows);
  g.coverage.resize(size_t(g.width) * size_t(g.rows));
  for (int y = 0; y < g.rows; ++y)
    for (int x = 0; x < g.width; ++x) {
      const uint8_t* row = b.buffer + y * b.pitch;
      // Mono rows pack eight pixels per byte, leftmost in the high bit: x = 10 reads byte 1,
      // shifted by 5.
      const bool set = b.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] != 0;
      g.coverage[size_t(y) * g.width + x] = mono ? (set ? 255 : 0) : row[x];
    }
  return g;
}
