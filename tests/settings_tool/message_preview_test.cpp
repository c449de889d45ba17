// The message preview: the reveal's timing at fake times, clicks, the pictures it draws at fake
// times (characters in their places, fading in, their colours, styles and face, the window's own
// frame), and drawing with an overall opacity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>

#include "image/image.h"
#include "image/image_test_util.h"
#include "image/png.h"
#include "platform/os/clock.h"
#include "platform/ui/ui_host.h"
#include "savedata/settings_store.h"
#include "setting_fixture.h"
#include "settings_tool/message_preview.h"
#include "settings_tool/setting_startup.h"
#include "settings_tool/setting_state.h"
#include "settings_tool/settings_pages.h"
#include "sprite/text_object.h"

namespace {

using namespace setting;

constexpr char kPreviewGame[] = "loadSetting \"maker\", \"game\"\nscreen 1280, 720, 0, 0\n";

class MessagePreviewTest : public SettingTest {
 protected:
  void SetUp() override {
    SettingTest::SetUp();
    writeGame(kPreviewGame);
    ASSERT_TRUE(start());
    g_preview = PreviewState();
  }
  // Steps every 10 ms from..to (inclusive); returns the times at which a reveal began and ended.
  void run(uint32_t from, uint32_t to, std::vector<uint32_t>* begins, std::vector<uint32_t>* ends) {
    for (uint32_t t = from; t <= to; t += 10) {
      const uint32_t before = g_preview.start;
      previewStep(t);
      if (before == 0 && g_preview.start != 0 && begins) begins->push_back(t);
      if (before != 0 && g_preview.start == 0 && ends) ends->push_back(t);
    }
  }
  uint32_t pixel(int x, int y) const { return g_previewControl.bits[y * g_previewControl.width + x]; }
};

TEST_F(MessagePreviewTest, CharactersAppearAtTheSpeedAndFadeIn) {
  // Defaults: 20 ms a character, fading in over 256 ms, then AutoWait 500 + 9 x AutoChar 50.
  std::vector<uint32_t> begins, ends;
  run(1000, 1000, &begins, &ends);
  ASSERT_EQ(begins, std::vector<uint32_t>{1000});
  previewStep(1050);
  EXPECT_EQ(g_preview.revealed, 2);
  previewStep(1170);
  EXPECT_EQ(g_preview.revealed, 8);
  EXPECT_EQ(g_preview.appearTime[2], 1170u);  // characters due between steps appear at the step
  EXPECT_EQ(g_preview.appearTime[1], 1050u);
  run(1180, 3000, &begins, &ends);
  // The ninth character (shown at 1180) is fully in at 1436: the reveal ends at the step after.
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0], 1450u);
  ASSERT_EQ(begins.size(), 2u);
  EXPECT_EQ(begins[1], 1450u + 950u + 10u);
  // The second reveal fades its characters in again and takes as long.
  EXPECT_EQ(ends[1] - begins[1], ends[0] - begins[0]);
  EXPECT_EQ(g_preview.revealed, 9);
  EXPECT_GE(g_preview.appearTime[0], begins[1]);
}

TEST_F(MessagePreviewTest, SecondRevealStartsFromTheFirstCharacterWithItsFade) {
  run(1000, 1500, nullptr, nullptr);
  ASSERT_EQ(g_preview.start, 0u);
  previewStep(2410);  // the next reveal begins; the finished text stays until the first character
  ASSERT_NE(g_preview.start, 0u);
  EXPECT_EQ(g_preview.shown, 0);
  previewStep(2440);
  EXPECT_EQ(g_preview.revealed, 1);
  EXPECT_EQ(g_preview.appearTime[0], 2440u);
  EXPECT_EQ(g_preview.fadeDone, 0) << "the first character is still fading in";
}

TEST_F(MessagePreviewTest, SpeedsWithoutFade) {
  struct Case {
    int speed;
    int fade;
    uint32_t at;
    int revealed;
    bool running;
  };
  // A speed of 0 or below shows one character a millisecond; without fading the reveal ends ten
  // periods after its start.
  const Case cases[] = {{0, 1, 5, 5, true},    {-40, 1, 5, 5, true},  {-40, 1, 12, 9, true}, {20, 0, 180, 9, true},
                        {20, 0, 199, 9, true}, {20, 0, 200, 9, false}, {20, 0, 220, 9, false}};
  for (const Case& k : cases) {
    g_preview = PreviewState();
    g_nTextSpeed = k.speed;
    g_nMessageFade = k.fade;
    previewStep(1000);
    ASSERT_EQ(g_preview.start, 1000u);
    previewStep(1000 + k.at);
    EXPECT_EQ(g_preview.revealed, k.revealed) << k.speed << " at " << k.at;
    EXPECT_EQ(g_preview.start != 0, k.running) << k.speed << " at " << k.at;
  }
}

TEST_F(MessagePreviewTest, ClicksCompleteOrRestart) {
  struct Case {
    int messageClick;
    bool running;  // the click comes while the reveal runs
    uint32_t startAfter;
    int revealed;
  };
  // A restarted reveal keeps the old text until its first character is due.
  for (const Case& k : {Case{1, true, 0, 9}, Case{0, true, 1100, 5}, Case{1, false, 1100, 9}}) {
    g_preview = PreviewState();
    g_nMessageClick = k.messageClick;
    previewStep(1000);
    previewStep(1060);
    if (!k.running) g_preview.start = 0, g_preview.revealed = 9, g_preview.restartBase = 1090;
    g_nPreviewClicks = 2;
    previewStep(1100);
    EXPECT_EQ(g_nPreviewClicks, 0);
    EXPECT_EQ(g_preview.start, k.startAfter) << k.messageClick << k.running;
    EXPECT_EQ(g_preview.restartBase, 1100u);
    EXPECT_EQ(g_preview.revealed, k.revealed);
    if (k.startAfter == 0) {
      EXPECT_EQ(g_preview.appearTime[8], 0u);
    }
  }
}

TEST_F(MessagePreviewTest, TheMessageWindowAtItsOpacity) {
  struct Case {
    int alpha;
    uint32_t inside;  // a pixel of the message window (no character there)
  };
  // Grey 0xE0 under dark blue 0x082080 at 255 x opacity / 256 of the way.
  auto mix = [](int a) {
    uint32_t out = 0xFF000000u;
    const int s[3] = {0x80, 0x20, 0x08}, d = 0xE0;
    for (int c = 0; c < 3; ++c) out |= uint32_t(d + (((s[c] - d) * a) >> 8)) << (8 * c);
    return out;
  };
  for (const Case& k : {Case{0, 0xE0E0E0E0u}, Case{100, 0xFF082080u}, Case{50, mix(255 * 128 / 256)},
                        Case{80, mix(255 * 204 / 256)}}) {
    g_nWindowAlpha = k.alpha;
    g_preview = PreviewState();
    previewStep(10);  // nothing revealed yet
    EXPECT_EQ(pixel(0, 0), 0xE0E0E0E0u);
    EXPECT_EQ(pixel(4, 4), 0xE0E0E0E0u);
    EXPECT_EQ(pixel(5, 5), k.inside) << k.alpha;
    EXPECT_EQ(pixel(244, 34), k.inside);
    EXPECT_EQ(pixel(245, 35), 0xE0E0E0E0u);
  }
}

// ---- Pictures at fake times ----

using Picture = std::vector<uint32_t>;
constexpr int kPictureWidth = 250, kPictureHeight = 40;
constexpr uint32_t kEdge = 0xFF000000u, kWhite = 0xFFFFFFFFu;

// Channel d moved toward s by a / 256 of the way, rounded toward minus infinity.
int towards(int d, int s, int a) {
  const int step = (s - d) * a;
  return d + (step >= 0 ? step / 256 : -((-step + 255) / 256));
}
uint32_t blendPixel(uint32_t d, uint32_t s, int a) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= uint32_t(towards(int(d >> shift & 0xFF), int(s >> shift & 0xFF), a)) << shift;
  return out;
}

class PreviewPictureTest : public MessagePreviewTest {
 protected:
  static constexpr uint32_t kBegin = 1000;

  void SetUp() override {
    MessagePreviewTest::SetUp();
    g_nWindowAlpha = 100;
    g_nTextSpeed = 20;
    g_nMessageFade = 1;
    g_nMessageClick = 1;
    setStyle(0, 0, 1, 0, 0);  // monochrome with an edge: every glyph pixel is opaque
    ASSERT_EQ(g_previewControl.width, kPictureWidth);
    ASSERT_EQ(g_previewControl.height, kPictureHeight);
    g_preview = PreviewState();
    previewStep(kBegin);  // the reveal begins with nothing shown yet
    ASSERT_EQ(g_preview.start, kBegin);
    blank = picture();
  }
  void TearDown() override {
    // A person can look at what the failing test saw.
    if (HasFailure()) keep(picture(), ::testing::UnitTest::GetInstance()->current_test_info()->name());
    MessagePreviewTest::TearDown();
  }
  static void setStyle(int bold, int shadow, int outline, int gradation, int antialias) {
    g_nFontBold = bold;
    g_nFontShadow = shadow;
    g_nFontOutline = outline;
    g_nFontGradation = gradation;
    g_nFontAntialias = antialias;
  }
  Picture picture() const {
    return Picture(g_previewControl.bits, g_previewControl.bits + kPictureWidth * kPictureHeight);
  }
  static void keep(const Picture& p, const std::string& name) {
    using ImagePtr = std::unique_ptr<Image, ImageDeleter>;
    ImagePtr shot(createImage(kPictureWidth, kPictureHeight, 24));
    for (size_t i = 0; i < p.size(); ++i) shot->pixels[i] = p[i] | 0xFF000000u;
    const auto out = std::filesystem::path(ENGINE_BIN_DIR).parent_path() / "test_output";
    std::filesystem::create_directories(out);
    savePngImage((out / ("preview_" + name + ".png")).c_str(), shot.get(), 24, 6, 0);
  }
  // Pixels of columns [x0, x1) that differ from the blank picture.
  int inked(const Picture& p, int x0, int x1) const {
    int n = 0;
    for (int y = 0; y < kPictureHeight; ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, kPictureWidth); ++x)
        n += p[size_t(y * kPictureWidth + x)] != blank[size_t(y * kPictureWidth + x)];
    return n;
  }
  // The whole sample at full opacity at once.
  Picture fullSample() {
    g_nMessageFade = 0;
    g_nTextSpeed = 0;
    g_preview = PreviewState();
    previewStep(kBegin);
    previewStep(kBegin + 9);
    EXPECT_EQ(g_preview.revealed, 9);
    return picture();
  }
  struct Counts {
    int ink = 0, edge = 0, white = 0, other = 0;
  };
  Counts count(const Picture& p) const {
    Counts c;
    for (size_t i = 0; i < p.size(); ++i) {
      if (p[i] == blank[i]) continue;
      ++c.ink;
      if (p[i] == kEdge)
        ++c.edge;
      else if (p[i] == kWhite)
        ++c.white;
      else
        ++c.other;
    }
    return c;
  }

  Picture blank;
};

TEST_F(PreviewPictureTest, CharactersAppearInTheirPlacesAtTheSpeed) {
  g_nMessageFade = 0;  // each character at full opacity from its first picture
  for (int n : {0, 1, 4, 9}) {
    previewStep(kBegin + 20 * uint32_t(n) + 5);
    ASSERT_EQ(g_preview.revealed, n);
    const Picture p = picture();
    // Character i is drawn at 15 + 24 i; its edge may reach a few pixels into the next place.
    for (int i = 0; i < n; ++i)
      EXPECT_GT(inked(p, 15 + 24 * i, 15 + 24 * i + 24), 40) << "character " << i << " of " << n;
    EXPECT_EQ(inked(p, 15 + 24 * n + 4, kPictureWidth), 0) << n;
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < kPictureWidth; ++x)
        ASSERT_EQ(p[size_t(y * kPictureWidth + x)], blank[size_t(y * kPictureWidth + x)]) << "above the glyphs";
  }
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The loop steps every millisecond: the window is asked to draw again only for a new picture.
TEST_F(PreviewPictureTest, TheWindowIsDrawnAgainOnlyForANewPicture) {
  g_nMessageFade = 0;
  struct Case {
    uint32_t at;
    bool redrawn;
  };
  // A new character, the same one, the next one, the whole text, the wait before the next reveal.
  const Case cases[] = {{25, true}, {26, false}, {39, false}, {40, true}, {195, true}, {205, false}, {900, false}};
  for (const Case& k : cases) {
    const uint64_t before = g_previewControl.hWnd->bitmapVersion;
    previewStep(kBegin + k.at);
    EXPECT_EQ(g_previewControl.hWnd->bitmapVersion != before, k.redrawn) << k.at;
  }
}

// The first character's place (left of where the second one's ink begins) at ages of the character
// in a reveal that began at `begin`; the last picture is the character fully faded in.
struct FadeCase {
  uint32_t age;
  int alpha;  // 255 x (age x 255 / 256) / 256; 256 when fully in
};
const FadeCase kFades[] = {{0, 0}, {2, 0}, {64, 62}, {128, 126}, {255, 253}, {256, 256}, {400, 256}};

std::vector<Picture> fadePictures(uint32_t begin) {
  std::vector<Picture> out;
  previewStep(begin + 20);  // the first character appears
  for (const FadeCase& k : kFades) {
    previewStep(begin + 20 + k.age);
    out.emplace_back(g_previewControl.bits, g_previewControl.bits + kPictureWidth * kPictureHeight);
  }
  return out;
}

TEST_F(PreviewPictureTest, EachCharacterFadesInOverAQuarterSecondInEveryReveal) {
  const std::vector<Picture> first = fadePictures(kBegin);
  const Picture& full = first.back();
  ASSERT_GT(inked(full, 15, 39), 40);
  for (size_t c = 0; c < std::size(kFades); ++c) {
    int wrong = 0;
    for (int y = 0; y < kPictureHeight; ++y)
      for (int x = 15; x < 39; ++x) {
        const size_t i = size_t(y * kPictureWidth + x);
        const uint32_t want = full[i] == blank[i]      ? blank[i]
                              : kFades[c].alpha == 256 ? full[i]
                                                       : blendPixel(blank[i], full[i], kFades[c].alpha);
        wrong += first[c][i] != want;
      }
    EXPECT_EQ(wrong, 0) << "age " << kFades[c].age;
  }
  // The next reveal, after the wait, and one a click restarts: the same fade from the first character.
  for (int run = 0; run < 500 && g_preview.start != 0; ++run) previewStep(kBegin + 420 + 10 * uint32_t(run));
  ASSERT_EQ(g_preview.start, 0u);
  const uint32_t next = g_preview.restartBase + 950 + 1;
  previewStep(next);
  ASSERT_EQ(g_preview.start, next);
  EXPECT_EQ(fadePictures(next), first) << "the second reveal";
  g_nMessageClick = 0;
  g_nPreviewClicks = 1;
  const uint32_t clicked = next + 600;
  previewStep(clicked);
  ASSERT_EQ(g_preview.start, clicked);
  EXPECT_EQ(fadePictures(clicked), first) << "a reveal a click restarted";
}

TEST_F(PreviewPictureTest, TextInItsGradientWithABlackEdge) {
  for (int gradation : {0, 1}) {
    g_nFontGradation = gradation;
    const Picture p = fullSample();
    int text = 0, edge = 0, wrong = 0, graded = 0;
    for (int y = 0; y < kPictureHeight; ++y)
      for (int x = 0; x < kPictureWidth; ++x) {
        const size_t i = size_t(y * kPictureWidth + x);
        if (p[i] == blank[i]) continue;
        if (p[i] == kEdge) {
          ++edge;
          continue;
        }
        // Rows of the glyph go from white at its top to 0xFFFF80 at the font size.
        const int row = y - 7;
        const uint32_t blue = gradation ? uint32_t(row < 24 ? 0xFF - row * (0xFF - 0x80) / 24 : 0x80) : 0xFF;
        ++text;
        graded += blue != 0xFF;
        wrong += p[i] != (0xFFFFFF00u | blue);
      }
    EXPECT_EQ(wrong, 0) << gradation;
    EXPECT_GT(text, 200) << gradation;
    EXPECT_GT(edge, 200) << gradation;
    EXPECT_EQ(graded > 0, gradation == 1);
  }
}

TEST_F(PreviewPictureTest, TheStyleBitsOfThePageChangeTheCharacters) {
  setStyle(0, 0, 0, 0, 0);
  const Counts plain = count(fullSample());
  ASSERT_GT(plain.ink, 200);
  EXPECT_EQ(plain.white, plain.ink) << "plain monochrome white text";
  struct Case {
    const char* what;
    int bold, shadow, outline, gradation, antialias;
    bool edges;   // black edge pixels
    bool others;  // pixels neither black, white nor untouched
    bool wider;   // more white than the plain text
  };
  // Gradation tints the lower rows; anti-aliasing blends the glyphs' borders into the window's blue.
  const Case cases[] = {{"bold", 1, 0, 0, 0, 0, false, false, true},
                        {"shadow", 0, 1, 0, 0, 0, true, false, false},
                        {"outline", 0, 0, 1, 0, 0, true, false, false},
                        {"gradation", 0, 0, 0, 1, 0, false, true, false},
                        {"antialias", 0, 0, 0, 0, 1, false, true, false}};
  for (const Case& k : cases) {
    setStyle(k.bold, k.shadow, k.outline, k.gradation, k.antialias);
    const Counts c = count(fullSample());
    EXPECT_EQ(c.edge > 100, k.edges) << k.what << " " << c.edge;
    EXPECT_EQ(c.edge == 0, !k.edges) << k.what;
    EXPECT_EQ(c.other > 50, k.others) << k.what << " " << c.other;
    EXPECT_EQ(c.other == 0, !k.others) << k.what;
    EXPECT_EQ(c.white > plain.white + 50, k.wider) << k.what << " " << c.white << " against " << plain.white;
  }
}

TEST_F(PreviewPictureTest, AFaceChosenOnThePageDrawsFromTheNextStep) {
  showPage(3);
  auto choose = [&](const std::string& face) {
    const std::vector<std::string>& items = g_fontCombo.hWnd->items;
    const auto it = std::find(items.begin(), items.end(), face);
    ASSERT_NE(it, items.end()) << face;
    userSelectItem(g_fontCombo.hWnd, int(it - items.begin()));
    ASSERT_EQ(std::string(g_szFontFile), face);
  };
  // The list holds Japanese faces only; a settings file may name another one, which draws other
  // shapes (its missing-glyph marks).
  std::strcpy(g_szFontFile, "DejaVu Sans Mono");
  refillFontCombo();  // an installed face outside the list: nothing in it is shown as chosen
  EXPECT_EQ(g_fontCombo.hWnd->selection, -1);
  const Picture other = fullSample();
  EXPECT_EQ(std::string(g_strPreviewText.faceName), "DejaVu Sans Mono");
  EXPECT_GT(count(other).ink, 200);
  choose("IPAゴシック");
  const Picture gothic = fullSample();
  EXPECT_EQ(std::string(g_strPreviewText.faceName), "IPAゴシック");
  EXPECT_GT(count(gothic).ink, 200);
  EXPECT_NE(other, gothic);
}

// ---- Resting between steps ----

uint64_t pictureHash() {
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < kPictureWidth * kPictureHeight; ++i) h = (h ^ g_previewControl.bits[i]) * 1099511628211ull;
  return h;
}

// What a run of steps saw, at times counted from its base.
struct PreviewRun {
  std::vector<uint32_t> begins, ends;
  std::map<uint32_t, uint64_t> pictures;  // after the step at each time
  std::map<uint32_t, uint64_t> frames;    // the pictures the window was drawn with, by time
  void step(uint32_t base, uint32_t t) {
    const uint32_t before = g_preview.start;
    previewStep(base + t);
    if (before == 0 && g_preview.start != 0) begins.push_back(t);
    if (before != 0 && g_preview.start == 0) ends.push_back(t);
    pictures[t] = pictureHash();
    if (platform::uiNeedsRedraw(kitDialogHost(g_hWnd))) {
      drawKitDialog(g_hWnd);
      frames[t] = pictures[t];
    }
  }
};

// The loop rests until the preview says a step is due. Stepping only then keeps the reveals'
// times and makes, at each of those steps, the picture a step every millisecond makes; the window
// is drawn at most once a frame of the display, and a new picture is on the screen within one
// frame; and the steps are few.
TEST_F(PreviewPictureTest, StepsOnlyWhenDueKeepTheRevealAndItsPictures) {
  struct Case {
    int speed, fade;
  };
  constexpr uint32_t kSpan = 4000;  // three replays and more
  constexpr uint32_t kFrameMs = 1000 / 60;
  setPreviewFrameRate(60);
  // Each run on a stretch of the clock of its own, later than the last (the preview counts
  // differences only).
  uint32_t base = 1000000;
  for (const Case& k : {Case{20, 1}, Case{0, 1}, Case{35, 0}}) {
    SCOPED_TRACE(testing::Message() << "speed " << k.speed << " fade " << k.fade);
    g_nTextSpeed = k.speed;
    g_nMessageFade = k.fade;
    // A step every millisecond.
    PreviewRun every;
    g_preview = PreviewState();
    for (uint32_t t = 0; t <= kSpan; ++t) every.step(base, t);
    base += 100000;
    PreviewRun rested;
    g_preview = PreviewState();
    int steps = 0;
    for (uint32_t t = 0; t <= kSpan; ++steps) {
      rested.step(base, t);
      const int rest = previewRestMs(base + t);
      ASSERT_GT(rest, 0) << "a step at " << t << " leaves one due at once";
      t += uint32_t(rest);
    }
    ASSERT_GE(every.begins.size(), 3u);
    EXPECT_EQ(rested.begins, every.begins);
    EXPECT_EQ(rested.ends, every.ends);
    for (const auto& [at, picture] : rested.pictures) ASSERT_EQ(picture, every.pictures[at]) << "at " << at;
    for (uint32_t t = 1; t <= kSpan - kFrameMs; ++t) {
      if (every.pictures[t] == every.pictures[t - 1]) continue;
      const auto shown = rested.frames.lower_bound(t);
      ASSERT_NE(shown, rested.frames.end());
      EXPECT_LE(shown->first - t, kFrameMs) << "the picture of " << t << " comes late";
    }
    for (auto f = rested.frames.begin(); f != rested.frames.end() && std::next(f) != rested.frames.end(); ++f)
      EXPECT_GE(std::next(f)->first - f->first, kFrameMs) << "frames at " << f->first << " and " << std::next(f)->first;
    EXPECT_LT(steps, int(kSpan / 10)) << "the steps were not few";
    // A loop that comes back later than asked (its frame took a while) still finds a step due.
    base += 100000;
    PreviewRun late;
    g_preview = PreviewState();
    for (uint32_t t = 0; t <= kSpan;) {
      late.step(base, t);
      constexpr uint32_t kDrawMs = 7;
      const int rest = previewRestMs(base + t + kDrawMs);
      ASSERT_GE(rest, 0) << "the preview stopped at " << t;
      t += kDrawMs + uint32_t(rest);
    }
    EXPECT_EQ(late.begins.size(), every.begins.size());
    base += 100000;
  }
}

// The characters' pictures are made when a reveal begins and when the face or style changes, not
// at each step.
TEST_F(PreviewPictureTest, TheCharactersAreDrawnOncePerReplay) {
  g_nMessageFade = 1;
  g_preview = PreviewState();
  const uint64_t before = previewGlyphSets();
  uint32_t t = 10000;
  auto stepUntilEnd = [&] {
    for (int n = 0; n < 3000 && g_preview.start != 0; ++n) previewStep(++t);
    ASSERT_EQ(g_preview.start, 0u);
  };
  previewStep(t);
  ASSERT_NE(g_preview.start, 0u);
  stepUntilEnd();
  EXPECT_EQ(previewGlyphSets(), before + 1) << "one replay";
  // The wait before the next reveal draws none.
  for (int n = 0; n < 900; ++n) previewStep(++t);
  EXPECT_EQ(previewGlyphSets(), before + 1);
  // The next reveal, and a style chosen while it runs.
  while (g_preview.start == 0) previewStep(++t);
  EXPECT_EQ(previewGlyphSets(), before + 2);
  for (int n = 0; n < 50; ++n) previewStep(++t);
  g_nFontBold = 1;
  previewStep(++t);
  EXPECT_EQ(previewGlyphSets(), before + 3);
  stepUntilEnd();
  EXPECT_EQ(previewGlyphSets(), before + 3);
}

// The tool's own loop steps the preview at the clock's times while the Message page is shown, and
// the window shows the picture at (10, 210).
uint32_t g_fakeNow = 0;
uint32_t fakeNow() { return g_fakeNow; }

TEST_F(PreviewPictureTest, TheWindowShowsThePreviewAtTheClocksTimes) {
  g_nMessageFade = 0;
  g_preview = PreviewState();
  platform::setClockSource(&fakeNow);
  platform::setUiFrameCapture(true);
  int code = 0;
  g_fakeNow = 5000;
  ASSERT_TRUE(runSettingPass(code));
  EXPECT_EQ(g_preview.start, 0u) << "another page: the preview stands still";
  showPage(3);
  ASSERT_TRUE(runSettingPass(code));
  ASSERT_EQ(g_preview.start, 5000u);
  g_fakeNow = 5065;
  ASSERT_TRUE(runSettingPass(code));
  frames(1);
  platform::setClockSource(nullptr);
  EXPECT_EQ(g_preview.revealed, 3);
  const Picture p = picture();
  EXPECT_GT(inked(p, 15 + 48, 15 + 72), 40);
  EXPECT_EQ(inked(p, 15 + 72 + 4, kPictureWidth), 0);

  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(platform::readUiFrame(kitDialogHost(g_hWnd), rgba, w, h));
  ASSERT_GE(w, 260);
  ASSERT_GE(h, 250);
  int wrong = 0;
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x) {
      const uint8_t* f = &rgba[(size_t(210 + y) * size_t(w) + size_t(10 + x)) * 4];
      const uint32_t shown = uint32_t(f[0]) << 16 | uint32_t(f[1]) << 8 | f[2];
      wrong += shown != (p[size_t(y * kPictureWidth + x)] & 0xFFFFFF);
    }
  EXPECT_EQ(wrong, 0);
}

TEST(DrawImageOpacity, BlendsClipsAndCopies) {
  using ImagePtr = std::unique_ptr<Image, ImageDeleter>;
  struct Case {
    uint32_t src, dst;
    int opacity;
    uint32_t out;
  };
  const Case cases[] = {
      {0xFF102030, 0xFFFFFFFF, 256, 0xFF102030},  // opaque source: copied
      {0x00102030, 0xFF445566, 256, 0xFF445566},  // transparent source: nothing
      {0x80102030, 0x00445566, 256, 0x80102030},  // transparent destination: the source as it is
      {0xFF102030, 0x00445566, 128, 0x7F102030},  // ... with the opacity's alpha
      {0x80FF0000, 0xFF0000FF, 256, 0xFF7F007F},  // blend: d + (s - d) x 128 / 256, rounded down
      {0xFF00FF00, 0xFFFF00FF, 128, 0xFF807E80},  // a = 255 x 128 / 256 = 127
      {0xFFFFFFFF, 0xFF000000, 0, 0xFF000000},    // opacity 0: nothing drawn
      {0xFF000000, 0xFF010101, 1, 0xFF010101},    // a = 0
      {0x40000000, 0xFF030303, 1000, 0xFF020202},  // above 256 counts as 256; -3 x 64 / 256 rounds down
  };
  for (const Case& k : cases) {
    ImagePtr src(createImage(1, 1, 32)), dst(createImage(1, 1, 32));
    src->pixels[0] = k.src;
    dst->pixels[0] = k.dst;
    EXPECT_EQ(drawImageOpacity(dst.get(), src.get(), 0, 0, k.opacity), 1);
    EXPECT_EQ(dst->pixels[0], k.out) << std::hex << k.src << " on " << k.dst << " at " << std::dec << k.opacity;
  }
  // Clipped on every side: only the overlap changes.
  ImagePtr src(createImage(4, 4, 32)), dst(createImage(3, 3, 32));
  std::fill(src->pixels, src->pixels + 16, 0xFF111111u);
  for (const auto& [x, y, changed] : std::vector<std::tuple<int, int, int>>{{-2, -2, 4}, {2, 1, 2}, {-5, 0, 0}, {3, 0, 0}}) {
    std::fill(dst->pixels, dst->pixels + 9, 0xFF000000u);
    drawImageOpacity(dst.get(), src.get(), x, y, 256);
    EXPECT_EQ(std::count(dst->pixels, dst->pixels + 9, 0xFF111111u), changed) << x << "," << y;
  }
}

}  // namespace
