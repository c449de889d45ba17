// Animation files: the AVI (motion-JPEG), "MJPG" and "THOR" headers, the frame chunks of the first
// two and the frame schedule. Everything here only reads bytes it was given and checks every
// offset against them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Four bytes as the little-endian word a header holds them in.
constexpr uint32_t fourCc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}
constexpr uint32_t kMagicRiff = fourCc("RIFF"), kMagicMjpg = fourCc("MJPG"), kMagicThor = fourCc("THOR");
constexpr uint32_t kChunkFrame = fourCc("00dc"), kChunkEof = fourCc("EOF "), kChunkIndex = fourCc("idx1");

constexpr int kAviDataStart = 2048;
constexpr int kOwnHeaderBytes = 44;
// Bytes of the header a file must hold: the AVI fields end with the FourCC at 196..199.
constexpr size_t kAviHeaderBytes = 200;
// What a header read needs at most (types that stream from disk read only this much first).
constexpr uint32_t kAnimHeadBytes = 256;

enum class AnimHeaderStatus { Ok, UnsupportedAvi, BadMagic, BadSize, NoDuration };

// What the header of an animation file says.
struct AnimHeader {
  uint32_t magic = 0;
  uint32_t fourCc = 0;  // AVI: the video compression at byte 196
  uint32_t frameCount = 0;
  uint32_t durationMs = 0;
  int32_t width = 0, height = 0;
  int32_t frameRate = 0;    // AVI: the stream header's rate; own containers: 0
  int32_t dataStart = 0;    // 2048 (AVI) or 44
  int32_t dataLength = 0;   // AVI: RIFF size + 8; own containers: header word 1
  int32_t soundLength = 0;  // own containers: header word 10
};

// The container alone, for readers that need only where the frames lie: the magic, the header's
// words and the frame chunks' start. Another magic is BadMagic; a file shorter than its header,
// or an embedded sound passing the file's end, is BadSize. Picture size, duration and the AVI's
// compression are not judged.
AnimHeaderStatus readAnimContainer(const uint8_t* data, size_t available, uint64_t fileSize, AnimHeader* out);
// The first frame chunk: the data start plus the embedded sound.
uint64_t firstChunkOffset(const AnimHeader& header);
// The bytes the header of a file with this magic takes.
size_t animHeaderBytes(uint32_t magic);

// Parses the header of a file of fileSize bytes, of which the first `available` are given.
// frameRate, when not 0, replaces the duration by frames * 1000 / rate (64-bit). A duration of 0,
// a picture side below 1, a sound that passes the file's end and files too short for their
// header are refused.
AnimHeaderStatus parseAnimHeader(const uint8_t* data, size_t available, uint64_t fileSize, int frameRate,
                                 AnimHeader* out);
// The report of a refused header after the sprite number (" 動画形式が不正です " and the magic in
// hexadecimal, or " 非対応のAVI形式が不正です " and the FourCC).
std::string animHeaderMessage(int spriteNumber, AnimHeaderStatus status, const AnimHeader& header);

// Frame chunk headers: an id and the size (8 bytes), or an id, 4 skipped bytes and the size (12).
enum ChunkLayout : int { kChunkLayoutNone = 0, kChunkLayout8 = 8, kChunkLayout12 = 12 };
// Decided once from the first chunk: a JPEG start at its byte 12, else a JPEG or PNG start at 8.
ChunkLayout detectChunkLayout(const uint8_t* chunk, size_t available);

enum class ChunkKind { Frame, End, Unknown, Truncated, Finished };
struct ChunkInfo {
  uint32_t id = 0;
  uint32_t size = 0;
  uint64_t offset = 0;      // the chunk's first byte in the file
  uint64_t dataOffset = 0;  // its data
  uint64_t next = 0;        // the chunk that follows (right after the data, odd sizes too)
};
// The chunk at offset, from the header bytes read there (available of them). A frame whose data
// would pass the file's end, or a size above maxSize, is Truncated; no bytes left at all is
// Finished (a file without an end chunk); an id other than a frame or an end is Unknown.
ChunkKind readChunkHeader(const uint8_t* head, size_t available, uint64_t offset, ChunkLayout layout, uint64_t fileSize,
                          uint64_t maxSize, ChunkInfo* out);
// The report of a chunk that cannot be used: number, " CHUNK READ ERROR ", the id in hexadecimal,
// " " and the chunk's byte offset in the file.
std::string chunkErrorMessage(int spriteNumber, const ChunkInfo& chunk);

// The frame due at now: (now - start) * frames / duration, in 64 bits; 0 before the start (the
// times are compared by signed difference) and when the duration is 0.
uint32_t dueFrame(uint32_t now, uint32_t start, uint32_t frameCount, uint32_t durationMs);

// Whether frame data is a PNG (its signature's first two bytes); otherwise it is read as JPEG.
bool isPngData(const uint8_t* data, size_t size);

// Little-endian 32-bit word at offset; 0 past the end.
uint32_t readWord(const uint8_t* data, size_t size, size_t offset);
