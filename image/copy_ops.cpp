// Copy, clipping, trimming, erasing, flips and quarter turns.
#include "image/copy_ops.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "image/image_console.h"
#include "image/result_image.h"
#include "image/op_messages.h"

namespace {

// Moves 32-bit pixels between images without resampling: copies, crops, clears, mirrors and turns.
// The two-image operations check their pointers, get an output from ResultImage, fill it and then
// commit it. The in-place forms run a two-image form into a fresh image through replaceWithResult,
// which frees the old image after success. Trimming scans alpha for a visible box, turns it into a
// rectangle and leaves the copying to clippingImage, so it relies on that function accepting
// rectangles that reach outside the source.
const char kCutNoImage[] = "-CUT: 画像データを読み込めませんでした\n";
const char kCutNoMemory[] = "-CUT: メモリを確保出来ませんでした\n";

void printLine(const char* text) { printImageConsole("%s", text); }

// Runs a two-image operation into a new image and, on success, replaces *image with it.
template <typename Op>
int replaceWithResult(Image** image, Op op) {
  // Starting from null makes op build a separate image, so *image stays intact as the source until
  // op has succeeded.
  Image* result = nullptr;
  if (!op(&result, *image)) {
    // Does nothing when op failed before it stored an image, because freeImage accepts a pointer
    // to null.
    freeImage(&result);
    return 0;
  }
  freeImage(image);
  *image = result;
  return 1;
}

// The pixel-moving turns and flips share their checks: fill(out, src) writes every result pixel.
template <typename Fill>
int turnImage(Image** dst, Image* src, bool swapSides, Fill fill) {
  if (!dst || !src) {
    printLine(kRotNoImage);
    return 0;
  }
  // Quarter turns exchange the sides: a 640 x 480 source gives a 480 x 640 result.
  int w = swapSides ? src->height : src->width;
  int h = swapSides ? src->width : src->height;
  ResultImage result(dst, src, w, h, src->bpp);
  if (!result.get()) {
    printLine(kRotNoMemory);
    return 0;
  }
  fill(result.get(), src);
  result.commit();
  return 1;
}

}  // namespace

int copyImage(Image** dst, Image* src) {
  if (!dst || !src) return 0;
  // Copying an image onto itself is already done, and counts as success.
  if (*dst == src) return 1;
  ResultImage result(dst, src, src->width, src->height, src->bpp);
  if (!result.get()) return 0;
  std::memcpy(result.get()->pixels, src->pixels, size_t(src->count) * 4);
  result.commit();
  return 1;
}

int clippingImage(Image** dst, Image* src, int x, int y, int w, int h) {
  if (!dst || !src) {
    printLine(kCutNoImage);
    return 0;
  }
  // The default is the full source side, not what remains after x: with x = 10 and w = 0 on a
  // source 100 wide, the last 10 result columns are 0.
  if (w < 1) w = src->width;
  if (h < 1) h = src->height;
  ResultImage result(dst, src, w, h, src->bpp);
  if (!result.get()) {
    printLine(kCutNoMemory);
    return 0;
  }
  Image* out = result.get();
  // 64-bit sides keep x + w and r * w from overflowing for extreme arguments.
  int64_t W = src->width, H = src->height;
  // Clears only when part of the result has no source; otherwise the row copies below overwrite
  // every pixel.
  if (x < 0 || y < 0 || x + int64_t(w) > W || y + int64_t(h) > H)
    std::memset(out->pixels, 0, size_t(out->count) * 4);
  // Result columns [c0, c1) and rows [r0, r1) lie inside src.
  int64_t c0 = std::max<int64_t>(0, -int64_t(x)), c1 = std::min<int64_t>(w, W - x);
  // With W = 100, x = -5 and w = 20, c0 is 5 and c1 is 20, so source columns 0 to 14 land in
  // result columns 5 to 19.
  int64_t r0 = std::max<int64_t>(0, -int64_t(y)), r1 = std::min<int64_t>(h, H - y);
  // The c0 < c1 test keeps a rectangle beside the source from turning a negative width into a huge
  // size_t; the result is then all 0 and still a success.
  for (int64_t r = r0; c0 < c1 && r < r1; ++r) {
    std::memcpy(out->pixels + r * w + c0, src->pixels + (r + y) * W + (c0 + x),
                size_t(c1 - c0) * 4);
  }
  out = result.commit();
  out->left = x;
  out->top = y;
  return 1;
}

int clippingImage2(Image** image, int x, int y, int w, int h) {
  if (!image || !*image) {
    printLine(kCutNoImage);
    return 0;
  }
  // replaceWithResult frees the old record, so its mode is read first and put back on the new one.
  uint32_t mode = (*image)->mode;
  if (!replaceWithResult(image, [&](Image** d, Image* s) { return clippingImage(d, s, x, y, w, h); }))
    return 0;
  (*image)->mode = mode;
  return 1;
}

namespace {

// Start and length along one axis from the visible box [lo, hi) of an axis of length size.
void trimAxis(int size, int lo, int hi, bool cutLow, bool cutHigh, bool symmetric, int* start,
              int* length) {
  int64_t s, n;
  if (symmetric && cutLow && cutHigh) {
    // Cuts the smaller margin from both ends: size 100 with box [10, 70) has margins 10 and 30,
    // giving start 10 and length 80.
    int64_t t = std::min<int64_t>(lo, int64_t(size) - hi);
    s = t;
    n = size - 2 * t;
  } else {
    // Each end is cut on its own: the same box gives start 10 and length 60 when both flags are
    // set.
    s = 0;
    n = size;
    if (cutLow) {
      s = lo;
      n -= lo;
    }
    if (cutHigh) n -= int64_t(size) - hi;
  }
  // With no visible pixel, lo is size and hi is 1. For size 100 and two independent cuts, s = 100
  // becomes 0 and n = -99 becomes 1. A length below 1 must not leave here, since clippingImage
  // would take it as the whole side.
  if (s >= size) s = 0;
  if (n <= 0) n = 1;
  *start = int(s);
  *length = int(n);
}

// Widens a length to a multiple of 4 (the trimmed images become texture-friendly).
void padToFour(int* start, int* length) {
  // Length 5 gains one before and two after, 6 gains one on each side, 7 gains one after. The
  // range may then leave the source, where clippingImage supplies zeros.
  switch (*length % 4) {
    case 1: *start -= 1; *length += 3; break;
    case 2: *start -= 1; *length += 2; break;
    case 3: *length += 1; break;
  }
}

}  // namespace

int trimmingImage(Image** dst, Image* src, int sides, int symmetric, int threshold) {
  if (!dst || !src) {
    printImageConsole("%s", "-TRM: 画像データを読み込めませんでした\n");
    return 0;
  }
  int W = src->width, H = src->height;
  int left = W, right = 1, top = H, bottom = 1;  // the box when no pixel is visible
  bool any = false;
  for (int y = 0; y < H; ++y) {
    const uint32_t* row = src->pixels + size_t(y) * W;
    for (int x = 0; x < W; ++x) {
      if (int(row[x] >> 24) <= threshold) continue;
      // Rows run downwards, so the first visible pixel fixes top and the last visible row fixes
      // bottom.
      if (!any) {
        left = x; right = x + 1; top = y; any = true;
      }
      left = std::min(left, x);
      right = std::max(right, x + 1);
      bottom = y + 1;
    }
  }
  int x, y, w, h;
  trimAxis(H, top, bottom, sides & 1, sides & 2, symmetric & 1, &y, &h);
  trimAxis(W, left, right, sides & 4, sides & 8, symmetric & 2, &x, &w);
  // Threshold 0 keeps the exact box; only other thresholds pad it.
  if (threshold != 0) {
    padToFour(&x, &w);
    padToFour(&y, &h);
  }
  return clippingImage(dst, src, x, y, w, h);
}

int trimmingImage2(Image** image, int sides, int symmetric, int threshold) {
  if (!image || !*image) {
    printImageConsole("%s", "-TRM: 画像データを読み込めませんでした\n");
    return 0;
  }
  return replaceWithResult(
      image, [&](Image** d, Image* s) { return trimmingImage(d, s, sides, symmetric, threshold); });
}

int eraseImage(Image* image, int x, int y, int w, int h) {
  if (!image) {
    printImageConsole("%s", "-ERS: 画像データを読み込めませんでした\n");
    return 0;
  }
  int64_t W = image->width, H = image->height;
  if (w < 1) w = int(W);
  if (h < 1) h = int(H);
  // The end is measured from the unclipped x, so x = -5 with w = 20 clears columns 0 to 14.
  int64_t c0 = std::max<int64_t>(x, 0), c1 = std::min<int64_t>(W, int64_t(x) + w);
  int64_t r0 = std::max<int64_t>(y, 0), r1 = std::min<int64_t>(H, int64_t(y) + h);
  for (int64_t r = r0; c0 < c1 && r < r1; ++r)
    std::memset(image->pixels + r * W + c0, 0, size_t(c1 - c0) * 4);
  return 1;
}

int flipHorizontalImage(Image** dst, Image* src) {
  return turnImage(dst, src, false, [](Image* out, const Image* in) {
    size_t W = size_t(in->width);
    for (size_t y = 0; y < size_t(in->height); ++y) {
      const uint32_t* s = in->pixels + y * W;
      // std::reverse_copy needs ranges that do not overlap, so out must not share in's pixels.
      std::reverse_copy(s, s + W, out->pixels + y * W);
    }
  });
}

int flipVerticalImage(Image** dst, Image* src) {
  return turnImage(dst, src, false, [](Image* out, const Image* in) {
    size_t W = size_t(in->width), H = size_t(in->height);
    for (size_t y = 0; y < H; ++y)
      std::memcpy(out->pixels + y * W, in->pixels + (H - 1 - y) * W, W * 4);
  });
}

int flipHorizontalImage2(Image** image) {
  if (!image || !*image) {
    printLine(kRotNoImage);
    return 0;
  }
  return replaceWithResult(image, flipHorizontalImage);
}

int flipVerticalImage2(Image** image) {
  if (!image || !*image) {
    printLine(kRotNoImage);
    return 0;
  }
  return replaceWithResult(image, flipVerticalImage);
}

int rotate90Image(Image** dst, Image* src) {
  return turnImage(dst, src, true, [](Image* out, const Image* in) {
    // Result (X, Y) = source (Y, H - 1 - X); the result is H wide.
    size_t W = size_t(in->width), H = size_t(in->height);
    for (size_t Y = 0; Y < W; ++Y) {
      uint32_t* o = out->pixels + Y * H;
      // In a 3 x 2 source, result (0, 0) reads index 3, the bottom-left pixel, which a clockwise
      // turn brings to the top left.
      for (size_t X = 0; X < H; ++X) o[X] = in->pixels[(H - 1 - X) * W + Y];
    }
  });
}

int rotate180Image(Image** dst, Image* src) {
  return turnImage(dst, src, false, [](Image* out, const Image* in) {
    // Rows have no padding between them, so reversing the whole block reverses row order and
    // column order at once.
    std::reverse_copy(in->pixels, in->pixels + in->count, out->pixels);
  });
}

int rotate270Image(Image** dst, Image* src) {
  return turnImage(dst, src, true, [](Image* out, const Image* in) {
    // Result (X, Y) = source (W - 1 - Y, X).
    size_t W = size_t(in->width), H = size_t(in->height);
    for (size_t Y = 0; Y < W; ++Y) {
      uint32_t* o = out->pixels + Y * H;
      // In a 3 x 2 source, result (0, 0) reads index 2, the top-right pixel.
      for (size_t X = 0; X < H; ++X) o[X] = in->pixels[X * W + (W - 1 - Y)];
    }
  });
}
