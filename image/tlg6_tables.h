// What the TLG6 reader and writer share: block geometry, the Golomb parameter table, the filter
// types' window pattern and the colour transforms.
#pragma once
#include <array>
#include <cstdint>

constexpr int TLG6_BLOCK = 8;
constexpr int TLG6_GOLOMB_N = 4;
constexpr int TLG6_GOLOMB_A = 1024;

// k for Golomb state (n, a): each row gives how many a values take k = 0, 1, ... 8.
struct Tlg6GolombTable {
  uint8_t k[TLG6_GOLOMB_N][TLG6_GOLOMB_A];
  constexpr Tlg6GolombTable() : k{} {
    constexpr int counts[TLG6_GOLOMB_N][9] = {
        {3, 7, 15, 27, 63, 108, 223, 448, 130},
        {3, 5, 13, 24, 51, 95, 192, 384, 257},
        {2, 5, 12, 21, 39, 86, 155, 320, 384},
        {2, 3, 9, 18, 33, 61, 129, 258, 511},
    };
    for (int n = 0; n < TLG6_GOLOMB_N; ++n) {
      int a = 0;
      for (int bits = 0; bits < 9; ++bits)
        for (int i = 0; i < counts[n][bits]; ++i) k[n][a++] = uint8_t(bits);
    }
  }
};
inline constexpr Tlg6GolombTable kTlg6Golomb{};

// The window the filter types are compressed against: i,i,i,i,j,j,j,j for i < 32, j < 16.
inline std::array<uint8_t, 4096> makeTlg6FilterWindow() {
  std::array<uint8_t, 4096> window{};
  int p = 0;
  for (int i = 0; i < 32; ++i)
    for (int j = 0; j < 16; ++j) {
      for (int k = 0; k < 4; ++k) window[p++] = uint8_t(i);
      for (int k = 0; k < 4; ++k) window[p++] = uint8_t(j);
    }
  return window;
}

// Undoes colour transform t on residual bytes (b, g, r), modulo 256.
inline void inverseTlg6Transform(int t, uint8_t& b, uint8_t& g, uint8_t& r) {
  switch (t) {
    case 0: break;
    case 1: b += g; r += g; break;
    case 2: g += b; r += g; break;
    case 3: g += r; b += g; break;
    case 4: b += r; g += b; r += g; break;
    case 5: b += r; g += b; break;
    case 6: b += g; break;
    case 7: g += b; break;
    case 8: r += g; break;
    case 9: r += b; g += r; b += g; break;
    case 10: b += r; g += r; break;
    case 11: g += b; r += b; break;
    case 12: r += b; g += r; break;
    case 13: b += g; r += b; g += r; break;
    case 14: g += r; b += g; r += b; break;
    case 15: g += uint8_t(b << 1); r += uint8_t(b << 1); break;
  }
}

// Applies colour transform t: the inverse steps undone in reverse order.
inline void forwardTlg6Transform(int t, uint8_t& b, uint8_t& g, uint8_t& r) {
  switch (t) {
    case 0: break;
    case 1: r -= g; b -= g; break;
    case 2: r -= g; g -= b; break;
    case 3: b -= g; g -= r; break;
    case 4: r -= g; g -= b; b -= r; break;
    case 5: g -= b; b -= r; break;
    case 6: b -= g; break;
    case 7: g -= b; break;
    case 8: r -= g; break;
    case 9: b -= g; g -= r; r -= b; break;
    case 10: g -= r; b -= r; break;
    case 11: r -= b; g -= b; break;
    case 12: g -= r; r -= b; break;
    case 13: g -= r; r -= b; b -= g; break;
    case 14: r -= b; b -= g; g -= r; break;
    case 15: r -= uint8_t(b << 1); g -= uint8_t(b << 1); break;
  }
}

// The two predictors, byte by byte.
inline uint8_t predictTlg6Median(uint8_t a, uint8_t b, uint8_t c) {
  uint8_t lo = a < b ? a : b, hi = a < b ? b : a;
  if (c >= hi) return lo;
  if (c <= lo) return hi;
  return uint8_t(a + b - c);
}
inline uint8_t predictTlg6Average(uint8_t a, uint8_t b) { return uint8_t((a + b + 1) >> 1); }
