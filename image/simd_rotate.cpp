// The SSE bilinear rotation (16.16 positions, weights 0xFFFF - f and f) and its threaded form,
// which splits the destination rows over g_nCpuCount slices.
#include <cmath>
#include <cstdint>

#include "core/cpu_dispatch.h"
#include "image/image_console.h"
#include "image/result_image.h"
#include "image/rotate.h"
#include "image/simd_kernels.h"
#include "image/threaded_slices.h"
#include "image/op_messages.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ENGINE_X86 1
#endif

namespace {


constexpr int64_t kOne16 = 0x10000;

// Shared inputs of one call: source position of destination (X, Y) is
// (originX + X*C - Y*S, originY + X*S + Y*C) in 16.16.
struct RotateJob {
  Image* dst;
  const Image* src;
  int64_t S, C, originX, originY;
};

// Shifts the sampling point to suit the change of size: 100 to 50 gives 0x8000, half a source
// pixel, while equal sizes give 0. Both sizes must be at least 1; rotationSteps refuses smaller
// results.
int64_t bilinearOffset16(int64_t srcSize, int64_t dstSize) {
  return dstSize < srcSize ? ((srcSize - dstSize) << 16) / srcSize : ((srcSize - dstSize) << 16) / dstSize / 2;
}

#ifdef ENGINE_X86
// Weights the left taps in the low four lanes and the right taps in the high four, folds the
// halves together, then does the same with top and bottom. As the weights add up to 0xFFFF, each
// fits a 16-bit lane without the masks the resize needs, but even a full weight lowers a nonzero
// value by one per stage: 255 becomes 254, then 253.
__attribute__((target("sse2"))) inline uint32_t mixVector(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11,
                                                          uint32_t fx, uint32_t fy) {
  __m128i zero = _mm_setzero_si128();
  __m128i wx = _mm_unpacklo_epi64(_mm_set1_epi16(short(0xFFFF - fx)), _mm_set1_epi16(short(fx)));
  __m128i wy = _mm_unpacklo_epi64(_mm_set1_epi16(short(0xFFFF - fy)), _mm_set1_epi16(short(fy)));
  __m128i up = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p00)), _mm_cvtsi32_si128(int(p10))), zero);
  __m128i dn = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p01)), _mm_cvtsi32_si128(int(p11))), zero);
  __m128i a = _mm_mulhi_epu16(up, wx), b = _mm_mulhi_epu16(dn, wx);
  __m128i top = _mm_add_epi16(a, _mm_srli_si128(a, 8)), bottom = _mm_add_epi16(b, _mm_srli_si128(b, 8));
  __m128i r = _mm_mulhi_epu16(_mm_unpacklo_epi64(top, bottom), wy);
  __m128i v = _mm_add_epi16(r, _mm_srli_si128(r, 8));
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, zero)));
}
#else
inline uint32_t term(uint32_t v, uint32_t w) { return (v * w) >> 16; }

// Truncates after each product in the same order as the vector form, so both give equal pixels.
uint32_t mixScalar(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    uint32_t top = term((p00 >> sh) & 0xFF, 0xFFFF - fx) + term((p10 >> sh) & 0xFF, fx);
    uint32_t bottom = term((p01 >> sh) & 0xFF, 0xFFFF - fx) + term((p11 >> sh) & 0xFF, fx);
    uint32_t v = term(top, 0xFFFF - fy) + term(bottom, fy);
    out |= (v > 255 ? 255 : v) << sh;
  }
  return out;
}

inline uint32_t mixVector(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
  return mixScalar(p00, p10, p01, p11, fx, fy);
}
#endif

void rotateRows(const RotateJob& job, int firstRow, int endRow) {
  const int64_t W = job.src->width, H = job.src->height, w = job.dst->width;
  const uint32_t* pixels = job.src->pixels;
  for (int64_t Y = firstRow; Y < endRow; ++Y) {
    // Each row starts from its own position, so a slice needs nothing from the rows before it.
    int64_t sx = job.originX - Y * job.S, sy = job.originY + Y * job.C;
    uint32_t* d = job.dst->pixels + Y * w;
    // The steps are whole 64-bit additions, so no rounding error builds up along a row.
    for (int64_t X = 0; X < w; ++X, sx += job.C, sy += job.S) {
      // Positions up to one pixel before the first column or row stay in, so the border fades into
      // transparent. At sx = -0x4000 the shift gives px = -1 and fx = 0xC000: column 0 is the
      // right tap with about three quarters of the weight.
      if (sx < -kOne16 || sy < -kOne16 || (sx >> 16) >= W || (sy >> 16) >= H) {
        d[X] = 0;
        continue;
      }
      int64_t px = sx >> 16, py = sy >> 16;  // -1 just left of or above the picture
      uint32_t fx = uint32_t(sx & 0xFFFF), fy = uint32_t(sy & 0xFFFF);
      bool left = px >= 0, right = px + 1 < W, up = py >= 0, down = py + 1 < H;
      int64_t i00 = py * W + px;  // taps outside the picture count as 0
      uint32_t p00 = up && left ? pixels[i00] : 0;
      uint32_t p10 = up && right ? pixels[i00 + 1] : 0;
      uint32_t p01 = down && left ? pixels[i00 + W] : 0;
      uint32_t p11 = down && right ? pixels[i00 + W + 1] : 0;
      d[X] = mixVector(p00, p10, p01, p11, fx, fy);
    }
  }
}

int rotateWithSlices(Image** dst, Image* src, double degrees, double scale, int slices) {
  if (!dst || !src) {
    printImageConsole("%s", kRotNoImage);
    return 0;
  }
  // 65535, not 65536: the weights below are 0xFFFF - f and f.
  RotationSteps steps;
  // At scale 1 a cosine of 1 gives C = 65535, so positions, still read as 16.16, fall 1/65536 of a
  // pixel short per step away from the centre. rotationSteps has already printed its message when
  // it fails.
  if (!rotationSteps(src, degrees, scale, 65535.0, &steps)) return 0;
  const int64_t W = src->width, H = src->height;
  const int w = steps.width, h = steps.height;
  const int64_t S = steps.S, C = steps.C;
  ResultImage result(dst, src, w, h, src->bpp);
  Image* out = result.get();
  if (!out) {
    printImageConsole("%s", kRotNoMemory);
    return 0;
  }
  int64_t cx = w >> 1, cy = h >> 1;
  // Chosen so that destination (cx, cy) lands on the source centre (W >> 1, H >> 1) plus the
  // offset; the other pixels are steps from there.
  RotateJob job{out, src, S, C, (W >> 1) * kOne16 - cx * C + cy * S + bilinearOffset16(W, w),
                (H >> 1) * kOne16 - cx * S - cy * C + bilinearOffset16(H, h)};
  if (slices <= 1) {
    rotateRows(job, 0, h);
  } else {
    runRowSlices(h, slices, [&job](int first, int end) { rotateRows(job, first, end); });
  }
  // Reached only once the rows are drawn; the failure paths above return without committing.
  result.commit();
  return 1;
}

}  // namespace

int rotateBilinearImageSSE(Image** dst, Image* src, double degrees, double scale) {
  return rotateWithSlices(dst, src, degrees, scale, 1);
}

// Has the RotateKernel signature, so it can sit in g_pfnRotateImage; a count of 1 or less draws
// all rows in the calling thread.
int rotateBilinearImageMT(Image** dst, Image* src, double degrees, double scale) {
  return rotateWithSlices(dst, src, degrees, scale, g_nCpuCount);
}
