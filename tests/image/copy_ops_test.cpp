/*
 * Runs the library's clip, trim, erase, flip, quarter-turn and copy operations on small images
 * with numbered pixels, so that an expected list shows where each source pixel went. The two-image
 * operations take a pointer to the destination and reuse its record when it already has the
 * result's size; otherwise they put a new image there. Source and destination may be the same
 * image, and the forms ending in 2 work on one image that way. Success is 1, and a null source
 * gives 0.
 */
#include "image/copy_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "test_images.h"

namespace {

// The full alpha keeps source pixel 0 apart from the plain 0 that clipping and erasing leave
// behind.
constexpr uint32_t V = 0xFF000000u;  // numbered pixels are V + index

TEST(Clipping, RectanglesOnEverySideOfTheSource) {
  struct Case {
    // A width or height below 1 asks for the source's own, so 0 x -3 on a 4 x 3 source gives 4 x
    // 3.
    int x, y, w, h;
    int outW, outH;
    std::vector<uint32_t> pixels;
  };
  // Source 4 x 3, pixel i = V + i; parts outside the source come out 0.
  const Case cases[] = {
      {1, 1, 2, 2, 2, 2, {V + 5, V + 6, V + 9, V + 10}},
      {-1, 0, 2, 1, 2, 1, {0, V + 0}},
      {3, 2, 2, 2, 2, 2, {V + 11, 0, 0, 0}},
      {0, -2, 1, 3, 1, 3, {0, 0, V + 0}},
      {2, -1, 3, 2, 3, 2, {0, 0, 0, V + 2, V + 3, 0}},
      {5, 0, 2, 1, 2, 1, {0, 0}},  // no overlap: zeros
      {0, 0, 0, -3, 4, 3, {V, V + 1, V + 2, V + 3, V + 4, V + 5, V + 6, V + 7, V + 8, V + 9, V + 10, V + 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    ImageHolder src(makeNumbered(4, 3));
    ImageHolder dst;
    ASSERT_EQ(clippingImage(&dst, src.get(), c.x, c.y, c.w, c.h), 1);
    EXPECT_EQ(dst->width, c.outW);
    EXPECT_EQ(dst->height, c.outH);
    // The requested corner is recorded even where it lies outside the source: x = 5 on a 4-wide
    // source still gives left 5.
    EXPECT_EQ(dst->left, c.x);
    EXPECT_EQ(dst->top, c.y);
    EXPECT_EQ(pixelsOf(dst.get()), c.pixels);
  }
}

// A size of 0 x 0 means the source's 100 x 50 with nothing added for the shift, so the source's
// last ten columns and rows drop out.
TEST(Clipping, NegativeCornerShiftsTheWholeSource) {
  ImageHolder src(makeNumbered(100, 50));
  ImageHolder dst;
  ASSERT_EQ(clippingImage(&dst, src.get(), -10, -10, 0, 0), 1);
  ASSERT_EQ(dst->width, 100);
  ASSERT_EQ(dst->height, 50);
  EXPECT_EQ(dst->left, -10);
  EXPECT_EQ(dst->top, -10);
  EXPECT_EQ(pixelAt(dst.get(), 9, 20), 0u);
  EXPECT_EQ(pixelAt(dst.get(), 20, 9), 0u);
  EXPECT_EQ(pixelAt(dst.get(), 10, 10), V);
  // Output (99, 49) is source (89, 39), index 39 * 100 + 89.
  EXPECT_EQ(pixelAt(dst.get(), 99, 49), V + 39 * 100 + 89);
}

TEST(Clipping, ReusedDestinationKeepsItsRecordAndInPlaceFormKeepsMode) {
  ImageHolder src(makeNumbered(4, 3));
  ImageHolder dst(createImage(2, 2, 24));
  std::strcpy(dst->name, "base.png");
  dst->mode = 2;
  Image* before = dst.get();
  // The destination already has the result's 2 x 2, so its record, name and bpp stay while left
  // and the pixels are written.
  ASSERT_EQ(clippingImage(&dst, src.get(), 2, 1, 2, 2), 1);
  EXPECT_EQ(dst.get(), before);
  EXPECT_STREQ(dst->name, "base.png");
  EXPECT_EQ(dst->bpp, 24);
  EXPECT_EQ(dst->left, 2);
  EXPECT_EQ(pixelsOf(dst.get()), (std::vector<uint32_t>{V + 6, V + 7, V + 10, V + 11}));

  std::strcpy(src->name, "layer");
  src->mode = 1;
  // Here the size changes from 4 x 3 to 2 x 1: the mode is carried over, but the name comes back
  // empty.
  ASSERT_EQ(clippingImage2(&src, 1, 0, 2, 1), 1);
  EXPECT_EQ(src->mode, 1u);
  EXPECT_EQ(src->name[0], 0);
  EXPECT_EQ(src->left, 1);
  EXPECT_EQ(pixelsOf(src.get()), (std::vector<uint32_t>{V + 1, V + 2}));
}

TEST(Clipping, DestinationThatIsTheSourceIsReadBeforeItIsReplaced) {
  // Same size, shifted: an in-place row copy would smear the first rows.
  ImageHolder img(makeNumbered(3, 3));
  // With y = -1 and the size kept, each row moves down by one. Copying row 0 onto row 1 first
  // would destroy what row 2 needs.
  ASSERT_EQ(clippingImage(&img, img.get(), 0, -1, 0, 0), 1);
  EXPECT_EQ(pixelsOf(img.get()), (std::vector<uint32_t>{0, 0, 0, V, V + 1, V + 2, V + 3, V + 4, V + 5}));
  // New size: the source is released only after the result is made.
  ASSERT_EQ(clippingImage(&img, img.get(), 1, 1, 2, 2), 1);
  EXPECT_EQ(pixelsOf(img.get()), (std::vector<uint32_t>{V + 1, V + 2, V + 4, V + 5}));
}

// A 100 x 100 image, transparent except alpha `alpha` in columns x0..x1 and rows y0..y1.
Image* makeBox(int x0, int x1, int y0, int y1, uint32_t alpha = 0xFF) {
  // Transparent pixels still carry a colour, so a trim that looked at more than the alpha would
  // find no empty border. It also tells a copied transparent pixel from the 0 of padding.
  Image* img = makeImage(100, 100, {0x00123456});
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) img->pixels[y * 100 + x] = alpha << 24 | 0x00ABCDEF;
  return img;
}

TEST(Trimming, BoxSidesSymmetryAndPadding) {
  struct Case {
    // sides is a bit set: 1 top, 2 bottom, 4 left, 8 right. symmetric cuts both ends by the
    // smaller margin, with 1 used here for top and bottom and 2 for left and right. In these cases
    // a threshold above 0 also pads the width and height to multiples of four.
    int x0, x1, y0, y1, sides, symmetric, threshold;
    int left, top, w, h;
  };
  // Padding follows the remainder by four: 2 adds a pixel at each end, 1 adds one before and two
  // after, 3 adds one after. In the symmetric case with rows 10..69, the margins are 10 and 30, so
  // 10 rows go from each end and 80 stay.
  const Case cases[] = {
      {10, 19, 30, 39, 15, 0, 0, 10, 30, 10, 10},
      {10, 19, 30, 39, 15, 0, 1, 9, 29, 12, 12},   // 10 -> 12: one pixel out on the low side
      {10, 18, 30, 36, 15, 0, 1, 9, 30, 12, 8},    // 9 -> 12 (remainder 1), 7 -> 8 (remainder 3)
      {0, 99, 20, 79, 3, 1, 0, 0, 20, 100, 60},
      {0, 99, 10, 69, 3, 1, 0, 0, 10, 100, 80},    // min(10, 30) at each end
      {10, 19, 30, 39, 1, 0, 0, 0, 30, 100, 70},   // top only
      {10, 19, 30, 39, 8, 0, 0, 0, 0, 20, 100},    // right only
      {10, 19, 20, 79, 12, 2, 0, 10, 0, 80, 100},  // left and right alike: min(10, 80)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sides " << c.sides << " sym " << c.symmetric << " thr " << c.threshold);
    ImageHolder src(makeBox(c.x0, c.x1, c.y0, c.y1));
    ImageHolder dst;
    ASSERT_EQ(trimmingImage(&dst, src.get(), c.sides, c.symmetric, c.threshold), 1);
    EXPECT_EQ(dst->left, c.left);
    EXPECT_EQ(dst->top, c.top);
    EXPECT_EQ(dst->width, c.w);
    EXPECT_EQ(dst->height, c.h);
    EXPECT_EQ(pixelAt(dst.get(), c.x0 - c.left, c.y0 - c.top), 0xFFABCDEFu);
  }
}

TEST(Trimming, PaddingOutsideTheSourceIsZeroAndEmptyImagesGiveOnePixel) {
  // The single row is padded as well, from 1 to 4 starting at y = -1, which is why the box's first
  // pixel is looked up in output row 1.
  ImageHolder src(makeBox(0, 8, 0, 0));  // 9 wide at the left edge: padded to 12 from x = -1
  ImageHolder dst;
  ASSERT_EQ(trimmingImage(&dst, src.get(), 15, 0, 1), 1);
  EXPECT_EQ(dst->left, -1);
  EXPECT_EQ(dst->width, 12);
  EXPECT_EQ(pixelAt(dst.get(), 0, 1), 0u);
  EXPECT_EQ(pixelAt(dst.get(), 1, 1), 0xFFABCDEFu);

  ImageHolder empty(makeImage(100, 100, {0x00FFFFFF}));
  ASSERT_EQ(trimmingImage2(&empty, 15, 0, 0), 1);
  EXPECT_EQ(empty->width, 1);
  EXPECT_EQ(empty->height, 1);
  EXPECT_EQ(empty->left, 0);
  EXPECT_EQ(empty->top, 0);

  // Alpha at the threshold is not above it: nothing visible, 1 x 1 padded to 4 x 4 at (-1, -1).
  ImageHolder faint(makeBox(10, 19, 30, 39, 0x10));
  ImageHolder out;
  ASSERT_EQ(trimmingImage(&out, faint.get(), 15, 0, 0x10), 1);
  EXPECT_EQ(out->width, 4);
  EXPECT_EQ(out->left, -1);
  EXPECT_EQ(out->top, -1);
  EXPECT_EQ(pixelAt(out.get(), 1, 1), 0x00123456u);
}

TEST(Erase, ClipsTheRectangle) {
  struct Case {
    int x, y, w, h;
    std::vector<uint32_t> pixels;  // 3 x 2 image of V + i
  };
  // The first rectangle ends at -5 + 6 = 1, so it reaches only column 0 and row 0. One that starts
  // past the right edge changes nothing and still returns 1.
  const Case cases[] = {
      {-5, -5, 6, 6, {0, V + 1, V + 2, V + 3, V + 4, V + 5}},
      {1, 1, 10, 10, {V, V + 1, V + 2, V + 3, 0, 0}},
      {1, 0, 1, 0, {V, 0, V + 2, V + 3, 0, V + 5}},  // h < 1: full height
      {3, 0, 5, 5, {V, V + 1, V + 2, V + 3, V + 4, V + 5}},
  };
  for (const Case& c : cases) {
    ImageHolder img(makeNumbered(3, 2));
    ASSERT_EQ(eraseImage(img.get(), c.x, c.y, c.w, c.h), 1);
    EXPECT_EQ(pixelsOf(img.get()), c.pixels) << c.x << "," << c.y;
  }
  ImageHolder big(makeNumbered(20, 20));
  // The rectangle covers -5..4 both ways, so (4, 4) is the last pixel erased, while index 4 * 20 +
  // 5 and index 5 * 20 + 4 beside it survive.
  eraseImage(big.get(), -5, -5, 10, 10);
  EXPECT_EQ(pixelAt(big.get(), 4, 4), 0u);
  EXPECT_EQ(pixelAt(big.get(), 5, 4), V + 85);
  EXPECT_EQ(pixelAt(big.get(), 4, 5), V + 104);
}

using TwoImageOp = std::function<int(Image**, Image*)>;

// Turns go clockwise: rot90 makes the left column, read upwards, the top row (3, 0), and rot270
// does so with the right column, read downwards (2, 5).
TEST(FlipsAndTurns, MovePixelsExactly) {
  struct Case {
    const char* name;
    TwoImageOp op;
    int w, h;
    std::vector<uint32_t> pixels;  // from a 3 x 2 source 0 1 2 / 3 4 5 (plus V)
  };
  const Case cases[] = {
      {"flipH", flipHorizontalImage, 3, 2, {2, 1, 0, 5, 4, 3}},
      {"flipV", flipVerticalImage, 3, 2, {3, 4, 5, 0, 1, 2}},
      {"rot90", rotate90Image, 2, 3, {3, 0, 4, 1, 5, 2}},
      {"rot180", rotate180Image, 3, 2, {5, 4, 3, 2, 1, 0}},
      {"rot270", rotate270Image, 2, 3, {2, 5, 1, 4, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> expected;
    for (uint32_t p : c.pixels) expected.push_back(V + p);
    ImageHolder src(makeNumbered(3, 2));
    ImageHolder dst;
    ASSERT_EQ(c.op(&dst, src.get()), 1);
    EXPECT_EQ(dst->width, c.w);
    EXPECT_EQ(dst->height, c.h);
    EXPECT_EQ(pixelsOf(dst.get()), expected);
    // The same operation with the source as its own destination.
    ASSERT_EQ(c.op(&src, src.get()), 1);
    EXPECT_EQ(src->width, c.w);
    EXPECT_EQ(pixelsOf(src.get()), expected);
  }
  // Square in place: same size, so the record stays and only the pixels turn.
  ImageHolder sq(makeNumbered(2, 2));
  Image* record = sq.get();
  // Writing pixel 2 straight over pixel 0 would lose the 0 that belongs to its right, so the turn
  // can't simply write into the pixels it still has to read.
  ASSERT_EQ(rotate90Image(&sq, sq.get()), 1);
  EXPECT_EQ(sq.get(), record);
  EXPECT_EQ(pixelsOf(sq.get()), (std::vector<uint32_t>{V + 2, V, V + 3, V + 1}));
}

TEST(FlipsAndTurns, QuarterTurnReusesOnlyADestinationOfTheTurnedSize) {
  ImageHolder src(makeImage(2, 1, {0xFF0000AA, 0xFF0000BB}));
  ImageHolder turned(createImage(1, 2, 32));
  Image* kept = turned.get();
  ASSERT_EQ(rotate90Image(&turned, src.get()), 1);
  EXPECT_EQ(turned.get(), kept);
  EXPECT_EQ(pixelsOf(turned.get()), (std::vector<uint32_t>{0xFF0000AA, 0xFF0000BB}));
  ASSERT_EQ(rotate270Image(&turned, src.get()), 1);
  EXPECT_EQ(pixelsOf(turned.get()), (std::vector<uint32_t>{0xFF0000BB, 0xFF0000AA}));

  ImageHolder sameAsSource(createImage(2, 1, 24));
  // The destination matches the source's 2 x 1 and not the turned 1 x 2, so it can't be reused.
  ASSERT_EQ(rotate90Image(&sameAsSource, src.get()), 1);
  EXPECT_EQ(sameAsSource->width, 1);
  EXPECT_EQ(sameAsSource->bpp, 32);  // a new image with the source's bpp

  ImageHolder flipped(makeNumbered(3, 2));
  ASSERT_EQ(flipHorizontalImage2(&flipped), 1);
  ASSERT_EQ(flipVerticalImage2(&flipped), 1);
  EXPECT_EQ(pixelsOf(flipped.get()), (std::vector<uint32_t>{V + 5, V + 4, V + 3, V + 2, V + 1, V}));
}

TEST(CopyOps, NullImagesAndCopy) {
  ImageHolder out;
  struct Case {
    std::function<int()> call;
    const char* message;
  };
  // The tag in the console line tells the operation group, and copyImage fails silently.
  // clippingImage2 gets a valid pointer to a null image, because it finds its source through that
  // pointer.
  const Case cases[] = {
      {[&] { return clippingImage(&out, nullptr, 0, 0, 1, 1); }, "-CUT: 画像データを読み込めませんでした\n"},
      {[&] { Image* none = nullptr; return clippingImage2(&none, 0, 0, 1, 1); }, "-CUT: 画像データを読み込めませんでした\n"},
      {[&] { return trimmingImage(&out, nullptr, 15, 0, 0); }, "-TRM: 画像データを読み込めませんでした\n"},
      {[&] { return eraseImage(nullptr, 0, 0, 1, 1); }, "-ERS: 画像データを読み込めませんでした\n"},
      {[&] { return flipHorizontalImage(&out, nullptr); }, "-ROT: 画像データを読み込めませんでした\n"},
      {[&] { return rotate270Image(&out, nullptr); }, "-ROT: 画像データを読み込めませんでした\n"},
      {[&] { return copyImage(&out, nullptr); }, ""},
  };
  for (const Case& c : cases) {
    // Starts at 1 so that the 0 checked below can only come from the call.
    int result = 1;
    EXPECT_EQ(capturedOutput([&] { result = c.call(); }), c.message);
    EXPECT_EQ(result, 0);
  }

  ImageHolder src(makeNumbered(3, 2, V, 24));
  ImageHolder copy;
  ASSERT_EQ(copyImage(&copy, src.get()), 1);
  EXPECT_EQ(copy->bpp, 24);
  EXPECT_EQ(pixelsOf(copy.get()), pixelsOf(src.get()));
  // Numbering from 7 makes these pixels differ from the source's, so equality afterwards proves
  // the overwrite.
  ImageHolder other(makeNumbered(3, 2, 7));
  ASSERT_EQ(copyImage(&other, src.get()), 1);
  EXPECT_EQ(other->bpp, 32);  // reused: only the pixels change
  EXPECT_EQ(pixelsOf(other.get()), pixelsOf(src.get()));
}

}  // namespace
