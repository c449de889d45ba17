// The launcher's reader: "Launcher.dat" before loose files, its reports, the shared buffer, the
// pictures of every format, and damaged or oversized files refused with a report.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/convert.h"
#include "core/crc.h"
#include "image/image_test_util.h"
#include "launcher/launcher_archive.h"
#include "launcher/launcher_state.h"
#include "launcher_fixture.h"

namespace {

using ImagePtr = std::unique_ptr<Image, ImageDeleter>;
using launcher::g_nLauncherBufferSize;
using launcher::g_pLauncherBuffer;

class LauncherArchiveTest : public LauncherTest {
 protected:
  // Loads through the shared buffer; the data as a string ("" on failure).
  std::string load(const char* path, int* result = nullptr) {
    uint32_t size = 0;
    int r = launcher::loadFile(path, &g_pLauncherBuffer, &size, &g_nLauncherBufferSize);
    if (result) *result = r;
    if (!r) return {};
    EXPECT_GT(uint64_t(g_nLauncherBufferSize), uint64_t(size));  // room for a terminator
    g_pLauncherBuffer[size] = 0;
    return std::string(reinterpret_cast<char*>(g_pLauncherBuffer), size);
  }
  void useArchive(const std::vector<PackItem>& items) {
    packArchive(items);
    launcher::clearLauncherIndex();
    launcher::readLauncherIndex();
  }
};

// Largest difference of a colour channel between two pictures of the same size.
int largestDifference(const Image* a, const Image* b) {
  int worst = 0;
  for (int i = 0; i < a->count; ++i)
    for (int shift = 0; shift < 24; shift += 8)
      worst = std::max(worst, std::abs(int(a->pixels[i] >> shift & 0xFF) - int(b->pixels[i] >> shift & 0xFF)));
  return worst;
}

TEST_F(LauncherArchiveTest, EveryPictureFormatLoadsFromTheArchiveAndFromTheFolder) {
  struct Format {
    const char* name;
    int format;
    int tolerance;  // JPEG is lossy
  };
  const Format formats[] = {{"pic.bmp", 0, 0}, {"pic.png", 1, 0}, {"pic.jpg", 2, 12}, {"pic.tlg", 3, 0}};
  enum Source { Folder, ScrambledArchive, PlainArchive };
  for (const Format& f : formats) {
    for (Source source : {Folder, ScrambledArchive, PlainArchive}) {
      SCOPED_TRACE(std::string(f.name) + " source " + std::to_string(int(source)));
      ImagePtr picture(makeLauncherPicture(24, 16, f.format));
      const std::string path = std::string("Launcher/") + f.name;
      const std::string bytes = pictureBytes(picture.get(), f.format);
      std::filesystem::remove(folder + "Launcher.dat");
      std::filesystem::remove(folder + path);
      launcher::clearLauncherIndex();
      if (source == Folder)
        dir.write(path, bytes);
      else
        useArchive({PackItem(path, bytes, source == ScrambledArchive)});
      ImagePtr loaded(launcher::loadLauncherImage(path.c_str()));
      ASSERT_NE(loaded, nullptr);
      ASSERT_EQ(loaded->width, 24);
      ASSERT_EQ(loaded->height, 16);
      EXPECT_LE(largestDifference(loaded.get(), picture.get()), f.tolerance);
    }
  }
  EXPECT_TRUE(reports().empty()) << reports()[0];
}

TEST_F(LauncherArchiveTest, TheArchiveCopyWinsAndOtherPathsComeFromTheFolder) {
  dir.write("Launcher/a.txt", "loose a");
  dir.write("Launcher/b.txt", "loose b");
  useArchive({PackItem("Launcher/a.txt", "packed a")});
  EXPECT_EQ(launcher::g_bLauncherIndex, 1);
  EXPECT_EQ(load("Launcher/a.txt"), "packed a");
  EXPECT_EQ(load("Launcher/b.txt"), "loose b");
  uint32_t size = 0;
  uint64_t key = 1;
  EXPECT_NE(launcher::openArchiveFile("Launcher/a.txt", &size, &key), nullptr);
  EXPECT_EQ(key, crc64String("Launcher/a.txt"));
  EXPECT_EQ(size, 8u);
  EXPECT_NE(launcher::openArchiveFile("Launcher/b.txt", &size, &key), nullptr);
  EXPECT_EQ(key, 0u);
  EXPECT_EQ(size, 7u);
  EXPECT_TRUE(reports().empty());
}

TEST_F(LauncherArchiveTest, OpeningFailuresNameThePathItsKeyAndWhere) {
  int result = 1;
  load("Launcher/none.png", &result);
  EXPECT_EQ(result, 0);
  const std::string key = lltos32(crc64String("Launcher/none.png"));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0], "Launcher/none.png:" + key + " " + std::strerror(ENOENT) + "(loadFile0)");
  // Indexed, but the archive is gone by the time the file is read.
  useArchive({PackItem("Launcher/gone.txt", "x")});
  std::filesystem::remove(folder + "Launcher.dat");
  load("Launcher/gone.txt", &result);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[1], "Launcher/gone.txt:" + lltos32(crc64String("Launcher/gone.txt")) + " " +
                              std::strerror(ENOENT) + "(loadFile1)");
}

TEST_F(LauncherArchiveTest, PicturesOfNoKnownFormatAreReported) {
  const std::pair<const char*, std::string> files[] = {
      {"Launcher/gif.png", "GIF89a\x01\x00\x01\x00"}, {"Launcher/one.bmp", "B"}, {"Launcher/empty.png", ""},
      {"Launcher/bad.bmp", "BM\x10\x00\x00\x00"},  // the right magic, then nothing
  };
  for (const auto& [path, bytes] : files) {
    dir.write(path, bytes);
    EXPECT_EQ(launcher::loadLauncherImage(path), nullptr) << path;
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports().back(), std::string(path) + " を読み込めませんでした");
  }
  EXPECT_EQ(reports().size(), 4u);
}

TEST_F(LauncherArchiveTest, TheSharedBufferGrowsKeepingRoomForATerminator) {
  dir.write("Launcher/100", std::string(100, 'a'));
  dir.write("Launcher/101", std::string(101, 'b'));
  dir.write("Launcher/50", std::string(50, 'c'));
  EXPECT_EQ(load("Launcher/100"), std::string(100, 'a'));
  EXPECT_EQ(g_nLauncherBufferSize, 101u);
  // Exactly the old capacity: it must still grow, or the terminator would land past the end.
  EXPECT_EQ(load("Launcher/101"), std::string(101, 'b'));
  EXPECT_EQ(g_nLauncherBufferSize, 102u);
  uint8_t* before = g_pLauncherBuffer;
  EXPECT_EQ(load("Launcher/50"), std::string(50, 'c'));
  EXPECT_EQ(g_pLauncherBuffer, before);
  EXPECT_EQ(g_nLauncherBufferSize, 102u);
}

TEST_F(LauncherArchiveTest, DamagedArchivesAreRefusedWithAReport) {
  // A count claiming far more records than the file holds, and a file too short for the count.
  const uint32_t huge = 1000000u ^ kArchiveCountMask;
  const std::string hugeCount(reinterpret_cast<const char*>(&huge), 4);
  for (const std::string& bytes : {hugeCount + std::string(21, '\0'), std::string("\x01\x02", 2)}) {
    dir.write("Launcher.dat", bytes);
    launcher::clearLauncherIndex();
    launcher::readLauncherIndex();
    EXPECT_EQ(launcher::g_bLauncherIndex, 0);
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports().back(), folder + "Launcher.dat アーカイブが壊れています(readLauncherIndex)");
  }
  // An entry whose bytes run past the end of the archive: refused, never read short.
  dir.write("Launcher/last.txt", "loose");
  useArchive({PackItem("Launcher/first.txt", "first"), PackItem("Launcher/last.txt", std::string(300, 'z'))});
  std::filesystem::resize_file(folder + "Launcher.dat", std::filesystem::file_size(folder + "Launcher.dat") - 1);
  int result = 1;
  load("Launcher/last.txt", &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(reports().back(),
            "Launcher/last.txt:" + lltos32(crc64String("Launcher/last.txt")) + " アーカイブの項目が壊れています(loadFile1)");
  EXPECT_EQ(load("Launcher/first.txt"), "first");
}

TEST_F(LauncherArchiveTest, FilesTooLargeForTheCountAreRefused) {
  // Sparse files: nothing is written to disk, and nothing is allocated before the refusal.
  dir.write("Launcher/max.bin", "");
  std::filesystem::resize_file(folder + "Launcher/max.bin", 0xFFFFFFFFull);
  int result = 1;
  load("Launcher/max.bin", &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_nLauncherBufferSize, 0u);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0], "Launcher/max.bin loadFile\nメモリを確保出来ませんでした4294967296");
  dir.write("Launcher/4g.bin", "");
  std::filesystem::resize_file(folder + "Launcher/4g.bin", 0x100000000ull);
  load("Launcher/4g.bin", &result);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_NE(reports()[1].find("(loadFile0)"), std::string::npos);
}

TEST_F(LauncherArchiveTest, AShortReadIsAFailure) {
  // Kernel attribute files tell a size of a page and hold a few bytes.
  const char* attribute = "/sys/devices/system/cpu/online";
  std::error_code ec;
  if (std::filesystem::file_size(attribute, ec) <= 16 || ec) GTEST_SKIP() << "no attribute file to read short";
  int result = 1;
  load(attribute, &result);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0], std::string(attribute) + " 読み込みに失敗しました(loadFile)");
}

TEST_F(LauncherArchiveTest, ShortAndEmptyPathsUnscrambleWithoutDividingByZero) {
  useArchive({PackItem("a", "one-letter path"), PackItem("ab", "two letters, scrambled")});
  EXPECT_EQ(load("a"), "one-letter path");
  EXPECT_EQ(load("ab"), "two letters, scrambled");
  // An index entry for the empty path (the packer refuses to write one).
  ArchiveEntry entry;
  entry.archivePath = folder + "Launcher.dat";
  entry.scrambled = 1;
  entry.offset = 0;
  entry.size = 4;
  launcher::g_mapLauncherIndex[crc64String("")] = entry;
  EXPECT_EQ(load("").size(), 4u);
}

TEST_F(LauncherArchiveTest, ATruncatedJpegEndsWhereItsDataEnds) {
  ImagePtr picture(makeLauncherPicture(64, 48, 3));
  const std::string bytes = pictureBytes(picture.get(), 2);
  dir.write("Launcher/cut.jpg", bytes.substr(0, bytes.size() * 2 / 3));
  ImagePtr loaded(launcher::loadLauncherImage("Launcher/cut.jpg"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->width, 64);
  EXPECT_EQ(loaded->height, 48);
  EXPECT_TRUE(reports().empty());
}

}  // namespace
