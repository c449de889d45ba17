// The SSE bilinear resize (16.16 positions, two pixels per step) and its threaded form, which
// splits the destination rows over g_nCpuCount slices.
#include <cstdint>
#include <memory>
#include <new>

#include "core/cpu_dispatch.h"
#include "image/image_console.h"
#include "image/simd_kernels.h"
#include "image/threaded_slices.h"
#include "image/op_messages.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ENGINE_X86 1
#endif

namespace {


// One axis position: first tap, offset of the second tap, and the two weights as four 16-bit
// lanes each; a weight of 0x10000 passes the value unchanged and is held as lane 0 plus a mask.
struct Tap {
  // next is a distance from first, 0 or 1, counted in columns for a column tap and multiplied by
  // the source width for a row tap.
  int64_t first, next;
  uint64_t w0, w1, m0, m1;
  uint32_t weight0, weight1;  // 0..0x10000
};

// The mask drops bit 16, so 0x10000 becomes zero lanes and depends on m0 or m1 to pass the value.
uint64_t lanes(uint32_t v16) { return uint64_t(v16 & 0xFFFF) * 0x0001000100010001ull; }

// Walks one axis in 16.16 and records for each destination index two source taps whose weights add
// up to 0x10000. Shrinking 4 to 2 gives step 0x20000 and start 0x8000: positions 0.5 and 2.5, so
// pixels 0, 1 and then 2, 3 at half weight each. dstSize must not be 0, as it is a divisor.
void computeTaps(int64_t srcSize, int64_t dstSize, Tap* taps) {
  int64_t step = (srcSize << 16) / dstSize;
  int64_t start = dstSize == srcSize ? 1
                  : dstSize < srcSize ? ((srcSize - dstSize) << 16) / srcSize
                                      : ((srcSize - dstSize) << 16) / dstSize / 2;
  for (int64_t i = 0; i < dstSize; ++i) {
    int64_t p = start + i * step;
    // Enlarging starts below zero: 2 to 4 gives start -0x4000 and step 0x8000, so the first
    // position, -0.25, is pulled to pixel 0.
    if (p < 0) p = 0;
    int64_t c = p >> 16, f = p & 0xFFFF, next = 1;
    if (srcSize == 1) {
      c = 0;  // a one-pixel axis has no second tap (column W - 2 would lie before the image)
      f = 0;
      next = 0;
    } else if (c > srcSize - 2) {
      // Keeps the second tap inside the axis by giving the last pixel full weight. In the 2 to 4
      // case, position 1.25 becomes pixels 0 and 1 with weights 0 and 0x10000.
      c = srcSize - 2;
      f = 0x10000;
    }
    uint32_t w0 = uint32_t(0x10000 - f), w1 = uint32_t(f);
    taps[i] = {c, next, lanes(w0), lanes(w1), w0 == 0x10000 ? ~0ull : 0, w1 == 0x10000 ? ~0ull : 0, w0, w1};
  }
}

// (v * w) >> 16 with 0x10000 passing v; saturated sum of the two terms.
inline uint32_t termScalar(uint32_t v, uint32_t w) { return uint32_t((uint64_t(v) * w) >> 16); }

// Blends along the row, then between rows, dropping fractions at each stage as the vector code
// does, so an odd last column matches its neighbours. Four taps of 255 at half weights give 127 +
// 127 = 254 in both stages.
uint32_t mixScalar(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, const Tap& col, const Tap& row) {
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    uint32_t top = termScalar((p00 >> sh) & 0xFF, col.weight0) + termScalar((p10 >> sh) & 0xFF, col.weight1);
    uint32_t bottom = termScalar((p01 >> sh) & 0xFF, col.weight0) + termScalar((p11 >> sh) & 0xFF, col.weight1);
    uint32_t v = termScalar(top, row.weight0) + termScalar(bottom, row.weight1);
    out |= (v > 255 ? 255 : v) << sh;
  }
  return out;
}

struct ResizeJob {
  Image* dst;
  const Image* src;
  const Tap* columns;
  const Tap* rows;
};

#ifdef ENGINE_X86
// For a weight of 0x10000 the product is 0 and the mask supplies v; otherwise the mask is 0 and
// the product stands. The multiply must be unsigned because weights reach 0xFFFF.
__attribute__((target("sse2"))) inline __m128i term(__m128i v, __m128i w, __m128i m) {
  return _mm_or_si128(_mm_mulhi_epu16(v, w), _mm_and_si128(v, m));
}
__attribute__((target("sse2"))) inline __m128i widenTwo(uint32_t a, uint32_t b) {
  return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b))),
                           _mm_setzero_si128());
}

__attribute__((target("sse2"))) void resizeRows(const ResizeJob& job, int firstRow, int endRow) {
  const int64_t W = job.src->width, w = job.dst->width;
  for (int64_t j = firstRow; j < endRow; ++j) {
    const Tap& row = job.rows[j];
    const uint32_t* top = job.src->pixels + row.first * W;
    // With a one-row source next is 0, so bottom equals top and no row past the image is read.
    const uint32_t* bottom = top + row.next * W;
    __m128i u0 = _mm_set1_epi64x(int64_t(row.w0)), u1 = _mm_set1_epi64x(int64_t(row.w1));
    __m128i um0 = _mm_set1_epi64x(int64_t(row.m0)), um1 = _mm_set1_epi64x(int64_t(row.m1));
    uint32_t* d = job.dst->pixels + j * w;
    int64_t i = 0;
    for (; i + 2 <= w; i += 2) {
      const Tap& a = job.columns[i];
      const Tap& b = job.columns[i + 1];
      __m128i w0 = _mm_set_epi64x(int64_t(b.w0), int64_t(a.w0)), w1 = _mm_set_epi64x(int64_t(b.w1), int64_t(a.w1));
      __m128i m0 = _mm_set_epi64x(int64_t(b.m0), int64_t(a.m0)), m1 = _mm_set_epi64x(int64_t(b.m1), int64_t(a.m1));
      __m128i t = _mm_add_epi16(term(widenTwo(top[a.first], top[b.first]), w0, m0),
                                term(widenTwo(top[a.first + a.next], top[b.first + b.next]), w1, m1));
      __m128i btm = _mm_add_epi16(term(widenTwo(bottom[a.first], bottom[b.first]), w0, m0),
                                  term(widenTwo(bottom[a.first + a.next], bottom[b.first + b.next]), w1, m1));
      __m128i v = _mm_add_epi16(term(t, u0, um0), term(btm, u1, um1));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(v, v));
    }
    // A paired store here would run into the next row, which may belong to another slice, or past
    // the end of the last one.
    if (i < w) {  // odd last column alone
      const Tap& c = job.columns[i];
      d[i] = mixScalar(top[c.first], top[c.first + c.next], bottom[c.first], bottom[c.first + c.next], c, row);
    }
  }
}
#else
void resizeRows(const ResizeJob& job, int firstRow, int endRow) {
  const int64_t W = job.src->width, w = job.dst->width;
  for (int64_t j = firstRow; j < endRow; ++j) {
    const Tap& row = job.rows[j];
    const uint32_t* top = job.src->pixels + row.first * W;
    const uint32_t* bottom = top + row.next * W;
    uint32_t* d = job.dst->pixels + j * w;
    for (int64_t i = 0; i < w; ++i) {
      const Tap& c = job.columns[i];
      d[i] = mixScalar(top[c.first], top[c.first + c.next], bottom[c.first], bottom[c.first + c.next], c, row);
    }
  }
}
#endif

// The sizes of dst and src alone set the scale. Both tap tables are complete before any row is
// drawn, and a failed allocation returns 0 with dst untouched.
int resizeWithSlices(Image* dst, Image* src, int slices) {
  const int64_t W = src->width, H = src->height, w = dst->width, h = dst->height;
  std::unique_ptr<Tap[]> columns(new (std::nothrow) Tap[size_t(w)]);
  std::unique_ptr<Tap[]> rows(new (std::nothrow) Tap[size_t(h)]);
  if (!columns || !rows) {
    printImageConsole("%s", kResizeNoMemory);
    return 0;
  }
  computeTaps(W, w, columns.get());
  computeTaps(H, h, rows.get());
  ResizeJob job{dst, src, columns.get(), rows.get()};
  if (slices <= 1) {
    resizeRows(job, 0, int(h));
  } else {
    // job and the tap tables live in this call, so every slice must finish before it returns.
    runRowSlices(int(h), slices, [&job](int first, int end) { resizeRows(job, first, end); });
  }
  return 1;
}

}  // namespace

int resizeBilinearImageSSE(Image* dst, Image* src) { return resizeWithSlices(dst, src, 1); }

int resizeBilinearImageMT(Image* dst, Image* src) { return resizeWithSlices(dst, src, g_nCpuCount); }
