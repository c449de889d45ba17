// YUV 4:2:0 to 32-bit pixels: the 15-bit fixed-point tables and the plain and vector converters.
// The vector forms compute with the same tables and shifts as the plain one, so every form gives
// the same pixels (the 6-bit packed coefficients would turn Y = 235 into 254, not white).
#include "core/yuv.h"

#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ENGINE_X86 1
#endif

namespace {

int32_t g_yTable[256], g_rvTable[256], g_guTable[256], g_gvTable[256], g_buTable[256];
uint8_t g_clampBytes[1024];               // index -320..703
const uint8_t* g_clamp = g_clampBytes + 320;
std::once_flag g_yuvOnce;

void buildTables() {
  for (int v = 0; v < 256; ++v) {
    g_yTable[v] = (v - 16) * 38142 + 16384;
    g_rvTable[v] = (v - 128) * 52298;
    g_guTable[v] = -(v - 128) * 12812;
    g_gvTable[v] = -(v - 128) * 26640;
    g_buTable[v] = (v - 128) * 66126;
  }
  for (int i = -320; i < 704; ++i) g_clampBytes[i + 320] = uint8_t(i < 0 ? 0 : i > 255 ? 255 : i);
}

inline uint32_t plainPixel(int32_t yT, int32_t rV, int32_t gUV, int32_t bU) {
  // Arithmetic shifts of values within -2^24..2^24 stay inside the clamp table.
  uint32_t r = g_clamp[(yT + rV) >> 15], g = g_clamp[(yT + gUV) >> 15], b = g_clamp[(yT + bU) >> 15];
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// Row-pair starts of pair p: see the header.
struct PairStart {
  const uint8_t *y, *u, *v;
  uint32_t* out;
};
inline PairStart pairStart(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out, int width,
                           int pair, int uvAdvance, int yStride) {
  ptrdiff_t uvRow = ptrdiff_t(width / 2) + uvAdvance;
  return {y + ptrdiff_t(pair) * 2 * yStride, u + ptrdiff_t(pair) * uvRow, v + ptrdiff_t(pair) * uvRow,
          out + ptrdiff_t(pair) * 2 * width};
}

// Converts columns [from, to) (pairs of columns) of one row pair with the plain arithmetic.
inline void plainColumns(const PairStart& s, int width, int yStride, int from, int to) {
  for (int c = from; c < to; c += 2) {
    int k = c / 2;
    int32_t rV = g_rvTable[s.v[k]], gUV = g_guTable[s.u[k]] + g_gvTable[s.v[k]], bU = g_buTable[s.u[k]];
    const uint8_t* y1 = s.y + yStride;
    s.out[c] = plainPixel(g_yTable[s.y[c]], rV, gUV, bU);
    s.out[c + 1] = plainPixel(g_yTable[s.y[c + 1]], rV, gUV, bU);
    s.out[width + c] = plainPixel(g_yTable[y1[c]], rV, gUV, bU);
    s.out[width + c + 1] = plainPixel(g_yTable[y1[c + 1]], rV, gUV, bU);
  }
}

#ifdef ENGINE_X86

// Two pixels sharing one chroma vector (blue, green, red, 0 lanes): clamp((yT + c) >> 15), alpha 255.
__attribute__((target("sse2"))) inline __m128i twoPixels(int32_t y0, int32_t y1, __m128i chroma) {
  __m128i a = _mm_srai_epi32(_mm_add_epi32(_mm_set1_epi32(y0), chroma), 15);
  __m128i b = _mm_srai_epi32(_mm_add_epi32(_mm_set1_epi32(y1), chroma), 15);
  __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_setzero_si128());
  return _mm_or_si128(bytes, _mm_set1_epi32(int(0xFF000000u)));
}

__attribute__((target("sse2"))) inline __m128i chromaVector(uint8_t u, uint8_t v) {
  return _mm_setr_epi32(g_buTable[u], g_guTable[u] + g_gvTable[v], g_rvTable[v], 0);
}

// Two columns per step, one 8-byte store per row.
__attribute__((target("sse2"))) void pairColumnsVector(const PairStart& s, int width, int yStride, int from,
                                                       int to) {
  const uint8_t* y1 = s.y + yStride;
  for (int c = from; c < to; c += 2) {
    __m128i chroma = chromaVector(s.u[c / 2], s.v[c / 2]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(s.out + c),
                     twoPixels(g_yTable[s.y[c]], g_yTable[s.y[c + 1]], chroma));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(s.out + width + c),
                     twoPixels(g_yTable[y1[c]], g_yTable[y1[c + 1]], chroma));
  }
}

#endif

}  // namespace

YuvToRgbKernel g_pfnYuvToRgb = yuv420ToRgb32;

void initYuvTables() { std::call_once(g_yuvOnce, buildTables); }

void yuv420ToRgb32(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out, int width, int height,
                   int, int uvAdvance, int yStride) {
  initYuvTables();
  int columns = width / 2 * 2;
  for (int pair = 0; pair < height / 2; ++pair)
    plainColumns(pairStart(y, u, v, out, width, pair, uvAdvance, yStride), width, yStride, 0, columns);
}

#ifdef ENGINE_X86

// The MMX and SSE forms (two columns per step) are written with SSE2 intrinsics; their results
// are those of the plain arithmetic.
void yuv420ToRgb32Mmx(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out, int width, int height,
                      int, int uvAdvance, int yStride) {
  initYuvTables();
  int columns = width / 2 * 2;
  for (int pair = 0; pair < height / 2; ++pair)
    pairColumnsVector(pairStart(y, u, v, out, width, pair, uvAdvance, yStride), width, yStride, 0, columns);
}

void yuv420ToRgb32Sse(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out, int width, int height,
                      int yAdvance, int uvAdvance, int yStride) {
  yuv420ToRgb32Mmx(y, u, v, out, width, height, yAdvance, uvAdvance, yStride);
}

// Four columns per step with 16-byte stores (streamed past the cache when the row is aligned);
// the columns of width mod 4 that form a pair go through the two-column step, so no column that
// the other forms convert is left behind.
__attribute__((target("sse2"))) void yuv420ToRgb32Sse2(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                                       uint32_t* out, int width, int height, int,
                                                       int uvAdvance, int yStride) {
  initYuvTables();
  int quads = width / 4 * 4, columns = width / 2 * 2;
  bool streamed = false;
  for (int pair = 0; pair < height / 2; ++pair) {
    PairStart s = pairStart(y, u, v, out, width, pair, uvAdvance, yStride);
    const uint8_t* y1 = s.y + yStride;
    uint32_t* o0 = s.out;
    uint32_t* o1 = s.out + width;
    bool aligned = ((reinterpret_cast<uintptr_t>(o0) | reinterpret_cast<uintptr_t>(o1)) & 15) == 0;
    for (int c = 0; c < quads; c += 4) {
      int k = c / 2;
      __m128i ca = chromaVector(s.u[k], s.v[k]), cb = chromaVector(s.u[k + 1], s.v[k + 1]);
      __m128i top = _mm_unpacklo_epi64(twoPixels(g_yTable[s.y[c]], g_yTable[s.y[c + 1]], ca),
                                       twoPixels(g_yTable[s.y[c + 2]], g_yTable[s.y[c + 3]], cb));
      __m128i bottom = _mm_unpacklo_epi64(twoPixels(g_yTable[y1[c]], g_yTable[y1[c + 1]], ca),
                                          twoPixels(g_yTable[y1[c + 2]], g_yTable[y1[c + 3]], cb));
      if (aligned) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(o0 + c), top);
        _mm_stream_si128(reinterpret_cast<__m128i*>(o1 + c), bottom);
        streamed = true;
      } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o0 + c), top);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o1 + c), bottom);
      }
    }
    pairColumnsVector(s, width, yStride, quads, columns);
  }
  if (streamed) _mm_sfence();
}

#else

void yuv420ToRgb32Mmx(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out, int width, int height,
                      int ya, int uva, int ys) {
  yuv420ToRgb32(y, u, v, out, width, height, ya, uva, ys);
}
void yuv420ToRgb32Sse(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out, int width, int height,
                      int ya, int uva, int ys) {
  yuv420ToRgb32(y, u, v, out, width, height, ya, uva, ys);
}
void yuv420ToRgb32Sse2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint32_t* out, int width, int height,
                       int ya, int uva, int ys) {
  yuv420ToRgb32(y, u, v, out, width, height, ya, uva, ys);
}

#endif
