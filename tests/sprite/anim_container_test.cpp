// Animation file headers, frame chunks and the frame schedule, on files made by the movie writers:
// every field from its place, refused headers with their reports, bounded chunk reads.
#include "sprite/anim_container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image.h"
#include "tools/moviemaker/movie_writer.h"

namespace {

using namespace std::string_literals;
using moviewriter::Chunk;

// Builds small animation files in memory and passes them to the header parser, the chunk reader
// and the frame schedule, with no sprite or decoder thread involved. The helpers make whole files,
// which the tests cut short or patch to get broken ones. A refusal is checked twice: by the status
// returned, and by the report built from the header or chunk record that the failed call filled
// in.
const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::string jpegFrame(uint32_t rgb) {
  Image* image = moviewriter::solidImage(8, 8, rgb);
  std::string data = moviewriter::encodeJpeg(image);
  freeImage(&image);
  return data;
}

// The frame count goes into the header and also sets how many copies of the JPEG follow, so the
// two agree. An fps of 0 is passed through to make a file without a rate.
std::string avi(const std::string& fourCc, uint32_t fps, uint32_t frames = 3) {
  moviewriter::AviInfo info;
  info.frames = frames;
  info.width = 8;
  info.height = 8;
  info.fps = fps;
  info.fourCc = fourCc;
  return moviewriter::aviFile(info, std::vector<std::string>(frames, jpegFrame(0xFF0000)));
}

// The payload is plain text, not frame chunks, so these files serve the header parser only.
// Without a sound the file is 44 + 7 = 51 bytes long.
std::string own(const std::string& magic, uint32_t durationMs, uint32_t frames, const std::string& sound = "",
                int width = 8) {
  return moviewriter::ownContainer({magic, durationMs, frames, width, 8}, sound, "payload");
}

TEST(AnimHeader, FieldsComeFromTheirPlaces) {
  const std::string a = avi("MJPG", 10, 5);
  AnimHeader h;
  ASSERT_EQ(parseAnimHeader(bytes(a), a.size(), a.size(), 0, &h), AnimHeaderStatus::Ok);
  EXPECT_EQ(h.magic, kMagicRiff);
  EXPECT_EQ(h.frameCount, 5u);
  EXPECT_EQ(h.width, 8);
  EXPECT_EQ(h.height, 8);
  EXPECT_EQ(h.frameRate, 10);  // the stream header's rate
  // 5 frames at 10 a second: 5 * 1000 / 10 = 500 ms.
  EXPECT_EQ(h.durationMs, 500u);
  EXPECT_EQ(h.dataStart, 2048);
  EXPECT_EQ(uint64_t(h.dataLength), a.size());  // RIFF size + 8
  EXPECT_EQ(h.soundLength, 0);
  EXPECT_EQ(a.substr(2048, 4), "00dc");

  const std::string o = own("THOR", 900, 12, "RIFFsound");
  ASSERT_EQ(parseAnimHeader(bytes(o), o.size(), o.size(), 0, &h), AnimHeaderStatus::Ok);
  EXPECT_EQ(h.magic, kMagicThor);
  EXPECT_EQ(h.durationMs, 900u);
  EXPECT_EQ(h.frameCount, 12u);
  // The data start is the end of the 44-byte header, not of the sound. With 9 bytes of sound in
  // between, the 7 bytes of payload begin at 53.
  EXPECT_EQ(h.dataStart, 44);
  EXPECT_EQ(h.dataLength, 7);  // "payload"
  EXPECT_EQ(h.soundLength, 9);
  // The same record held the AVI's rate of 10 before, so 0 also shows that a second parse leaves
  // nothing over from the first.
  EXPECT_EQ(h.frameRate, 0);
}

TEST(AnimHeader, RefusedHeadersAndTheirReports) {
  std::string shortAvi = avi("MJPG", 10).substr(0, 199);
  // One byte less than the 44-byte header.
  std::string shortOwn = own("MJPG", 100, 2).substr(0, 43);
  std::string pastSound = own("MJPG", 100, 2, "", 8);
  // Byte 40 is the low byte of the little-endian sound length, so the sound would end at 44 + 64 =
  // 108.
  pastSound[40] = char(0x40);  // a sound of 64 bytes in a file of 51
  // A given rate of 0 means none and falls back to the header's duration, but -5 is refused
  // although this header holds 100 ms.
  struct Case {
    const char* name;
    std::string file;
    int frameRate;
    AnimHeaderStatus status;
    std::string report;
  } cases[] = {
      {"not motion-JPEG", avi("XVID", 10), 0, AnimHeaderStatus::UnsupportedAvi, "7 非対応のAVI形式が不正です 44495658"},
      {"unknown magic", "OggS" + std::string(60, '\0'), 0, AnimHeaderStatus::BadMagic, "7 動画形式が不正です 5367674F"},
      {"AVI shorter than its header", shortAvi, 0, AnimHeaderStatus::BadSize, "7 動画形式が不正です 46464952"},
      {"own header cut", shortOwn, 0, AnimHeaderStatus::BadSize, "7 動画形式が不正です 47504A4D"},
      {"sound past the end", pastSound, 0, AnimHeaderStatus::BadSize, "7 動画形式が不正です 47504A4D"},
      {"no duration", own("MJPG", 0, 4), 0, AnimHeaderStatus::NoDuration, "7 動画形式が不正です 47504A4D"},
      {"AVI without a rate", avi("MJPG", 0), 0, AnimHeaderStatus::NoDuration, "7 動画形式が不正です 46464952"},
      {"no picture", own("MJPG", 100, 4, "", 0), 0, AnimHeaderStatus::BadSize, "7 動画形式が不正です 47504A4D"},
      {"negative rate", own("MJPG", 100, 4), -5, AnimHeaderStatus::NoDuration, "7 動画形式が不正です 47504A4D"},
  };
  for (const Case& c : cases) {
    AnimHeader h;
    EXPECT_EQ(parseAnimHeader(bytes(c.file), c.file.size(), c.file.size(), c.frameRate, &h), c.status) << c.name;
    // The hexadecimal number is a four-letter id read as a little-endian word: "XVID" is 58 56 49
    // 44 in bytes and prints as 44495658. An unsupported AVI names its codec, the other refusals
    // the file's magic, so the parser must store the id before it gives up.
    EXPECT_EQ(animHeaderMessage(7, c.status, h), c.report) << c.name;
  }
}

TEST(AnimHeader, GivenRateReplacesTheDurationIn64Bits) {
  struct Case {
    uint32_t headerMs, frames;
    int rate;
    uint32_t durationMs;
  } cases[] = {
      {900, 25, 10, 2500},               // frames * 1000 / rate, the header's 900 ignored
      {900, 25, 0, 900},                 // no rate: the header's duration
      {1, 3000000, 1, 3000000000u},      // 3e9 ms: the 32-bit product would have wrapped
      {1, 0xFFFFFFFFu, 1, 0xFFFFFFFFu},  // beyond 32 bits the duration stays at the longest
  };
  // The last two rows put 1 ms in the header, so falling back to it would show at once. In the
  // last one, 4294967295 frames at one a second need about 4.29e12 ms, and the result stops at
  // 4294967295.
  for (const Case& c : cases) {
    const std::string o = own("MJPG", c.headerMs, c.frames);
    AnimHeader h;
    ASSERT_EQ(parseAnimHeader(bytes(o), o.size(), o.size(), c.rate, &h), AnimHeaderStatus::Ok) << c.frames;
    EXPECT_EQ(h.durationMs, c.durationMs) << c.frames << " at " << c.rate;
  }
}

TEST(AnimChunks, LayoutIsDecidedByTheFirstChunk) {
  Image* image = moviewriter::solidImage(4, 4, 0x00FF00);
  const std::string png = moviewriter::encodePng(image);
  freeImage(&image);
  // The too-short chunk has an 8-byte header and a single byte of picture data, not enough to
  // recognise a JPEG by. Its s suffix keeps the zero bytes, where a plain literal would end at the
  // first one.
  struct Case {
    const char* name;
    std::string chunk;
    ChunkLayout layout;
  } cases[] = {
      {"JPEG, 8", moviewriter::chunkBytes({moviewriter::frameChunk(jpegFrame(1))}, 8), kChunkLayout8},
      {"PNG, 8", moviewriter::chunkBytes({moviewriter::frameChunk(png)}, 8), kChunkLayout8},
      {"JPEG, 12", moviewriter::chunkBytes({moviewriter::frameChunk(jpegFrame(1))}, 12), kChunkLayout12},
      {"PNG, 12 (not recognised)", moviewriter::chunkBytes({moviewriter::frameChunk(png)}, 12), kChunkLayoutNone},
      {"an end chunk", moviewriter::chunkBytes({{"EOF ", ""}}, 8), kChunkLayoutNone},
      {"too short", "00dc\4\0\0\0\xFF"s, kChunkLayoutNone},
  };
  for (const Case& c : cases) EXPECT_EQ(detectChunkLayout(bytes(c.chunk), c.chunk.size()), c.layout) << c.name;
}

TEST(AnimChunks, WalkStaysInsideTheFileAndTheBuffer) {
  // frame (odd size), frame of size 0, frame, end; then a walk over broken variants.
  const std::string file = "hdr!" + moviewriter::chunkBytes({moviewriter::frameChunk("\xFF\xD8x"),
                                                             moviewriter::frameChunk(""),
                                                             moviewriter::frameChunk("\xFF\xD8yz"),
                                                             {"idx1", "index"}});
  std::vector<uint64_t> offsets;
  std::vector<uint32_t> sizes;
  // Starts behind the four bytes of "hdr!", so the offsets checked below are positions in the
  // file, not in the chunk data.
  uint64_t offset = 4;
  ChunkKind kind;
  for (;;) {
    ChunkInfo c;
    // The reader sees 12 bytes at most, enough for a header of either layout. It therefore has to
    // check a chunk's size against the file size passed in, not against the bytes it holds.
    const size_t available = std::min<size_t>(12, file.size() - offset);
    kind = readChunkHeader(bytes(file) + offset, available, offset, kChunkLayout8, file.size(), 100, &c);
    if (kind != ChunkKind::Frame) break;
    offsets.push_back(c.offset);
    sizes.push_back(c.size);
    // The next chunk lies 8 header bytes plus the data further on: 4 + 8 + 3 = 15, then 15 + 8 + 0
    // = 23. An empty frame still moves the walk on by its header.
    offset = c.next;
  }
  EXPECT_EQ(kind, ChunkKind::End);
  EXPECT_EQ(offsets, (std::vector<uint64_t>{4, 15, 23}));  // the chunk after odd data follows directly
  EXPECT_EQ(sizes, (std::vector<uint32_t>{3, 0, 4}));

  struct Case {
    const char* name;
    std::string file;
    uint64_t maxSize;
    ChunkKind kind;
    std::string report;
  } cases[] = {
      {"size past the end", "00dc\x10\0\0\0abc"s, 100, ChunkKind::Truncated, "3 CHUNK READ ERROR 63643030 0"},
      {"size above the buffer", "00dc\x04\0\0\0abcd"s, 3, ChunkKind::Truncated, "3 CHUNK READ ERROR 63643030 0"},
      {"header cut", "00dc\x04\0"s, 100, ChunkKind::Truncated, "3 CHUNK READ ERROR 63643030 0"},
      {"unknown id", "01wb\x04\0\0\0abcd"s, 100, ChunkKind::Unknown, "3 CHUNK READ ERROR 62773130 0"},
      {"end of the file", "", 100, ChunkKind::Finished, ""},
      {"EOF chunk", "EOF ", 100, ChunkKind::End, ""},
  };
  for (const Case& c : cases) {
    ChunkInfo info;
    EXPECT_EQ(readChunkHeader(bytes(c.file), c.file.size(), 0, kChunkLayout8, c.file.size(), c.maxSize, &info), c.kind)
        << c.name;
    // Running out of file between chunks and meeting an end chunk are normal ends, so those rows
    // carry no report. In the others the last number is the chunk's offset, here 0.
    if (!c.report.empty()) {
      EXPECT_EQ(chunkErrorMessage(3, info), c.report) << c.name;
    }
  }
  // The 12-byte layout reads the size after the skipped word.
  ChunkInfo twelve;
  const std::string t = moviewriter::chunkBytes({moviewriter::frameChunk("abcde")}, 12);
  // "abcde" is no picture, yet the chunk is accepted: the layout is given by the caller and the
  // data is not looked at.
  ASSERT_EQ(readChunkHeader(bytes(t), t.size(), 0, kChunkLayout12, t.size(), 100, &twelve), ChunkKind::Frame);
  EXPECT_EQ(twelve.size, 5u);
  EXPECT_EQ(twelve.dataOffset, 12u);
}

TEST(AnimSchedule, DueFrameByElapsedTime) {
  struct Case {
    uint32_t now, start, frames, duration, due;
  } cases[] = {
      {1000, 1000, 10, 1000, 0},
      {1099, 1000, 10, 1000, 0},
      {1100, 1000, 10, 1000, 1},
      {1999, 1000, 10, 1000, 9},
      {2500, 1000, 10, 1000, 15},           // past the end: the threads hold at the count
      {900, 1000, 10, 1000, 0},             // before the start
      {5, 0xFFFFFFF0u, 32, 64, 10},         // 21 ms across the clock's wrap
      {100000, 0, 100000, 100000, 100000},  // 1e10 as the product: beyond 32 bits
      {1000, 0, 10, 0, 0},                  // no duration: nothing is due
  };
  // The due frame is elapsed * frames / duration, rounded down: 99 * 10 / 1000 gives 0 and 100 *
  // 10 / 1000 gives 1. Across the wrap, 5 - 0xFFFFFFF0 is 21 in 32 bits, and 21 * 32 / 64 gives
  // 10. A time before the start must count as 0, since its unsigned difference would be huge.
  for (const Case& c : cases)
    EXPECT_EQ(dueFrame(c.now, c.start, c.frames, c.duration), c.due) << c.now << " from " << c.start;
}

}  // namespace
