// Table sine and cosine, atan2 by table, square roots, 4x4 matrices, the streaming copy, 16-bit
// pixel conversions and gcd, in plain and SSE/SSE2 forms.
#include "core/math_kernels.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ENGINE_X86 1
#endif

float g_fSinTable[65536];
float g_fAtanTable[257];

namespace {

// Filled before main: the sprite and transition code may read them from static constructors.
struct TableFiller {
  TableFiller() {
    for (int i = 0; i < 65536; ++i) {
      float angle = float(double(i) * double(kTwoPiF) / 65536.0);
      g_fSinTable[i] = float(std::sin(double(angle)));
    }
    for (int i = 0; i < 256; ++i) g_fAtanTable[i] = float(std::atan(double(float(i) / 256.0f)));
    // Index 256 is reached when both sides are equal: atan2_fast(5, 5) looks up 256 * 5 / 5 = 256.
    g_fAtanTable[256] = float(M_PI / 4);
  }
} g_tableFiller;

constexpr float kHalfPiF = 1.57079637f;
constexpr float kPiF = 3.14159274f;

// Masking the unsigned value wraps whole turns and negative indexes: -1 reads entry 65535, and the
// INT_MIN of an out-of-range angle reads entry 0.
float sinAt(int32_t index) { return g_fSinTable[uint32_t(index) & 0xFFFF]; }
// Cosine is the sine a quarter turn on, 0x4000 of 65536 entries. The sum is unsigned, so it may
// wrap without undefined behaviour; index 0xC000 gives 0x10000, masked to entry 0.
float cosAt(int32_t index) { return g_fSinTable[(uint32_t(index) + 0x4000) & 0xFFFF]; }

// Newton steps for 1 / sqrt(x) from a bit-level first guess; callers deal with negative input
// first. For +0, h becomes -infinity and the steps run to +infinity, which is what fastRsqrt
// returns for +0.
float refineRsqrt(float x) {
  uint32_t b = std::bit_cast<uint32_t>(x);
  float y = std::bit_cast<float>(0x5F3759DFu - (b >> 1));
  // Taking 1 from the exponent field halves a normal float: 4.0 is 0x40800000 and becomes
  // 0x40000000, 2.0.
  float h = std::bit_cast<float>(b - 0x800000u);  // x / 2 by the exponent
  for (int i = 0; i < 3; ++i) y = y * (1.5f - y * y * h);
  return y;
}

// Cofactor inverse of a row-major 4x4 matrix; `reciprocal` turns the determinant into its factor.
template <typename Reciprocal>
void invertByCofactors(float* out, const float* m, Reciprocal reciprocal) {
  float a[16];
  std::memcpy(a, m, sizeof a);
  float inv[16];
  // inv collects the signed 3x3 minors already transposed, so inv[4] is the cofactor of a[1]; only
  // the division by the determinant is left.
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // The matrix must be invertible: a determinant of 0 makes the factor infinite, and the output
  // fills with infinities or NaN.
  float r = reciprocal(det);
  for (int i = 0; i < 16; ++i) out[i] = inv[i] * r;
}

}  // namespace

// Truncation is toward zero: 1.0 gives about 10430.38 and index 10430, while -1.0 gives -10430,
// which the table lookups mask to 55106. NaN fails both comparisons, so the negated range test
// catches it too.
int32_t sinTableIndex(float x) {
  float v = x * (65536.0f / kTwoPiF);  // one rounded factor, as the SSE forms
  // The x86 truncating conversion gives INT_MIN for NaN and values outside int; written out.
  if (!(v > -2147483904.0f && v < 2147483648.0f)) return INT_MIN;
  // The lower bound is the next float below -2^31, so -2^31 itself still passes, and the cast
  // stays within int.
  return int32_t(v);
}

float fastSin(const float* x) { return sinAt(sinTableIndex(*x)); }
float fastCos(const float* x) { return cosAt(sinTableIndex(*x)); }
void fastSinCos(float* sine, float* cosine, const float* x) {
  int32_t i = sinTableIndex(*x);
  *sine = sinAt(i);
  *cosine = cosAt(i);
}

float fastRsqrt(const float* x) {
  // The sign bit is tested rather than x < 0, so -0 also gives -infinity, the mirror of +0 giving
  // +infinity.
  if (std::signbit(*x)) return -std::numeric_limits<float>::infinity();
  return refineRsqrt(*x);
}

float fastSqrt(const float* x) {
  if (*x == 0.0f) return *x;  // +0 and -0 unchanged
  // Read as a signed integer, a float with its sign bit set is negative, so one test catches all
  // negative input; both zeros have already returned.
  if (int32_t(std::bit_cast<uint32_t>(*x)) <= 0) return std::numeric_limits<float>::quiet_NaN();
  return refineRsqrt(*x) * *x;
}

// Each branch divides the shorter side by the longer, so the ratio stays within 0 to 1 and the
// table covers it; symmetry then moves the angle to its octant.
float atan2_fast(int y, int x) {
  // 64-bit products: 256 * y overflows int for |y| > 2^23. Indexes are clamped to the table.
  auto t = [](int64_t num, int64_t den) {
    // 256 times the ratio, truncated, is the table index; no interpolation follows, so the angle
    // is good to about 1/256 radian.
    int64_t k = den == 0 ? 0 : num / den;
    return g_fAtanTable[k < 0 ? 0 : k > 256 ? 256 : k];
  };
  int64_t Y = y, X = x;
  if (X == 0 && Y == 0) return 0.0f;
  // For y = 1, x = 2 the index is 256 / 2 = 128, atan(0.5) = 0.464; for y = 2, x = 1 the same
  // entry is taken from pi/2, giving 1.107.
  if (X >= 0 && Y >= 0) return X >= Y ? t(256 * Y, X) : kHalfPiF - t(256 * X, Y);
  if (X >= 0) return X >= -Y ? -t(-256 * Y, X) : t(256 * X, -Y) - kHalfPiF;
  if (Y >= 0) return -X < Y ? kHalfPiF + t(-256 * X, Y) : kPiF - t(256 * Y, -X);
  return X < Y ? t(256 * Y, X) - kPiF : -kHalfPiF - t(256 * X, Y);
}

void* copyBytes(void* dst, const void* src, size_t count) { return std::memcpy(dst, src, count); }

float* multiplyMatrix(float* out, const float* a, const float* b) {
  // The product is built aside because out may be a or b, whose elements are read until the last
  // sum.
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
  std::memcpy(out, r, sizeof r);
  return out;
}

float* invertMatrix(float* out, float*, const float* m) {
  invertByCofactors(out, m, [](float d) { return 1.0f / d; });
  return out;
}

void* convertArgbTo4444(void* dst, const void* src, size_t byteCount) {
  auto* d = static_cast<uint16_t*>(dst);
  auto* s = static_cast<const uint32_t*>(src);
  for (size_t i = 0; i < byteCount / 4; ++i) {
    uint32_t p = s[i];
    // Each channel keeps its high four bits: 0xFF8040C0 becomes 0xF84C.
    d[i] = uint16_t(((p >> 16) & 0xF000) | ((p >> 12) & 0x0F00) | ((p >> 8) & 0x00F0) | ((p >> 4) & 0x000F));
  }
  return dst;
}

void* convert565ToArgb(void* dst, const void* src, size_t byteCount) {
  auto* d = static_cast<uint32_t*>(dst);
  auto* s = static_cast<const uint16_t*>(src);
  // Here byteCount measures the 32-bit destination, so the source supplies byteCount / 2 bytes.
  for (size_t i = 0; i < byteCount / 4; ++i) {
    uint32_t p = s[i];
    // The vacated low bits stay 0, so 0xFFFF becomes 0xFFF8FCF8, not full white.
    uint32_t r = (p >> 11) << 3, g = ((p >> 5) & 0x3F) << 2, b = (p & 0x1F) << 3;
    d[i] = 0xFF000000u | r << 16 | g << 8 | b;
  }
  return dst;
}

#ifdef ENGINE_X86

__attribute__((target("sse"))) float sinSse(const float* x) {
  // The conversion instruction itself returns INT_MIN for NaN and out-of-range values, so no range
  // test is needed to agree with sinTableIndex.
  return sinAt(_mm_cvtt_ss2si(_mm_mul_ss(_mm_load_ss(x), _mm_set_ss(65536.0f / kTwoPiF))));
}
__attribute__((target("sse"))) float cosSse(const float* x) {
  return cosAt(_mm_cvtt_ss2si(_mm_mul_ss(_mm_load_ss(x), _mm_set_ss(65536.0f / kTwoPiF))));
}
__attribute__((target("sse"))) void sinCosSse(float* sine, float* cosine, const float* x) {
  int32_t i = _mm_cvtt_ss2si(_mm_mul_ss(_mm_load_ss(x), _mm_set_ss(65536.0f / kTwoPiF)));
  *sine = sinAt(i);
  *cosine = cosAt(i);
}

__attribute__((target("sse"))) float rsqrtSse(const float* x) {
  __m128 v = _mm_load_ss(x);
  __m128 e = _mm_rsqrt_ss(v);
  // e * (1.5 - 0.5 * x * e * e)
  __m128 t = _mm_mul_ss(_mm_mul_ss(_mm_mul_ss(_mm_set_ss(0.5f), v), e), e);
  return _mm_cvtss_f32(_mm_mul_ss(e, _mm_sub_ss(_mm_set_ss(1.5f), t)));
}
__attribute__((target("sse"))) float sqrtSse(const float* x) {
  // For zero, rsqrtSse gets an infinite estimate and its refinement multiplies 0 by it, giving
  // NaN, so zero must leave here.
  if (*x == 0.0f) return 0.0f;
  return 1.0f / rsqrtSse(x);
}
__attribute__((target("sse2"))) float sqrtSse2(const float* x) {
  return float(_mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(double(*x)))));
}
__attribute__((target("sse2"))) float rsqrtSse2(const float* x) { return 1.0f / sqrtSse2(x); }

// Blocks are counted in units of 8 bytes: with a 16-byte aligned destination, 29 bytes go as one
// 16-byte pair, one 8-byte block and 5 single bytes. The source needs no alignment.
__attribute__((target("sse2"))) void* memcpySse(void* dst, const void* src, size_t count) {
  auto* d = static_cast<unsigned char*>(dst);
  auto* s = static_cast<const unsigned char*>(src);
  size_t blocks = count / 8;
  size_t i = 0;
  // Pairs of blocks go out as one 16-byte stream when the destination allows it.
  if ((reinterpret_cast<uintptr_t>(d) & 15) == 0) {
    for (; i + 2 <= blocks; i += 2)
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + i * 8), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 8)));
  }
  // Takes the odd block left by the pair loop, or all of them when the destination is not 16-byte
  // aligned.
  for (; i < blocks; ++i) {
    long long v;
    std::memcpy(&v, s + i * 8, 8);
    _mm_stream_si64(reinterpret_cast<long long*>(d + i * 8), v);
  }
  // Streaming stores are weakly ordered; the fence completes them before any later store, such as
  // a flag telling another thread the data is ready.
  _mm_sfence();
  for (size_t k = blocks * 8; k < count; ++k) d[k] = s[k];
  return dst;
}

// Unaligned loads and stores: same results, and a matrix off its 16-byte alignment is not a crash.
__attribute__((target("sse"))) float* multiplyMatrixSse(float* out, const float* a, const float* b) {
  __m128 b0 = _mm_loadu_ps(b), b1 = _mm_loadu_ps(b + 4), b2 = _mm_loadu_ps(b + 8), b3 = _mm_loadu_ps(b + 12);
  __m128 r[4];
  for (int i = 0; i < 4; ++i) {
    // Row i of the product is the sum of b's rows weighted by the four elements of row i of a, so
    // no column of b has to be gathered.
    __m128 v = _mm_mul_ps(_mm_set1_ps(a[i * 4]), b0);
    v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(a[i * 4 + 1]), b1));
    v = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(a[i * 4 + 2]), b2));
    r[i] = _mm_add_ps(v, _mm_mul_ps(_mm_set1_ps(a[i * 4 + 3]), b3));
  }
  for (int i = 0; i < 4; ++i) _mm_storeu_ps(out + i * 4, r[i]);
  return out;
}

__attribute__((target("sse2"))) float* invertMatrixSse2(float* out, float*, const float* m) {
  invertByCofactors(out, m, [](float d) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(d))); });
  return out;
}

#else  // other processors: the vector names are the plain forms

float sinSse(const float* x) { return fastSin(x); }
float cosSse(const float* x) { return fastCos(x); }
void sinCosSse(float* s, float* c, const float* x) { fastSinCos(s, c, x); }
float rsqrtSse(const float* x) { return fastRsqrt(x); }
float sqrtSse(const float* x) { return fastSqrt(x); }
float sqrtSse2(const float* x) { return float(std::sqrt(double(*x))); }
float rsqrtSse2(const float* x) { return 1.0f / sqrtSse2(x); }
void* memcpySse(void* dst, const void* src, size_t count) { return std::memcpy(dst, src, count); }
float* multiplyMatrixSse(float* out, const float* a, const float* b) { return multiplyMatrix(out, a, b); }
float* invertMatrixSse2(float* out, float* ignored, const float* m) { return invertMatrix(out, ignored, m); }

#endif

// Function addresses are constant initialisers, so the pointers are already valid in static
// constructors.
SinKernel sin_simd = fastSin;
SinKernel cos_simd = fastCos;
SinCosKernel sincos_simd = fastSinCos;
SinKernel sqrt_simd = fastSqrt;
SinKernel rsqrt_simd = fastRsqrt;
CopyKernel memcpy_simd = copyBytes;
MultiplyMatrixKernel g_pfnMultiplyMatrix = multiplyMatrix;
InvertMatrixKernel g_pfnInvertMatrix = invertMatrix;
// The two 16-bit converters share this signature and count by the 32-bit side, so switching the
// pointer leaves the count passed the same.
CopyKernel g_pfnUploadPixels = copyBytes;
CopyKernel g_pfnReadbackPixels = copyBytes;
