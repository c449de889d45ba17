// TLG6 streams read into pictures: filter types, Golomb-Rice decoding of each channel of each
// row of 8x8 blocks, then prediction and colour transforms line by line.
#include <array>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "image/image_files.h"
#include "image/slide_compressor.h"
#include "image/tlg6_tables.h"
#include "image/tlg_codec.h"

namespace {

// Bits of one channel of one block row, least significant first, with zero padding behind the data
// so that a 64-bit look-ahead never leaves the buffer. Reading past the data is an error.
class Tlg6BitReader {
 public:
  Tlg6BitReader(const uint8_t* data, size_t bytes) : data_(data), limit_(uint64_t(bytes) * 8) {}

  uint64_t peek() const {
    uint64_t word;
    std::memcpy(&word, data_ + (position_ >> 3), 8);
    return word >> (position_ & 7);  // 57 or more valid bits
  }
  void skip(unsigned n) { position_ += n; }
  uint32_t take(unsigned n) {
    uint32_t value = n ? uint32_t(peek() & ((uint64_t(1) << n) - 1)) : 0;
    position_ += n;
    return value;
  }
  bool overrun() const { return position_ > limit_; }
  uint64_t position() const { return position_; }
  const uint8_t* data() const { return data_; }

 private:
  const uint8_t* data_;
  uint64_t limit_;
  uint64_t position_ = 0;
};

// Elias gamma run length; 0 for a code that cannot be one of a valid stream.
inline uint32_t readTlg6Gamma(Tlg6BitReader& bits) {
  uint64_t word = bits.peek();
  if (word == 0) return 0;
  unsigned zeros = unsigned(std::countr_zero(word));
  if (zeros > 30) return 0;
  bits.skip(zeros + 1);
  return (uint32_t(1) << zeros) + bits.take(zeros);
}

// Decodes `count` values of one channel into byte `channel` of each 4-byte entry; with `Whole`
// the entry's other bytes become 0. False for data that breaks the stream's limits.
template <bool Whole>
bool decodeTlg6GolombAs(uint8_t* entries, size_t count, Tlg6BitReader& bits, int channel) {
  uint32_t* whole = reinterpret_cast<uint32_t*>(entries);
  uint8_t* bytes = entries + channel;
  int a = 0, n = 3;
  bool nonZero = bits.take(1) != 0;
  size_t i = 0;
  while (i < count) {
    uint32_t run = readTlg6Gamma(bits);
    if (run == 0 || run > count - i || bits.overrun()) return false;
    const size_t end = i + run;
    if (!nonZero) {
      if (Whole)
        std::memset(whole + i, 0, size_t(run) * 4);
      else
        for (; i < end; ++i) bytes[i * 4] = 0;
      i = end;
    } else {
      for (; i < end; ++i) {
        if (a >= TLG6_GOLOMB_A) return false;
        const unsigned k = kTlg6Golomb.k[n][a];
        // A 1 bit within the rest of this byte and the next three ends the quotient; when there
        // is none the quotient is the whole byte after them.
        const unsigned available = 32 - unsigned(bits.position() & 7);
        uint64_t word = bits.peek();
        const uint64_t head = word & ((uint64_t(1) << available) - 1);
        uint32_t t;
        if (head) {
          // At most 32 + 8 bits: all within the one look-ahead.
          const unsigned q = unsigned(std::countr_zero(head));
          word >>= q + 1;
          t = (q << k) + uint32_t(word & ((1u << k) - 1));
          bits.skip(q + 1 + k);
        } else {
          bits.skip(available);
          const uint32_t q = bits.take(8);
          t = (q << k) + bits.take(k);
        }
        if (bits.overrun()) return false;
        const uint8_t value = (t & 1) ? uint8_t((t >> 1) + 1) : uint8_t(~(t >> 1));  // -(t>>1)-1
        if (Whole)
          whole[i] = value;
        else
          bytes[i * 4] = value;
        a += int(t >> 1);
        if (--n < 0) {
          a >>= 1;
          n = 3;
        }
      }
    }
    nonZero = !nonZero;
  }
  return true;
}

bool decodeTlg6Golomb(uint8_t* entries, size_t count, Tlg6BitReader& bits, int channel, bool wholeEntry) {
  return wholeEntry ? decodeTlg6GolombAs<true>(entries, count, bits, channel)
                    : decodeTlg6GolombAs<false>(entries, count, bits, channel);
}

inline uint32_t addBytes(uint32_t x, uint32_t y) {
  return ((x & 0x7F7F7F7Fu) + (y & 0x7F7F7F7Fu)) ^ ((x ^ y) & 0x80808080u);
}

template <int Transform>
inline uint32_t untransform(uint32_t e) {
  uint8_t b = uint8_t(e), g = uint8_t(e >> 8), r = uint8_t(e >> 16);
  inverseTlg6Transform(Transform, b, g, r);
  return (e & 0xFF000000u) | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// Four bytes at once; the compiler maps these onto the processor's byte vector operations.
typedef uint8_t Bytes4 __attribute__((vector_size(4)));

inline uint32_t medianBytes(uint32_t a, uint32_t b, uint32_t c) {
  Bytes4 va, vb, vc;
  std::memcpy(&va, &a, 4);
  std::memcpy(&vb, &b, 4);
  std::memcpy(&vc, &c, 4);
  // a + b - c with c clamped into [min(a, b), max(a, b)]: the smaller when c is above both,
  // the larger when c is below both; the sum never wraps.
  Bytes4 lo = va < vb ? va : vb;
  Bytes4 hi = va < vb ? vb : va;
  Bytes4 clamped = vc < lo ? lo : (vc > hi ? hi : vc);
  Bytes4 out = va + vb - clamped;
  uint32_t result;
  std::memcpy(&result, &out, 4);
  return result;
}

inline uint32_t averageBytes(uint32_t a, uint32_t b) {
  // floor((a + b + 1) / 2) per byte, without carries between bytes.
  return (a | b) - (((a ^ b) & 0xFEFEFEFEu) >> 1);
}

// One row of one block: w pixels from x0, entries `e` read forwards or backwards.
template <int Transform, int Predictor>
void decodeTlg6BlockRow(uint32_t* row, const uint32_t* above, int x0, int w, const uint32_t* e, int step,
                        uint32_t left, uint32_t aboveLeft) {
  for (int i = 0; i < w; ++i, e += step) {
    int x = x0 + i;
    uint32_t up = above[x];
    uint32_t prediction = Predictor == 0 ? medianBytes(left, up, aboveLeft) : averageBytes(left, up);
    uint32_t pixel = addBytes(prediction, untransform<Transform>(*e));
    row[x] = pixel;
    left = pixel;
    aboveLeft = up;
  }
}

using BlockRowDecoder = void (*)(uint32_t*, const uint32_t*, int, int, const uint32_t*, int, uint32_t, uint32_t);

template <int... T>
constexpr std::array<BlockRowDecoder, 32> makeBlockRowDecoders(std::integer_sequence<int, T...>) {
  return {&decodeTlg6BlockRow<T / 2, T % 2>...};
}
// Indexed by the filter type byte: transform * 2 + predictor.
constexpr auto kBlockRowDecoders = makeBlockRowDecoders(std::make_integer_sequence<int, 32>{});

}  // namespace

bool decodeTlg6Channel(const uint8_t* data, size_t bytes, size_t count, uint8_t* values) {
  std::vector<uint8_t> padded(data, data + bytes);
  padded.resize(bytes + 24, 0);
  std::vector<uint32_t> entries(count);
  Tlg6BitReader bits(padded.data(), bytes);
  if (!decodeTlg6Golomb(reinterpret_cast<uint8_t*>(entries.data()), count, bits, 0, true)) return false;
  for (size_t i = 0; i < count; ++i) values[i] = uint8_t(entries[i]);
  return true;
}

bool loadTlg6(void* context, TlgSizeCallback sizeCallback, TlgRowCallback rowCallback, MemoryStream* stream) {
  uint8_t head[4];
  uint32_t width = 0, height = 0, maxBitLength = 0;
  if (stream->read(head, 4) != 4 || !stream->readU32(&width) || !stream->readU32(&height) ||
      !stream->readU32(&maxBitLength))
    return false;
  const int channels = head[0];
  if ((channels != 1 && channels != 3 && channels != 4) || head[1] || head[2] || head[3]) return false;
  if (width == 0 || height == 0) return false;
  if (width > uint32_t(kMaxImageSide) || height > uint32_t(kMaxImageSide)) return false;
  // Every channel's bits are in the stream, so the largest cannot be longer than what is left.
  if (uint64_t(maxBitLength) / 8 > stream->remaining()) return false;
  const uint32_t xBlocks = (width - 1) / TLG6_BLOCK + 1;
  const uint32_t yBlocks = (height - 1) / TLG6_BLOCK + 1;
  // The filter table's size and each channel's bit length of each block row must be there: a
  // picture taller than the rest can describe is refused before it is made.
  if (4 + uint64_t(yBlocks) * uint64_t(channels) * 4 > stream->remaining()) return false;
  if (!sizeCallback(context, int(width), int(height), channels)) return false;

  const uint32_t initial = channels == 3 ? 0xFF000000u : 0;
  std::vector<uint8_t> bitBuffer(size_t(maxBitLength) / 8 + 24, 0);
  std::vector<uint32_t> entries(size_t(width) * TLG6_BLOCK, 0);
  std::vector<uint32_t> zeroLine(width, initial);
  std::vector<uint8_t> filterTypes(size_t(xBlocks) * yBlocks, 0);

  uint32_t filterSize = 0;
  if (!stream->readU32(&filterSize) || filterSize > stream->remaining()) return false;
  {
    std::vector<uint8_t> packed(filterSize);
    stream->read(packed.data(), filterSize);
    auto window = makeTlg6FilterWindow();
    size_t decoded = 0;
    if (decompressSlide(filterTypes.data(), filterTypes.size(), &decoded, packed.data(), filterSize,
                        window.data(), 0) < 0)
      return false;
  }

  uint8_t* entryBytes = reinterpret_cast<uint8_t*>(entries.data());
  const uint32_t* above = zeroLine.data();
  for (uint32_t by = 0; by < yBlocks; ++by) {
    const uint32_t y0 = by * TLG6_BLOCK;
    const int h = int(height - y0 < TLG6_BLOCK ? height - y0 : TLG6_BLOCK);
    const size_t count = size_t(h) * width;
    for (int c = 0; c < channels; ++c) {
      uint32_t word = 0;
      if (!stream->readU32(&word)) return false;
      const uint32_t bitLength = word & 0x3FFFFFFF;
      const uint32_t bytes = (bitLength + 7) / 8;
      if (bitLength > maxBitLength || bytes > stream->remaining()) return false;
      stream->read(bitBuffer.data(), bytes);
      std::memset(bitBuffer.data() + bytes, 0, 16);  // the look-ahead sees zeros, not the last channel
      if ((word >> 30) != 0) continue;  // unknown coding: the entries stay as they are
      Tlg6BitReader bits(bitBuffer.data(), bytes);
      if (!decodeTlg6Golomb(entryBytes, count, bits, c, c == 0)) return false;
    }
    const uint8_t* ft = filterTypes.data() + size_t(by) * xBlocks;
    for (int r = 0; r < h; ++r) {
      const uint32_t y = y0 + r;
      uint32_t* row = rowCallback(context, int(y));
      if (!row) return false;
      uint32_t left = initial, aboveLeft = initial;
      for (uint32_t bx = 0; bx < xBlocks; ++bx) {
        const int x0 = int(bx) * TLG6_BLOCK;
        const int w = int(width) - x0 < TLG6_BLOCK ? int(width) - x0 : TLG6_BLOCK;
        const int inBlockRow = (bx & 1) ? h - 1 - r : r;
        const uint32_t* e = entries.data() + size_t(bx) * h * TLG6_BLOCK + size_t(inBlockRow) * w;
        int step = 1;
        if (y & 1) {
          e += w - 1;
          step = -1;
        }
        kBlockRowDecoders[ft[bx] & 31](row, above, x0, w, e, step, left, aboveLeft);
        left = row[x0 + w - 1];
        aboveLeft = above[x0 + w - 1];
      }
      if (channels == 1) {
        // Grey: the decoded blue goes into green and red, alpha is opaque.
        for (uint32_t x = 0; x < width; ++x) row[x] = 0xFF000000u | (row[x] & 0xFF) * 0x010101u;
      }
      rowCallback(context, -1);
      above = row;
    }
  }
  return true;
}
