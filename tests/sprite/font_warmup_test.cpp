// The start-up font warm-up: a text object that takes a face opened ahead draws every glyph as one
// that opens its own, and only a face of the very file its name resolves to is taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/file_access.h"
#include "glyph_reference.h"
#include "sprite/font_warmup.h"
#include "sprite/text_object.h"
#include "support/box_recorder.h"
#include "support/temp_dir.h"

namespace {

constexpr int kCanvas = 64;

// What a text object draws: its ascent and a few glyphs side by side.
struct GlyphSample {
  int ascent = 0;
  std::vector<uint32_t> pixels;
  bool operator==(const GlyphSample&) const = default;
};

// Draws the glyphs with an object made already.
GlyphSample drawSampleWith(CString& text, int size) {
  GlyphSample d;
  text.setTextColor(0xF0E0D0, 0x203040, 0x102030);
  d.ascent = text.ascent;
  d.pixels.assign(kCanvas * kCanvas * 2, 0);
  const GlyphTarget target{reinterpret_cast<uint8_t*>(d.pixels.data()), kCanvas * 4, kCanvas, kCanvas * 2};
  int y = 2;
  for (int code : {0x82A0, 0x8ABF, 0x41, 0x8142}) {  // あ, a kanji, A, 。
    text.drawGlyph(target, code, 2, y);
    y += size + 4;
  }
  return d;
}

GlyphSample drawSample(const std::string& face, int size, int style) {
  CString text;
  EXPECT_EQ(text.Create(face.c_str(), size, style, 0, 0), 1);
  EXPECT_TRUE(text.hasFace());
  GlyphSample d = drawSampleWith(text, size);
  text.closeFont();
  return d;
}

class FontWarmup : public ::testing::Test {
 protected:
  void SetUp() override {
    savedBase_ = g_szBaseDir;
    g_szBaseDir = dir_.path().string() + "/";
    g_szSaveDir = g_szBaseDir;
    endFontWarmup();
  }
  void TearDown() override {
    endFontWarmup();
    g_szBaseDir = savedBase_;
    g_szSaveDir.clear();
  }
  TempDir dir_;
  std::string savedBase_;
};

TEST_F(FontWarmup, ATakenFaceDrawsAsAFaceOpenedByTheObject) {
  const std::string file = japaneseFontPath();
  ASSERT_FALSE(file.empty());
  struct Case {
    const char* what;
    std::string warmed;  // the face name the warm-up starts with
    int warmedStyle;
    std::string face;  // the face name the object is created with
    int size, style;
    int leftAfter;  // faces still opened ahead after the object took its face
  };
  const Case cases[] = {
      {"the default name, anti-aliased with edges", "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E", 30,
       "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E", 26, 30, kWarmFaces - 1},  // ＭＳ ゴシック
      {"an installed family, bold", "IPAGothic", 31, "IPAGothic", 24, 31, kWarmFaces - 1},
      {"monochrome", "IPAGothic", 0, "IPAGothic", 16, 0, kWarmFaces - 1},
      {"another family than the one warmed", "IPAPGothic", 30, "IPAGothic", 26, 30, kWarmFaces},
      {"a font file: nothing is opened ahead", file, 30, file, 26, 30, 0},
      {"a font file after a family was warmed", "IPAGothic", 30, file, 26, 30, kWarmFaces},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoxRecorder boxes;
    const GlyphSample own = drawSample(c.face, c.size, c.style);
    startFontWarmup(c.warmed.c_str(), c.warmedStyle);
    const GlyphSample taken = drawSample(c.face, c.size, c.style);
    EXPECT_EQ(warmFacesLeft(), c.leftAfter);
    EXPECT_EQ(taken, own);
    EXPECT_GT(std::count_if(own.pixels.begin(), own.pixels.end(), [](uint32_t p) { return p != 0; }), 100);
    EXPECT_TRUE(boxes.texts.empty());
    endFontWarmup();
  }
}

// setMessCreate makes four objects of one face: they take the four faces, a fifth opens its own, and
// what they took stays theirs after the warm-up ends.
TEST_F(FontWarmup, EachFaceIsTakenOnceAndStaysWithItsObject) {
  std::vector<GlyphSample> own;
  for (int i = 0; i <= kWarmFaces; ++i) own.push_back(drawSample("IPAGothic", 20 + i, 30));
  startFontWarmup("IPAGothic", 30);
  std::vector<std::unique_ptr<CString>> objects;
  for (int i = 0; i <= kWarmFaces; ++i) {
    objects.push_back(std::make_unique<CString>());
    ASSERT_EQ(objects.back()->Create("IPAGothic", 20 + i, 30, 0, 0), 1);
    EXPECT_EQ(warmFacesLeft(), std::max(0, kWarmFaces - 1 - i));
  }
  endFontWarmup();
  for (int i = 0; i <= kWarmFaces; ++i) {
    SCOPED_TRACE(i);
    CString& text = *objects[size_t(i)];
    ASSERT_TRUE(text.hasFace());
    EXPECT_EQ(drawSampleWith(text, 20 + i), own[size_t(i)]);
    text.closeFont();
  }
}

}  // namespace
