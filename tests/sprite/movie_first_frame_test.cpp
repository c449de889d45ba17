// The first frame of an animation file for the backlog's page pictures: where each container's
// first chunk lies, both chunk header layouts, JPEG and PNG frames, and files whose first chunk
// cannot be read (a size past the file's end among them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/engine_hooks.h"
#include "image/image.h"
#include "image/jpeg.h"
#include "image/png.h"
#include "sprite/movie_first_frame.h"

namespace {

using Bytes = std::vector<uint8_t>;

void putWord(Bytes& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

void putText(Bytes& b, size_t at, const char* s) {
  if (b.size() < at + 4) b.resize(at + 4);
  std::memcpy(b.data() + at, s, 4);
}

// A 6x4 frame of one colour, encoded as PNG or JPEG.
Bytes frameData(bool png) {
  Image* img = createImage(6, 4, 24);
  for (int i = 0; i < img->count; ++i) img->pixels[i] = 0xFF2060A0u;
  void* buffer = nullptr;
  int size = 0;
  const int ok = png ? encodePngImage(img, 24, 6, 0, &buffer, &size) : encodeJpegImage(img, 24, 95, 0, &buffer, &size);
  freeImage(&img);
  Bytes out;
  if (ok) out.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
  std::free(buffer);
  return out;
}

struct FileSpec {
  const char* magic;
  uint32_t soundLength;  // own containers: bytes between the header and the first chunk
  const char* chunkId;
  int headerBytes;       // 8 or 12
  bool png;
  int sizeExtra;         // added to the chunk's size word (a size past the file's end)
};

Bytes makeFile(const FileSpec& f) {
  Bytes b;
  putText(b, 0, f.magic);
  size_t chunk = 2048;
  if (std::string(f.magic) != "RIFF") {
    putWord(b, 40, f.soundLength);
    chunk = 44 + f.soundLength;
  }
  const Bytes frame = frameData(f.png);
  putText(b, chunk, f.chunkId);
  putWord(b, chunk + size_t(f.headerBytes) - 4, uint32_t(int64_t(frame.size()) + f.sizeExtra));
  b.resize(chunk + size_t(f.headerBytes));
  b.insert(b.end(), frame.begin(), frame.end());
  return b;
}

std::vector<std::string>& reports() {
  static std::vector<std::string> r;
  return r;
}

TEST(MovieFirstFrame, ReadsTheFirstChunkOfEachContainerAndRefusesWhatItCannotRead) {
  g_pfnReportObserver = [](const std::string& text) { reports().push_back(text); };
  struct Case {
    const char* name;
    FileSpec file;
    int result;
    bool picture;
    const char* report;  // expected in the report, or null for none
  };
  const Case cases[] = {
      {"MJPG, 8-byte chunk header, JPEG", {"MJPG", 0, "00dc", 8, false, 0}, 1, true, nullptr},
      {"MJPG with an embedded sound before the frames", {"MJPG", 300, "00dc", 8, false, 0}, 1, true, nullptr},
      {"MJPG, 12-byte chunk header", {"MJPG", 0, "00dc", 12, false, 0}, 1, true, nullptr},
      {"MJPG with a PNG frame", {"MJPG", 0, "00dc", 8, true, 0}, 1, true, nullptr},
      {"AVI: frames from byte 2048", {"RIFF", 0, "00dc", 8, false, 0}, 1, true, nullptr},
      {"THOR: a Theora movie has no still frame", {"THOR", 0, "00dc", 8, false, 0}, 1, false, nullptr},
      {"the frames end at once", {"MJPG", 0, "EOF ", 8, false, 0}, 1, false, nullptr},
      {"another magic", {"OGGS", 0, "00dc", 8, false, 0}, 0, false, "HEADER FORMAT ERROR"},
      {"another chunk id", {"MJPG", 0, "01wb", 8, false, 0}, 0, false, "CHUNK READ ERROR"},
      {"a chunk size past the file's end", {"MJPG", 0, "00dc", 8, false, 1}, 0, false, "CHUNK READ ERROR"},
      {"12-byte header, a size past the end", {"MJPG", 0, "00dc", 12, false, 1}, 0, false, "CHUNK READ ERROR"},
      {"AVI, a size past the end", {"RIFF", 0, "00dc", 8, false, 1}, 0, false, "CHUNK READ ERROR"},
      {"after a sound, a size past the end", {"MJPG", 300, "00dc", 8, false, 1}, 0, false, "CHUNK READ ERROR"},
      {"THOR with a sound past the end", {"THOR", 0x7FFFFFF0u, "00dc", 8, false, 0}, 1, false, nullptr},
      {"a sound length past the file's end", {"MJPG", 0x7FFFFFF0u, "00dc", 8, false, 0}, 0, false, "CHUNK READ ERROR"},
  };
  for (const Case& c : cases) {
    reports().clear();
    Bytes file;
    if (c.file.soundLength > 1000000) {
      file = makeFile({c.file.magic, 0, c.file.chunkId, 8, false, 0});
      putWord(file, 40, c.file.soundLength);
    } else {
      file = makeFile(c.file);
    }
    Image* out = reinterpret_cast<Image*>(1);
    EXPECT_EQ(decodeMovieFirstFrame(file.data(), file.size(), &out), c.result) << c.name;
    EXPECT_EQ(out != nullptr, c.picture) << c.name;
    if (out) {
      EXPECT_EQ(out->width, 6) << c.name;
      EXPECT_EQ(out->height, 4) << c.name;
      freeImage(&out);
    }
    if (c.report) {
      ASSERT_FALSE(reports().empty()) << c.name;
      EXPECT_NE(reports().front().find(c.report), std::string::npos) << c.name << ": " << reports().front();
    } else {
      EXPECT_TRUE(reports().empty()) << c.name << ": " << reports().front();
    }
  }
  // Fewer bytes than a magic word, and a header cut short.
  const uint8_t two[2] = {'M', 'J'};
  Image* out = nullptr;
  EXPECT_EQ(decodeMovieFirstFrame(two, sizeof two, &out), 0);
  EXPECT_EQ(out, nullptr);
  reports().clear();
  const uint8_t cut[12] = {'M', 'J', 'P', 'G'};
  EXPECT_EQ(decodeMovieFirstFrame(cut, sizeof cut, &out), 0);
  EXPECT_EQ(reports(), std::vector<std::string>{"HEADER FORMAT ERROR"});
  g_pfnReportObserver = nullptr;
}

// An empty first chunk, and sizes whose end passes 4 GiB: the sum must not wrap round to an offset
// inside the file.
TEST(MovieFirstFrame, EmptyAndWrappingChunkSizesAreRefused) {
  g_pfnReportObserver = [](const std::string& text) { reports().push_back(text); };
  for (int headerBytes : {8, 12}) {
    for (uint32_t size : {0u, 0xFFFFFFFFu, 0xFFFFFFFFu - 44u - 7u, 0x80000000u}) {
      reports().clear();
      Bytes file = makeFile({"MJPG", 0, "00dc", headerBytes, false, 0});
      putWord(file, 44 + size_t(headerBytes) - 4, size);
      Image* out = nullptr;
      EXPECT_EQ(decodeMovieFirstFrame(file.data(), file.size(), &out), 0) << headerBytes << " " << size;
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(reports(), std::vector<std::string>{"CHUNK READ ERROR"}) << headerBytes << " " << size;
    }
  }
  g_pfnReportObserver = nullptr;
}

}  // namespace
