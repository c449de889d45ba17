// TLG6 streams written from pictures: per 8x8 block the cheapest of 2 predictors x 16 colour
// transforms by estimated Golomb size, then Golomb-Rice coding per channel and block row.
#include <cstdio>
#include <memory>
#include <vector>

#include "image/image_console.h"
#include "image/slide_compressor.h"
#include "image/tlg6_tables.h"
#include "image/tlg_codec.h"

namespace {

[[noreturn]] void failTlg6(const char* text) {
  printImageConsole("%s\n", text);
  throw TlgWriteError{text};
}

// x must not be 0, for which __builtin_clz is undefined; the callers pass run lengths of at least
// 1.
inline int floorLog2(uint32_t x) { return 31 - __builtin_clz(x); }

// Bits set least significant first into a growing byte buffer.
class Tlg6BitWriter {
 public:
  void put(unsigned bit) {
    if (byte_ >= bytes_.size()) grow();
    if (bit) bytes_[byte_] |= uint8_t(1u << bit_);
    if (++bit_ == 8) {
      bit_ = 0;
      ++byte_;
    }
  }
  void putBits(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) put((value >> i) & 1);
  }
  // Elias gamma code: n zeros, a one, then the low n bits of length, the top bit being implied.
  // Length 5 has n = 2 and gives 0 0 1, then 1 0.
  void putGamma(uint32_t length) {
    int n = floorLog2(length);
    for (int i = 0; i < n; ++i) put(0);
    put(1);
    putBits(length, n);
  }
  size_t byteIndex() const { return byte_; }
  uint64_t bitLength() const { return uint64_t(byte_) * 8 + bit_; }
  size_t usedBytes() const { return byte_ + (bit_ ? 1 : 0); }
  const uint8_t* data() const { return bytes_.data(); }
  // Keeps the buffer's size for the next channel but zeroes all of it, because put only sets bits.
  void clear() {
    bytes_.assign(bytes_.size(), 0);
    byte_ = 0;
    bit_ = 0;
  }

 private:
  void grow() {
    try {
      bytes_.resize(bytes_.size() + 4096, 0);
    } catch (const std::bad_alloc&) {
      failTlg6("SaveTLG6: Insufficient memory");
    }
  }
  std::vector<uint8_t> bytes_;
  size_t byte_ = 0;
  int bit_ = 0;
};

// Folds the sign in: -1, 1, -2, 2 become 0, 1, 2, 3, and -128 becomes 254. Zero would give -2, so
// it must not come here; the run lengths carry the zeros.
inline int golombT(int8_t v) { return v > 0 ? 2 * v - 1 : -2 * v - 2; }

// a gathers t / 2 and is halved after every fourth value. As t is at most 254, a never passes 889
// at a lookup, inside the table's 1024 columns.
inline void updateGolombState(int& a, int& n, int t) {
  a += t >> 1;
  if (--n < 0) {
    a >>= 1;
    n = 3;
  }
}

// Writes q = t >> k as zeros ended by a one, then the low k bits of t. A first value of -3 meets a
// = 0, n = 3, so k = 0 and t = 4 give 0 0 0 0 1; the state becomes a = 2, n = 2.
void encodeTlg6Value(Tlg6BitWriter& bits, int8_t v, int& a, int& n) {
  const int k = kTlg6Golomb.k[n][a];
  const int t = golombT(v);
  const int q = t >> k;
  // The limit counts from the byte the code starts in, so the escape follows 32 zeros if that byte
  // is untouched, but 25 if seven of its bits are taken.
  const size_t start = bits.byteIndex();
  bool escaped = false;
  for (int i = 0; i <= q; ++i) {
    // Four bytes of zeros are the escape: the quotient follows as a whole byte.
    if (bits.byteIndex() == start + 4) {
      escaped = true;
      break;
    }
    bits.put(i == q ? 1 : 0);
  }
  if (escaped) bits.putBits(uint32_t(q), 8);
  bits.putBits(uint32_t(t), k);
  updateGolombState(a, n, t);
}

// Codes one sequence: its first run's kind, then alternating zero and non-zero runs.
void encodeTlg6Golomb(const uint8_t* values, size_t count, Tlg6BitWriter& bits) {
  if (count == 0) return;
  bits.put(values[0] != 0);
  int a = 0, n = 3;
  size_t i = 0;
  while (i < count) {
    size_t end = i;
    if (values[i] == 0) {
      while (end < count && values[end] == 0) ++end;
      bits.putGamma(uint32_t(end - i));
    } else {
      while (end < count && values[end] != 0) ++end;
      bits.putGamma(uint32_t(end - i));
      for (size_t j = i; j < end; ++j) encodeTlg6Value(bits, int8_t(values[j]), a, n);
    }
    i = end;
  }
}

}  // namespace

std::vector<uint8_t> encodeTlg6Channel(const uint8_t* values, size_t count, uint64_t* bitLength) {
  Tlg6BitWriter bits;
  encodeTlg6Golomb(values, count, bits);
  *bitLength = bits.bitLength();
  return std::vector<uint8_t>(bits.data(), bits.data() + bits.usedBytes());
}

// Follows encodeTlg6Golomb without writing. For 0, 0, 0, 1 it adds 1 for the kind bit, 3 and 1 for
// the two runs and 2 for the value: 7 bits, as the coder writes.
int estimateTlg6Bits(const uint8_t* values, int count) {
  int total = 1;
  int run = 0;
  bool runNonZero = false;
  int a = 0, n = 3;
  for (int i = 0; i < count; ++i) {
    bool nonZero = values[i] != 0;
    if (run > 0 && nonZero != runNonZero) {
      total += 2 * floorLog2(uint32_t(run)) + 1;
      run = 0;
    }
    runNonZero = nonZero;
    ++run;
    if (nonZero) {
      int k = kTlg6Golomb.k[n][a];
      int t = golombT(int8_t(values[i]));
      int q = t >> k;
      total += (q >= 28 ? 36 : q) + k + 1;
      updateGolombState(a, n, t);
    }
  }
  if (run > 0) total += 2 * floorLog2(uint32_t(run)) + 1;
  return total;
}

int chooseTlg6Transform(const uint8_t* b, const uint8_t* g, const uint8_t* r, int count, int* cost) {
  uint8_t tb[64], tg[64], tr[64];
  int best = -1, bestTransform = 0;
  for (int t = 0; t < 16; ++t) {
    for (int i = 0; i < count; ++i) {
      tb[i] = b[i];
      tg[i] = g[i];
      tr[i] = r[i];
      forwardTlg6Transform(t, tb[i], tg[i], tr[i]);
    }
    int total = estimateTlg6Bits(tb, count);
    // Partial sums only grow, so a transform already above the best can be dropped. Ties stay with
    // the lower transform number.
    if (best >= 0 && best < total) continue;
    total += estimateTlg6Bits(tg, count);
    if (best >= 0 && best < total) continue;
    total += estimateTlg6Bits(tr, count);
    if (best < 0 || total < best) {
      best = total;
      bestTransform = t;
    }
  }
  *cost = best;
  return bestTransform;
}

void SaveTLG6(const TlgSource& source, MemoryStream* stream) {
  const int width = source.width, height = source.height, channels = source.channels;
  // Checked before the first write and before rows is touched: saveTlgImage passes null rows just
  // to reach this failure.
  if (channels != 1 && channels != 3 && channels != 4) failTlg6("SaveTLG6: Unsupported Color Type");
  stream->write(kTlg6Magic, TLG_MAGIC_SIZE);
  stream->writeU8(uint8_t(channels));
  stream->writeU8(0);
  stream->writeU8(0);
  stream->writeU8(0);
  stream->writeU32(uint32_t(width));
  stream->writeU32(uint32_t(height));

  // Rounded up: a width of 17 gives 16 / 8 + 1 = 3 blocks, the last one pixel wide.
  const int xBlocks = (width - 1) / TLG6_BLOCK + 1;
  const int yBlocks = (height - 1) / TLG6_BLOCK + 1;
  std::vector<uint8_t> filterTypes(size_t(xBlocks) * yBlocks);
  std::vector<std::vector<uint8_t>> rowBuffers(channels, std::vector<uint8_t>(size_t(width) * TLG6_BLOCK));
  // The largest bit length and the packed filter types precede the coded rows in the stream but
  // are known only after them, so the rows gather here.
  MemoryStream entropy;
  Tlg6BitWriter bits;
  uint64_t maxBitLength = 0;
  // Coded-order residuals of the current block: [predictor][channel][64].
  uint8_t coded[2][4][64];

  auto sample = [&](int x, int y, int c) -> uint8_t {
    return (x < 0 || y < 0) ? 0 : source.rows[y][size_t(x) * channels + c];
  };

  for (int by = 0; by < yBlocks; ++by) {
    const int y0 = by * TLG6_BLOCK;
    const int h = height - y0 < TLG6_BLOCK ? height - y0 : TLG6_BLOCK;
    for (int bx = 0; bx < xBlocks; ++bx) {
      const int x0 = bx * TLG6_BLOCK;
      const int w = width - x0 < TLG6_BLOCK ? width - x0 : TLG6_BLOCK;
      const int n = w * h;
      for (int j = 0; j < h; ++j) {
        // Odd blocks run bottom to top and odd lines right to left. Only the coded order turns;
        // the prediction still looks left and up. Block 1 at full height starts with line y0 + 7,
        // from its right end.
        const int y = y0 + ((bx & 1) ? h - 1 - j : j);
        for (int m = 0; m < w; ++m) {
          const int x = x0 + ((y & 1) ? w - 1 - m : m);
          for (int c = 0; c < channels; ++c) {
            uint8_t pa = sample(x - 1, y, c), pb = sample(x, y - 1, c), pc = sample(x - 1, y - 1, c);
            uint8_t v = sample(x, y, c);
            coded[0][c][j * w + m] = uint8_t(v - predictTlg6Median(pa, pb, pc));
            coded[1][c][j * w + m] = uint8_t(v - predictTlg6Average(pa, pb));
          }
        }
      }
      int transform[2] = {0, 0}, cost[2] = {0, 0};
      if (channels >= 3)
        for (int p = 0; p < 2; ++p)
          transform[p] = chooseTlg6Transform(coded[p][0], coded[p][1], coded[p][2], n, &cost[p]);
      // A tie takes the average predictor. With one channel both costs stay 0, so p is 1 and the
      // type byte is 1 for every block.
      const int p = cost[0] >= cost[1] ? 1 : 0;
      const size_t at = size_t(x0) * h;
      for (int c = 0; c < channels; ++c)
        std::copy(coded[p][c], coded[p][c] + n, rowBuffers[c].begin() + at);
      if (channels >= 3)
        for (int i = 0; i < n; ++i)
          forwardTlg6Transform(transform[p], rowBuffers[0][at + i], rowBuffers[1][at + i], rowBuffers[2][at + i]);
      // The predictor sits in the lowest bit, the transform above it: transform 5 with the average
      // gives 11.
      filterTypes[size_t(by) * xBlocks + bx] = uint8_t(transform[p] * 2 + p);
    }
    for (int c = 0; c < channels; ++c) {
      bits.clear();
      encodeTlg6Golomb(rowBuffers[c].data(), size_t(width) * h, bits);
      uint64_t bitLength = bits.bitLength();
      if (bitLength > 0x3FFFFFFF) failTlg6("SaveTLG6: Too large bit length (given image may be too large)");
      if (bitLength > maxBitLength) maxBitLength = bitLength;
      entropy.writeU32(uint32_t(bitLength));
      entropy.write(bits.data(), bits.usedBytes());
    }
  }

  stream->writeU32(uint32_t(maxBitLength));
  auto compressor = std::make_unique<SlideCompressor>();
  std::vector<uint8_t> packed;
  auto window = makeTlg6FilterWindow();
  // The output for the window is thrown away; this pass only gives the compressor the history that
  // the second Encode can refer back to.
  compressor->Encode(window.data(), window.size(), &packed);
  packed.clear();
  compressor->Encode(filterTypes.data(), filterTypes.size(), &packed);
  stream->writeU32(uint32_t(packed.size()));
  stream->write(packed.data(), packed.size());
  stream->append(entropy);
}
