// The data-file container: both forms round-trip, the size rules, broken and forged files, the
// buffer choice, and failures that keep the old file.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/file_access.h"
#include "platform/ui/message_box.h"
#include "savedata/data_container.h"
#include "support/temp_dir.h"

namespace {

// Collects the texts of the boxes shown while it lives.
struct BoxLog {
  std::vector<std::string> texts;
  BoxLog() {
    platform::setMessageBoxProvider([this](const platform::MessageBoxRequest& b) {
      texts.push_back(b.text);
      return int(platform::kBoxOk);
    });
  }
  ~BoxLog() { platform::setMessageBoxProvider(nullptr); }
};

std::string zlibStream(const std::string& data) {
  uLongf n = compressBound(uLong(data.size()));
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()), uLong(data.size()), 9);
  out.resize(n);
  return out;
}

std::string lengthWord(uint32_t n) {
  std::string w(4, '\0');
  for (int i = 0; i < 4; ++i) w[size_t(i)] = char(uint8_t(n >> (8 * i)));
  return w;
}

// Reads into a fresh block; returns the data (or "<fail>") and releases the block.
std::string readBack(const std::string& path, int compressed) {
  uint8_t* block = nullptr;
  uint32_t length = 0;
  if (loadDataZlib(path.c_str(), compressed, &block, &length) != 0) return "<fail>";
  EXPECT_EQ(block[length], 0) << "terminating zero";
  std::string data(reinterpret_cast<char*>(block), length);
  freeMemory(block);
  return data;
}

std::string pseudoRandom(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = char(x >> 24);
  }
  return s;
}

}  // namespace

TEST(DataContainer, BothFormsRoundTrip) {
  TempDir dir;
  BoxLog boxes;
  struct Case {
    const char* name;
    int compress;
    std::string data;
  } cases[] = {
      {"compressed text with CR LF", 1, "TotalTime = 1E\r\nFontFile = ＭＳ ゴシック\r\n"},
      {"raw text keeps CR LF", 0, "a\r\nb\r\n\0c"},
      {"compressed empty", 1, ""},
      {"compressed incompressible", 1, pseudoRandom(300000)},
      {"raw binary", 0, pseudoRandom(4096)},
  };
  for (const Case& c : cases) {
    std::string path = dir.file("f.dat");
    ASSERT_EQ(saveDataZlib(path.c_str(), c.compress, c.data), 0) << c.name;
    EXPECT_EQ(readBack(path, c.compress), c.data) << c.name;
    if (c.compress) {
      std::string file = TempDir::read(path);
      EXPECT_EQ(file.substr(0, 4), lengthWord(uint32_t(c.data.size()))) << c.name;
      EXPECT_EQ(file.substr(4), zlibStream(c.data)) << c.name << ": one zlib stream at level 9";
    }
  }
  EXPECT_TRUE(boxes.texts.empty());
}

TEST(DataContainer, SizeRulesAndBrokenFiles) {
  TempDir dir;
  const std::string payload = "settings text";
  const std::string stream = zlibStream(payload);
  struct Case {
    const char* name;
    int compressed;
    std::string file;
    std::string expected;  // data, or "<fail>" with the report ending below
    const char* report;
  } cases[] = {
      {"0 bytes", 0, "", "<fail>", " は不正なファイルです"},
      {"1 MiB + 1 byte", 0, std::string((1u << 20) + 1, 'x'), "<fail>", " は不正なファイルです"},
      {"exactly 1 MiB", 0, std::string(1u << 20, 'x'), std::string(1u << 20, 'x'), nullptr},
      {"compressed, 3 bytes", 1, "abc", "<fail>", " は不正なファイルです"},
      {"length word too small", 1, lengthWord(uint32_t(payload.size() - 1)) + stream, "<fail>",
       " の読み込みに失敗しました"},
      {"length word larger than the data", 1, lengthWord(1000) + stream, payload, nullptr},
      {"forged length near 4 GiB", 1, lengthWord(0xFFFFFFF8u) + stream, "<fail>", " は不正なファイルです"},
      {"broken stream", 1, lengthWord(10) + "not a zlib stream", "<fail>", " の読み込みに失敗しました"},
      {"empty data, compressed", 1, lengthWord(0) + zlibStream(""), "", nullptr},
  };
  for (const Case& c : cases) {
    BoxLog boxes;
    std::string path = dir.write("c.dat", c.file);
    EXPECT_EQ(readBack(path, c.compressed), c.expected) << c.name;
    if (c.report) {
      ASSERT_EQ(boxes.texts.size(), 1u) << c.name;
      EXPECT_EQ(boxes.texts[0], path + c.report) << c.name;
    } else {
      EXPECT_TRUE(boxes.texts.empty()) << c.name;
    }
  }
}

TEST(DataContainer, EmptyRawWriteIsRefusedOnRead) {
  TempDir dir;
  BoxLog boxes;
  std::string path = dir.file("e.txt");
  ASSERT_EQ(saveDataZlib(path.c_str(), 0, ""), 0);
  EXPECT_EQ(TempDir::read(path), "");
  EXPECT_EQ(readBack(path, 0), "<fail>");
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], path + " は不正なファイルです");
}

TEST(DataContainer, SharedBufferOrFreshBlock) {
  TempDir dir;
  std::string path = dir.file("s.dat");
  std::string big = pseudoRandom(200000);
  ASSERT_EQ(saveDataZlib(path.c_str(), 1, big), 0);

  uint32_t length = 0;
  ASSERT_EQ(loadDataZlib(path.c_str(), 1, &g_pFileMemory, &length), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(g_pFileMemory), length), big);
  EXPECT_GE(g_nFileMemorySize, length + 1);

  uint8_t* copy = g_pFileMemory;  // the shared buffer passed by value is grown and used too
  ASSERT_EQ(loadDataZlib(path.c_str(), 1, &copy, &length), 0);
  EXPECT_EQ(copy, g_pFileMemory);

  uint8_t* fresh = nullptr;
  ASSERT_EQ(loadDataZlib(path.c_str(), 1, &fresh, &length), 0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, g_pFileMemory);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(fresh) % 16, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(fresh), length), big);
  freeMemory(fresh);
}

TEST(DataContainer, FailuresAreReportedAndKeepTheOldFile) {
  TempDir dir;
  BoxLog boxes;
  std::string missing = dir.file("none.dat");
  uint8_t* block = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(loadDataZlib(missing.c_str(), 1, &block, &length), -1);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], "loadDataZlib\n" + missing + " " + std::strerror(ENOENT));

  // A folder where the file should be: the write fails, is reported, and says so.
  std::string folder = dir.file("taken");
  std::filesystem::create_directories(folder);
  EXPECT_EQ(saveDataZlib(folder.c_str(), 1, "data"), -1);
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(boxes.texts[1], folder + " の保存に失敗しました");
  // The same folder named as a Documents save folder stores it, with '\': the box shows '/'.
  const std::string stored = dir.path().string() + "\\taken";
  EXPECT_EQ(saveDataZlib(stored.c_str(), 1, "data"), -1);
  EXPECT_EQ(boxes.texts.back(), folder + " の保存に失敗しました");
  EXPECT_EQ(loadDataZlib((stored + "\\none.dat").c_str(), 1, &block, &length), -1);
  EXPECT_EQ(boxes.texts.back(), "loadDataZlib\n" + folder + "/none.dat " + std::strerror(ENOENT));

  // A parent that is a file: nothing can be written beside the target; the old file stays whole.
  std::string old = dir.write("keep.dat", "old contents");
  std::string blocked = old + "/x.dat";
  EXPECT_EQ(saveDataZlib(blocked.c_str(), 0, "new"), -1);
  EXPECT_EQ(TempDir::read(old), "old contents");

  // Rewriting a file replaces it whole; no temporary file is left beside it.
  ASSERT_EQ(saveDataZlib(old.c_str(), 0, "new"), 0);
  EXPECT_EQ(TempDir::read(old), "new");
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// A forged length word claims far more than the stored stream can hold: the reader grows the shared
// buffer only to what the stream could inflate to, and still returns the real data.
TEST(DataContainer, ForgedLengthWordIsBoundedByTheStream) {
  TempDir dir;
  BoxLog boxes;
  const std::string payload = "settings";
  const std::string path = dir.write("forged.dat", lengthWord(0x0FFFFFFFu) + zlibStream(payload));
  ASSERT_LT(TempDir::read(path).size(), 32u);
  freeMemory(g_pFileMemory);
  g_pFileMemory = nullptr;
  g_nFileMemorySize = 0;
  uint32_t length = 0;
  ASSERT_EQ(loadDataZlib(path.c_str(), 1, &g_pFileMemory, &length), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(g_pFileMemory), length), payload);
  EXPECT_LE(g_nFileMemorySize, 32u * 1032u) << "the buffer follows the stored bytes, not the length word";
  EXPECT_TRUE(boxes.texts.empty());
}

// The writer refuses what the reader would refuse: a compressed file beyond the 1 MiB limit is not
// written, the failure is reported and the old file stays; at the limit it is written and read back.
TEST(DataContainer, WriterAndReaderAgreeOnTheLimit) {
  TempDir dir;
  BoxLog boxes;
  const std::string path = dir.write("big.dat", "old contents");
  EXPECT_EQ(saveDataZlib(path.c_str(), 1, pseudoRandom(1u << 20)), -1);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], path + " の保存に失敗しました");
  EXPECT_EQ(TempDir::read(path), "old contents");
  EXPECT_EQ(saveDataZlib(path.c_str(), 0, std::string((1u << 20) + 1, 'x')), -1);
  EXPECT_EQ(TempDir::read(path), "old contents");

  const std::string fits = pseudoRandom(1000000);
  ASSERT_EQ(saveDataZlib(path.c_str(), 1, fits), 0);
  EXPECT_EQ(readBack(path, 1), fits);
}

// Each caller's limit holds for both sides: data that unpacks past the caller's unpacked limit is
// neither written (however small it packs) nor read, and data at the limit goes both ways.
TEST(DataContainer, WriterAndReaderAgreeOnTheUnpackedLimit) {
  TempDir dir;
  BoxLog boxes;
  const DataFileLimit small{1u << 20, 4096};
  const std::string path = dir.write("slot.dat", "old contents");
  EXPECT_EQ(saveDataZlib(path.c_str(), 1, std::string(4097, 'a'), small), -1);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], path + " の保存に失敗しました");
  EXPECT_EQ(TempDir::read(path), "old contents");

  ASSERT_EQ(saveDataZlib(path.c_str(), 1, std::string(4096, 'a'), small), 0);
  uint8_t* block = nullptr;
  uint32_t length = 0;
  ASSERT_EQ(loadDataZlib(path.c_str(), 1, &block, &length, small), 0);
  EXPECT_EQ(length, 4096u);
  freeMemory(block);

  // Written under a wider limit, the same reader refuses it.
  ASSERT_EQ(saveDataZlib(path.c_str(), 1, std::string(4097, 'a')), 0);
  block = nullptr;
  EXPECT_EQ(loadDataZlib(path.c_str(), 1, &block, &length, small), -1);
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(boxes.texts[1], path + " は不正なファイルです");
}
