// The message preview: the reveal's timing at fake times, clicks, the picture of the message window
// at each opacity, and drawing with an overall opacity.
#include <gtest/gtest.h>

#include <memory>

#include "image/image.h"
#include "image/image_test_util.h"
#include "savedata/settings_store.h"
#include "setting_fixture.h"
#include "settings_tool/message_preview.h"
#include "settings_tool/setting_state.h"

namespace {

using namespace setting;

constexpr char kGame[] = "loadSetting \"maker\", \"game\"\nscreen 1280, 720, 0, 0\n";

class MessagePreviewTest : public SettingTest {
 protected:
  void SetUp() override {
    SettingTest::SetUp();
    writeGame(kGame);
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
