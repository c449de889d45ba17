// Rotation: rotateImage's choice between exact turns and the resampling kernels, and the kernels.
#include "image/rotate.h"

#include <cmath>
#include <cstdint>

#include "image/image_console.h"
#include "image/copy_ops.h"
#include "image/resize.h"
#include "image/result_image.h"
#include "image/op_messages.h"

namespace {

const char kBadAngle[] = "-ROT: 角度の指定が不正です\n";

// The inverse mapping of one call: source position of destination (X, Y) is
// (originX + X*C - Y*S, originY + X*S + Y*C) in 14.18.
struct RotationSetup {
  int width, height;
  int64_t S, C, originX, originY;
};

bool toFixed(double v, int64_t* out) {
  // Beyond 2^40 the picture would be far smaller than one pixel of the source; refused.
  if (!(std::fabs(v) < 1099511627776.0)) return false;
  *out = int64_t(v);
  return true;
}

}  // namespace

bool rotationSteps(const Image* src, double degrees, double scale, double unit, RotationSteps* out) {
  if (!std::isfinite(degrees) || !std::isfinite(scale)) {
    printImageConsole("%s", kBadAngle);
    return false;
  }
  const double W = src->width, H = src->height;
  const double pi = double(3.1415927f);  // the single-precision value, as the results were made with
  double theta = degrees * (-pi / 180);
  double sn = std::sin(theta), cs = std::cos(theta);
  int w, h;
  bool sized = truncateToInt(std::fabs(H * sn) + std::fabs(W * cs) + 0.5, &w) &&
               truncateToInt(std::fabs(H * cs) + std::fabs(W * sn) + 0.5, &h);
  if (sized && scale != 0) {
    sized = truncateToInt(scale * w, &w) && truncateToInt(scale * h, &h);
    sn /= scale;
    cs /= scale;
  }
  int64_t S = 0, C = 0;
  if (!sized || w < 1 || h < 1 || !toFixed(sn * unit + 0.5, &S) || !toFixed(cs * unit + 0.5, &C)) {
    printImageConsole("%s", kRotNoMemory);
    return false;
  }
  *out = RotationSteps{w, h, S, C};
  return true;
}

namespace {

template <bool Bilinear>
int rotateWithKernel(Image** dst, Image* src, double degrees, double scale) {
  if (!dst || !src) {
    printImageConsole("%s", kRotNoImage);
    return 0;
  }
  RotationSteps steps;
  if (!rotationSteps(src, degrees, scale, double(kBilinearOne), &steps)) return 0;
  const int64_t W = src->width, H = src->height;
  const int w = steps.width, h = steps.height;
  const int64_t S = steps.S, C = steps.C;
  ResultImage result(dst, src, w, h, src->bpp);
  Image* out = result.get();
  if (!out) {
    printImageConsole("%s", kRotNoMemory);
    return 0;
  }
  int64_t ox = Bilinear ? bilinearOffset(W, w) : 0;
  int64_t oy = Bilinear ? bilinearOffset(H, h) : 0;
  int64_t cx = w >> 1, cy = h >> 1;
  const uint32_t* pixels = src->pixels;
  for (int64_t Y = 0; Y < h; ++Y) {
    int64_t dy = Y - cy;
    // Positions grow by C and S along a row; computed from the row start, in 64 bits.
    int64_t sx = (W >> 1) * kBilinearOne + (-cx) * C - dy * S + ox;
    int64_t sy = (H >> 1) * kBilinearOne + (-cx) * S + dy * C + oy;
    uint32_t* d = out->pixels + Y * int64_t(w);
    for (int64_t X = 0; X < w; ++X, sx += C, sy += S) {
      if (!Bilinear) {
        if (sx < 0 || sy < 0 || (sx >> 18) >= W || (sy >> 18) >= H) {
          d[X] = 0;
        } else {
          d[X] = pixels[(sy >> 18) * W + (sx >> 18)];
        }
        continue;
      }
      if (sx < -kBilinearOne || sy < -kBilinearOne || (sx >> 18) >= W || (sy >> 18) >= H) {
        d[X] = 0;
        continue;
      }
      int64_t px = sx >> 18, py = sy >> 18;  // -1 just left of or above the picture
      uint32_t fx = uint32_t(sx & (kBilinearOne - 1)), fy = uint32_t(sy & (kBilinearOne - 1));
      bool left = px >= 0, right = px + 1 < W, up = py >= 0, down = py + 1 < H;
      int64_t i00 = py * W + px;  // taps outside the picture count as 0
      uint32_t p00 = up && left ? pixels[i00] : 0;
      uint32_t p10 = up && right ? pixels[i00 + 1] : 0;
      uint32_t p01 = down && left ? pixels[i00 + W] : 0;
      uint32_t p11 = down && right ? pixels[i00 + W + 1] : 0;
      uint32_t value = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        uint32_t top = (((p00 >> shift) & 0xFF) * (uint32_t(kBilinearOne) - fx) + ((p10 >> shift) & 0xFF) * fx) >> 18;
        uint32_t bottom = (((p01 >> shift) & 0xFF) * (uint32_t(kBilinearOne) - fx) + ((p11 >> shift) & 0xFF) * fx) >> 18;
        value |= ((top * (uint32_t(kBilinearOne) - fy) + bottom * fy) >> 18) << shift;
      }
      d[X] = value;
    }
  }
  result.commit();
  return 1;
}

}  // namespace

RotateKernel g_pfnRotateImage[2] = {rotateNearestImage, rotateBilinearImage};

int rotateNearestImage(Image** dst, Image* src, double degrees, double scale) {
  return rotateWithKernel<false>(dst, src, degrees, scale);
}

int rotateBilinearImage(Image** dst, Image* src, double degrees, double scale) {
  return rotateWithKernel<true>(dst, src, degrees, scale);
}

int rotateImage(Image** dst, Image* src, double degrees, double scale, int filter) {
  if (!dst || !src) {
    printImageConsole("%s", kRotNoImage);
    return 0;
  }
  if (!std::isfinite(degrees) || !std::isfinite(scale)) {
    printImageConsole("%s", kBadAngle);
    return 0;
  }
  double whole = std::trunc(degrees);
  // fmod keeps the remainder exact and its sign that of the angle, for any size of angle.
  int n = int(std::fmod(whole, 360.0));
  bool exact = whole == degrees && (n % 90) == 0;
  if (!exact) {
    // Scripts pass the filter on: one outside the table is refused, not followed.
    if (filter < 0 || filter > 1) {
      printImageConsole("%s", "-ROT: フィルタの指定が不正です\n");
      return 0;
    }
    return g_pfnRotateImage[filter](dst, src, degrees, scale);
  }
  int turned;
  switch (n) {
    case 90: case -270: turned = rotate90Image(dst, src); break;
    case 180: case -180: turned = rotate180Image(dst, src); break;
    case 270: case -90: turned = rotate270Image(dst, src); break;
    default: turned = copyImage(dst, src); break;
  }
  if (!turned || scale == 0 || scale == 1) return turned;
  Image* resized = nullptr;
  int ok = resizeImage(&resized, *dst, scale, scale, 2, 1, 1);
  freeImage(dst);
  *dst = resized;
  return ok;
}

int rotateImage2(Image** image, double degrees, double scale, int filter) {
  if (!image || !*image) {
    printImageConsole("%s", kRotNoImage);
    return 0;
  }
  Image* result = nullptr;
  if (!rotateImage(&result, *image, degrees, scale, filter)) {
    freeImage(&result);
    return 0;
  }
  freeImage(image);
  *image = result;
  return 1;
}
