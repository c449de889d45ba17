// Resizing: the size rules of resizeImage and the nearest, bilinear and area-average kernels.
#include "image/resize.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>

#include "image/image_console.h"
#include "image/result_image.h"
#include "image/op_messages.h"

namespace {

// Resizes 32-bit pixels by nearest lookup, by two-tap bilinear mixing in fixed point, or by area
// averaging that shrinks the rows into a middle image and then its columns. resizeImage turns the
// request into a whole pixel size, picks a kernel from g_pfnResizeImage and lets it fill a
// ResultImage, which is committed only on success. The area path uses the factor tables for small
// whole ratios and weighted spans for fractional ones. Positions and weights are tabulated per
// axis before pixels are mixed.
template <typename T>
std::unique_ptr<T[]> allocateTable(size_t n) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}

// Interpolates two channels at once: lanes at bits 0 and 32 of a 64-bit word each hold one byte
// value; a weight of up to 2^18 keeps every lane below 2^27.
inline uint64_t spreadLanes(uint32_t p, int shift) {
  return uint64_t((p >> shift) & 0xFF) | (uint64_t((p >> (shift + 16)) & 0xFF) << 32);
}
// f runs from 0 to kBilinearOne inclusive, so the two weights add up to 2^18 and the shift brings
// each lane back to a byte value. The mask removes the upper lane's fraction bits that the shift
// pushes into the lower half. With a = 100, b = 200 and f = 65536 (a quarter), a lane gives
// 32768000 >> 18 = 125.
inline uint64_t mixLanes(uint64_t a, uint64_t b, uint64_t f) {
  return ((a * uint64_t(kBilinearOne - f) + b * f) >> 18) & 0x000001FF000001FFull;
}
inline uint32_t packLanes(uint64_t v, int shift) {
  return uint32_t(v & 0xFF) << shift | uint32_t((v >> 32) & 0xFF) << (shift + 16);
}

// Position of destination index i along an axis of the bilinear kernel: the first tap, the
// offset of the second tap (0 for a one-pixel axis) and the weight of the second tap.
struct BilinearTap {
  int64_t first;
  int64_t next;
  int64_t fraction;
};

void computeBilinearTaps(int64_t srcSize, int64_t dstSize, BilinearTap* taps) {
  int64_t step = srcSize * kBilinearOne / dstSize;
  int64_t start = bilinearOffset(srcSize, dstSize);
  for (int64_t i = 0; i < dstSize; ++i) {
    int64_t p = start + i * step;
    // Enlarging starts left of pixel 0, so early positions can be negative; they take the first
    // pixel unmixed.
    if (p < 0) p = 0;
    int64_t c = p >> 18, f = p & (kBilinearOne - 1);
    if (srcSize == 1) {
      taps[i] = {0, 0, 0};
      continue;
    }
    // Past the last pair, the tap stays on that pair with full weight on its second pixel, so
    // first + next never leaves the axis. For 2 pixels to 4, the last position 1.25 becomes first
    // 0 with weight 1.
    if (c > srcSize - 2) {
      c = srcSize - 2;
      f = kBilinearOne;
    }
    taps[i] = {c, 1, f};
  }
}

// --- area reduction ---

inline uint32_t channel(uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }

template <int K>
void reduceRowBy(const uint32_t* src, uint32_t* dst, int dstWidth, int rows) {
  // A source row holds exactly K * dstWidth pixels without padding, so all rows can be walked as
  // one continuous run.
  size_t n = size_t(dstWidth) * size_t(rows);
  if (K == 1) {
    std::memcpy(dst, src, n * 4);
    return;
  }
  for (size_t i = 0; i < n; ++i, src += K) {
    // Two channels per 32-bit word: at most 10 x 255 per 16-bit lane.
    uint32_t even = 0, odd = 0;
    for (int k = 0; k < K; ++k) {
      even += src[k] & 0x00FF00FF;
      odd += (src[k] >> 8) & 0x00FF00FF;
    }
    // Each lane is divided on its own and rounds down: two values 10 and 13 give 23 / 2 = 11.
    dst[i] = ((even & 0xFFFF) / K) | ((even >> 16) / K) << 16 | ((odd & 0xFFFF) / K) << 8 |
             ((odd >> 16) / K) << 24;
  }
}

template <int K>
void reduceColumnBy(uint32_t* dst, const uint32_t* src, int width, int dstRows) {
  size_t W = size_t(width);
  if (K == 1) {
    std::memcpy(dst, src, W * size_t(dstRows) * 4);
    return;
  }
  for (int r = 0; r < dstRows; ++r, dst += W, src += W * K) {
    for (size_t x = 0; x < W; ++x) {
      uint32_t even = 0, odd = 0;
      for (int k = 0; k < K; ++k) {
        // Samples of one column lie W pixels apart. The outer loop moves src on by K whole rows
        // for each output row.
        uint32_t p = src[x + W * k];
        even += p & 0x00FF00FF;
        odd += (p >> 8) & 0x00FF00FF;
      }
      dst[x] = ((even & 0xFFFF) / K) | ((even >> 16) / K) << 16 | ((odd & 0xFFFF) / K) << 8 |
               ((odd >> 16) / K) << 24;
    }
  }
}

// Integer factors above 10: plain sums, wide enough for any factor.
void reduceRowByFactor(const uint32_t* src, uint32_t* dst, int dstWidth, int rows, uint64_t k) {
  size_t n = size_t(dstWidth) * size_t(rows);
  for (size_t i = 0; i < n; ++i, src += k) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
      uint64_t sum = 0;
      for (uint64_t j = 0; j < k; ++j) sum += channel(src[j], c);
      out |= uint32_t(sum / k) << (8 * c);
    }
    dst[i] = out;
  }
}

void reduceColumnByFactor(uint32_t* dst, const uint32_t* src, int width, int dstRows, uint64_t k) {
  size_t W = size_t(width);
  for (int r = 0; r < dstRows; ++r, dst += W, src += W * k) {
    for (size_t x = 0; x < W; ++x) {
      uint32_t out = 0;
      for (int c = 0; c < 4; ++c) {
        uint64_t sum = 0;
        for (uint64_t j = 0; j < k; ++j) sum += channel(src[x + W * j], c);
        out |= uint32_t(sum / k) << (8 * c);
      }
      dst[x] = out;
    }
  }
}

// One destination pixel of a ratio a : b (a > b): w0 units of source pixel `first`, b units of
// each of the `whole` pixels after it, then `last` units of the pixel after those.
struct AreaSpan {
  int64_t first;
  uint32_t w0;
  int64_t whole;
  uint32_t last;
};

// Works in units of 1/b source pixel, where each output pixel takes a units; carry counts the
// units of pixel s already spent. For 5 : 3 the spans (first, w0, whole, last) are (0, 3, 0, 2),
// (1, 1, 1, 1) and (3, 2, 0, 3). Each adds up to 5 units, and the last one ends exactly on source
// pixel 4.
void computeAreaSpans(int64_t dstSize, uint32_t a, uint32_t b, AreaSpan* spans) {
  int64_t s = 0;
  uint32_t carry = 0;
  for (int64_t i = 0; i < dstSize; ++i) {
    AreaSpan span{s, b - carry, 0, 0};
    uint32_t need = a - span.w0;
    int64_t p = s + 1;
    // The strict comparison leaves last between 1 and b, never 0. sumSpan reads the pixel after
    // the whole ones even if its weight were 0, so a zero here could make it read beyond the axis.
    while (need > b) {
      need -= b;
      ++span.whole;
      ++p;
    }
    span.last = need;
    spans[i] = span;
    // A fully used last pixel moves the next span to the pixel after it; otherwise the next span
    // begins on the same pixel with what is left of it.
    if (need == b) {
      s = p + 1;
      carry = 0;
    } else {
      s = p;
      carry = need;
    }
  }
}

// Floor division of a weighted sum by the ratio's a: by a constant where the compiler can turn it
// into a multiplication, else at run time.
template <uint32_t A>
struct DivideBy {
  uint32_t operator()(uint64_t s) const { return uint32_t(s / A); }
};
struct DivideAtRunTime {
  uint64_t a;
  // Sums that fit 32 bits take the narrower division, which gives the same quotient. The cast of a
  // loses nothing because it comes from an int image size.
  uint32_t operator()(uint64_t s) const {
    return s <= 0xFFFFFFFFull ? uint32_t(uint32_t(s) / uint32_t(a)) : uint32_t(s / a);
  }
};

// Weighted pixel sum along one axis; `stride` is the distance between neighbouring pixels.
template <typename Div>
inline uint32_t sumSpan(const uint32_t* p, size_t stride, const AreaSpan& span, uint32_t b,
                        const Div& div) {
  uint32_t out = 0;
  const uint32_t* q = p + size_t(span.first) * stride;
  for (int c = 0; c < 4; ++c) {
    // The weights w0, whole * b and last total a, so the quotient stays within a byte. For the 5 :
    // 3 span (1, 1, 1, 1) over values 10, 20 and 30, the sum is 10 + 60 + 30 = 100, and 100 / 5 =
    // 20.
    uint64_t sum = uint64_t(channel(q[0], c)) * span.w0;
    uint64_t whole = 0;
    for (int64_t j = 1; j <= span.whole; ++j) whole += channel(q[size_t(j) * stride], c);
    sum += whole * b + uint64_t(channel(q[size_t(span.whole + 1) * stride], c)) * span.last;
    out |= div(sum) << (8 * c);
  }
  return out;
}

template <typename Div>
void reduceRowsByRatio(const uint32_t* src, uint32_t* dst, int64_t srcWidth, int64_t dstWidth,
                       int64_t rows, const AreaSpan* spans, uint32_t b, const Div& div) {
  for (int64_t r = 0; r < rows; ++r) {
    const uint32_t* s = src + r * srcWidth;
    uint32_t* d = dst + r * dstWidth;
    for (int64_t i = 0; i < dstWidth; ++i) d[i] = sumSpan(s, 1, spans[i], b, div);
  }
}

template <typename Div>
void reduceColumnsByRatio(uint32_t* dst, const uint32_t* src, int64_t width, int64_t dstRows,
                          const AreaSpan* spans, uint32_t b, const Div& div) {
  for (int64_t r = 0; r < dstRows; ++r) {
    uint32_t* d = dst + r * width;
    // The same span serves the entire output row; starting at src + x with a stride of width steps
    // down column x.
    for (int64_t x = 0; x < width; ++x) d[x] = sumSpan(src + x, size_t(width), spans[r], b, div);
  }
}

// Chooses the division for a : b and runs `run` with it.
template <typename Run>
void withDivider(uint32_t a, Run run) {
  switch (a) {
    case 3: run(DivideBy<3>{}); break;
    case 4: run(DivideBy<4>{}); break;
    case 5: run(DivideBy<5>{}); break;
    case 6: run(DivideBy<6>{}); break;
    case 7: run(DivideBy<7>{}); break;
    case 8: run(DivideBy<8>{}); break;
    case 9: run(DivideBy<9>{}); break;
    case 10: run(DivideBy<10>{}); break;
    default: run(DivideAtRunTime{a}); break;
  }
}

// One axis of the area reduction from srcSize to dstSize, rows (horizontal) or columns.
bool reduceAxis(const Image* src, Image* dst, bool horizontal) {
  int64_t srcSize = horizontal ? src->width : src->height;
  int64_t dstSize = horizontal ? dst->width : dst->height;
  int64_t g = std::gcd(srcSize, dstSize);
  int64_t a = srcSize / g, b = dstSize / g;
  if (b == 1) {
    if (horizontal) {
      // a is at least 1 here, so the null entry 0 is not reached; an axis that keeps its size has
      // a = 1 and is copied.
      if (a <= 10) g_pfnReduceRow[a](src->pixels, dst->pixels, dst->width, dst->height);
      else reduceRowByFactor(src->pixels, dst->pixels, dst->width, dst->height, uint64_t(a));
    } else {
      if (a <= 10) g_pfnReduceColumn[a](dst->pixels, src->pixels, dst->width, dst->height);
      else reduceColumnByFactor(dst->pixels, src->pixels, dst->width, dst->height, uint64_t(a));
    }
    return true;
  }
  auto spans = allocateTable<AreaSpan>(size_t(dstSize));
  if (!spans) return false;
  computeAreaSpans(dstSize, uint32_t(a), uint32_t(b), spans.get());
  withDivider(uint32_t(a), [&](auto div) {
    if (horizontal)
      reduceRowsByRatio(src->pixels, dst->pixels, srcSize, dstSize, dst->height, spans.get(),
                        uint32_t(b), div);
    else
      reduceColumnsByRatio(dst->pixels, src->pixels, dst->width, dstSize, spans.get(),
                           uint32_t(b), div);
  });
  return true;
}

}  // namespace

// Shrinking starts half of the lost share in from the edge only when the ratio says so: 4 to 2
// gives 131072, half a pixel. Enlarging gives a negative start: 2 to 4 gives -65536, a quarter
// pixel before pixel 0.
int64_t bilinearOffset(int64_t srcSize, int64_t dstSize) {
  return dstSize < srcSize ? (srcSize - dstSize) * kBilinearOne / srcSize
                           : (srcSize - dstSize) * kBilinearOne / dstSize / 2;
}

ResizeKernel g_pfnResizeImage[6] = {resizeNearestImage, resizeBilinearImage, resizeNearestImage,
                                    resizeNearestImage, resizeBilinearImage, reduceImage};
ReduceRowKernel g_pfnReduceRow[11] = {nullptr,        reduceRowBy<1>, reduceRowBy<2>,
                                      reduceRowBy<3>, reduceRowBy<4>, reduceRowBy<5>,
                                      reduceRowBy<6>, reduceRowBy<7>, reduceRowBy<8>,
                                      reduceRowBy<9>, reduceRowBy<10>};
ReduceColumnKernel g_pfnReduceColumn[11] = {
    nullptr,           reduceColumnBy<1>, reduceColumnBy<2>, reduceColumnBy<3>,
    reduceColumnBy<4>, reduceColumnBy<5>, reduceColumnBy<6>, reduceColumnBy<7>,
    reduceColumnBy<8>, reduceColumnBy<9>, reduceColumnBy<10>};

int resizeNearestImage(Image* dst, Image* src) {
  int64_t W = src->width, H = src->height, w = dst->width, h = dst->height;
  auto columns = allocateTable<int64_t>(size_t(w));
  if (!columns) {
    printImageConsole("%s", kResizeNoMemory);
    return 0;
  }
  double ratioX = double(W) / double(w), ratioY = double(H) / double(h);
  // ratio x i + 0.5 stays below W + 0.5, so the conversions are in range.
  for (int64_t i = 0; i < w; ++i) columns[i] = std::min<int64_t>(int64_t(ratioX * double(i) + 0.5), W - 1);
  for (int64_t j = 0; j < h; ++j) {
    int64_t sy = std::min<int64_t>(int64_t(ratioY * double(j) + 0.5), H - 1);
    const uint32_t* s = src->pixels + sy * W;
    uint32_t* d = dst->pixels + j * w;
    for (int64_t i = 0; i < w; ++i) d[i] = s[columns[i]];
  }
  return 1;
}

int resizeBilinearImage(Image* dst, Image* src) {
  int64_t W = src->width, H = src->height, w = dst->width, h = dst->height;
  auto columns = allocateTable<BilinearTap>(size_t(w));
  auto rows = allocateTable<BilinearTap>(size_t(h));
  if (!columns || !rows) {
    printImageConsole("%s", kResizeNoMemory);
    return 0;
  }
  computeBilinearTaps(W, w, columns.get());
  computeBilinearTaps(H, h, rows.get());
  for (int64_t j = 0; j < h; ++j) {
    const BilinearTap& row = rows[j];
    const uint32_t* top = src->pixels + row.first * W;
    // For a one-row source next is 0, so bottom equals top and no second row is read.
    const uint32_t* bottom = top + row.next * W;
    uint64_t fy = uint64_t(row.fraction);
    uint32_t* d = dst->pixels + j * w;
    for (int64_t i = 0; i < w; ++i) {
      const BilinearTap& col = columns[i];
      uint32_t p00 = top[col.first], p10 = top[col.first + col.next];
      uint32_t p01 = bottom[col.first], p11 = bottom[col.first + col.next];
      uint64_t fx = uint64_t(col.fraction);
      uint32_t out = 0;
      // Shift 0 mixes the channels at bits 0 and 16, shift 8 those at bits 8 and 24. Both rows are
      // mixed across first, then the two results down.
      for (int shift = 0; shift <= 8; shift += 8) {
        uint64_t t = mixLanes(spreadLanes(p00, shift), spreadLanes(p10, shift), fx);
        uint64_t b = mixLanes(spreadLanes(p01, shift), spreadLanes(p11, shift), fx);
        out |= packLanes(mixLanes(t, b, fy), shift);
      }
      d[i] = out;
    }
  }
  return 1;
}

int reduceImage(Image* dst, Image* src) {
  Image* middle = createImage(dst->width, src->height, src->bpp);
  if (!middle) {
    printImageConsole("%s", kResizeNoMemory);
    return 0;
  }
  // The middle image has the target width and the source height, so each pass changes one axis.
  // The second pass is skipped if the first fails, and the middle image is released either way.
  bool ok = reduceAxis(src, middle, true) && reduceAxis(middle, dst, false);
  freeImage(&middle);
  if (!ok) printImageConsole("%s", kResizeNoMemory);
  return ok ? 1 : 0;
}

int resizeImage(Image** dst, Image* src, double sx, double sy, int kind, int downFilter,
                int upFilter) {
  if (!dst || !src) {
    printImageConsole("%s", "-RES: 画像データを読み込めませんでした\n");
    return 0;
  }
  const char kBadSize[] = "-RES: 幅値の設定が無効です\n";
  // Percent and pixel requests need at least one side of 1 or more, which lets the other be 0 to
  // follow the aspect. Factors are exempt because values below 1 are ordinary shrinking.
  if (!std::isfinite(sx) || !std::isfinite(sy) || (kind != 2 && sx < 1 && sy < 1)) {
    printImageConsole("%s", kBadSize);
    return 0;
  }
  double W = src->width, H = src->height;
  double fw = 1, fh = 1;
  switch (kind) {
    case 0:
      if (sx == 0) sx = sy;
      else if (sy == 0) sy = sx;
      // Adding 0.5 makes the later truncation round to nearest: 101 pixels at 50 percent give 51.
      fw = W * sx / 100 + 0.5;
      fh = H * sy / 100 + 0.5;
      break;
    case 1:
      if (sx == 0) {
        // The missing side follows the source's aspect: 640 x 480 with sy = 240 gives 320.5, cut
        // to 320. Sides given in pixels get no 0.5, so 99.9 becomes 99.
        fw = W * sy / H + 0.5;
        fh = sy;
      } else if (sy == 0) {
        fw = sx;
        fh = H * sx / W + 0.5;
      } else {
        fw = sx;
        fh = sy;
      }
      break;
    case 2:
      if (sx == 0) sx = sy;
      else if (sy == 0) sy = sx;
      fw = W * sx + 0.5;
      fh = H * sy + 0.5;
      break;
  }
  int w, h;
  // A size beyond int cannot be created; say so as for any other size that cannot.
  if (!truncateToInt(fw, &w) || !truncateToInt(fh, &h)) {
    printImageConsole("%s", kResizeNoMemory);
    return 0;
  }
  // Strong shrinking may round to nothing, as 3 pixels at 10 percent do (0.8, cut to 0); each side
  // keeps at least one pixel.
  if (w == 0) w = 1;
  if (h == 0) h = 1;
  bool same = w == src->width && h == src->height;
  if (same && *dst == src) return 1;
  // One growing side is enough to choose upFilter: 100 x 100 to 50 x 200 counts as enlarging. The
  // area kernel in slot 5 therefore never gets a growing axis from here.
  bool shrinking = w <= src->width && h <= src->height;
  int filter = shrinking ? downFilter : upFilter;
  int slot = shrinking ? 3 + filter : filter;
  // Filters come from scripts: one outside 0-2 would index past the kernel table.
  if (!same && (filter < 0 || filter > 2)) {
    printImageConsole("%s", "-RES: フィルタの指定が不正です\n");
    return 0;
  }
  // Constructed only after the size and filter checks, because it may release the old *dst.
  ResultImage result(dst, src, w, h, src->bpp);
  if (!result.get()) {
    printImageConsole("%s", kResizeNoMemory);
    return 0;
  }
  if (same) {
    std::memcpy(result.get()->pixels, src->pixels, size_t(src->count) * 4);
  } else if (!g_pfnResizeImage[slot](result.get(), src)) {
    // Returning without commit lets the destructor drop a newly created result.
    return 0;
  }
  result.commit();
  return 1;
}

int resizeImage2(Image** image, double sx, double sy, int kind, int downFilter, int upFilter) {
  if (!image || !*image) {
    printImageConsole("%s", "-RES: 画像データを読み込めませんでした\n");
    return 0;
  }
  // Starting from null keeps the source apart from the destination, so a failed resize leaves
  // *image as it was.
  Image* result = nullptr;
  if (!resizeImage(&result, *image, sx, sy, kind, downFilter, upFilter)) {
    freeImage(&result);
    return 0;
  }
  freeImage(image);
  *image = result;
  return 1;
}
