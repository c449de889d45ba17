// Box blur with running sums, mosaic cells, and the cleaning and spreading of transparent pixels.
#include "image/blur.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "image/blend.h"
#include "image/image_console.h"

namespace {

const char kBlurNoImage[] = "-BLR: 画像データを読み込めませんでした\n";

// The four summed values of a pixel: 32-bit images add alpha-weighted colours and the alpha,
// 24-bit images the four bytes as they are.
inline void pixelValues(uint32_t p, bool weighted, uint32_t v[4]) {
  uint32_t a = p >> 24;
  uint32_t k = a + (a >> 7);  // 255 weighs exactly 256, so an opaque colour adds itself
  for (int c = 0; c < 3; ++c) {
    uint32_t x = (p >> (8 * c)) & 0xFF;
    v[c] = weighted ? (x * k) >> 8 : x;
  }
  v[3] = a;
}

// Straight colour back from an alpha average A and a weighted colour average C: 0 when A = 0,
// 255 when C > A, else 255 C / A.
inline uint32_t unpremultiply(uint32_t A, uint32_t C) { return g_unpremulTable[A * 256 + C]; }

// The rounded average of n values summing to s: by reciprocal for windows under 256 pixels (the
// form is chosen from the full window), else by division.
template <typename Sum>
inline uint32_t averageOf(Sum s, uint32_t n, bool reciprocal) {
  if (reciprocal) return uint32_t(((uint32_t(s) + (n >> 1)) * (65536 / n)) >> 16);
  return uint32_t((s + (n >> 1)) / n);
}

inline uint32_t packAverages(const uint32_t avg[4], bool weighted) {
  if (!weighted) return avg[0] | avg[1] << 8 | avg[2] << 16 | avg[3] << 24;
  uint32_t A = avg[3];
  return unpremultiply(A, avg[0]) | unpremultiply(A, avg[1]) << 8 |
         unpremultiply(A, avg[2]) << 16 | A << 24;
}

template <typename Sum>
bool blurWithSums(Image* image, int rx, int ry, bool reciprocal, bool weighted) {
  const int64_t W = image->width, H = image->height;
  // Per-column sums over the vertical window, four values per column.
  std::unique_ptr<Sum[]> columns(new (std::nothrow) Sum[size_t(W) * 4]());
  // Finished rows wait here until no later window needs the old values of their row.
  std::unique_ptr<uint32_t[]> ring(new (std::nothrow) uint32_t[size_t(W) * size_t(ry + 1)]);
  if (!columns || !ring) return false;
  uint32_t* pixels = image->pixels;
  auto addRow = [&](int64_t y, bool add) {
    const uint32_t* row = pixels + y * W;
    for (int64_t x = 0; x < W; ++x) {
      uint32_t v[4];
      pixelValues(row[x], weighted, v);
      Sum* c = columns.get() + x * 4;
      for (int k = 0; k < 4; ++k) c[k] = add ? Sum(c[k] + v[k]) : Sum(c[k] - v[k]);
    }
  };
  for (int64_t y = 0; y <= std::min<int64_t>(ry, H - 1); ++y) addRow(y, true);
  for (int64_t y = 0; y < H; ++y) {
    uint32_t rowsCovered = uint32_t(std::min<int64_t>(y + ry, H - 1) - std::max<int64_t>(y - ry, 0) + 1);
    uint32_t* out = ring.get() + size_t(y % (ry + 1)) * size_t(W);
    Sum sum[4] = {0, 0, 0, 0};
    for (int64_t x = 0; x <= std::min<int64_t>(rx, W - 1); ++x)
      for (int k = 0; k < 4; ++k) sum[k] += columns[x * 4 + k];
    for (int64_t x = 0; x < W; ++x) {
      uint32_t cols = uint32_t(std::min<int64_t>(x + rx, W - 1) - std::max<int64_t>(x - rx, 0) + 1);
      uint32_t n = cols * rowsCovered;
      uint32_t avg[4];
      for (int k = 0; k < 4; ++k) avg[k] = averageOf(sum[k], n, reciprocal);
      out[x] = packAverages(avg, weighted);
      if (x + rx + 1 < W)
        for (int k = 0; k < 4; ++k) sum[k] += columns[(x + rx + 1) * 4 + k];
      if (x - rx >= 0)
        for (int k = 0; k < 4; ++k) sum[k] -= columns[(x - rx) * 4 + k];
    }
    if (y + ry + 1 < H) addRow(y + ry + 1, true);
    if (y - ry >= 0) {
      addRow(y - ry, false);
      // Row y - ry has left every later window: its result can replace it.
      std::memcpy(pixels + (y - ry) * W, ring.get() + size_t((y - ry) % (ry + 1)) * size_t(W),
                  size_t(W) * 4);
    }
  }
  for (int64_t y = std::max<int64_t>(H - ry, 0); y < H; ++y)
    std::memcpy(pixels + y * W, ring.get() + size_t(y % (ry + 1)) * size_t(W), size_t(W) * 4);
  return true;
}

}  // namespace

int blurImage(Image* image, int rx, int ry) {
  if (!image) {
    printImageConsole("%s", kBlurNoImage);
    return 0;
  }
  // Negative radii would make empty windows and divide by n <= 0.
  int64_t fullX = 2 * int64_t(std::max(rx, 0)) + 1, fullY = 2 * int64_t(std::max(ry, 0)) + 1;
  bool reciprocal = fullX * fullY < 256;
  // A radius past the image's size covers what the image's size covers.
  int crx = int(std::min<int64_t>(std::max(rx, 0), image->width - 1));
  int cry = int(std::min<int64_t>(std::max(ry, 0), image->height - 1));
  bool weighted = image->bpp != 24;
  uint64_t covered = uint64_t(2 * crx + 1) * uint64_t(2 * cry + 1);
  bool ok = covered * 255 <= 0xFFFFFFFFull
                ? blurWithSums<uint32_t>(image, crx, cry, reciprocal, weighted)
                : blurWithSums<uint64_t>(image, crx, cry, reciprocal, weighted);
  if (!ok) {
    printImageConsole("%s", "-BLR: メモリを確保出来ませんでした\n");
    return 0;
  }
  return 1;
}

int mosaicImage(Image* image, int cellW, int cellH) {
  if (!image) {
    printImageConsole("%s", kBlurNoImage);
    return 0;
  }
  // Negative cells never advanced the scan; they change nothing, like 0.
  if (cellW <= 0 || cellH <= 0) return 1;
  const int64_t W = image->width, H = image->height;
  bool reciprocal = int64_t(cellW) * cellH < 256;
  bool weighted = image->bpp != 24;
  for (int64_t y = 0; y < H; y += cellH) {
    int64_t y1 = std::min<int64_t>(y + cellH, H);
    for (int64_t x = 0; x < W; x += cellW) {
      int64_t x1 = std::min<int64_t>(x + cellW, W);
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int64_t r = y; r < y1; ++r) {
        const uint32_t* row = image->pixels + r * W;
        for (int64_t c = x; c < x1; ++c) {
          uint32_t v[4];
          pixelValues(row[c], weighted, v);
          for (int k = 0; k < 4; ++k) sum[k] += v[k];
        }
      }
      uint32_t n = uint32_t((x1 - x) * (y1 - y));
      uint32_t avg[4];
      for (int k = 0; k < 4; ++k) avg[k] = averageOf(sum[k], n, reciprocal);
      // The weighted colours are stored as they are: cells with transparent pixels darken.
      uint32_t value = avg[0] | avg[1] << 8 | avg[2] << 16 | avg[3] << 24;
      for (int64_t r = y; r < y1; ++r) std::fill(image->pixels + r * W + x, image->pixels + r * W + x1, value);
    }
  }
  return 1;
}

namespace {

// One spreading pass: every 0 pixel of `out` takes the colour (alpha 0) of its first coloured
// neighbour in `in`, looking below, right, left, then above. Returns whether anything changed.
bool spreadColours(uint32_t* out, const uint32_t* in, int64_t W, int64_t H) {
  bool changed = false;
  for (int64_t y = 0; y < H; ++y) {
    for (int64_t x = 0; x < W; ++x) {
      int64_t i = y * W + x;
      if (out[i] != 0) continue;
      uint32_t c = 0;
      if (y + 1 < H) c = in[i + W] & 0x00FFFFFF;
      if (!c && x + 1 < W) c = in[i + 1] & 0x00FFFFFF;
      if (!c && x > 0) c = in[i - 1] & 0x00FFFFFF;
      if (!c && y > 0) c = in[i - W] & 0x00FFFFFF;
      if (c) {
        out[i] = c;
        changed = true;
      }
    }
  }
  return changed;
}

}  // namespace

int DurtyTransparency(Image* image, int n) {
  if (!image) {
    printImageConsole("%s", "-DTP: 画像データを読み込めませんでした\n");
    return 0;
  }
  if (image->bpp != 32) return 1;
  uint32_t* pixels = image->pixels;
  const int64_t W = image->width, H = image->height, count = W * H;
  if (std::all_of(pixels, pixels + count, [](uint32_t p) { return (p >> 24) == 0xFF; })) {
    image->bpp = 24;
    return 1;
  }
  if (n <= 0) {
    Image* copy = nullptr;
    if (n < 0 && !(copy = createImage(image->width, image->height, image->bpp))) {
      printImageConsole("%s", "-DTP: メモリを確保出来ませんでした\n");
      return 0;
    }
    for (int64_t i = 0; i < count; ++i)
      if ((pixels[i] >> 24) == 0) pixels[i] = 0;
    if (!copy) return 1;
    std::memcpy(copy->pixels, pixels, size_t(count) * 4);
    int64_t passes = -int64_t(n);
    // Each buffer only gains colour; once two passes in a row change nothing, both buffers are
    // final and only the parity of the remaining passes decides which one the image keeps.
    int64_t done = 0;
    int quiet = 0;
    while (done < passes && quiet < 2) {
      bool intoCopy = (done & 1) == 0;
      bool changed = intoCopy ? spreadColours(copy->pixels, pixels, W, H)
                              : spreadColours(pixels, copy->pixels, W, H);
      quiet = changed ? 0 : quiet + 1;
      ++done;
    }
    if (passes & 1) std::memcpy(pixels, copy->pixels, size_t(count) * 4);
    freeImage(&copy);
    return 1;
  }
  // Counts of visible pixels over the n-window by running sums: per column over the rows, then
  // along the row.
  std::unique_ptr<uint32_t[]> columns(new (std::nothrow) uint32_t[size_t(W)]());
  if (!columns) {
    printImageConsole("%s", "-DTP: メモリを確保出来ませんでした\n");
    return 0;
  }
  const int64_t r = std::min<int64_t>(n, std::max(W, H));
  auto addRow = [&](int64_t y, int delta) {
    const uint32_t* row = pixels + y * W;
    for (int64_t x = 0; x < W; ++x)
      if (row[x] >> 24) columns[x] += uint32_t(delta);
  };
  // The rows' old alpha is what counts; clearing only touches pixels of alpha 0, so the running
  // sums stay valid while rows are cleared behind them.
  for (int64_t y = 0; y <= std::min(r, H - 1); ++y) addRow(y, 1);
  for (int64_t y = 0; y < H; ++y) {
    uint32_t sum = 0;
    for (int64_t x = 0; x <= std::min(r, W - 1); ++x) sum += columns[x];
    uint32_t* row = pixels + y * W;
    for (int64_t x = 0; x < W; ++x) {
      if (sum == 0 && (row[x] >> 24) == 0) row[x] = 0;
      if (x + r + 1 < W) sum += columns[x + r + 1];
      if (x - r >= 0) sum -= columns[x - r];
    }
    if (y + r + 1 < H) addRow(y + r + 1, 1);
    if (y - r >= 0) addRow(y - r, -1);
  }
  return 1;
}
