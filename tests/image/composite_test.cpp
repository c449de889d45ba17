/*
 * Checks compositeImage, which puts one image onto another, and differenceImage, which reduces a
 * picture to what differs from a second one. The two belong together: differenceImage stores a
 * mode in the image, and compositing with that mode onto the second picture rebuilds the first.
 * Images are a few pixels in size and compared as whole 0xAARRGGBB words. Both functions take the
 * address of the image pointer, and growth may enlarge the destination, so the failure tests
 * compare the pointer as well as the pixels.
 */
#include "image/composite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "test_images.h"

namespace {

constexpr uint32_t D = 0xFF111111;  // destination background

TEST(Composite, KernelsOnTheOverlap) {
  // Source 2 x 2: opaque, transparent, half, transparent-with-colour.
  const std::vector<uint32_t> src = {0xFFAA0000, 0x00000000, 0x800000BB, 0x00CCCCCC};
  struct Case {
    int mode, x, y;
    std::vector<uint32_t> out;  // 3 x 2 destination of D
  };
  // Mode 0 copies each overlapping pixel, transparent ones included. Mode 1 skips pixels with
  // alpha 0 and copies the others unblended, so 0x800000BB arrives unchanged. Mode 2 XORs the
  // whole word, alpha too. At (-1, -1) only the source's last pixel falls inside and lands on
  // destination pixel 0.
  const Case cases[] = {
      {0, 0, 0, {0xFFAA0000, 0, D, 0x800000BB, 0x00CCCCCC, D}},
      {0, 2, 1, {D, D, D, D, D, 0xFFAA0000}},
      {0, -1, -1, {0x00CCCCCC, D, D, D, D, D}},
      {1, 0, 0, {0xFFAA0000, D, D, 0x800000BB, D, D}},
      {1, 1, -1, {D, 0x800000BB, D, D, D, D}},
      {2, 1, 0, {D, D ^ 0xFFAA0000, D, D, D ^ 0x800000BB, D ^ 0x00CCCCCC}},
      {4, 0, 0, {0xFFAA0000, D, D, 0x800000BB, D, D}},  // the visible test's mode composites as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.x << "," << c.y);
    ImageHolder dst(makeImage(3, 2, {D}));
    ImageHolder s(makeImage(2, 2, src));
    ASSERT_EQ(compositeImage(&dst, s.get(), c.mode, c.x, c.y, 0), 1);
    EXPECT_EQ(pixelsOf(dst.get()), c.out);
  }
}

TEST(Composite, FailuresChangeNothing) {
  struct Case {
    int mode, x, y;
    bool nullSource;
    const char* message;
  };
  // Growth makes room for any placement, so the placement cases run without it only.
  const Case cases[] = {
      {0, 3, 0, false, "-CMP: 座標の指定が不正です\n"},
      {1, -2, 0, false, "-CMP: 座標の指定が不正です\n"},
      {2, 0, 2, false, "-CMP: 座標の指定が不正です\n"},
      {0, 0, -2, false, "-CMP: 座標の指定が不正です\n"},
      {0, 0, 0, true, "-CMP: 画像データが読み込まれてません\n"},
      {3, 0, 0, false, "-CMP: 合成モードの指定が不正です\n"},
      {-1, 0, 0, false, "-CMP: 合成モードの指定が不正です\n"},
      {1000, 0, 0, false, "-CMP: 合成モードの指定が不正です\n"},
  };
  for (const Case& c : cases) {
    // The placement rows are picked out by a word in their expected message, so changing that text
    // also changes which rows run with growth.
    bool placement = std::strstr(c.message, "座標") != nullptr;
    for (int grow : {0, 1}) {
      if (grow && placement) continue;
      SCOPED_TRACE(testing::Message() << c.mode << " " << c.x << "," << c.y << " grow " << grow);
      ImageHolder dst(makeImage(3, 2, {D}));
      ImageHolder src(makeImage(2, 2, {0xFFFFFFFF}));
      Image* before = dst.get();
      int result = 1;
      std::string out = capturedOutput(
          [&] { result = compositeImage(&dst, c.nullSource ? nullptr : src.get(), c.mode, c.x, c.y, grow); });
      EXPECT_EQ(result, 0);
      // With growth on, a bad mode or a null source must be refused before the image is replaced.
      EXPECT_EQ(dst.get(), before);
      EXPECT_EQ(pixelsOf(dst.get()), std::vector<uint32_t>(6, D));
      EXPECT_EQ(out, c.message);
    }
  }
}

TEST(Composite, AnImageOntoItselfReadsItsOldPixels) {
  // 3 x 3 of V + 1..9 onto itself at (1, 1): rows 1 and 2 take the old rows 0 and 1.
  constexpr uint32_t V = 0xFF000000;
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    ImageHolder img(makeImage(3, 3, {V + 1, V + 2, V + 3, V + 4, V + 5, V + 6, V + 7, V + 8, V + 9}));
    // The last pixel shows why old values matter: it takes the old (1, 1), which is 5. Copying
    // forward in place would already have put 1 there.
    ASSERT_EQ(compositeImage(&img, img.get(), mode, 1, 1, 0), 1);
    // In mode 2 the equal alphas cancel, so the result has alpha 0: for 5 and 1 it is 0x00000004.
    auto put = [&](uint32_t d, uint32_t s) { return mode == 2 ? (V + d) ^ (V + s) : V + s; };
    EXPECT_EQ(pixelsOf(img.get()), (std::vector<uint32_t>{V + 1, V + 2, V + 3, V + 4, put(5, 1), put(6, 2),
                                                           V + 7, put(8, 4), put(9, 5)}));
  }
}

TEST(Composite, TransparentSourceLeavesTheDestination) {
  ImageHolder dst(makeNumbered(4, 4));
  // White with alpha 0: a kernel that looked at the colour instead of the alpha would paint it.
  ImageHolder src(makeImage(4, 4, {0x00FFFFFF}));
  ASSERT_EQ(compositeImage(&dst, src.get(), 1, 0, 0, 0), 1);
  ImageHolder expected(makeNumbered(4, 4));
  EXPECT_EQ(pixelsOf(dst.get()), pixelsOf(expected.get()));
}

TEST(Composite, GrowthMakesA32BitImageAroundBoth) {
  ImageHolder dst(makeImage(100, 100, {0xFF202020}, 24));
  // A name is set first so the check below can tell that growth clears it.
  std::strcpy(dst->name, "old");
  ImageHolder src(makeImage(10, 10, {0xFFEEEEEE}));
  // The union spans x from -5 to 100 and y from 0 to 105, so it is 105 x 105. The old picture
  // moves 5 columns right, and the source lands at (0, 95).
  ASSERT_EQ(compositeImage(&dst, src.get(), 0, -5, 95, 1), 1);
  ASSERT_EQ(dst->width, 105);
  ASSERT_EQ(dst->height, 105);
  EXPECT_EQ(dst->bpp, 32);
  EXPECT_EQ(dst->name[0], 0);
  EXPECT_EQ(pixelAt(dst.get(), 4, 0), 0u);        // left of the old picture
  EXPECT_EQ(pixelAt(dst.get(), 5, 0), 0xFF202020u);
  EXPECT_EQ(pixelAt(dst.get(), 104, 99), 0xFF202020u);
  EXPECT_EQ(pixelAt(dst.get(), 104, 100), 0u);    // below the old picture, right of the source
  EXPECT_EQ(pixelAt(dst.get(), 0, 95), 0xFFEEEEEEu);
  EXPECT_EQ(pixelAt(dst.get(), 9, 104), 0xFFEEEEEEu);
  EXPECT_EQ(pixelAt(dst.get(), 10, 104), 0u);
  EXPECT_EQ(pixelAt(dst.get(), 4, 94), 0u);

  // Inside: no growth, the image stays.
  Image* before = dst.get();
  // The source lies wholly inside, so the grow flag must not cause a new image.
  ASSERT_EQ(compositeImage(&dst, src.get(), 2, 50, 50, 1), 1);
  EXPECT_EQ(dst.get(), before);
  EXPECT_EQ(pixelAt(dst.get(), 55, 55), 0xFF202020u ^ 0xFFEEEEEEu);
}

TEST(Difference, ModesTestFillAndXor) {
  constexpr uint32_t P = 0xFF336699, Q = 0xFF996633;
  struct Case {
    const char* name;
    uint32_t mode, fill;
    std::vector<uint32_t> first, second;
    int result;
    std::vector<uint32_t> after;
    uint32_t storedMode;
    int bpp;
    const char* message;
  };
  // Modes 0 and 4 only test and leave the pixels alone. Mode 1 keeps differing pixels and
  // overwrites equal ones with the fill, where white gives 0 and 0x123456 gives 0xFF123456. With
  // that fill both pixels are opaque, which makes the result 24-bit. Mode 3 ends as 1 or 2 and
  // stores the one it used.
  const Case cases[] = {
      {"test equal", 0, 0, {P, Q}, {P, Q}, 0, {P, Q}, 0, 32, "-SP3: 同一の画像です\n"},
      {"test one differs", 0, 0, {P, Q}, {P, P}, 1, {P, Q}, 0, 32, ""},
      // Where the second is transparent only a visible first pixel differs.
      {"test transparent", 0, 0, {0x00ABCDEF}, {0x00000000}, 0, {0x00ABCDEF}, 0, 32, "-SP3: 同一の画像です\n"},
      {"fill equal", 1, 0xFFFFFFFF, {P, Q}, {P, Q}, 0, {0, 0}, 1, 32, "-SP3: 同一の画像です\n"},
      {"fill colour", 1, 0x123456, {P, Q}, {P, P}, 1, {0xFF123456, Q}, 1, 24, ""},
      // Transparent over opaque becomes black with alpha 1; visible over transparent is kept.
      {"fill lost pixel", 1, 0xFFFFFFFF, {0x00445566, Q}, {P, 0x00000000}, 1, {0x01000000, Q}, 1, 32, ""},
      {"xor", 2, 0, {P, Q}, {P, Q ^ 1}, 1, {0, 1}, 2, 32, ""},
      // Alpha 2 in the second is not enough to fall back: filled as mode 1.
      {"safe fill", 3, 0xFFFFFFFF, {P, 0x00000000}, {P, 0x02FFFFFF}, 1, {0, 0x01000000}, 1, 32, ""},
      {"safe fill falls back", 3, 0xFFFFFFFF, {P, 0x00000000}, {P, 0x03FFFFFF}, 1, {0, 0x03FFFFFF}, 2, 32,
       "7, d0, s3\n"},
      {"visible", 4, 0, {0x00FFFFFF, 0x01000000}, {P, P}, 1, {0x00FFFFFF, 0x01000000}, 4, 32, ""},
      {"visible none", 12, 0, {0x00FFFFFF}, {P}, 0, {0x00FFFFFF}, 4, 32, "-SP3: 同一の画像です\n"},
      {"unknown", 5, 0, {P}, {Q}, 0, {P}, 4, 32, "-SP3: 同一の画像です\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int n = int(c.first.size());
    ImageHolder first(makeImage(n, 1, c.first));
    ImageHolder second(makeImage(n, 1, c.second));
    // No case expects 7 afterwards, so the stored mode must have been written by the call.
    first->mode = 7;
    int result = -1;
    EXPECT_EQ(capturedOutput([&] { result = differenceImage(&first, second.get(), c.mode, c.fill); }), c.message);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(pixelsOf(first.get()), c.after);
    EXPECT_EQ(first->mode, c.storedMode);
    EXPECT_EQ(first->bpp, c.bpp);
    // The second picture is only read and must come out unchanged.
    EXPECT_EQ(pixelsOf(second.get()), c.second);
  }
}

TEST(Difference, CompositingBackGivesTheFirstPicture) {
  // First and second differ in a block; both fill and XOR differences rebuild the first.
  auto makeFirst = [] {
    Image* img = makeNumbered(6, 5, 0xFF000000);
    // A difference in mode 1 cannot carry this pixel as transparent: compositing would skip it and
    // leave the second picture's opaque pixel in place.
    img->pixels[7] = 0x00000000;  // transparent where the second is opaque
    return img;
  };
  for (uint32_t mode : {1u, 2u}) {
    SCOPED_TRACE(mode);
    ImageHolder original(makeFirst()), diff(makeFirst());
    ImageHolder second(makeNumbered(6, 5, 0xFF000000));
    // Flips the top bit of each colour channel and keeps alpha, so these five pixels are sure to
    // differ from the unchanged ones.
    for (int i : {3, 7, 12, 13, 29}) second->pixels[i] ^= 0x00808080;
    ASSERT_EQ(differenceImage(&diff, second.get(), mode, 0xFFFFFFFF), 1);
    // The mode stored in the difference drives the way back. In mode 2, s ^ (f ^ s) = f restores
    // each pixel exactly; in mode 1 the equal pixels are transparent and leave the second picture
    // showing.
    ASSERT_EQ(compositeImage(&second, diff.get(), int(diff->mode), 0, 0, 0), 1);
    std::vector<uint32_t> expected = pixelsOf(original.get());
    if (mode == 1) expected[7] = 0x01000000;  // carried as black with alpha 1
    EXPECT_EQ(pixelsOf(second.get()), expected);
  }
}

TEST(Difference, RefusedInputs) {
  // Both images have two pixels but different shapes, so comparing the pixel counts alone would
  // let them through.
  ImageHolder a(makeImage(2, 1, {0})), b(makeImage(1, 2, {0})), none;
  int result = 1;
  EXPECT_EQ(capturedOutput([&] { result = differenceImage(&a, b.get(), 1, 0); }),
            "-DIF: 二つの画像のサイズが違います\n");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(capturedOutput([&] { result = differenceImage(&none, b.get(), 1, 0); }),
            "-DIF: 画像データが読み込まれてません\n");
  EXPECT_EQ(capturedOutput([&] { result = differenceImage(&a, nullptr, 1, 0); }),
            "-DIF: 画像データが読み込まれてません\n");
  EXPECT_EQ(result, 0);
}

}  // namespace
