/*
 * Checks image blending, colour blending and cross-fading against pixel values worked out by hand.
 * Small filled images go through the public calls, while the lookup tables behind them are read
 * directly at chosen indices. Those tables are global, so tests that depend on them call
 * ensureImageTables() first, and the formula table of a mode is fetched through blendTableOf. A
 * formula table is indexed by destination * 256 + source, and the arithmetic truncates in most
 * places, so the expected values are exact and not approximate.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "image/blend.h"
#include "image_test_util.h"

namespace {

using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

// One pixel of src blended onto one pixel of dst with the given mode at full opacity.
uint32_t blendOne(int mode, uint32_t dst, uint32_t src, int opacity = 256) {
  ensureImageTables();
  ImagePtr d(makeFilledImage(1, 1, 32, dst)), s(makeFilledImage(1, 1, 32, src));
  // blendImage takes the address of the pointer, so it gets a plain copy while d keeps ownership.
  // With the last argument 0 the destination keeps its size, and the result is read through d.
  Image* raw = d.get();
  EXPECT_EQ(blendImage(&raw, s.get(), mode, 0, 0, opacity, 0), 1);
  return d->pixels[0];
}

// Destination R30 G100 B200, source R255 G128 B0, with these alphas: (source, destination).
constexpr uint32_t kDst = 0x001E64C8, kSrc = 0x00FF8000;
constexpr uint32_t kAlphas[4][2] = {{0xFF, 0xFF}, {0x80, 0xFF}, {0xFF, 0x80}, {0x80, 0x80}};

// One row per mode number, with the results in the order of kAlphas. For mode 1 with source alpha
// 0x80 over an opaque destination, red is (255 * 128 + 30 * 127) / 255 = 142 = 0x8E.
struct ModeCase {
  int mode;
  uint32_t expected[4];  // for the four alpha pairs above
};

// Expected pixels worked out from the per-channel formulas and the compositing steps.
const ModeCase kModeCases[] = {
    {1, {0xFFFF8000u, 0xFF8E7263u, 0xFFFF8000u, 0xBFB57641u}},
    {2, {0xFFFFE4C8u, 0xFF8EA4C8u, 0xFFFFB264u, 0xBFB49884u}},
    {3, {0xFF0000C8u, 0xFF0E31C8u, 0xFF7F3F64u, 0xBF5F4B84u}},
    {4, {0xFF1E3200u, 0xFF1E4A63u, 0xFF8E5800u, 0xBF695C41u}},
    {5, {0xFF1EC7C8u, 0xFF1E95C8u, 0xFF8EA364u, 0xBF698E84u}},
    {6, {0xFFFFB2C8u, 0xFF8E8BC8u, 0xFFFF9964u, 0xBFB48784u}},
    {7, {0xFFFF80C8u, 0xFF8E72C8u, 0xFFFF8064u, 0xBFB47684u}},
    {8, {0xFF1E6400u, 0xFF1E6463u, 0xFF8E7100u, 0xBF696D41u}},
    {9, {0xFFE11CC8u, 0xFF7F3FC8u, 0xFFEF4D64u, 0xBFAA5584u}},
    {10, {0xFFE180C8u, 0xFF7F72C8u, 0xFFEF8064u, 0xBFAA7684u}},
    {11, {0xFFFFE4C8u, 0xFF8EA4C8u, 0xFFFFB264u, 0xBFB49884u}},
    {12, {0xFFFFC8C8u, 0xFF8E96C8u, 0xFFFFA464u, 0xBFB48E84u}},
    {13, {0xFF1E0000u, 0xFF1E3163u, 0xFF8E3F00u, 0xBF694B41u}},
    {14, {0xFF1E0000u, 0xFF1E3163u, 0xFF8E3F00u, 0xBF694B41u}},
    {15, {0xFF3C6491u, 0xFF2D64ACu, 0xFF9D7148u, 0xBF736D72u}},
    {16, {0xFFFF6500u, 0xFF8E6463u, 0xFFFF7200u, 0xBFB46D41u}},
    {17, {0xFF57649Cu, 0xFF3A64B1u, 0xFFAA714Eu, 0xBF7C6D76u}},
    {18, {0xFFFF6400u, 0xFF8E6463u, 0xFFFF7100u, 0xBFB46D41u}},
    {19, {0xFFFF6500u, 0xFF8E6463u, 0xFFFF7200u, 0xBFB46D41u}},
    {20, {0xFFFF6400u, 0xFF8E6463u, 0xFFFF7100u, 0xBFB46D41u}},
    {21, {0xFFFF0000u, 0xFF8E3163u, 0xFFFF3F00u, 0xBFB44B41u}},
};

// The formula tables are filled at their mode's first use, which may come from several image
// workers at once: every caller must see the whole table, never one half filled.
TEST(BlendModes, FormulaTableFirstUsedFromManyThreadsIsWhole) {
  ensureImageTables();
  // The race needs tables that nobody has asked for yet, so this test must run before others touch
  // these four modes; afterwards it would merely compare finished tables.
  const int modes[] = {BLEND_SOFT_LIGHT, BLEND_COLOR_BURN, BLEND_HARD_MIX, BLEND_DIFFERENCE};
  for (int mode : modes) {
    std::vector<std::vector<uint8_t>> seen(4);
    std::vector<std::thread> workers;
    for (auto& copy : seen)
      workers.emplace_back([&copy, mode] {
        // Each worker copies the table right after its own call returns, so a table handed out too
        // early would be caught in the copy.
        const uint8_t* table = blendTableOf(mode);
        copy.assign(table, table + 65536);
      });
    for (std::thread& t : workers) t.join();
    for (const auto& copy : seen) EXPECT_EQ(0, std::memcmp(copy.data(), blendTableOf(mode), 65536)) << mode;
  }
  EXPECT_EQ(blendTableOf(BLEND_SOFT_LIGHT)[255 * 256 + 255], 255);
  // Row 10, column 250 is destination 10 and source 250, and the difference is 240 whichever is
  // larger.
  EXPECT_EQ(blendTableOf(BLEND_DIFFERENCE)[10 * 256 + 250], 240);
  EXPECT_EQ(blendTableOf(BLEND_HARD_MIX)[0 * 256 + 0], 0);
  EXPECT_EQ(blendTableOf(BLEND_COLOR_BURN)[255 * 256 + 1], 255);
}

TEST(BlendModes, EveryModeComposesHandComputedPixels) {
  for (const ModeCase& c : kModeCases) {
    for (int i = 0; i < 4; ++i) {
      uint32_t dst = kAlphas[i][1] << 24 | kDst, src = kAlphas[i][0] << 24 | kSrc;
      // With a half-transparent destination the formula result is first mixed with the plain
      // source by the destination alpha. For mode 2 with alphas (0xFF, 0x80), green adds to 228,
      // and (228 * 128 + 128 * 127) / 255 = 178 = 0xB2.
      EXPECT_EQ(blendOne(c.mode, dst, src), c.expected[i]) << "mode " << c.mode << " alphas " << i;
    }
    // A transparent source leaves the destination alone; an empty destination takes the source.
    EXPECT_EQ(blendOne(c.mode, 0xFF1E64C8u, 0x00FF8000u), 0xFF1E64C8u) << c.mode;
    EXPECT_EQ(blendOne(c.mode, 0x001E64C8u, 0x80FF8000u), 0x80FF8000u) << c.mode;
  }
}

TEST(BlendModes, FormulaTablesAtTheirEdges) {
  ensureImageTables();
  // f is the expected entry for destination d and source s. Zero divisors have fixed answers:
  // divide by 0 keeps d, and colour burn with source 0 gives 0. Overlay at d = 128 already uses
  // the upper branch, 255 - 2 * 127 * 255 / 255 = 1, where the lower one would give 0. Pin light
  // takes the larger of 100 and 2 * 200 - 255 = 145.
  struct Entry {
    int mode, d, s, f;
  } entries[] = {
      {BLEND_DIVIDE, 77, 0, 77},        {BLEND_COLOR_DODGE, 3, 255, 255}, {BLEND_COLOR_BURN, 250, 0, 0},
      {BLEND_COLOR_BURN, 100, 200, 58}, // (100-255)*255/200 = -197 (toward zero) + 255
      {BLEND_VIVID_LIGHT, 100, 0, 0},   {BLEND_VIVID_LIGHT, 100, 255, 255},
      {BLEND_VIVID_LIGHT, 100, 64, 0},  // (100-255)*255/128 = -308 + 255 < 0
      {BLEND_HARD_MIX, 200, 100, 255},  {BLEND_SOFT_LIGHT, 128, 0, 64},   // 255*(128/255)^2
      {BLEND_OVERLAY, 128, 0, 1},       {BLEND_EXCLUSION, 255, 255, 0},   {BLEND_ADD, 200, 100, 255},
      {BLEND_SUBTRACT, 10, 20, 0},      {BLEND_PIN_LIGHT, 100, 200, 145}, {BLEND_LINEAR_LIGHT, 10, 50, 0},
      {BLEND_COPY, 9, 42, 42},          {BLEND_NORMAL, 9, 42, 42},
  };
  for (const Entry& e : entries)
    EXPECT_EQ(blendTableOf(e.mode)[e.d * 256 + e.s], e.f) << "mode " << e.mode << " d " << e.d << " s " << e.s;
  EXPECT_EQ(0, std::memcmp(blendTableOf(BLEND_ADD), blendTableOf(BLEND_LINEAR_DODGE), 65536));
}

TEST(BlendModes, CompositingTablesAndRamps) {
  ensureImageTables();
  // The combined alpha is 128 + 128 - 128 * 128 / 255, truncated to 191.
  EXPECT_EQ(g_overTable[128 * 256 + 128], 191);
  EXPECT_EQ(g_invMulTable[0 * 256 + 255], 255);
  // A ratio is in 256ths and rounded: 100 of 200 is 128.
  EXPECT_EQ(g_ratioTable[200 * 256 + 100], 128u);
  EXPECT_EQ(g_ratioTable[3 * 256 + 1], 85u);  // 85.33 + 0.5
  EXPECT_EQ(g_recipTable[2], 32768);
  // Index 0 has no reciprocal, so the entry is 0; index 2 holds 65536 / 2.
  EXPECT_EQ(g_recipTable[0], 0);
  // Dividing the alpha out again is capped: 150 * 255 / 100 would exceed 255. The next entry
  // truncates 127.5 to 127.
  EXPECT_EQ(g_unpremulTable[100 * 256 + 150], 255);
  EXPECT_EQ(g_unpremulTable[200 * 256 + 100], 127);
  EXPECT_EQ(g_divTable[7][7 * 255 + 6], 255);
  EXPECT_EQ(g_divTable[3][5], 1);
  // These entries fit (x - 255) * 255 / r, limited to 0..255, for row r and column x. Row 0 cannot
  // divide and yields 255 here, and row 1 jumps from 0 to 255 between columns 255 and 256.
  EXPECT_EQ(g_ruleRamp[0 * 1024 + 0], 255);
  EXPECT_EQ(g_ruleRamp[1 * 1024 + 255], 0);
  EXPECT_EQ(g_ruleRamp[1 * 1024 + 256], 255);
  EXPECT_EQ(g_ruleRamp[255 * 1024 + 300], 45);   // (76500 - 65025) / 255
  EXPECT_EQ(g_ruleRamp[100 * 1024 + 200], 0);    // negative clamps to 0
  // The 16-bit ramp does the same with 15 in place of 255 and stores its four-bit result in the
  // high nibble.
  EXPECT_EQ(g_ruleRamp16[0 * 64 + 3], 0xF0);
  EXPECT_EQ(g_ruleRamp16[15 * 64 + 20], 0x50);  // (300 - 225) / 15 = 5
  EXPECT_EQ(g_ruleRamp16[1 * 64 + 63], 0xF0);
  EXPECT_EQ(greyOfPixel(0xFF00FF00u), 150);
  EXPECT_EQ(greyOfPixel(0xFFFF0000u), 76);
}

TEST(BlendModes, OpacityScalesTheSourceAlpha) {
  // 255 over 0 at opacity 128: effective alpha 127, channel ((255*127 + 1) * 257) >> 16 = 127.
  EXPECT_EQ(blendOne(BLEND_NORMAL, 0xFF000000u, 0xFFFFFFFFu, 128), 0xFF7F7F7Fu);
  EXPECT_EQ(blendOne(BLEND_NORMAL, 0xFF102030u, 0xFFFFFFFFu, 0), 0xFF102030u);
  // Opacities outside 0..256 count as full, so -1 and 1000 both give the plain source.
  EXPECT_EQ(blendOne(BLEND_NORMAL, 0xFF102030u, 0xFFFFFFFFu, -1), 0xFFFFFFFFu);
  EXPECT_EQ(blendOne(BLEND_NORMAL, 0xFF102030u, 0xFFFFFFFFu, 1000), 0xFFFFFFFFu);
  // sa * opacity <= 255 leaves the pixel unchanged.
  EXPECT_EQ(blendOne(BLEND_ADD, 0xFF102030u, 0x01FFFFFFu, 255), 0xFF102030u);
  // Copy replaces the alpha by the scaled one, even when it becomes 0.
  EXPECT_EQ(blendOne(BLEND_COPY, 0xFF102030u, 0xFFABCDEFu, 128), 0x7FABCDEFu);
  EXPECT_EQ(blendOne(BLEND_COPY, 0xFF102030u, 0x01ABCDEFu, 128), 0x00ABCDEFu);
  // An empty destination under reduced opacity takes the source colour with the scaled alpha.
  EXPECT_EQ(blendOne(BLEND_MULTIPLY, 0x00000000u, 0xFF406080u, 128), 0x7F406080u);
}

// A 2 x 2 source on a 4 x 3 destination is refused when nothing overlaps: x = -2, x = 4 and y = 3
// each print one line.
TEST(BlendModes, PlacementClipsOrRefuses) {
  ensureImageTables();
  ImagePtr dst(makeFilledImage(4, 3, 32, 0xFF000000u)), src(makeFilledImage(2, 2, 32, 0xFFFFFFFFu));
  Image* raw = dst.get();
  testing::internal::CaptureStdout();
  EXPECT_EQ(blendImage(&raw, src.get(), BLEND_NORMAL, -2, 0, 256, 0), 0);
  EXPECT_EQ(blendImage(&raw, src.get(), BLEND_NORMAL, 4, 0, 256, 0), 0);
  EXPECT_EQ(blendImage(&raw, src.get(), BLEND_NORMAL, 0, 3, 256, 0), 0);
  const std::string line = "-BLD: 座標の指定が不正です\n";
  EXPECT_EQ(capturedConsole(), line + line + line);
  // At x = -w + 1 only the source's last column lands in column 0.
  EXPECT_EQ(blendImage(&raw, src.get(), BLEND_NORMAL, -1, 2, 256, 0), 1);
  // Index 8 is column 0 of row 2. The source's second row would fall on row 3 and is clipped, so a
  // single pixel changes.
  for (int i = 0; i < dst->count; ++i) EXPECT_EQ(dst->pixels[i], i == 8 ? 0xFFFFFFFFu : 0xFF000000u) << i;
}

TEST(BlendModes, BadInputsAreRefused) {
  ensureImageTables();
  ImagePtr img(makeFilledImage(2, 2, 32, 0xFF102030u));
  Image* raw = img.get();
  Image* none = nullptr;
  // 22 is one past the highest mode in kModeCases. Both bad modes are tried before the capture
  // starts, so the expected text covers just the missing images.
  EXPECT_EQ(blendImage(&raw, img.get(), 22, 0, 0, 256, 0), 0);
  EXPECT_EQ(blendImage(&raw, img.get(), -1, 0, 0, 256, 1), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(blendImage(&none, img.get(), BLEND_NORMAL, 0, 0, 256, 1), 0);
  EXPECT_EQ(blendAddImage(img.get(), nullptr, 0, 0, 256), 0);
  EXPECT_EQ(colImage(nullptr, BLEND_ADD, 0xFF101010u), 0);
  EXPECT_EQ(capturedConsole(), std::string("-BLD: 画像データが読み込まれてません\n") +
                                                        "-BLD: 画像データが読み込まれてません\n" +
                                                        "-BLD: 画像データが読み込まれてません\n");
  EXPECT_EQ(img->pixels[0], 0xFF102030u);
}

TEST(BlendModes, GrowthEnlargesTheDestination) {
  ensureImageTables();
  ImagePtr base(makeFilledImage(100, 100, 24, 0xFF112233u)), src(makeFilledImage(30, 20, 32, 0xFFABCDEFu));
  std::strcpy(base->name, "base.png");
  base->mode = 1;
  // Ownership leaves base before the call, because blendImage may store another image in the
  // pointer; owner then takes whatever came back.
  Image* grown = base.release();
  ASSERT_EQ(blendImage(&grown, src.get(), BLEND_NORMAL, -10, -5, 256, 1), 1);
  ImagePtr owner(grown);
  // The offset (-10, -5) adds 10 columns on the left and 5 rows on top. The 24-bit depth carries
  // over from the destination, while the name and mode are reset.
  ASSERT_EQ(grown->width, 110);
  ASSERT_EQ(grown->height, 105);
  EXPECT_EQ(grown->bpp, 24);
  EXPECT_EQ(grown->name[0], 0);
  EXPECT_EQ(grown->mode, 0u);
  auto at = [&](int x, int y) { return grown->pixels[y * 110 + x]; };
  EXPECT_EQ(at(0, 0), 0xFFABCDEFu);    // the source
  EXPECT_EQ(at(29, 19), 0xFFABCDEFu);
  // (30, 0) is right of the 30 wide source and above the old content, which starts at row 5; (0,
  // 20) is below the source and left of column 10. Neither image covers them, so they stay 0.
  EXPECT_EQ(at(30, 0), 0u);            // uncovered
  EXPECT_EQ(at(0, 20), 0u);
  EXPECT_EQ(at(10, 20), 0xFF112233u);  // old content starts at (10, 5)
  EXPECT_EQ(at(109, 104), 0xFF112233u);
  // Inside the destination growth changes nothing in size.
  Image* same = grown;
  EXPECT_EQ(blendImage(&same, src.get(), BLEND_ADD, 5, 5, 256, 1), 1);
  EXPECT_EQ(same, grown);
}

TEST(BlendModes, ColourBlend) {
  ensureImageTables();
  ImagePtr img(makeFilledImage(2, 1, 32, 0x80F0E0D0u));
  EXPECT_EQ(colImage(img.get(), BLEND_ADD, 0x00102030u), 1);
  EXPECT_EQ(img->pixels[0], 0x80F0E0D0u);
  // An unknown mode still returns 1 here and changes nothing, unlike blendImage, which returns 0
  // for it.
  EXPECT_EQ(colImage(img.get(), 22, 0xFF102030u), 1);
  EXPECT_EQ(img->pixels[0], 0x80F0E0D0u);
  EXPECT_EQ(colImage(img.get(), BLEND_ADD, 0xFF102030u), 1);
  EXPECT_EQ(img->pixels[1], 0x80FFFFFFu);  // R F0+10, G E0+20, B D0+30 saturate; alpha kept
  img->pixels[0] = 0x11000000u;
  EXPECT_EQ(colImage(img.get(), BLEND_NORMAL, 0x80FF0000u), 1);
  EXPECT_EQ(img->pixels[0], 0x11800000u);  // ((255*128 + 1) * 257) >> 16 = 128
}

TEST(BlendModes, CrossFade) {
  ensureImageTables();
  // The weight is q's share in 256ths. Each alpha is scaled by its share and the two are combined
  // as in g_overTable: for two 0x80 pixels at 128 both give 64, and 64 + 64 - 64 * 64 / 255 = 111.
  // The colour weight is then 64 / 111 in 256ths, rounded to 148. Equal pixels come back
  // unchanged, although this calculation would lower their alpha.
  struct Case {
    uint32_t p, q;
    int weight;
    uint32_t expected;
  } cases[] = {
      {0xFF102030u, 0xFFF0E0D0u, 0, 0xFF102030u},
      {0xFF102030u, 0xFFF0E0D0u, 256, 0xFFEFDFCFu},  // k = 255 * 256 >> 8 = 255, not 256
      {0x80102030u, 0x80102030u, 77, 0x80102030u},
      {0x00102030u, 0x00405060u, 128, 0u},
      {0xC8102030u, 0x00405060u, 64, 0x96102030u},  // alpha 200 * 192 >> 8
      {0x00102030u, 0xC8405060u, 64, 0x32405060u},  // alpha 200 * 64 >> 8
      {0xFF000000u, 0xFF0000FFu, 128, 0xFF00007Eu},  // k 127: 255 * 127 >> 8
      {0x80000000u, 0x800000FFu, 128, 0x6F000093u},  // q 64, p 64, A 111, w 148
      {0x80102030u, 0xC0F0E0D0u, 100, 0x82918F8Cu},
      {0xFF102030u, 0xFFF0E0D0u, 9999, 0xFFEFDFCFu},  // clamped to 256
  };
  // One output image serves all cases, so the case expecting 0 must really overwrite the pixel
  // left by the case before it.
  ImagePtr out(createImage(1, 1, 32));
  for (const Case& c : cases) {
    EXPECT_EQ(g_pfnCrossFadeImage(out.get(), &c.p, &c.q, c.weight), 1);
    EXPECT_EQ(out->pixels[0], c.expected) << std::hex << c.p << " " << c.q << " " << std::dec << c.weight;
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(crossFadeImage(nullptr, &cases[0].p, &cases[0].q, 0), 0);
  EXPECT_EQ(capturedConsole(), "-BLD: 画像データが読み込まれてません\n");
}

// Linear dodge shares the function of add, in line with their equal formula tables, and the
// separate alpha-blend pointer leads to the same function as the normal slot.
TEST(BlendModes, KernelTableAndEntryPoints) {
  EXPECT_EQ(g_pfnBlendImage[BLEND_LINEAR_DODGE], blendAddImage);
  EXPECT_EQ(g_pfnBlendImage[BLEND_NORMAL], blendAlphaImage);
  EXPECT_EQ(g_pfnBlendImage[BLEND_HARD_MIX], blendHardMixImage);
  EXPECT_EQ(g_pfnAlphaBlendImage, blendAlphaImage);
}

}  // namespace
