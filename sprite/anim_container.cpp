// Headers and frame chunks of the animation containers, read through bounds-checked word reads.
#include "sprite/anim_container.h"

#include <algorithm>

#include "core/convert.h"

namespace {

// Reads animation headers and frame chunk headers out of byte buffers, refusing sizes and offsets
// that do not fit the file. parseAnimHeader calls readAnimContainer, which picks a field layout by
// the magic, and then settles the frame rate and duration. From there firstChunkOffset gives the
// first chunk, detectChunkLayout its header length, and readChunkHeader the offset of the chunk
// after each frame. dueFrame turns elapsed time into a frame number. The functions keep no state
// between calls; results go to the caller's struct or the return value.
bool isJpegStart(const uint8_t* p) { return p[0] == 0xFF && p[1] == 0xD8; }

AnimHeaderStatus readAvi(const uint8_t* d, size_t n, uint64_t fileSize, AnimHeader* h) {
  if (n < kAviHeaderBytes || fileSize < kAviHeaderBytes) return AnimHeaderStatus::BadSize;
  h->fourCc = readWord(d, n, 196);
  // The RIFF size leaves out the id and the size word themselves, hence the 8: a stored 1000 means
  // 1008 bytes.
  h->dataLength = int32_t(readWord(d, n, 4) + 8u);
  h->frameCount = readWord(d, n, 48);
  h->width = int32_t(readWord(d, n, 64));
  h->height = int32_t(readWord(d, n, 68));
  h->frameRate = int32_t(readWord(d, n, 132));
  h->dataStart = kAviDataStart;
  h->soundLength = 0;
  return AnimHeaderStatus::Ok;
}

AnimHeaderStatus readOwn(const uint8_t* d, size_t n, uint64_t fileSize, AnimHeader* h) {
  if (n < size_t(kOwnHeaderBytes) || fileSize < uint64_t(kOwnHeaderBytes)) return AnimHeaderStatus::BadSize;
  h->dataLength = int32_t(readWord(d, n, 4));
  h->durationMs = readWord(d, n, 20);
  h->frameCount = readWord(d, n, 24);
  h->width = int32_t(readWord(d, n, 28));
  h->height = int32_t(readWord(d, n, 32));
  h->soundLength = int32_t(readWord(d, n, 40));
  h->dataStart = kOwnHeaderBytes;
  // The sound lies between the header and the frames; it must end inside the file.
  if (h->soundLength < 0 || uint64_t(kOwnHeaderBytes) + uint64_t(h->soundLength) > fileSize)
    return AnimHeaderStatus::BadSize;
  return AnimHeaderStatus::Ok;
}

}  // namespace

uint32_t readWord(const uint8_t* data, size_t size, size_t offset) {
  // Subtracting only once offset is known to be within size keeps the difference from wrapping.
  // With size 10, offset 6 still reads and offset 7 gives 0, as does null data.
  if (!data || offset > size || size - offset < 4) return 0;
  const uint8_t* p = data + offset;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

AnimHeaderStatus readAnimContainer(const uint8_t* data, size_t available, uint64_t fileSize, AnimHeader* out) {
  *out = AnimHeader{};
  out->magic = readWord(data, available, 0);
  if (out->magic == kMagicRiff) return readAvi(data, available, fileSize, out);
  if (out->magic == kMagicMjpg || out->magic == kMagicThor) return readOwn(data, available, fileSize, out);
  return AnimHeaderStatus::BadMagic;
}

uint64_t firstChunkOffset(const AnimHeader& header) {
  // Going through uint32_t first keeps the 64-bit sum free of sign extension. A sound of 1000
  // bytes puts the first chunk at 44 + 1000 = 1044.
  return uint64_t(uint32_t(header.dataStart)) + uint64_t(uint32_t(header.soundLength));
}

size_t animHeaderBytes(uint32_t magic) { return magic == kMagicRiff ? kAviHeaderBytes : size_t(kOwnHeaderBytes); }

AnimHeaderStatus parseAnimHeader(const uint8_t* data, size_t available, uint64_t fileSize, int frameRate,
                                 AnimHeader* out) {
  const AnimHeaderStatus status = readAnimContainer(data, available, fileSize, out);
  if (status != AnimHeaderStatus::Ok) return status;
  if (out->magic == kMagicRiff && out->fourCc != kMagicMjpg) return AnimHeaderStatus::UnsupportedAvi;
  // An AVI's own rate wins; the caller's applies where the header has none.
  if (out->magic != kMagicRiff || out->frameRate == 0) out->frameRate = frameRate;
  if (out->width < 1 || out->height < 1) return AnimHeaderStatus::BadSize;
  if (out->frameRate != 0) {
    // A rate below 0 would turn the division around; such a header has no usable duration.
    if (out->frameRate < 0) return AnimHeaderStatus::NoDuration;
    // 300 frames at 30 per second give 10000 ms. With a rate of 0 this is skipped: an own
    // container keeps the duration from its header, while an AVI has none and ends as NoDuration.
    uint64_t ms = uint64_t(out->frameCount) * 1000u / uint64_t(out->frameRate);
    out->durationMs = uint32_t(std::min<uint64_t>(ms, UINT32_MAX));
  }
  if (out->durationMs == 0) return AnimHeaderStatus::NoDuration;
  return AnimHeaderStatus::Ok;
}

std::string animHeaderMessage(int spriteNumber, AnimHeaderStatus status, const AnimHeader& header) {
  if (status == AnimHeaderStatus::UnsupportedAvi)
    return std::to_string(spriteNumber) + " 非対応のAVI形式が不正です " + itos16(header.fourCc);
  return std::to_string(spriteNumber) + " 動画形式が不正です " + itos16(header.magic);
}

ChunkLayout detectChunkLayout(const uint8_t* chunk, size_t available) {
  if (!chunk) return kChunkLayoutNone;
  if (available >= 14 && isJpegStart(chunk + 12)) return kChunkLayout12;
  if (available >= 10 && (isJpegStart(chunk + 8) || (chunk[8] == 0x89 && chunk[9] == 0x50))) return kChunkLayout8;
  return kChunkLayoutNone;
}

ChunkKind readChunkHeader(const uint8_t* head, size_t available, uint64_t offset, ChunkLayout layout, uint64_t fileSize,
                          uint64_t maxSize, ChunkInfo* out) {
  *out = ChunkInfo{};
  out->offset = offset;
  if (offset >= fileSize || available == 0) return ChunkKind::Finished;
  if (available < 4) return ChunkKind::Truncated;
  out->id = readWord(head, available, 0);
  // End ids are recognised from four bytes, before the layout matters, so a short tail can still
  // end the walk normally.
  if (out->id == kChunkEof || out->id == kChunkIndex) return ChunkKind::End;
  if (out->id != kChunkFrame) return ChunkKind::Unknown;
  const size_t headerBytes = size_t(layout);
  if (layout == kChunkLayoutNone || available < headerBytes) return ChunkKind::Truncated;
  // The size is the last word of either header: at byte 4 of 8, or byte 8 of 12.
  out->size = readWord(head, available, headerBytes - 4);
  out->dataOffset = offset + headerBytes;
  out->next = out->dataOffset + out->size;
  // Checked in this order so the subtraction cannot wrap. A frame at 2048 with an 8-byte header
  // and 100 bytes of data starts its data at 2056 and needs a file of at least 2156 bytes.
  if (out->dataOffset > fileSize || out->size > fileSize - out->dataOffset || out->size > maxSize)
    return ChunkKind::Truncated;
  return ChunkKind::Frame;
}

std::string chunkErrorMessage(int spriteNumber, const ChunkInfo& chunk) {
  return std::to_string(spriteNumber) + " CHUNK READ ERROR " + itos16(chunk.id) + " " + std::to_string(chunk.offset);
}

uint32_t dueFrame(uint32_t now, uint32_t start, uint32_t frameCount, uint32_t durationMs) {
  // The signed difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 is 32.
  const int32_t elapsed = int32_t(now - start);
  if (elapsed <= 0 || durationMs == 0) return 0;
  // Halfway through 1000 ms, 30 frames give 15. The result is not capped at frameCount: after 2000
  // ms it is 60.
  const uint64_t due = uint64_t(elapsed) * frameCount / durationMs;
  return uint32_t(std::min<uint64_t>(due, UINT32_MAX));
}

bool isPngData(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 0x89 && data[1] == 0x50; }
