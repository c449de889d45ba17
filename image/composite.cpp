// Composite kernels, compositeImage with its growth, and differenceImage.
#include "image/composite.h"

#include <algorithm>
#include <cstring>

#include "image/image_console.h"
#include "image/result_image.h"

namespace {

const char kCompositeNoImage[] = "-CMP: 画像データが読み込まれてません\n";
const char kCompositeBadPlace[] = "-CMP: 座標の指定が不正です\n";

// Checks and overlap shared by the kernels; prints and returns false on failure.
bool placeForComposite(const Image* dst, const Image* src, int x, int y, ImageOverlap* o) {
  if (!dst || !src) {
    printImageConsole("%s", kCompositeNoImage);
    return false;
  }
  if (!findOverlap(dst, src, x, y, o)) {
    printImageConsole("%s", kCompositeBadPlace);
    return false;
  }
  return true;
}

// An image put onto itself at an offset would read pixels it has already written: it reads a
// copy instead.
struct SourceCopy {
  Image* image = nullptr;
  ~SourceCopy() { freeImage(&image); }
  // The pixels to read: src's own, or a copy when src is dst. False when the copy cannot be made.
  bool take(const Image* dst, Image*& src) {
    if (src != dst) return true;
    image = createImage(src->width, src->height, src->bpp);
    if (!image) {
      printImageConsole("%s", "-CMP: メモリを確保出来ませんでした\n");
      return false;
    }
    std::memcpy(image->pixels, src->pixels, size_t(src->count) * 4);
    src = image;
    return true;
  }
};

// Runs op over the overlap, dst pixel first. Placement is checked before the copy, so a refused
// call allocates nothing.
template <typename Op>
int compositeEach(Image* dst, Image* src, int x, int y, Op op) {
  ImageOverlap o;
  if (!placeForComposite(dst, src, x, y, &o)) return 0;
  SourceCopy copy;
  if (!copy.take(dst, src)) return 0;
  const int64_t W = dst->width, w = src->width;
  for (int64_t Y = o.top; Y < o.bottom; ++Y) {
    uint32_t* d = dst->pixels + Y * W;
    const uint32_t* s = src->pixels + (Y - y) * w - x;
    for (int64_t X = o.left; X < o.right; ++X) d[X] = op(d[X], s[X]);
  }
  return 1;
}

}  // namespace

// Indexed by composite mode, so the order is fixed: compositeImage picks from it, and the mode
// bits 1 and 2 set by differenceImage match the second and third entry.
CompositeKernel g_pfnCompositeImage[3] = {copyImageRect, copyImageOpaque, xorImageRect};

int copyImageRect(Image* dst, Image* src, int x, int y) {
  ImageOverlap o;
  if (!placeForComposite(dst, src, x, y, &o)) return 0;
  SourceCopy copy;
  if (!copy.take(dst, src)) return 0;
  const int64_t W = dst->width, w = src->width;
  for (int64_t Y = o.top; Y < o.bottom; ++Y) {
    std::memcpy(dst->pixels + Y * W + o.left, src->pixels + (Y - y) * w + (o.left - x),
                 size_t(o.right - o.left) * 4);
  }
  return 1;
}

// An alpha of 1 already counts: the source pixel then replaces the other whole, without blending.
int copyImageOpaque(Image* dst, Image* src, int x, int y) {
  return compositeEach(dst, src, x, y, [](uint32_t d, uint32_t s) { return (s >> 24) ? s : d; });
}

// Alpha is XORed too, so applying the base image again undoes kind 2 of differenceImage: a ^ b ^ b
// = a.
int xorImageRect(Image* dst, Image* src, int x, int y) {
  return compositeEach(dst, src, x, y, [](uint32_t d, uint32_t s) { return d ^ s; });
}

int compositeImage(Image** dst, Image* src, int mode, int x, int y, int grow) {
  // Mapped before the range test, which would refuse 4.
  if (mode == 4) mode = COMPOSITE_ALPHA;
  if (mode < 0 || mode > 2) {
    // The mode comes from the image file; an unknown one must not pick a kernel.
    printImageConsole("%s", "-CMP: 合成モードの指定が不正です\n");
    return 0;
  }
  CompositeKernel kernel = g_pfnCompositeImage[mode];
  if (!grow) return kernel(dst ? *dst : nullptr, src, x, y);
  if (!dst || !*dst || !src) {
    printImageConsole("%s", kCompositeNoImage);
    return 0;
  }
  Image* old = *dst;
  int64_t W = old->width, H = old->height, w = src->width, h = src->height;
  if (x >= 0 && y >= 0 && x + w <= W && y + h <= H) return kernel(old, src, x, y);
  // Covers both images: W = 100 with w = 50 gives 130 for x = 80, and 100 + 20 = 120 for x = -20.
  int64_t newW = std::max(W, x + w) - std::min<int64_t>(x, 0);
  int64_t newH = std::max(H, y + h) - std::min<int64_t>(y, 0);
  Image* grown = newW <= INT32_MAX && newH <= INT32_MAX ? createImage(int(newW), int(newH), 32) : nullptr;
  if (!grown) {
    printImageConsole("%s", "-CMP: メモリを確保出来ませんでした\n");
    return 0;
  }
  std::memset(grown->pixels, 0, size_t(grown->count) * 4);
  // A negative offset moves the old picture instead: x = -20 puts it at 20 and src at 0. The size
  // check above has already refused x = INT_MIN, so -x cannot overflow.
  copyImageRect(grown, old, std::max(-x, 0), std::max(-y, 0));
  int result = kernel(grown, src, std::max(x, 0), std::max(y, 0));
  // Freed after the kernel has run, since src may be the old image itself.
  freeImage(dst);
  *dst = grown;
  return result;
}

// Rewrites *first as its difference from second, as mode asks, and records the method in its mode
// field. Returns 1 if they differ; 0 means an error or identical images, and in the identical case
// pixels, bpp and mode may already have been changed.
int differenceImage(Image** first, Image* second, uint32_t mode, uint32_t fill) {
  if (!first || !*first || !second) {
    printImageConsole("%s", "-DIF: 画像データが読み込まれてません\n");
    return 0;
  }
  Image* A = *first;
  if (A->width != second->width || A->height != second->height) {
    printImageConsole("%s", "-DIF: 二つの画像のサイズが違います\n");
    return 0;
  }
  A->mode = mode & 4;
  uint32_t* a = A->pixels;
  const uint32_t* b = second->pixels;
  const int64_t n = int64_t(A->width) * A->height;
  bool differs = false;
  uint32_t kind = mode & 7;
  if (kind == 3) {
    // Filling would lose a pixel that is transparent here but visible in the base: use XOR.
    kind = 1;
    for (int64_t i = 0; i < n; ++i) {
      uint32_t da = a[i] >> 24, sa = b[i] >> 24;
      // Base alpha up to 2 is treated as invisible here. The number printed is the byte offset of
      // the alpha: pixel 10 gives 43.
      if (da == 0 && sa > 2) {
        printImageConsole("%lld, d%u, s%u\n", static_cast<long long>(4 * i + 3), da, sa);
        kind = 2;
        break;
      }
    }
  }
  switch (kind) {
    case 0:
      // Only compares, up to the first difference. Where the base is transparent, colour is
      // ignored and just a visible pixel counts.
      for (int64_t i = 0; i < n && !differs; ++i)
        differs = (b[i] >> 24) ? a[i] != b[i] : (a[i] >> 24) != 0;
      break;
    case 1: {
      uint32_t value = 0;
      // 0xFFFFFFFF asks for transparent filling, which needs the 32-bit format; other fills are
      // made opaque.
      if (fill == 0xFFFFFFFFu) {
        A->bpp = 32;
      } else {
        value = fill | 0xFF000000u;
        A->bpp = 24;
      }
      for (int64_t i = 0; i < n; ++i) {
        // Where both are transparent the pixel counts as unchanged and gets the fill, even if the
        // hidden colours differ.
        if ((b[i] >> 24) == 0) {
          if ((a[i] >> 24) == 0) a[i] = value;
          else differs = true;
        } else if (a[i] == b[i]) {
          a[i] = value;
        } else {
          differs = true;
          // Alpha 1 keeps the pixel under composite mode 1, which skips alpha 0.
          if ((a[i] >> 24) == 0) a[i] = 0x01000000u;
        }
      }
      A->mode |= 1;
      break;
    }
    case 2:
      for (int64_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) differs = true;
        a[i] ^= b[i];
      }
      A->mode |= 2;
      break;
    case 4:
      // The base is not compared: one visible pixel is enough.
      for (int64_t i = 0; i < n && !differs; ++i) differs = (a[i] >> 24) != 0;
      A->mode |= 4;
      break;
    default:
      break;
  }
  if (!differs) {
    printImageConsole("%s", "-SP3: 同一の画像です\n");
    return 0;
  }
  return 1;
}
