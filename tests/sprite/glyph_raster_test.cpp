// The glyph drawers against glyphs rasterised straight through FreeType: anti-aliased coverage in
// 32 and 16 bits, the edge rings of shadow and outline, bold, the gradient, the coverage tables,
// and glyphs that do not fit their target.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/encoding.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "glyph_reference.h"
#include "sprite/text_object.h"
#include "support/box_recorder.h"
#include "support/temp_dir.h"

namespace {

using Pixels = std::vector<uint32_t>;
using PixelSet = std::set<std::pair<int, int>>;

// Canvas edge in pixels. It leaves room for the largest styled case below, a 24-pixel glyph at
// offset 10 with an edge reaching two pixels further.
constexpr int kSide = 48;

// A zeroed 32-bit target. Zero means untouched, so a black edge pixel still counts as drawn
// because its alpha byte is set. The target() result points into px and must not outlive the
// canvas; its pitch is in bytes, its width and height in pixels.
struct Canvas32 {
  Pixels px = Pixels(kSide * kSide, 0);
  GlyphTarget target() { return {reinterpret_cast<uint8_t*>(px.data()), kSide * 4, kSide, kSide}; }
  uint32_t at(int x, int y) const { return px[size_t(y) * kSide + x]; }
  PixelSet drawn() const {
    PixelSet s;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if (at(x, y)) s.insert({x, y});
    return s;
  }
};

// Holds one text object per test, which create() sets up again for each case. A failed font lookup
// in SetUp ends the test before its body runs. The save directory is a global, so TearDown clears
// it for the tests that follow.
class GlyphRaster : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = japaneseFontPath();
    ASSERT_FALSE(font_.empty());
    logDir_ = std::make_unique<TempDir>();  // reports are logged here
    g_szSaveDir = logDir_->path().string() + "/";
  }
  void TearDown() override {
    text_.closeFont();
    g_szSaveDir.clear();
  }
  // The asserts leave only this helper, not the calling test. Repeated calls reuse text_ without
  // closing it first, so Create has to replace the previous face and style.
  void create(int size, int style, int use16 = 0) {
    ASSERT_EQ(text_.Create(font_.c_str(), size, style, 0, use16), 1);
    ASSERT_TRUE(text_.hasFace());
  }
  std::string font_;
  std::unique_ptr<TempDir> logDir_;
  CString text_;
};

struct Sample {
  const char* name;
  uint16_t sjis;
  int size;
};
const Sample kSamples[] = {{"hiragana a", 0x82A0, 24}, {"kanji", 0x8ABF, 26}, {"latin A", 0x41, 16}, {"stop", 0x8142, 20}};

TEST_F(GlyphRaster, AntialiasedGlyphsMatchFreeType) {
  ReferenceFace ref(font_);
  ASSERT_TRUE(ref.ok());
  for (const Sample& s : kSamples) {
    for (int bold : {0, 1}) {
      create(s.size, kStyleAntialias | bold);
      Canvas32 c;
      text_.drawGlyph(c.target(), s.sjis, 3, 2);
      const ReferenceGlyph g = ref.glyph(sjisCharToUnicode(s.sjis), s.size, bold ? 37 : 0);
      ASSERT_GT(g.coverage.size(), 0u) << s.name;
      // Turns the cell position (3, 2) into the bitmap's top-left corner: the ascent gives the
      // baseline, and g.top goes back up from it. With left 1, top 18 and ascent 21 the corner is
      // (4, 5); bold shifts it by one on both axes, to (5, 6).
      const int ox = 3 + bold + g.left, oy = 2 + ref.ascent(s.size) + bold - g.top;
      int mismatches = 0;
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
          const int cov = g.at(x - ox, y - oy);
          // Coverage goes into the alpha byte over unscaled white, so 128 becomes 0x80FFFFFF.
          // White is expected because no text colour has been set.
          const uint32_t want = cov ? uint32_t(cov) << 24 | 0xFFFFFFu : 0;
          // Counting gives one failure per glyph instead of up to 48 x 48 of them.
          mismatches += c.at(x, y) != want;
        }
      EXPECT_EQ(mismatches, 0) << s.name << " bold " << bold;
    }
  }
}

TEST_F(GlyphRaster, SixteenBitGlyphsKeepTheTopFourBits) {
  ReferenceFace ref(font_);
  const Sample& s = kSamples[1];
  create(s.size, kStyleAntialias, 1);
  std::vector<uint16_t> px(kSide * kSide, 0);
  text_.drawGlyph({reinterpret_cast<uint8_t*>(px.data()), kSide * 2, kSide, kSide}, s.sjis, 0, 0);
  const ReferenceGlyph g = ref.glyph(sjisCharToUnicode(s.sjis), s.size);
  const int ox = g.left, oy = ref.ascent(s.size) - g.top;
  int mismatches = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int cov = g.at(x - ox, y - oy);
      // Coverage 200 gives 200 >> 4 = 12, hence 0xCFFF. Coverage 1 to 15 still has to write
      // 0x0FFF, which differs from an untouched pixel.
      const uint16_t want = cov ? uint16_t((cov >> 4) << 12 | 0xFFF) : 0;
      mismatches += px[size_t(y) * kSide + x] != want;
    }
  EXPECT_EQ(mismatches, 0);
}

// The drawn pixels of a style are the plain glyph's pixels grown by the style's edge offsets.
TEST_F(GlyphRaster, EdgeRingsOfShadowAndOutline) {
  struct Case {
    const char* name;
    int style;
    std::vector<std::pair<int, int>> ring;
  };
  // Ring offsets leave out (0, 0) because the plain glyph's own pixels are already in the expected
  // set. An empty ring stands for the block from -1 to 2 on both axes, filled in by the loop.
  const Case cases[] = {
      {"anti-aliased shadow", kStyleAntialias | kStyleShadow, {{2, 1}, {1, 2}, {2, 2}}},
      {"anti-aliased outline", kStyleAntialias | kStyleOutline,
       {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}},
      {"anti-aliased both: the ten-pixel ring", kStyleAntialias | kStyleShadow | kStyleOutline,
       {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {2, 0}, {-1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}},
      {"monochrome shadow", kStyleShadow, {{1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}},
      {"monochrome both: the 4x4 block", kStyleShadow | kStyleOutline, {}},
  };
  for (const Case& c : cases) {
    // Masks off shadow and outline but keeps anti-aliasing, so both glyphs come from the same kind
    // of rasterising.
    create(24, c.style & kStyleAntialias);
    Canvas32 plain;
    // The plain glyph where the styled one's origin lies (outline moves the origin one pixel in).
    const int in = c.style & kStyleOutline ? 1 : 0;
    text_.drawGlyph(plain.target(), 0x8ABF, 10 + in, 10 + in);
    create(24, c.style);
    Canvas32 styled;
    text_.drawGlyph(styled.target(), 0x8ABF, 10, 10);
    std::vector<std::pair<int, int>> ring = c.ring;
    if (ring.empty())
      for (int dy = -1; dy <= 2; ++dy)
        for (int dx = -1; dx <= 2; ++dx) ring.push_back({dx, dy});
    PixelSet want = plain.drawn();
    // Walks a fresh copy of the plain pixels rather than want, so added edge pixels are not grown
    // again. With the anti-aliased shadow, pixel (12, 15) adds (14, 16), (13, 17) and (14, 17);
    // the set absorbs overlaps.
    for (const auto& [x, y] : plain.drawn())
      for (const auto& [dx, dy] : ring) want.insert({x + dx, y + dy});
    EXPECT_EQ(styled.drawn(), want) << c.name;
    // Where only the edge lies it is the edge colour (black), opaque next to full coverage.
    int opaqueEdges = 0;
    for (const auto& [x, y] : want)
      if (!plain.at(x, y) && styled.at(x, y) == 0xFF000000u) ++opaqueEdges;
    EXPECT_GT(opaqueEdges, 0) << c.name;
  }
}

TEST_F(GlyphRaster, GradientRunsDownTheCell) {
  create(20, kStyleAntialias | kStyleGradation);
  text_.setTextColor(0xFF0000, 0x0000FF, 0);
  for (int i = 0; i < 256; ++i) {
    // Each channel is interpolated with truncating division over the 20-pixel cell, then holds the
    // end colour up to row 255. Row 10 has red 255 - 127 = 128 and blue 127.
    const int red = i < 20 ? 255 - i * 255 / 20 : 0, blue = i < 20 ? 0 - i * (0 - 255) / 20 : 255;
    ASSERT_EQ(text_.gradientRows[i], uint32_t(red << 16 | blue)) << i;
  }
  Canvas32 c;
  text_.drawGlyph(c.target(), 0x81A1, 0, 0);  // ■ fills its cell
  int full = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      if (c.at(x, y) >> 24 == 255) {
        // The glyph is drawn at y 0, so the canvas row is also the gradient row.
        EXPECT_EQ(c.at(x, y) & 0xFFFFFF, text_.gradientRows[y]) << x << "," << y;
        ++full;
      }
  // Guards against the loop passing because no pixel reached full coverage.
  EXPECT_GT(full, 100);
  // Equal colours draw the plain text colour.
  text_.setTextColor(0x00FF00, 0x00FF00, 0);
  Canvas32 same;
  text_.drawGlyph(same.target(), 0x81A1, 0, 0);
  for (uint32_t p : same.px) {
    if (p >> 24 == 255) {
      ASSERT_EQ(p & 0xFFFFFF, 0x00FF00u);
    }
  }
}

TEST_F(GlyphRaster, GradientAfterASizeChangeSpansTheNewSize) {
  create(20, kStyleAntialias | kStyleGradation);
  text_.setTextColor(0xFFFFFF, 0x000000, 0);
  // No setTextColor follows, so setFont itself has to rebuild the rows for the new size. Row 20 of
  // 40 is then 255 - 127 = 128, or 0x80, and row 39 is 255 - 248 = 7.
  text_.setFont(font_.c_str(), 40, kStyleAntialias | kStyleGradation);
  EXPECT_EQ(text_.gradientRows[20], 0x808080u) << "half way down a 40-pixel cell";
  EXPECT_EQ(text_.gradientRows[39] & 0xFF, uint32_t(255 - 39 * 255 / 40));
}

TEST_F(GlyphRaster, CellSizes) {
  EXPECT_EQ(textCellSize(26, 0), 32);
  // With the flag set, the step from 32 to 64 lies between sizes 27 and 28.
  EXPECT_EQ(textCellSize(27, 1), 32);
  EXPECT_EQ(textCellSize(28, 1), 64);
  create(28, kStyleBold);
  EXPECT_EQ(text_.cellSize, 64);
}

TEST_F(GlyphRaster, CoverageTables) {
  buildCoverageTables();
  EXPECT_EQ(g_coverageUnion[0][0], 0);
  EXPECT_EQ(g_coverageUnion[128][0], 128);
  EXPECT_EQ(g_coverageUnion[255][100], 255);
  // 15500 / 255 truncates to 60, so two coverages of 100 combine to 160.
  EXPECT_EQ(g_coverageUnion[100][100], 100 + 100 * 155 / 255);
  // Consistent with 100 * 255 / 200 truncated; a zero second index, checked next, gives back the
  // first value.
  EXPECT_EQ(g_coverageRatio[100][200], 127);
  EXPECT_EQ(g_coverageRatio[7][0], 7);
  EXPECT_EQ(g_coverageUnion16[8][8], 8 + 8 * 7 / 15);
  EXPECT_EQ(g_coverageRatio16[5][10], 7);
}

// Glyphs partly outside their target are clipped by all four drawers, without a report: the drawer
// knows no cause and no script line, and its callers give the text its room.
TEST_F(GlyphRaster, GlyphsOutsideTheTargetAreClipped) {
  for (int style : {0, kStyleAntialias, kStyleShadow | kStyleOutline, kStyleAntialias | kStyleShadow | kStyleOutline})
    for (int use16 : {0, 1}) {
      create(26, style, use16);
      BoxRecorder boxes;
      const int bpp = use16 ? 2 : 4;
      // A 16 x 16 target inside a guarded block: nothing around it may change.
      std::vector<uint8_t> block(64 * 64 * 4, 0xAB);
      const int pitch = 64 * bpp;
      // The target starts at pixel (24, 24) of the 64 x 64 block, leaving 24 guard pixels on every
      // side. The block is sized for four bytes a pixel, so 16-bit runs use only its first half.
      uint8_t* inner = block.data() + 24 * pitch + 24 * bpp;
      for (int y = 0; y < 16; ++y) std::fill(inner + y * pitch, inner + y * pitch + 16 * bpp, 0);
      const GlyphTarget target{inner, pitch, 16, 16};
      // A 26-pixel cell at -8 spans past the 16-pixel target on both sides; the second draw, at 8,
      // overruns right and bottom.
      text_.drawGlyph(target, 0x8ABF, -8, -8);
      text_.drawGlyph(target, 0x8ABF, 8, 8);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64 * bpp; ++x) {
          const bool insideTarget = y >= 24 && y < 40 && x >= 24 * bpp && x < 40 * bpp;
          if (!insideTarget) {
            ASSERT_EQ(block[size_t(y) * pitch + x], 0xAB) << style << " " << use16;
          }
        }
      EXPECT_TRUE(boxes.texts.empty()) << style << " " << use16;
    }
}

TEST_F(GlyphRaster, GradientRowsOutsideTheTableAreClamped) {
  create(20, kStyleAntialias | kStyleGradation);
  text_.setTextColor(0xFF0000, 0x0000FF, 0);
  // Overriding the ascent moves the baseline to row 300, inside the 340-row target, so the glyph
  // is not clipped away. Rows from 20 on hold the end colour, hence pure blue is expected.
  text_.ascent = 300;  // glyph rows far below the 256 table rows
  std::vector<uint32_t> px(40 * 340, 0);
  text_.drawGlyph({reinterpret_cast<uint8_t*>(px.data()), 40 * 4, 40, 340}, 0x81A1, 0, 0);
  int full = 0;
  for (uint32_t p : px) {
    if (p >> 24 != 255) continue;
    ASSERT_EQ(p & 0xFFFFFF, 0x0000FFu) << "the rows past the table take its last row";
    ++full;
  }
  EXPECT_GT(full, 100);
}

TEST_F(GlyphRaster, GlyphsLargerThanTheOldScratchDraw) {
  create(300, 0);  // monochrome: unpacked one byte a pixel, more than 64 KiB
  std::vector<uint32_t> px(320 * 320, 0);
  BoxRecorder boxes;
  text_.drawGlyph({reinterpret_cast<uint8_t*>(px.data()), 320 * 4, 320, 320}, 0x81A1, 0, 0);
  const auto set = std::count_if(px.begin(), px.end(), [](uint32_t p) { return p == 0xFFFFFFFFu; });
  // Monochrome pixels are either untouched or opaque white, and the square must fill at least
  // 40000 of its cell's 90000 pixels.
  EXPECT_GT(set, 200 * 200);
}

}  // namespace
