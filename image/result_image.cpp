// Result images of the two-image operations, placement overlap, checked double-to-int conversion.
#include "image/result_image.h"

#include <cmath>
#include <cstring>

// Gives two-image operations a place to write and settles who owns it. The constructor reuses,
// replaces or sets apart the destination, the caller fills the image, and commit hands it over;
// without commit the destructor releases what was created. The helpers clip a placed image and
// convert doubles with a range check.
ResultImage::ResultImage(Image** dst, const Image* src, int width, int height, int bpp)
    : dst_(dst) {
  Image* old = *dst;
  if (old && old == src) {
    separate_ = true;
    fresh_ = true;
    image_ = createImage(width, height, bpp);
    return;
  }
  if (old && old->width == width && old->height == height) {
    image_ = old;
    return;
  }
  freeImage(dst);
  *dst = createImage(width, height, bpp);
  image_ = *dst;
  fresh_ = true;
}

ResultImage::~ResultImage() {
  if (committed_ || !image_) return;
  if (separate_) {
    freeImage(&image_);
  } else if (fresh_) {
    freeImage(dst_);
  }
}

Image* ResultImage::commit() {
  committed_ = true;
  if (!separate_) return image_;
  Image* old = *dst_;
  // Copying keeps the source record at its address, so the caller's pointer stays valid.
  if (old->width == image_->width && old->height == image_->height) {
    std::memcpy(old->pixels, image_->pixels, size_t(old->count) * 4);
    freeImage(&image_);
    image_ = old;
    return old;
  }
  freeImage(dst_);
  *dst_ = image_;
  return image_;
}

bool findOverlap(const Image* dst, const Image* src, int x, int y, ImageOverlap* overlap) {
  // Wide arithmetic: x + w must not wrap for positions near the int limits.
  int64_t w = src->width, h = src->height, W = dst->width, H = dst->height;
  if (x <= -w || x >= W || y <= -h || y >= H) return false;
  overlap->left = x > 0 ? x : 0;
  overlap->top = y > 0 ? y : 0;
  overlap->right = int(x + w < W ? x + w : W);
  overlap->bottom = int(y + h < H ? y + h : H);
  return true;
}

bool truncateToInt(double value, int* out) {
  // The open bounds lie one beyond int's limits because truncation pulls fractions back:
  // 2147483647.9 becomes 2147483647.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return false;  // also NaN
  *out = int(value);
  return true;
}
