// TLG5 streams: rows turned into colour-decorrelated differences, blocks of rows, each channel
// LZSS-coded with one window running through the whole file.
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "image/image_files.h"
#include "image/slide_compressor.h"
#include "image/tlg_codec.h"

namespace {

constexpr int kWriterBlockHeight = 4;

// Rebuilds one row from its channel values and the row above.
template <int Channels>
void composeTlg5Row(uint32_t* row, const uint32_t* above, const uint8_t* const* c, int width) {
  uint8_t b = 0, g = 0, r = 0, a = 0;
  for (int x = 0; x < width; ++x) {
    const uint32_t up = above[x];
    if (Channels == 1) {
      // A single channel is grey, kept in blue, green and red; the row above's blue is its grey.
      b = uint8_t(b + c[0][x]);
      const uint32_t v = uint8_t(up + b);
      row[x] = 0xFF000000u | v * 0x010101u;
      continue;
    }
    g = uint8_t(g + c[1][x]);
    b = uint8_t(b + c[0][x] + c[1][x]);
    r = uint8_t(r + c[2][x] + c[1][x]);
    uint32_t sums = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    if (Channels == 4) {
      a = uint8_t(a + c[3][x]);
      sums |= uint32_t(a) << 24;
    }
    // Four byte sums without carries between them.
    uint32_t pixel = ((up & 0x7F7F7F7Fu) + (sums & 0x7F7F7F7Fu)) ^ ((up ^ sums) & 0x80808080u);
    row[x] = Channels == 4 ? pixel : pixel | 0xFF000000u;
  }
}

void composeTlg5Row(uint32_t* row, const uint32_t* above, const uint8_t* const* c, int channels, int width) {
  if (channels == 1)
    composeTlg5Row<1>(row, above, c, width);
  else if (channels == 3)
    composeTlg5Row<3>(row, above, c, width);
  else
    composeTlg5Row<4>(row, above, c, width);
}

}  // namespace

bool loadTlg5(void* context, TlgSizeCallback sizeCallback, TlgRowCallback rowCallback, MemoryStream* stream) {
  uint8_t channels = 0;
  uint32_t width = 0, height = 0, blockHeight = 0;
  if (stream->read(&channels, 1) != 1 || !stream->readU32(&width) || !stream->readU32(&height) ||
      !stream->readU32(&blockHeight))
    return false;
  if (channels != 1 && channels != 3 && channels != 4) return false;
  if (width == 0 || height == 0 || blockHeight == 0) return false;
  if (width > uint32_t(kMaxImageSide) || height > uint32_t(kMaxImageSide)) return false;
  uint64_t blocks = (uint64_t(height) - 1) / blockHeight + 1;
  if (blocks * 4 > stream->remaining()) return false;
  stream->seek(int64_t(blocks * 4), MemoryStream::FROM_POSITION);
  // Each channel of each block needs its 5-byte head, and the sliding-window code gives at most
  // kMaxSlideOutputPerByte bytes a byte: a picture larger than the rest can hold is forged, and is
  // refused before it is made.
  if (blocks * channels * 5 > stream->remaining() ||
      uint64_t(width) * height * channels > uint64_t(stream->remaining()) * kMaxSlideOutputPerByte)
    return false;
  if (!sizeCallback(context, int(width), int(height), channels)) return false;

  const uint64_t rowsPerBlock = blockHeight < height ? blockHeight : height;
  const size_t capacity = size_t(uint64_t(width) * rowsPerBlock);
  // Compressed channels are decoded one after another behind the 4096-byte window, which thus
  // runs on as a plain history; raw channels, which the window skips, have buffers of their own.
  std::vector<uint8_t> history(SLIDE_WINDOW + capacity * channels, 0);
  std::vector<std::vector<uint8_t>> raw(channels, std::vector<uint8_t>(capacity));
  int position = 0;
  const std::vector<uint32_t> zeroRow(width, 0);
  const uint32_t* above = zeroRow.data();
  const uint8_t* channelValues[4] = {};
  for (uint32_t y0 = 0; y0 < height; y0 += uint32_t(rowsPerBlock)) {
    uint32_t rows = height - y0 < rowsPerBlock ? height - y0 : uint32_t(rowsPerBlock);
    size_t written = SLIDE_WINDOW;
    for (int c = 0; c < channels; ++c) {
      uint8_t mark = 0;
      uint32_t size = 0;
      if (stream->read(&mark, 1) != 1 || !stream->readU32(&size) || size > stream->remaining()) return false;
      if (mark != 0) {
        if (size > capacity) return false;
        stream->read(raw[c].data(), size);
        channelValues[c] = raw[c].data();
        continue;
      }
      // Decoded in place: the size was checked against what is left.
      const uint8_t* packed = stream->data() + stream->tell();
      stream->seek(size, MemoryStream::FROM_POSITION);
      size_t decoded = 0;
      uint8_t* out = history.data() + written;
      position = decompressSlideLinear(out, capacity, &decoded, packed, size, position);
      if (position < 0) return false;
      channelValues[c] = out;
      written += decoded;
    }
    const uint8_t* c[4] = {};
    for (uint32_t k = 0; k < rows; ++k) {
      uint32_t* row = rowCallback(context, int(y0 + k));
      if (!row) return false;
      for (int ch = 0; ch < channels; ++ch) c[ch] = channelValues[ch] + size_t(k) * width;
      composeTlg5Row(row, above, c, channels, int(width));
      rowCallback(context, -1);
      above = row;
    }
    // The window for the next block: the last 4096 bytes decoded.
    std::memmove(history.data(), history.data() + written - SLIDE_WINDOW, SLIDE_WINDOW);
  }
  return true;
}

void saveTlg5(const TlgSource& source, MemoryStream* stream) {
  const int width = source.width, height = source.height, channels = source.channels;
  // The format has grey, colour and colour with alpha; the colour channels are written as
  // differences from green, which a two-channel picture does not have.
  if (channels != 1 && channels != 3 && channels != 4) throw std::invalid_argument("TLG5 takes 1, 3 or 4 channels");
  stream->write(kTlg5Magic, TLG_MAGIC_SIZE);
  stream->writeU8(uint8_t(channels));
  stream->writeU32(uint32_t(width));
  stream->writeU32(uint32_t(height));
  stream->writeU32(kWriterBlockHeight);
  const int blocks = (height - 1) / kWriterBlockHeight + 1;
  const size_t tableAt = stream->tell();
  for (int i = 0; i < blocks; ++i) stream->writeU32(0);

  auto compressor = std::make_unique<SlideCompressor>();
  std::vector<std::vector<uint8_t>> values(channels, std::vector<uint8_t>(size_t(width) * kWriterBlockHeight));
  std::vector<uint8_t> packed;
  std::vector<uint32_t> blockSizes(blocks);
  for (int block = 0; block < blocks; ++block) {
    const int y0 = block * kWriterBlockHeight;
    const int rows = height - y0 < kWriterBlockHeight ? height - y0 : kWriterBlockHeight;
    for (int k = 0; k < rows; ++k) {
      const int y = y0 + k;
      const uint8_t* row = source.rows[y];
      const uint8_t* up = y > 0 ? source.rows[y - 1] : nullptr;
      uint8_t previous[4] = {0, 0, 0, 0};  // v(x - 1) per channel
      for (int x = 0; x < width; ++x) {
        uint8_t d[4] = {0, 0, 0, 0};
        for (int ch = 0; ch < channels; ++ch) {
          uint8_t value = uint8_t(row[x * channels + ch] - (up ? up[x * channels + ch] : 0));
          d[ch] = uint8_t(value - previous[ch]);
          previous[ch] = value;
        }
        size_t at = size_t(k) * width + x;
        if (channels == 1) {
          values[0][at] = d[0];
        } else {
          values[0][at] = uint8_t(d[0] - d[1]);
          values[1][at] = d[1];
          values[2][at] = uint8_t(d[2] - d[1]);
          if (channels == 4) values[3][at] = d[3];
        }
      }
    }
    const size_t k = size_t(width) * rows;
    uint64_t blockSize = 0;
    for (int ch = 0; ch < channels; ++ch) {
      packed.clear();
      compressor->Store();
      compressor->Encode(values[ch].data(), k, &packed);
      if (packed.size() < k) {
        stream->writeU8(0);
        stream->writeU32(uint32_t(packed.size()));
        stream->write(packed.data(), packed.size());
        blockSize += 5 + uint64_t(packed.size());
      } else {
        // Stored raw: the window must not have seen these bytes, since the reader's does not.
        compressor->Restore();
        stream->writeU8(1);
        stream->writeU32(uint32_t(k));
        stream->write(values[ch].data(), k);
        blockSize += 5 + uint64_t(k);
      }
    }
    // The table holds 32-bit sizes: a block that needs more cannot be written.
    if (blockSize > 0xFFFFFFFFu) throw std::length_error("TLG5 block too large");
    blockSizes[block] = uint32_t(blockSize);
  }
  const size_t end = stream->tell();
  stream->setPosition(tableAt);
  for (uint32_t size : blockSizes) stream->writeU32(size);
  stream->setPosition(end);
}
