// Message text and text sprites on the screen, read back from the rendered frame or the sprite's
// texture and compared with glyphs rasterised straight through FreeType from the same font file:
// a page with ruby and a hanging stop, the fade at 0, 128 and 256 ms, and text sprites.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "commands/command_registry.h"
#include "core/crc.h"
#include "core/encoding.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "display/engine_hooks.h"
#include "display/render_settings.h"
#include "display/renderer_device.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "display/textures.h"
#include "glyph_reference.h"
#include "image/blend.h"
#include "image/image.h"
#include "image/image_files.h"
#include "platform/gfx/gfx_window.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "script_runtime/engine_wiring.h"
#include "sprite/message_layout.h"
#include "sprite/message_reveal.h"
#include "sprite/sprite_slots.h"
#include "sprite/text_object.h"
#include "sprite/text_sprite.h"
#include "support/box_recorder.h"
#include "support/temp_dir.h"

using namespace gfx;

namespace {

// Compares what the engine draws with an expectation built here from reference glyphs. The suite
// opens one window and one device for all tests, while SetUp gives each test a fresh temp folder,
// empty sprite slots, a reset layout and a hand-driven clock. Message tests go through
// makeMessage, layoutMessLine and the reveal calls, then read the screen with frame(). Sprite
// tests send script commands through run() and read a sprite's texture with texels(). The screen
// is compared with a small tolerance, sprite texels exactly.
constexpr int kWidth = 320, kHeight = 160;
GfxWindow* s_window = nullptr;
// Milliseconds returned by frameNow, which SetUp installs as g_pfnGetTime; time passes only when a
// test changes this.
uint32_t s_now = 0;
uint32_t frameNow() { return s_now; }

// Built on the first call and shared by later ones. Keys are CRC-32 hashes of the command names,
// so run() hashes a name before looking it up.
std::unordered_map<uint32_t, CommandHandler>& commands() {
  static std::unordered_map<uint32_t, CommandHandler> map = [] {
    std::unordered_map<uint32_t, CommandHandler> m;
    registerCommands(m);
    return m;
  }();
  return map;
}
// The arguments travel as script text with a byte length, so font paths and strings need their own
// quotes. An unregistered name throws from at() and fails the test.
void run(const char* name, const std::string& args) { commands().at(crc32_hash(name))(args.c_str(), int(args.size())); }

// A white glyph blended over what is there, as the frame draws it.
struct Expected {
  // One value per pixel is enough because white over black keeps red, green and blue equal. The
  // zeros match the black that frame() clears to.
  std::vector<float> value = std::vector<float>(kWidth * kHeight, 0.0f);
  // Counts blended glyph pixels, so a test can show that its expectation isn't blank.
  long covered = 0;
  void over(const ReferenceGlyph& g, int originX, int originY, float alpha = 1.0f) {
    for (int y = 0; y < g.rows; ++y)
      for (int x = 0; x < g.width; ++x) {
        const int px = originX + x, py = originY + y;
        const float a = float(g.at(x, y)) / 255.0f * alpha;
        if (px < 0 || py < 0 || px >= kWidth || py >= kHeight || a == 0) continue;
        float& v = value[size_t(py) * kWidth + px];
        // Source-over blending: coverage 51 gives a = 0.2, so black becomes 51, and a second such
        // glyph on the same pixel gives 51 + 51 * 0.8 = 91.8. Keeping floats avoids rounding at
        // each overlap.
        v = 255.0f * a + v * (1.0f - a);
        ++covered;
      }
  }
};

class TextFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    installEngineHooks();
    initImageTables();
    adapterHooks() = AdapterHooks{};
    resetClock();
    resetRenderSettings();
    g_nVSyncWait = 0;
    g_nScreenWidth = g_nDisplayWidth = g_nWindowWidth = g_nBaseWidth = kWidth;
    g_nScreenHeight = g_nDisplayHeight = g_nWindowHeight = g_nBaseHeight = kHeight;
    s_window = openGfxWindow(kWidth, kHeight);
    ASSERT_NE(s_window, nullptr);
    g_pDeviceWindow = s_window->window;
    ASSERT_EQ(initDirect3D(), 1);
    ASSERT_EQ(createRenderTargets(), 1);
    setClientSize(kWidth, kHeight);
  }
  static void TearDownTestSuite() {
    // A failed ASSERT in the suite setup returns early, so either pointer may still be null here.
    if (g_pD3DDevice || g_pD3D) shutdownRenderer();
    closeGfxWindow(s_window);
    s_window = nullptr;
    g_pDeviceWindow = nullptr;
    resetRenderSettings();
  }
  void SetUp() override {
    font_ = japaneseFontPath();
    ASSERT_FALSE(font_.empty());
    dir_ = std::make_unique<TempDir>();
    g_szBaseDir = g_szSaveDir = dir_->path().string() + "/";
    g_fResolutionScale = 1.0f;
    g_fHalfScreenWidth = kWidth / 2;
    g_fHalfScreenHeight = kHeight / 2;
    g_fScreenAspectRatio = float(kWidth) / float(kHeight);
    g_nRestoreMode = 0;
    g_nEffectSkip = 0;
    savedClock_ = g_pfnGetTime;
    g_pfnGetTime = frameNow;
    // The fade test computes its absolute times from this start value.
    s_now = 10000;
    clearSpriteAll();
    std::memset(static_cast<void*>(g_aSpriteSlot), 0, sizeof g_aSpriteSlot);
    resetLayout();
  }
  void TearDown() override {
    closeTextObjects();
    clearSpriteAll();
    std::memset(static_cast<void*>(g_aSpriteSlot), 0, sizeof g_aSpriteSlot);
    g_pfnGetTime = savedClock_;
    g_nWindowVisible = 0;
    // The fade test changes the text speed and sets the fade flag, so both go back to fixed values
    // here for whichever test runs next.
    g_nMessageFade = 1;
    g_nCurTextSpeed = 20;
    g_szBaseDir.clear();
    g_szSaveDir.clear();
    dir_.reset();
  }
  // The message layout words and the message text and ruby objects (ruby monochrome, half size,
  // as the commands make them).
  void makeMessage(int x, int y, int size, int lineGap, int width, int capacity) {
    g_nMessX = x;
    g_nMessY = y;
    g_nMessFontSize = g_nMessLineHeight = size;
    g_nMessLineGap = lineGap;
    g_nMessCharGap = 0;
    g_nMessWidth = width;
    ASSERT_EQ(g_strMessText.Create(font_.c_str(), size, kStyleAntialias, capacity, 0), 1);
    ASSERT_EQ(g_strMessRuby.Create(font_.c_str(), size / 2, 0, capacity, 0), 1);
    // Text and ruby share one origin; a ruby's offset from its base comes from the layout alone.
    for (CString* t : {&g_strMessText, &g_strMessRuby}) {
      t->baseX = x;
      t->baseY = y;
    }
  }
  static void resetLayout() {
    g_nMessColumn = g_nMessWrapIndent = g_nMessLine = g_nMessBreak = g_nPageCount = g_nPageState = 0;
    g_nTextOffset = 0;
    g_nSufMessLabel = 0;
    // Emptied before refilling, so entries added by an earlier test don't survive.
    g_setNoLineStart.clear();
    initNoLineStart();
  }
  static std::vector<uint32_t> frame() {
    Device* d = g_pD3DDevice;
    d->setRenderTarget(0, g_pRenderTarget);
    // Opaque black under the scene is the background that Expected assumes.
    d->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    drawScene(0, &g_pRenderTarget);
    std::vector<uint32_t> out(size_t(kWidth) * kHeight);
    void* pixels = out.data();
    const int w = kWidth, h = kHeight;
    // EXPECT rather than ASSERT, because a function that returns a value can't use the fatal form.
    EXPECT_EQ(getRenderImage(&pixels, &w, &h), 1);
    return out;
  }
  static std::vector<uint32_t> texels(Texture* t) {
    LockedRect lr{};
    std::vector<uint32_t> out;
    if (failed(t->lockRect(0, &lr, nullptr, LOCK_READONLY))) return out;
    out.resize(size_t(t->width()) * t->height());
    // Copied row by row because the locked pitch may be larger than the width times 4. A failed
    // lock returns an empty vector instead.
    for (uint32_t y = 0; y < t->height(); ++y)
      std::memcpy(&out[y * t->width()], static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch, t->width() * 4);
    t->unlockRect(0);
    return out;
  }
  // Largest channel difference between the frame and the expectation.
  static int worstDifference(const std::vector<uint32_t>& got, const Expected& want) {
    // Compares the three colour channels and ignores alpha; the expected float is rounded only
    // here.
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
      for (int shift : {0, 8, 16}) {
        const int v = int((got[i] >> shift) & 0xFF);
        worst = std::max(worst, std::abs(v - int(std::lround(want.value[i]))));
      }
    return worst;
  }

  std::string font_;
  std::unique_ptr<TempDir> dir_;
  uint32_t (*savedClock_)() = nullptr;
};

TEST_F(TextFrame, PageWithRubyAndAHangingStopMatchesFreeType) {
  // Line width 5 (six characters), advance 20, line pitch 34; the ruby is half the size.
  makeMessage(12, 30, 20, 14, 5, 64);
  const std::string line = "あいうえおか。き{漢/かん}字";
  int next = 0, after = 0;
  ASSERT_EQ(layoutMessLine(line.c_str(), int(line.size()), &next, &after), 1);
  // Ends the reveal at once, so the frame shows full opacity without moving the clock.
  finishMessageReveal();
  g_nWindowVisible = 2;
  const std::vector<uint32_t> got = frame();

  ReferenceFace ref(font_);
  ASSERT_TRUE(ref.ok());
  struct Placed {
    uint16_t sjis;
    int x, y, size;
    bool mono;
  };
  const Placed placed[] = {
      {0x82A0, 0, 0, 20, false},  {0x82A2, 20, 0, 20, false},  {0x82A4, 40, 0, 20, false},
      {0x82A6, 60, 0, 20, false}, {0x82A8, 80, 0, 20, false},  {0x82A9, 100, 0, 20, false},
      {0x8142, 120, 0, 20, false},  // 。 hangs past the margin
      {0x82AB, 0, 34, 20, false},  {0x8ABF, 20, 34, 20, false}, {0x8E9A, 40, 34, 20, false},
      // W = 20 = R: no gap left, the two ruby characters side by side from the base's left edge.
      {0x82A9, 20, 24, 10, true},  {0x82F1, 30, 24, 10, true},
  };
  Expected want;
  for (const Placed& p : placed) {
    const ReferenceGlyph g = ref.glyph(sjisCharToUnicode(p.sjis), p.size, 0, p.mono);
    // The reference glyph is placed from its baseline: the cell's top plus the ascent, less the
    // glyph's rise above the baseline. The second line is at 20 + 14 = 34 and its ruby 10 higher,
    // at 24.
    want.over(g, g_nMessX + p.x + g.left, g_nMessY + p.y + ref.ascent(p.size) - g.top);
  }
  // Without this, an expectation with no ink could match an empty frame.
  ASSERT_GT(want.covered, 1000);
  EXPECT_LE(worstDifference(got, want), 2);
  // Nothing is drawn while the window hides the text.
  g_nWindowVisible = 1;
  const std::vector<uint32_t> hidden = frame();
  // Every pixel equals the first one, so no glyph left a trace, whatever the background colour is.
  EXPECT_EQ(std::count(hidden.begin(), hidden.end(), hidden[0]), long(hidden.size()));
}

TEST_F(TextFrame, CharactersFadeInOver256Milliseconds) {
  makeMessage(40, 40, 40, 0, 10, 8);
  g_nMessageFade = 1;
  g_nCurTextSpeed = 10;
  g_bTextAlreadyRead = 0;
  // A solid square gives a large area of full coverage, where a wrong opacity shows clearly.
  const std::string line = "■";
  int next = 0, after = 0;
  ASSERT_EQ(layoutMessLine(line.c_str(), int(line.size()), &next, &after), 1);
  g_nWindowVisible = 2;
  startMessageReveal();
  s_now += 10;  // one character time: the square begins to appear
  EXPECT_EQ(stepMessageReveal(), 1);
  ReferenceFace ref(font_);
  const ReferenceGlyph g = ref.glyph(sjisCharToUnicode(0x81A1), 40);
  const int ox = g_nMessX + g.left, oy = g_nMessY + ref.ascent(40) - g.top;
  for (int age : {0, 128, 256}) {
    s_now = 10010 + uint32_t(age);
    EXPECT_EQ(stepMessageReveal(), 1) << age;
    Expected want;
    // Age 128 gives 128 / 255, so a solid pixel is expected at 128; age 256 is capped at 255 and
    // gives full white.
    want.over(g, ox, oy, float(std::min(age, 255)) / 255.0f);
    EXPECT_LE(worstDifference(frame(), want), 2) << "at " << age << " ms";
  }
  // The step at 256 ms still returned 1; only the next one, with the clock unchanged, reports the
  // end.
  EXPECT_EQ(stepMessageReveal(), 0) << "everything is shown";
}

TEST_F(TextFrame, TextSpriteSizeAndPixels) {
  BoxRecorder boxes;
  run("ssp_set", "'" + font_ + "', 26, 16, 0xFFFFFF, 0xFFFFFF, 0");
  run("ssp", "5, 'A B C', 0");
  commitSprite();
  Sprite* s = *frontSprite(5);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, 70);  // 5 x 26 / 2 + 5 = 70, even
  EXPECT_EQ(s->height, 32);  // 26 + 5 = 31, made even
  EXPECT_STREQ(g_aSpriteSlot[5].name, "A B C");
  const std::vector<uint32_t> got = texels(s->tileTexture[0]);
  // Rows are indexed by the texture's own width, which need not equal the sprite's.
  const int tw = int(s->tileTexture[0]->width());
  ReferenceFace ref(font_);
  std::vector<uint32_t> want(got.size(), 0);
  // Characters 1 and 3 are spaces without ink. Each half-width character advances 13, so C, at
  // index 4, starts at x 52.
  for (int i : {0, 2, 4}) {
    const ReferenceGlyph g = ref.glyph('A' + uint32_t(i / 2), 26);
    const int ox = i * 13 + g.left, oy = ref.ascent(26) - g.top;
    for (int y = 0; y < g.rows; ++y)
      for (int x = 0; x < g.width; ++x)
        if (g.at(x, y)) want[size_t(oy + y) * tw + ox + x] = uint32_t(g.at(x, y)) << 24 | 0xFFFFFF;
  }
  // Exact equality works here: coverage goes straight into alpha over white, with no blending to
  // round.
  EXPECT_EQ(got, want);
  EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(TextFrame, LongTextSpritesKeepTheirWholeText) {
  BoxRecorder boxes;
  run("ssp_set", "'" + font_ + "', 8, 16, 0xFFFFFF, 0xFFFFFF, 0");
  const std::string text = std::string(149, 'a') + "Z";
  run("ssp", "6, '" + text + "', 0");
  commitSprite();
  // The slot's name holds only 127 of the 150 characters, so the full text has to come from
  // spriteText.
  EXPECT_EQ(std::strlen(g_aSpriteSlot[6].name), 127u);
  EXPECT_EQ(spriteText(&g_aSpriteSlot[6]), text);
  // Restyled and drawn again: the last character, past what the name holds, is there in red.
  run("ssp_set", "'" + font_ + "', 8, 16, 0xFF0000, 0xFF0000, 0");
  // The command is given no text, so the redraw depends on the stored one.
  run("ssp_reset", "6");
  Sprite* s = *frontSprite(6);
  const std::vector<uint32_t> got = texels(s->tileTexture[0]);
  const int tw = int(s->tileTexture[0]->width());
  int redAtTheEnd = 0;
  // At size 8 a character advances 4, so the Z starts at column 596; the scan runs to 603 to
  // include ink past its cell, and stops at the texture's edge.
  for (int y = 0; y < 13; ++y)
    for (int x = 149 * 4; x < 150 * 4 + 4 && x < tw; ++x)
      if ((got[size_t(y) * tw + x] & 0xFFFFFF) == 0xFF0000 && got[size_t(y) * tw + x] >> 24) ++redAtTheEnd;
  EXPECT_GT(redAtTheEnd, 3);
  // A new text in the slot leaves the long one behind.
  run("ssp", "6, 'short', 0");
  EXPECT_EQ(spriteText(&g_aSpriteSlot[6]), "short");
  EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(TextFrame, TextOverALoadedPicture) {
  BoxRecorder boxes;
  // A 40 x 20 blue picture loaded into sprite 3's back buffer, not yet committed.
  Image* img = createImage(40, 20, 32);
  ASSERT_NE(img, nullptr);
  for (int i = 0; i < 40 * 20; ++i) img->pixels[i] = 0xFF0000FFu;
  ASSERT_EQ(saveImage(dir_->file("blue.png").c_str(), img, IMAGE_FILE_PNG, 32, 1, 0), 1);
  freeImage(&img);
  int n = 3;
  // The bare file name is found because SetUp points g_szBaseDir at the temp folder.
  ASSERT_EQ(loadSprite(&n, &g_aSpriteSlot[3], "blue.png", 0, 0), 1);
  run("ssp_set", "'" + font_ + "', 16, 16, 0xFFFFFF, 0xFFFFFF, 0");
  run("ssp_draw", "3, '■', 2, 2");
  run("ssp_draw", "3, '■', 20, 2");  // starts again from the kept picture: only the second square
  // Nothing has been committed, so the result is read from the back sprite, not the front one.
  Sprite* back = *backSprite(3);
  ASSERT_NE(back, nullptr);
  const std::vector<uint32_t> got = texels(back->tileTexture[0]);
  const int tw = int(back->tileTexture[0]->width());
  // Column 9, row 10 lies inside the first square's cell, which spans 2 to 17 both ways; column 27
  // below lies inside the second's, 20 to 35.
  EXPECT_EQ(got[size_t(10) * tw + 9], 0xFF0000FFu) << "the first square is gone";
  EXPECT_EQ(got[size_t(10) * tw + 27], 0xFFFFFFFFu) << "the second square is drawn";
  // The kept pixels are indexed by the picture's width of 40, unlike the texture.
  EXPECT_EQ(back->pixels[10 * 40 + 27], 0xFF0000FFu) << "the kept picture stays";
  EXPECT_TRUE(boxes.texts.empty()) << boxes.texts[0];
  // Without a picture to draw on, the command says so.
  run("ssp_draw", "7, 'x', 0, 0");
  ASSERT_EQ(boxes.texts.size(), 1u);
  // 28 bytes are the digit and space plus 13 characters of two bytes each; anything after them is
  // not compared.
  EXPECT_EQ(boxes.texts[0].substr(0, 28), "7 画像が読み込まれていません");
}

}  // namespace
