/*
 * Checks the per-pixel colour operations and the ones that write alpha from a rule or mask image,
 * using tiny images with results worked out by hand. Most colour changes run through
 * runPixelCases, which applies one operation to a fresh 1 x 1 image and compares the whole word,
 * alpha included. The rule and mask tests place a small image at an offset, so they also fix what
 * happens to pixels it does not cover. Refused calls must return 0 and print an exact message.
 */
#include "image/colour_ops.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "image_test_util.h"
#include "test_images.h"

namespace {

// The fixture prepares the lookup tables before each test, so a test can run alone or in any
// order.
class ColourOps : public testing::Test {
 protected:
  void SetUp() override { ensureImageTables(); }
};

using PixelOp = std::function<int(Image*)>;

// One operation on one pixel; in and out are 0xAARRGGBB. The op takes only the image, so its
// parameters have to be bound beforehand.
struct PixelCase {
  const char* name;
  PixelOp op;
  uint32_t in, out;
};

// A failed ASSERT leaves only this helper: the remaining cases are skipped, but the calling test
// carries on after the call.
void runPixelCases(const std::vector<PixelCase>& cases) {
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    ImageHolder img(makeImage(1, 1, {c.in}));
    ASSERT_EQ(c.op(img.get()), 1);
    EXPECT_EQ(img->pixels[0], c.out) << std::hex << img->pixels[0];
  }
}

TEST_F(ColourOps, InversionGreyBrightnessContrastGamma) {
  // The inner lambda copies b and c; references would dangle once the outer lambda has returned.
  auto bc = [](int b, int c) { return [=](Image* i) { return bcImage(i, b, c); }; };
  auto gamma = [](int r, int g, int b) { return [=](Image* i) { return colorImage(i, r, g, b); }; };
  // Contrast scales the distance from 128 by 1 + c / 100, so -100 makes each colour channel 128
  // and 50 takes 200 to 128 + 72 * 1.5 = 236. Results are held to 0..255: brightness -20 takes 10
  // to 0 and 100 to 80.
  runPixelCases({
      {"negaposi", negaposiImage, 0x80123456, 0x80EDCBA9},
      // 255 * 0.298912 = 76.22256 -> 76; green 149.59 -> 150; blue 29.19 -> 29; alpha kept.
      {"grey red", grayscalImage, 0x7FFF0000, 0x7F4C4C4C},
      {"grey green", grayscalImage, 0xFF00FF00, 0xFF969696},
      {"grey blue", grayscalImage, 0x000000FF, 0x001D1D1D},
      {"grey white", grayscalImage, 0xFFFFFFFF, 0xFFFFFFFF},
      {"bc identity", bc(0, 0), 0x12345678, 0x12345678},
      {"bc flat", bc(0, -100), 0xFF00FF40, 0xFF808080},
      {"bc bright", bc(255, 0), 0x00000000, 0x00FFFFFF},
      // Contrast 1.5: 125 -> trunc(-4.5) = -4 -> 124 (toward zero), 126 -> 125, 200 -> 236.
      {"bc contrast", bc(0, 50), 0xFF7D7EC8, 0xFF7C7DEC},
      {"bc darker", bc(-20, 0), 0xFF0A1464, 0xFF000050},
      {"bc huge", bc(INT_MAX, 0), 0xFF000000, 0xFFFFFFFF},
      {"bc huge negative", bc(INT_MIN, 0), 0xFFFFFFFF, 0xFF000000},
      {"bc huge contrast", bc(0, INT_MAX), 0xFF00FF7F, 0xFF00FF00},  // 127 -> -1 x 2^31 / 100
      {"gamma identity", gamma(0, 0, 0), 0x80123456, 0x80123456},
      // Red 100: exponent 0.5, 64 -> trunc(255 * 0.50098) = 127; green -100: exponent 2,
      // 64 -> 64 * 64 / 255 = 16.06 -> 16; blue unchanged.
      {"gamma", gamma(100, -100, 0), 0xFF404080, 0xFF7F1080},
      {"gamma ends", gamma(300, -300, 50), 0xFF00FFFF, 0xFF00FFFF},
  });
  // Neutral settings must be exact for each of the 256 byte values, since an error of one in a
  // table would pass the few cases above. Inverting twice must also give the start value back.
  for (int v = 0; v < 256; ++v) {
    ImageHolder img(makeImage(1, 1, {uint32_t(v) * 0x01010101u}));
    colorImage(img.get(), 0, 0, 0);
    bcImage(img.get(), 0, 0);
    EXPECT_EQ(img->pixels[0], uint32_t(v) * 0x01010101u);
    negaposiImage(img.get());
    negaposiImage(img.get());
    EXPECT_EQ(img->pixels[0], uint32_t(v) * 0x01010101u);
  }
}

TEST_F(ColourOps, HueSaturationLightness) {
  auto hsl = [](int h, int s, int l) { return [=](Image* i) { return hslImage(i, h, s, l); }; };
  // The hue shift wraps at 360: INT_MIN % 360 is -128, the same angle as 232, so those two cases
  // expect the same pixel.
  runPixelCases({
      // l 127, sat 256, h 0 - 120 + 360 = 240, q 254, p 0, sector 4: red L(254) = 253.
      {"blue to red", hsl(120, 0, 0), 0xFF0000FF, 0xFFFD0000},
      {"hue 0", hsl(0, 0, 0), 0xFF0000FF, 0xFF0000FD},
      {"hue 720", hsl(720, 0, 0), 0xFF0000FF, 0xFF0000FD},
      {"hue -360", hsl(-360, 0, 0), 0x800000FF, 0x800000FD},
      // h = 128: sector 2, f 8, rise 254 * 8 / 60 = 33: (p, q, rise) -> 0, 253, L(33) = 32.
      {"hue 232", hsl(232, 0, 0), 0xFF0000FF, 0xFF20FD00},
      {"hue INT_MIN", hsl(INT_MIN, 0, 0), 0xFF0000FF, 0xFF20FD00},
      // Grey with saturation 50: sat 128, q 192, p 64, hue 0 (blue): 191, 63, 63.
      {"grey saturated", hsl(0, 50, 0), 0xFF808080, 0xFF3F3FBF},
      {"not identity", hsl(0, 0, 0), 0xFF808080, 0xFF7F7F7F},
      {"white", hsl(0, 0, 100), 0x120000FF, 0x12FFFFFF},
      {"black", hsl(0, 0, -100), 0xFF0000FF, 0xFF000000},
      // t = -127: L(254) = (254 * 128) >> 8 = 127.
      {"darker", hsl(0, 0, -50), 0xFF0000FF, 0xFF00007F},
      // Saturation -100 leaves grey L(l); beyond 100 it is held at 100.
      {"desaturated", hsl(0, -100, 0), 0xFF0000FF, 0xFF7E7E7E},
      {"held", hsl(0, 1000, 0), 0xFF808080, 0xFF0000FF},
  });
  ImageHolder a(makeImage(1, 1, {0xFF808080})), b(makeImage(1, 1, {0xFF808080}));
  hslImage(a.get(), 0, 100, 0);
  hslImage(b.get(), 0, 1000, 0);
  EXPECT_EQ(a->pixels[0], b->pixels[0]);
}

TEST_F(ColourOps, ColourReplacementAndConstantColours) {
  ImageHolder img(makeImage(3, 2, {0, 0x00FFFFFF, 0, 5, 0, 0xFF000000}, 24));
  // Kind 1 ignores the colour argument 12345 and takes the first pixel's. The comparison includes
  // alpha, so 0xFF000000 is not matched by 0.
  ASSERT_EQ(color2colorImage(img.get(), 12345, 0xFF00FF00, 1), 1);  // from = first pixel, 0
  EXPECT_EQ(img->bpp, 32);
  EXPECT_EQ(pixelsOf(img.get()), (std::vector<uint32_t>{0xFF00FF00, 0x00FFFFFF, 0xFF00FF00, 5, 0xFF00FF00, 0xFF000000}));
  // Builds on the call before: pixel 2 now holds 0xFF00FF00, and that is the colour replaced by 7.
  ASSERT_EQ(color2colorImage(img.get(), 0, 7, 2), 1);  // from = pixel 2 (last of the first row)
  EXPECT_EQ(pixelsOf(img.get()), (std::vector<uint32_t>{7, 0x00FFFFFF, 7, 5, 7, 0xFF000000}));
  // Kind 0 uses the colour argument itself, here the 5 in pixel 3.
  ASSERT_EQ(color2colorImage(img.get(), 5, 9, 0), 1);
  EXPECT_EQ(img->pixels[3], 9u);

  // Both operations take blue, green, red in that order, unlike colorImage, which takes red first.
  // Blue 0x08 + 0x10 gives 0x18, and red 0xF0 + 0x30 stops at 0xFF.
  runPixelCases({
      // Low bytes only: red 0x130 adds 0x30, saturating at 255.
      {"add", [](Image* i) { return addColorImage(i, 0x10, 0x20, 0x130); }, 0x80F01008, 0x80FF3018},
      // c * k / 255: 8 * 255 / 255 = 8, 16 * 128 / 255 = 8.03 -> 8, red * 0.
      {"multiply", [](Image* i) { return multiplyColorImage(i, 255, 128, 0); }, 0x80F01008, 0x80000808},
  });
}

TEST_F(ColourOps, RuleAlpha) {
  struct Case {
    int x, normal, progress, vague;
    std::vector<uint32_t> alphas;  // of a 4 x 1 destination; rule 2 x 1 with blue 0 and 200
  };
  // Pixels the rule does not cover get alpha 0. With normal 0 the alpha inside is the complement
  // of the normal one: at progress 256 the pair 255, 55 becomes 0, 200. At x = -1 only the rule's
  // second pixel lands, giving 255 - 200 = 55 in column 0.
  const Case cases[] = {
      {1, 1, 0, 0, {0, 255, 255, 0}},        // vague 0: every covered pixel at once
      {1, 1, 0, 255, {0, 0, 0, 0}},
      {1, 0, 0, 255, {0, 255, 255, 0}},      // inverted inside, still 0 outside
      {1, 1, 512, 255, {0, 255, 255, 0}},
      {1, 1, 256, 255, {0, 255, 55, 0}},     // entry 510 - b of row 255: 255 - b
      {1, 0, 256, 255, {0, 0, 200, 0}},
      {-1, 1, 256, 255, {55, 0, 0, 0}},
      {1, 1, -40, 255, {0, 0, 0, 0}},        // held at 0
      {1, 1, 100000, 100000, {0, 255, 255, 0}},  // held at 512 and 511: no read past the ramp
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.normal << " " << c.progress << " " << c.vague);
    ImageHolder dst(makeImage(4, 1, {0x80123456}));
    // The second rule pixel has alpha 0 and still counts, because only its blue, 200, is read.
    ImageHolder rule(makeImage(2, 1, {0xFF000000, 0x000000C8}));
    ASSERT_EQ(ruleAlphaImage(dst.get(), rule.get(), c.x, 0, c.normal, c.progress, c.vague), 1);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(dst->pixels[i] >> 24, c.alphas[size_t(i)]) << i;
      EXPECT_EQ(dst->pixels[i] & 0x00FFFFFF, 0x123456u);
    }
  }
  ImageHolder dst(makeImage(4, 1, {0x80123456}));
  ImageHolder rule(makeImage(2, 1, {0}));
  int result = 1;
  // x = 4 is the first column past the right edge, so nothing overlaps and even the alpha 0x80
  // must survive.
  EXPECT_EQ(capturedOutput([&] { result = ruleAlphaImage(dst.get(), rule.get(), 4, 0, 1, 0, 0); }),
            "-BLD: 座標の指定が不正です\n");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(dst->pixels[0], 0x80123456u);
  EXPECT_EQ(capturedOutput([&] { result = ruleAlphaImage(nullptr, rule.get(), 0, 0, 1, 0, 0); }),
            "-BLD: 画像データが読み込まれてません\n");
}

TEST_F(ColourOps, MaskKinds) {
  // Destination alpha 128; mask alpha 64, blue 100; products through the multiply table.
  const int expected[] = {100, 155, 64, 191, 50, 77, 32, 95, 128, 128};
  for (int kind = 0; kind < 10; ++kind) {
    int k = kind == 9 ? -1 : kind;
    SCOPED_TRACE(k);
    ImageHolder dst(makeImage(2, 1, {0x80112233}, 24));
    ImageHolder mask(makeImage(1, 1, {0x40FFFF64}));
    ASSERT_EQ(maskToAlphaImage(&dst, mask.get(), k, 1, 0), 1);
    // Pixel 0 lies left of the mask and keeps its alpha, whereas ruleAlphaImage clears uncovered
    // pixels.
    EXPECT_EQ(dst->pixels[0], 0x80112233u);
    EXPECT_EQ(dst->pixels[1], uint32_t(expected[kind]) << 24 | 0x112233);
    EXPECT_EQ(dst->bpp, 32);
  }
}

TEST_F(ColourOps, SplitMask) {
  // 5 x 2: colours in columns 0-1, the mask's blue in columns 2-3, column 4 ignored.
  auto make = [] {
    // Each use needs a fresh image, because a successful split narrows it from 5 columns to 5 / 2
    // = 2.
    return makeImage(5, 2, {0xFF000001, 0xFF000002, 0x0A, 0x0B, 0x77, 0xFF000003, 0xFF000004, 0x0C, 0x0D, 0x77});
  };
  ImageHolder img(make());
  ASSERT_EQ(splitMaskImage(&img, nullptr, 0, 0, 0), 1);
  EXPECT_EQ(img->width, 2);
  EXPECT_EQ(img->bpp, 32);
  EXPECT_EQ(pixelsOf(img.get()), (std::vector<uint32_t>{0x0A000001, 0x0B000002, 0x0C000003, 0x0D000004}));

  ImageHolder shifted(make());
  ASSERT_EQ(splitMaskImage(&shifted, nullptr, 1, 1, -1), 1);  // 255 - blue, mask moved by (1, -1)
  // Only pixel (1, 0) is covered by the moved mask: it takes mask pixel (0, 1), blue 0x0C, so 255
  // - 12 = 0xF3. The others keep their own alpha.
  EXPECT_EQ(pixelsOf(shifted.get()), (std::vector<uint32_t>{0xFF000001, 0xF3000002, 0xFF000003, 0xFF000004}));

  // Each half is 2 x 2, so a move of 2 in any direction leaves no overlap.
  for (auto xy : {std::pair{2, 0}, std::pair{-2, 0}, std::pair{0, 2}, std::pair{0, -2}}) {
    ImageHolder bad(make());
    Image* before = bad.get();
    int result = 1;
    EXPECT_EQ(capturedOutput([&] { result = splitMaskImage(&bad, nullptr, 0, xy.first, xy.second); }),
              "-M2A: 座標の指定が不正です\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(bad.get(), before);
  }
}

TEST_F(ColourOps, NullImages) {
  struct Case {
    std::function<int()> call;
    const char* message;
  };
  // Declared before the table because its lambdas refer to them. An empty holder stands for a null
  // image where the call takes a pointer to the image pointer.
  ImageHolder none;
  ImageHolder some(makeImage(1, 1, {0}));
  const Case cases[] = {
      {[] { return negaposiImage(nullptr); }, "-REV: 画像データを読み込めませんでした\n"},
      {[] { return grayscalImage(nullptr); }, "-GRY: 画像データを読み込めませんでした\n"},
      {[] { return bcImage(nullptr, 0, 0); }, "-BC: 画像データを読み込めませんでした\n"},
      {[] { return colorImage(nullptr, 0, 0, 0); }, "-RGB: 画像データを読み込めませんでした\n"},
      {[] { return hslImage(nullptr, 0, 0, 0); }, "-HLB: 画像データを読み込めませんでした\n"},
      {[] { return color2colorImage(nullptr, 0, 0, 0); }, "-C2C: 画像データを読み込めませんでした\n"},
      {[] { return addColorImage(nullptr, 0, 0, 0); }, "-: 画像データが読み込まれてません\n"},
      {[] { return multiplyColorImage(nullptr, 0, 0, 0); }, "-: 画像データが読み込まれてません\n"},
      {[&] { return maskToAlphaImage(&none, some.get(), 0, 0, 0); }, "-M2A: 画像データが読み込まれてません\n"},
      {[&] { return maskToAlphaImage(&some, nullptr, 0, 0, 0); }, "-M2A: 画像データが読み込まれてません\n"},
      {[&] { return splitMaskImage(&none, nullptr, 0, 0, 0); }, "-M2A: 画像データを読み込めませんでした\n"},
  };
  for (const Case& c : cases) {
    // Starts at 1 so that the 0 checked below has to come from the call.
    int result = 1;
    EXPECT_EQ(capturedOutput([&] { result = c.call(); }), c.message);
    EXPECT_EQ(result, 0);
  }
}

}  // namespace
