// The text object without a screen: opening faces, laid-out characters and their limits, pauses,
// the fade, ruby lookup, and bitmap text lines and boxes.
#include "sprite/text_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/encoding.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "display/engine_hooks.h"
#include "display/screen_modes.h"
#include "glyph_reference.h"
#include "savedata/settings_store.h"
#include "support/box_recorder.h"
#include "support/temp_dir.h"

namespace {

uint32_t g_now = 0;
uint32_t objectNow() { return g_now; }

class TextObject : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = japaneseFontPath();
    ASSERT_FALSE(font_.empty());
    logDir_ = std::make_unique<TempDir>();  // reports are logged here
    g_szSaveDir = logDir_->path().string() + "/";
    savedClock_ = g_pfnGetTime;
    g_pfnGetTime = objectNow;
    g_now = 5000;
    g_fResolutionScale = 1.0f;
    g_nPointWait = 4;
  }
  void TearDown() override {
    text_.closeFont();
    other_.closeFont();
    g_pfnGetTime = savedClock_;
    g_szSaveDir.clear();
  }
  std::string font_;
  std::unique_ptr<TempDir> logDir_;
  CString text_, other_;
  uint32_t (*savedClock_)() = nullptr;
};

TEST_F(TextObject, FacesByPathBesideTheProgramAndInstalled) {
  TempDir dir;
  std::filesystem::copy_file(font_, dir.file("beside.ttf"));
  { std::ofstream(dir.file("bad.ttf")) << "not a font at all"; }
  const std::string savedBase = g_szBaseDir;
  g_szBaseDir = dir.path().string() + "/";
  struct Case {
    std::string face;
    bool opens;
    std::string report;
  };
  const Case cases[] = {
      {font_, true, ""},
      {"beside.ttf", true, ""},
      {"IPAGothic", true, ""},
      {"ＭＳ ゴシック", true, ""},  // no such family here: a Japanese face stands in, as the system's would
      {"bad.ttf", false, "FT_Err_Unknown_File_Format bad.ttf"},
  };
  for (const Case& c : cases) {
    BoxRecorder boxes;
    EXPECT_EQ(text_.Create(c.face.c_str(), 20, 16, 0, 0), 1) << c.face;
    EXPECT_EQ(text_.hasFace(), c.opens) << c.face;
    const std::vector<std::string> want = c.report.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.report};
    EXPECT_EQ(boxes.texts, want) << c.face;
    if (c.opens) {
      EXPECT_GT(text_.ascent, 10) << c.face;
    }
  }
  EXPECT_EQ(text_.addPrivateFont("beside.ttf"), 1);
  EXPECT_STREQ(text_.privateFont[0], "beside.ttf");
  EXPECT_EQ(text_.addPrivateFont("bad.ttf"), 0);
  EXPECT_STREQ(text_.privateFont[1], "");
  g_szBaseDir = savedBase;
}

TEST_F(TextObject, SetCharLaysOutAndPauses) {
  ASSERT_EQ(text_.Create(font_.c_str(), 20, 16, 10, 0), 1);
  text_.SetChar(0, 0, 0x82, 0xA0);  // あ
  text_.SetChar(20, 0, 0x81, 0x40);  // the full-width space takes room but no slot
  text_.SetChar(40, 0, 0x81, 0x41);  // 、
  text_.SetChar(60, 0, 0, 'A');
  EXPECT_EQ(text_.charCount, 3);
  EXPECT_EQ(text_.pCode[1], 0x8141);
  EXPECT_EQ(text_.pX[1], 40);
  EXPECT_EQ(text_.pauseList, (std::vector<int>{2, 2, 2, 2}));
  // A redraw makes the pauses of the characters to come again, it does not add them twice.
  text_.ReSetChar();
  EXPECT_EQ(text_.pauseList, (std::vector<int>{2, 2, 2, 2}));
  text_.revealBase = 3;
  text_.ReSetChar();
  EXPECT_TRUE(text_.pauseList.empty());
}

TEST_F(TextObject, CapacityBoundsTheLayout) {
  ASSERT_EQ(text_.Create(font_.c_str(), 20, 16, 3, 0), 1);
  BoxRecorder boxes;
  for (int i = 0; i < 3; ++i) text_.SetChar(i * 20, 0, 0x82, 0xA0);
  EXPECT_FALSE(text_.overflowed) << "full, nothing dropped yet";
  for (int i = 3; i < 6; ++i) text_.SetChar(i * 20, 0, 0x82, 0xA0);
  EXPECT_EQ(text_.charCount, 3);
  EXPECT_TRUE(text_.overflowed) << "the layout reports it where the script stands";
  EXPECT_TRUE(boxes.texts.empty());
  text_.clearTextChars();
  EXPECT_FALSE(text_.overflowed) << "a new page";
  // A second Create replaces the first: new capacity, no characters.
  ASSERT_EQ(text_.Create(font_.c_str(), 20, 16, 2, 0), 1);
  EXPECT_EQ(text_.capacity, 2);
  EXPECT_EQ(text_.charCount, 0);
  EXPECT_EQ(text_.pX.size(), 2u);
  // An object without slots lays out nothing and says nothing.
  other_.Create(font_.c_str(), 20, 16, 0, 0);
  other_.SetChar(0, 0, 0x82, 0xA0);
  EXPECT_EQ(other_.charCount, 0);
  EXPECT_FALSE(other_.overflowed);
  EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(TextObject, TextEnd) {
  ASSERT_EQ(text_.Create(font_.c_str(), 20, 16, 10, 0), 1);
  int x = -1, y = -1;
  text_.getTextEnd(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  text_.SetChar(0, 0, 0x82, 0xA0);
  text_.SetChar(60, 24, 0x82, 0xA2);
  text_.getTextEnd(&x, &y);
  EXPECT_EQ(x, 80);
  EXPECT_EQ(y, 24);
  // At 1.5 times the screen the glyphs are 30 pixels, the layout stays in script pixels.
  g_fResolutionScale = 1.5f;
  text_.setFont(font_.c_str(), 30, 16);
  text_.getTextEnd(&x, &y);
  EXPECT_EQ(x, 80);
  EXPECT_EQ(y, 24);
  g_fResolutionScale = 1.0f;
}

TEST_F(TextObject, QuadsSitOnTheLayoutPosition) {
  ASSERT_EQ(text_.Create(font_.c_str(), 26, 16 | kStyleOutline | kStyleBold, 4, 0), 1);
  text_.baseX = 8;
  text_.baseY = 16;
  text_.shiftY = 3;
  text_.SetChar(52, 28, 0x82, 0xA0);
  const auto& q = text_.pVertexB[0];
  const float left = 8 + 52 - 0.5f - 2, top = 16 + 28 + 3 - 0.5f - 2;
  EXPECT_FLOAT_EQ(q[0].x, left);
  EXPECT_FLOAT_EQ(q[0].y, top);
  EXPECT_FLOAT_EQ(q[3].x, left + 32);
  EXPECT_FLOAT_EQ(q[3].y, top + 32);
  EXPECT_FLOAT_EQ(q[1].u, 1);
  EXPECT_FLOAT_EQ(q[2].v, 1);
  text_.moveText(5, -2);
  EXPECT_FLOAT_EQ(text_.pVertexB[0][0].x, left + 5);
  EXPECT_FLOAT_EQ(text_.pVertexB[0][0].y, top - 2);
}

TEST_F(TextObject, FadeRisesOnePerMillisecond) {
  ASSERT_EQ(text_.Create(font_.c_str(), 20, 16, 10, 0), 1);
  for (int i = 0; i < 3; ++i) text_.SetChar(i * 20, 0, 0x82, 0xA0);
  text_.fadeTextChar(2);  // two characters begin now
  g_now += 100;
  text_.fadeTextChar(3);  // the third 100 ms later
  EXPECT_EQ(text_.pVertexB[0][0].diffuse, 100u << 24 | 0xFFFFFF);
  EXPECT_EQ(text_.pVertexB[2][0].diffuse, 0x00FFFFFFu);
  g_now += 156;
  text_.fadeTextChar(3);
  EXPECT_EQ(text_.pVertexB[0][3].diffuse, 0xFFFFFFFFu);
  EXPECT_EQ(text_.pVertexB[2][3].diffuse, 156u << 24 | 0xFFFFFF);
  EXPECT_EQ(text_.fadeDone, 2);
  EXPECT_EQ(text_.revealed, 3);
}

TEST_F(TextObject, RubyFollowsItsBaseCharacter) {
  ASSERT_EQ(text_.Create(font_.c_str(), 10, 0, 10, 0), 1);
  for (int i = 0; i < 4; ++i) text_.SetChar(i * 10, 0, 0x82, 0xA0);
  text_.rubyBase = {0, 0, 0, 2};  // three over the first base character, one over the third
  EXPECT_EQ(text_.findTextChar(0), 0);
  EXPECT_EQ(text_.findTextChar(1), 3);
  EXPECT_EQ(text_.findTextChar(3), 4);
}

// Bitmap text: every character where the line or the box puts it, drawn by the same object.
TEST_F(TextObject, BitmapLinesAndBoxes) {
  ASSERT_EQ(text_.Create(font_.c_str(), 16, kStyleAntialias, 0, 0), 1);
  ASSERT_EQ(other_.Create(font_.c_str(), 8, 0, 0, 0), 1);
  constexpr int w = 96, h = 64;
  auto blank = [] { return std::vector<uint32_t>(w * h, 0x12345678u); };
  auto target = [](std::vector<uint32_t>& px) {
    return GlyphTarget{reinterpret_cast<uint8_t*>(px.data()), w * 4, w, h};
  };
  auto clearOf = [](std::vector<uint32_t>& px) { std::fill(px.begin(), px.end(), 0); };

  std::vector<uint32_t> line = blank(), want = blank();
  text_.renderTextLine(line.data(), w * 4, "A あ\x81\x40い", w * h * 4);
  clearOf(want);
  text_.drawGlyph(target(want), 'A', 0, 0);
  text_.drawGlyph(target(want), 0x82A0, 2 * 16 / 2, 0);
  text_.drawGlyph(target(want), 0x82A2, 6 * 16 / 2, 0);
  EXPECT_EQ(line, want);

  // advance 18, line gap 10: the first line at y 10, the next 26 below; ruby half a size up.
  std::vector<uint32_t> box = blank();
  text_.renderTextBox(box.data(), w * 4, "{漢字/かん}\x0C" "A\x01" "B", w * h * 4, 2, 10, &other_);
  clearOf(want);
  text_.drawGlyph(target(want), 0x8ABF, 0, 10);
  text_.drawGlyph(target(want), 0x8E9A, 18, 10);
  // W = 36 = 2R: one ruby character over each base character, a quarter advance in.
  other_.drawGlyph(target(want), 0x82A9, 4, 2);
  other_.drawGlyph(target(want), 0x82F1, 22, 2);
  text_.drawGlyph(target(want), 'A', 0, 36);
  text_.drawGlyph(target(want), 'B', 18, 36);
  EXPECT_EQ(box, want);
}

TEST_F(TextObject, GlyphsForPicturesAreThirtyTwoBitWhateverTheDepth) {
  ASSERT_EQ(text_.Create(font_.c_str(), 16, kStyleAntialias, 0, 1), 1);
  ASSERT_EQ(other_.Create(font_.c_str(), 16, kStyleAntialias, 0, 0), 1);
  std::vector<uint32_t> a(32 * 32, 0), b(32 * 32, 0);
  text_.drawTextGlyph(a.data(), 32 * 4, 32, 0x82A0, 1, 1);
  other_.drawGlyph({reinterpret_cast<uint8_t*>(b.data()), 32 * 4, 32, 32}, 0x82A0, 1, 1);
  EXPECT_EQ(a, b);
  EXPECT_NE(std::count(a.begin(), a.end(), 0u), long(a.size()));
}

}  // namespace
