// A log box's text measured as it is drawn (lines, widest line, ruby ends), a ruby wider than its
// base at the box's left edge drawn whole, and glyphs past a target's edge dropped without a report.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "display/screen_modes.h"
#include "glyph_reference.h"
#include "sprite/text_object.h"
#include "support/box_recorder.h"
#include "support/temp_dir.h"

namespace {

class TextBoxFit : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = japaneseFontPath();
    ASSERT_FALSE(font_.empty());
    logDir_ = std::make_unique<TempDir>();  // a report would be logged here
    g_szSaveDir = logDir_->path().string() + "/";
    g_fResolutionScale = 1.0f;
  }
  void TearDown() override {
    text_.closeFont();
    ruby_.closeFont();
    g_szSaveDir.clear();
  }
  std::string font_;
  std::unique_ptr<TempDir> logDir_;
  CString text_, ruby_;
};

// Size 20, character gap 2 (advance 22), line gap 10 (lines 30 apart, the first at y 10).
TEST_F(TextBoxFit, TheMeasureFollowsTheLayout) {
  ASSERT_EQ(text_.Create(font_.c_str(), 20, 0, 0, 0), 1);
  struct Case {
    const char* text;
    TextBoxExtent want;
  } cases[] = {
      {"", {0, 0, INT_MIN, INT_MAX}},
      {"あいう", {1, 66, INT_MIN, INT_MAX}},
      {"ab c", {1, 44, INT_MIN, INT_MAX}},
      // The widest of three lines; a closing break adds no line.
      {"あ\x0C" "あいうえ\x0C" "い\x0C", {3, 88, INT_MIN, INT_MAX}},
      // One base character, three ruby characters of 11: 33 over 22, centred from -5, kept at 0.
      {"{漢/かんじ}x", {1, 33, 33, 0}},
      // Two ruby characters over two base characters, a quarter advance in; over the second line
      // the ruby stands half a size above its base.
      {"あ\x0C" "い{漢字/かん}", {2, 66, 27 + 11 + 11 + 11, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TextBoxExtent e = text_.measureTextBox(c.text, 2, 10);
    EXPECT_EQ(e.lines, c.want.lines);
    EXPECT_EQ(e.right, c.want.right);
    EXPECT_EQ(e.rubyRight, c.want.rubyRight);
    EXPECT_EQ(e.rubyTop, c.want.rubyTop);
  }
}

// The centring rule puts a ruby wider than its base left of the base's start; at the first column
// of a box that is outside the box, so the ruby starts at its edge, each character in full.
TEST_F(TextBoxFit, ARubyWiderThanItsBaseAtTheLeftEdgeIsDrawnWhole) {
  ASSERT_EQ(text_.Create(font_.c_str(), 20, kStyleAntialias, 0, 0), 1);
  ASSERT_EQ(ruby_.Create(font_.c_str(), 10, 0, 0, 0), 1);
  constexpr int w = 96, h = 48;
  std::vector<uint32_t> box(w * h, 0), want(w * h, 0);
  const GlyphTarget target{reinterpret_cast<uint8_t*>(want.data()), w * 4, w, h};
  BoxRecorder boxes;
  text_.renderTextBox(box.data(), w * 4, "{灯/ちょうちん}", w * h * 4, 0, 12, &ruby_);
  text_.drawGlyph(target, 0x9394, 0, 12);
  // Five ruby characters of 10 over a base of 20: from -15 by the rule, here from 0, 10 apart.
  const int ruby[] = {0x82BF, 0x82E5, 0x82A4, 0x82BF, 0x82F1};
  for (int k = 0; k < 5; ++k) ruby_.drawGlyph(target, ruby[k], k * 10, 2);
  EXPECT_EQ(box, want);
  // The first ruby character has ink in the box's first columns.
  int inkAtEdge = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 3; ++x) inkAtEdge += box[size_t(y) * w + x] != 0;
  EXPECT_GT(inkAtEdge, 0);
  EXPECT_TRUE(boxes.texts.empty());
}

}  // namespace
