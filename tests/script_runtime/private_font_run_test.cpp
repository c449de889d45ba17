// addFontFile through the main loop: a font file added for the program alone opens by its family
// name and draws what FreeType renders from that file. The file is IPA Gothic (installed by the
// set-up) under a family of its own and with smaller glyphs, so no installed stand-in draws alike.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstring>
#include <string>
#include <vector>

#include "core/crc.h"
#include "platform/font/font_catalog.h"
#include "script_runtime/script_binding.h"
#include "script_runtime/script_state.h"
#include "sprite/sprite_slots.h"
#include "sprite_script_fixture.h"
#include "support/font_files.h"

namespace {

// A glyph's coverage cut to the box of its covered pixels.
struct Coverage {
  int width = 0, height = 0;
  std::vector<uint8_t> values;
  bool operator==(const Coverage& o) const { return width == o.width && height == o.height && values == o.values; }
};

template <class At>
Coverage cropped(int w, int h, At at) {
  int left = w, top = h, right = -1, bottom = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (at(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  Coverage c;
  if (right < 0) return c;
  c.width = right - left + 1;
  c.height = bottom - top + 1;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) c.values.push_back(at(x, y));
  return c;
}

// What the anti-aliased drawers ask of FreeType: the outline (no embedded bitmap), emboldened by
// 0, rendered to 8-bit coverage.
Coverage freeTypeGlyph(const std::string& font, int size, unsigned long character) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  Coverage c;
  if (FT_Init_FreeType(&library) != 0) return c;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(font.data()), FT_Long(font.size()), 0, &face) == 0 &&
      FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0 && FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) == 0 &&
      FT_Load_Glyph(face, FT_Get_Char_Index(face, character), FT_LOAD_NO_BITMAP) == 0 &&
      FT_Outline_Embolden(&face->glyph->outline, 0) == 0 && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
    const FT_Bitmap& b = face->glyph->bitmap;
    c = cropped(int(b.width), int(b.rows), [&](int x, int y) { return b.buffer[y * b.pitch + x]; });
  }
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return c;
}

Coverage g_drawn;

// testGlyph n: the alpha of sprite n's texture (its text drawn with coverage as alpha), cut to
// the covered box.
void bodyTestGlyph(ScriptContext c) {
  g_drawn = Coverage{};
  const Sprite* s = *frontSprite(g_scriptBinding.getInt(c, 1));
  gfx::Texture* t = s ? s->tileTexture[0] : nullptr;
  gfx::LockedRect lr{};
  if (!t || gfx::failed(t->lockRect(0, &lr, nullptr, 0))) return;
  g_drawn = cropped(int(t->width()), int(t->height()), [&](int x, int y) {
    return uint8_t(static_cast<const uint32_t*>(lr.bits)[size_t(y) * size_t(lr.pitch / 4) + size_t(x)] >> 24);
  });
  t->unlockRect(0);
}

class PrivateFont : public SpriteScriptTest {
 protected:
  void SetUp() override {
    SpriteScriptTest::SetUp();
    g_mapCommand[crc32_hash("testGlyph")] = ownScriptEntry<bodyTestGlyph>;
  }
  void TearDown() override {
    g_mapCommand.erase(crc32_hash("testGlyph"));
    platform::clearApplicationFonts();
    SpriteScriptTest::TearDown();
  }
};

TEST_F(PrivateFont, AnAddedFileOpensByItsFamilyAndDrawsItsGlyphs) {
  const std::string ipa = TempDir::read(installedFontFile("IPAGothic"));
  ASSERT_FALSE(ipa.empty()) << "the set-up installs IPA Gothic";
  const std::string own = renameFont(ipa, "EngineTestGothic", 3072);  // glyphs two thirds the size
  ASSERT_FALSE(own.empty());
  dir_.write("font/own.ttf", own);
  const int size = 24;
  const Coverage ownGlyph = freeTypeGlyph(own, size, 0x5B57), ipaGlyph = freeTypeGlyph(ipa, size, 0x5B57);
  ASSERT_GT(ownGlyph.width, 0);
  ASSERT_NE(ownGlyph, ipaGlyph);
  struct Case {
    const char* name;
    std::string added;  // addFontFile's argument, or nothing added
    const char* face;
    const Coverage& expected;
  } cases[] = {
      {"added, by its family", "'font/own.ttf'", "EngineTestGothic", ownGlyph},
      {"an installed family", "", "IPAGothic", ipaGlyph},
      // Not added: a Japanese face stands in, as the system's font mapper would give one.
      {"not added", "", "EngineTestGothic", ipaGlyph},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    reports().clear();
    g_drawn = Coverage{};
    const std::string add = k.added.empty() ? "" : "addFontFile " + k.added + "\n";
    ScriptRunResult r =
        run(add + "setMessCreate 10, 10\nssp_set '" + k.face + "', " + std::to_string(size) +
            ", 16, 0xFFFFFF, 0xFFFFFF, 0\nssp 1, '字', 0 : draw : testGlyph 1\n");
    EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
    EXPECT_GT(g_drawn.width, 0);
    EXPECT_TRUE(g_drawn == k.expected) << g_drawn.width << "x" << g_drawn.height << " against " << k.expected.width
                                       << "x" << k.expected.height;
    clearSpriteAll();
    platform::clearApplicationFonts();
  }
}

}  // namespace
