// The "MMX" forms of the normal blend and the cross-fade: the plain kernels' cases and alpha, with
// the colour of two pixels interpolated at once per channel in 16-bit lanes (SSE2 intrinsics that
// give the MMX arithmetic: d + (((s - d) * k) >> 8), low 8 bits kept).
#include <cstdint>

#include "image/blend.h"
#include "image/image_console.h"
#include "image/simd_kernels.h"
#include "image/op_messages.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ENGINE_X86 1
#endif

namespace {


// Per-channel interpolation of one pixel, as the vector lanes compute it (for the odd pixel and
// non-x86 builds). The 16-bit product wraps, but its low 8 bits after the shift are exact.
inline uint32_t lerpChannels(uint32_t d, uint32_t s, uint32_t k) {
  uint32_t out = 0;
  for (int sh = 0; sh < 24; sh += 8) {
    int dc = int((d >> sh) & 0xFF), sc = int((s >> sh) & 0xFF);
    int v = dc + (((sc - dc) * int(k)) >> 8);
    out |= uint32_t(v & 0xFF) << sh;
  }
  return out;
}

#ifdef ENGINE_X86
// Colours (alpha byte 0) of two interpolations: pixel 0 from d0 toward s0 by k0/256, pixel 1 likewise.
__attribute__((target("sse2"))) inline void lerpTwo(uint32_t d0, uint32_t s0, uint32_t k0, uint32_t d1,
                                                    uint32_t s1, uint32_t k1, uint32_t* r0, uint32_t* r1) {
  __m128i zero = _mm_setzero_si128();
  __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(d0)), zero);
  d = _mm_unpacklo_epi64(d, _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(d1)), zero));
  __m128i s = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(s0)), zero);
  s = _mm_unpacklo_epi64(s, _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(s1)), zero));
  __m128i k = _mm_unpacklo_epi64(_mm_set1_epi16(short(k0)), _mm_set1_epi16(short(k1)));
  __m128i v = _mm_add_epi16(d, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(s, d), k), 8));
  v = _mm_and_si128(v, _mm_set1_epi16(0xFF));
  __m128i packed = _mm_packus_epi16(v, zero);
  *r0 = uint32_t(_mm_cvtsi128_si32(packed)) & 0xFFFFFF;
  *r1 = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(packed, 4))) & 0xFFFFFF;
}

// Four pixels at once: colours of d + (((s - d) * k) >> 8) with k per pixel (32-bit lanes, 0..256),
// alpha byte 0.
__attribute__((target("sse2"))) inline __m128i lerpFour(__m128i d, __m128i s, __m128i k) {
  __m128i zero = _mm_setzero_si128();
  // k in the low word of each 32-bit lane, copied into all four words of its pixel.
  __m128i k16 = _mm_or_si128(k, _mm_slli_epi32(k, 16));
  __m128i kLo = _mm_unpacklo_epi32(k16, k16), kHi = _mm_unpackhi_epi32(k16, k16);
  __m128i dLo = _mm_unpacklo_epi8(d, zero), dHi = _mm_unpackhi_epi8(d, zero);
  __m128i sLo = _mm_unpacklo_epi8(s, zero), sHi = _mm_unpackhi_epi8(s, zero);
  __m128i lo = _mm_add_epi16(dLo, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(sLo, dLo), kLo), 8));
  __m128i hi = _mm_add_epi16(dHi, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(sHi, dHi), kHi), 8));
  __m128i mask = _mm_set1_epi16(0xFF);
  __m128i out = _mm_packus_epi16(_mm_and_si128(lo, mask), _mm_and_si128(hi, mask));
  return _mm_and_si128(out, _mm_set1_epi32(0x00FFFFFF));
}
#else
inline void lerpTwo(uint32_t d0, uint32_t s0, uint32_t k0, uint32_t d1, uint32_t s1, uint32_t k1, uint32_t* r0,
                    uint32_t* r1) {
  *r0 = lerpChannels(d0, s0, k0);
  *r1 = lerpChannels(d1, s1, k1);
}
#endif

// What one pixel needs: its final value directly, or an interpolation with weight k and alpha.
struct PixelPlan {
  bool lerp;
  uint32_t value;  // the result when !lerp, the alpha bits when lerp
  uint32_t from, to, k;
};

// Applies plans two at a time (pairs of interpolations share one vector step).
class PlanQueue {
 public:
  void add(uint32_t* target, const PixelPlan& plan) {
    if (!plan.lerp) {
      *target = plan.value;
      return;
    }
    if (!pending_) {
      pending_ = target;
      plan_ = plan;
      return;
    }
    uint32_t r0, r1;
    lerpTwo(plan_.from, plan_.to, plan_.k, plan.from, plan.to, plan.k, &r0, &r1);
    *pending_ = r0 | plan_.value;
    *target = r1 | plan.value;
    pending_ = nullptr;
  }
  void flush() {
    if (pending_) *pending_ = lerpChannels(plan_.from, plan_.to, plan_.k) | plan_.value;
    pending_ = nullptr;
  }

 private:
  uint32_t* pending_ = nullptr;
  PixelPlan plan_{};
};

#ifdef ENGINE_X86
inline bool allLanes(__m128i mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }

// Four pixels of the normal blend when they share one case: all invisible, all replacing at full
// opacity, or all onto an opaque destination. False leaves them to the per-pixel path.
__attribute__((target("sse2"))) bool blendFourAlike(uint32_t* d, const uint32_t* s, bool full, uint32_t scale) {
  __m128i S = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  __m128i sa = _mm_srli_epi32(S, 24);
  __m128i a = full ? sa : _mm_srli_epi32(_mm_mullo_epi16(sa, _mm_set1_epi32(int(scale))), 8);
  if (allLanes(_mm_cmpeq_epi32(a, _mm_setzero_si128()))) return true;
  if (full && allLanes(_mm_cmpeq_epi32(sa, _mm_set1_epi32(255)))) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), S);
    return true;
  }
  __m128i D = _mm_loadu_si128(reinterpret_cast<__m128i*>(d));
  __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  // An opaque destination with a below 255 (k = 0 keeps the pixel, as skipping it would).
  if (!allLanes(_mm_cmpeq_epi32(_mm_and_si128(D, opaque), opaque))) return false;
  if (full && !allLanes(_mm_cmplt_epi32(a, _mm_set1_epi32(255)))) return false;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(lerpFour(D, S, a), opaque));
  return true;
}

// Four cross-fade pixels when all eight inputs are opaque (one weight for all) or pairwise equal.
__attribute__((target("sse2"))) bool crossFadeFourAlike(uint32_t* o, const uint32_t* a, const uint32_t* b,
                                                        uint32_t k) {
  __m128i P = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  __m128i Q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  if (allLanes(_mm_cmpeq_epi32(P, Q))) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), P);
    return true;
  }
  __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  if (!allLanes(_mm_cmpeq_epi32(_mm_and_si128(_mm_and_si128(P, Q), opaque), opaque))) return false;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_or_si128(lerpFour(P, Q, _mm_set1_epi32(int(k))), opaque));
  return true;
}
#endif

}  // namespace

int blendAlphaImageMMX(Image* dst, Image* src, int x, int y, int opacity) {
  if (!dst || !src || !dst->pixels || !src->pixels) {
    printImageConsole("%s", kBlendNoImage);
    return 0;
  }
  int64_t W = dst->width, H = dst->height, w = src->width, h = src->height;
  if (x <= -w || x >= W || y <= -h || y >= H) {
    printImageConsole("%s", kBlendBadPlace);
    return 0;
  }
  if (opacity == 0) return 1;
  int x0 = x > 0 ? x : 0, y0 = y > 0 ? y : 0;
  int x1 = int(x + w < W ? x + w : W), y1 = int(y + h < H ? y + h : H);
  bool full = (uint32_t(opacity) & ~0xFFu) != 0;
  uint32_t scale = uint32_t(opacity) & 0xFF;
  for (int Y = y0; Y < y1; ++Y) {
    uint32_t* d = dst->pixels + size_t(Y) * size_t(W);
    const uint32_t* s = src->pixels + size_t(Y - y) * size_t(w);
    PlanQueue queue;
    for (int X = x0; X < x1; ++X) {
#ifdef ENGINE_X86
      if (X + 4 <= x1 && blendFourAlike(d + X, s + (X - x), full, scale)) {
        X += 3;
        continue;
      }
#endif
      uint32_t S = s[X - x], D = d[X];
      uint32_t sa = S >> 24;
      uint32_t a = full ? sa : (sa * scale) >> 8;
      if (a == 0) continue;
      uint32_t da = D >> 24;
      if ((full && a == 255) || da == 0) {
        queue.add(&d[X], {false, full ? S : (S & 0xFFFFFF) | (a << 24), 0, 0, 0});
      } else if (da == 255) {
        queue.add(&d[X], {true, 0xFF000000u, D, S, a});
      } else {
        uint32_t A = g_overTable[a * 256 + da];
        queue.add(&d[X], {true, A << 24, D, S, g_ratioTable[A * 256 + a]});
      }
    }
    queue.flush();
  }
  return 1;
}

int crossFadeImageMMX(Image* out, const uint32_t* a, const uint32_t* b, int weight) {
  if (!out || !out->pixels || !a || !b) {
    printImageConsole("%s", kBlendNoImage);
    return 0;
  }
  uint32_t wq = uint32_t(weight < 0 ? 0 : weight > 256 ? 256 : weight);
  uint32_t wp = 256 - wq;
  uint32_t* o = out->pixels;
  // a or b may be out's own pixels: each pixel reads only its own index, so a write held back
  // in the queue never changes an input still to be read.
  PlanQueue queue;
  for (int i = 0; i < out->count; ++i) {
#ifdef ENGINE_X86
    if (i + 4 <= out->count && crossFadeFourAlike(o + i, a + i, b + i, (255 * wq) >> 8)) {
      i += 3;
      continue;
    }
#endif
    uint32_t P = a[i], Q = b[i];
    uint32_t pa = P >> 24, qa = Q >> 24;
    if (P == Q) {
      queue.add(&o[i], {false, P, 0, 0, 0});
    } else if (qa == 0) {
      queue.add(&o[i], {false, pa == 0 ? 0 : (P & 0xFFFFFF) | (((pa * wp) >> 8) << 24), 0, 0, 0});
    } else if (pa == 0) {
      queue.add(&o[i], {false, (Q & 0xFFFFFF) | (((qa * wq) >> 8) << 24), 0, 0, 0});
    } else if (pa >= 254 && qa >= 254) {
      queue.add(&o[i], {true, 0xFF000000u, P, Q, (qa * wq) >> 8});
    } else {
      uint32_t q = (qa * wq) >> 8, p = (pa * wp) >> 8;
      uint32_t A = g_overTable[q * 256 + p];
      queue.add(&o[i], {true, A << 24, P, Q, g_ratioTable[A * 256 + q]});
    }
  }
  queue.flush();
  return 1;
}
