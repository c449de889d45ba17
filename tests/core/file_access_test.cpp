#include "core/file_access.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/archive_writer.h"
#include "core/crc.h"
#include "core/error_report.h"
#include "platform/ui/message_box.h"
#include "support/box_recorder.h"
#include "support/temp_dir.h"

namespace {

class FileAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    g_szBaseDir = dir.path().string() + "/";
  }
  void TearDown() override {
    clearFileIndexes();
    g_bArchive = 0;
    g_szBaseDir.clear();
    freeMemory(own);
  }
  void writeArc(const std::string& name, const std::vector<PackItem>& items) {
    std::FILE* f = std::fopen(dir.file(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string error;
    ASSERT_TRUE(writeArchive(f, items, &error)) << error;
    std::fclose(f);
  }
  // Reads a file through loadFile into the test's own buffer; nullopt when loadFile fails.
  std::optional<std::string> load(const char* path, uint32_t size = 0) {
    if (!loadFile(path, &own, &size, &ownCapacity)) return std::nullopt;
    return std::string(reinterpret_cast<char*>(own), size);
  }
  TempDir dir;
  BoxRecorder recorder;
  std::vector<std::string>& boxes = recorder.texts;
  uint8_t* own = nullptr;
  uint32_t ownCapacity = 0;
};

TEST_F(FileAccess, ArchivesStopAtTheFirstMissingNumberAndLaterOnesOverride) {
  writeArc("arc0.dat", {{"a.txt", "zero-a"}, {"same.txt", "from arc0"}});
  writeArc("arc1.dat", {{"b.txt", "one-b"}, {"same.txt", "from arc1", false}});
  writeArc("arc3.dat", {{"c.txt", "three-c"}});
  loadArchiveIndex();
  EXPECT_EQ(g_bArchive, 1);
  EXPECT_EQ(g_mapArchive.size(), 3u);
  EXPECT_EQ(load("a.txt"), "zero-a");
  EXPECT_EQ(load("b.txt"), "one-b");
  EXPECT_EQ(load("same.txt"), "from arc1");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(load("c.txt"), std::nullopt);  // arc3 is never opened
}

TEST_F(FileAccess, NoArchiveMeansDiskOnly) {
  dir.write("x.txt", "disk");
  loadArchiveIndex();
  EXPECT_EQ(g_bArchive, 0);
  EXPECT_EQ(load("x.txt"), "disk");
}

TEST_F(FileAccess, OtherCaseOrBackslashIsAnotherKeyAndFallsBackToDisk) {
  writeArc("arc0.dat", {{"bg/a.png", "ARCHIVE"}});
  dir.write("bg/a.png", "DISK");
  loadArchiveIndex();
  EXPECT_EQ(load("bg/a.png"), "ARCHIVE");
  EXPECT_EQ(load("BG/a.png"), "DISK");
  EXPECT_EQ(load("bg\\a.png"), "DISK");
  EXPECT_EQ(load("Bg\\A.PNG"), "DISK");
}

TEST_F(FileAccess, TenByteScrambledEntryUnderAFourBytePath) {
  const std::string data = "0123456789";
  writeArc("arc0.dat", {{"a/bc", data}});
  // The stored bytes follow the count (4) and one record (21).
  std::string stored = TempDir::read(dir.file("arc0.dat")).substr(25);
  ASSERT_EQ(stored.size(), 10u);
  const char expected[10] = {'0' ^ 'a', '1' ^ 'a', '2' ^ '/', '3' ^ '/', '4' ^ 'b', '5' ^ 'b', '6', '7', '8', '9'};
  EXPECT_EQ(stored, std::string(expected, 10));
  loadArchiveIndex();
  EXPECT_EQ(load("a/bc"), data);
  std::string s;
  EXPECT_EQ(loadFileString("a/bc", s), 1);
  EXPECT_EQ(s, data);
}

// Large entries are unscrambled chunk by chunk: the segments must still be those of the whole entry.
TEST_F(FileAccess, LargeScrambledEntriesAcrossReadChunks) {
  const std::string path = "movie/op.bin";  // 12 bytes: segments of 50,000 bytes
  std::string data(600003, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 2654435761u >> 13);
  writeArc("arc0.dat", {{path, data}});
  std::string stored = TempDir::read(dir.file("arc0.dat")).substr(25);
  std::string expected = data;
  size_t seg = data.size() / path.size();
  for (size_t i = 0; i + 1 < path.size(); ++i)
    for (size_t j = i * seg; j < (i + 1) * seg; ++j) expected[j] ^= path[i];
  EXPECT_TRUE(stored == expected);
  loadArchiveIndex();
  auto got = load(path.c_str());
  ASSERT_TRUE(got);
  EXPECT_TRUE(*got == data);
  std::string s;
  ASSERT_EQ(loadFileString(path.c_str(), s), 1);
  EXPECT_TRUE(s == data);
}

// The first bytes of a scrambled entry (a movie's header, a sound in front of its frames) are the
// entry's first bytes: they are unscrambled by the segments of the whole entry, not of the part read.
TEST_F(FileAccess, FirstBytesOfAScrambledEntryReadAsTheyWere) {
  const std::string path = "movie/opening.thr";  // 17 bytes: segments of 58 bytes
  std::string data(1000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + 3);
  writeArc("arc0.dat", {{"pad.bin", "pad"}, {path, data}});
  loadArchiveIndex();
  for (uint32_t asked : {1u, 4u, 44u, 58u, 59u, 256u, 999u, 1000u}) {
    SCOPED_TRACE(asked);
    EXPECT_EQ(load(path.c_str(), asked), data.substr(0, asked));
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileAccess, CallerSizeReadsExactlyThatMuchAndNeverPastTheEntry) {
  std::string hundred, next(50, 'N');
  for (int i = 0; i < 100; ++i) hundred += char('A' + i % 26);
  writeArc("arc0.dat", {{"long.bin", hundred, false}, {"short.bin", "0123456789", false}, {"next.bin", next, false}});
  dir.write("disk.bin", hundred);
  loadArchiveIndex();
  struct Case {
    const char* path;
    uint32_t asked;
    std::string expected;
  } cases[] = {
      {"long.bin", 44, hundred.substr(0, 44)},
      {"disk.bin", 44, hundred.substr(0, 44)},
      {"short.bin", 50, "0123456789"},  // not the first 40 bytes of next.bin
      {"disk.bin", 500, hundred},
  };
  for (const auto& c : cases) {
    uint32_t size = c.asked;
    ASSERT_EQ(loadFile(c.path, &own, &size, &ownCapacity), 1) << c.path;
    EXPECT_EQ(size, c.expected.size()) << c.path;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(own), size), c.expected) << c.path;
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(FileAccess, DamagedArchivesAreRefusedNotReadPastTheirEnd) {
  // A count larger than the file can hold: the archive is refused whole.
  std::string bad(4, '\0');
  uint32_t count = 1000 ^ kArchiveCountMask;
  std::memcpy(bad.data(), &count, 4);
  dir.write("arc0.dat", bad + std::string(30, 'x'));
  loadArchiveIndex();
  EXPECT_EQ(g_bArchive, 0);
  EXPECT_TRUE(g_mapArchive.empty());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("arc0.dat"), std::string::npos);

  // An archive cut short: its last entry reaches past the end and is not read.
  boxes.clear();
  writeArc("arc0.dat", {{"ok.txt", "fine"}, {"cut.bin", std::string(40, 'c')}});
  std::string whole = TempDir::read(dir.file("arc0.dat"));
  dir.write("arc0.dat", whole.substr(0, whole.size() - 5));
  loadArchiveIndex();
  EXPECT_EQ(load("ok.txt"), "fine");
  EXPECT_EQ(load("cut.bin"), std::nullopt);
  EXPECT_FALSE(boxes.empty());
  EXPECT_NE(boxes[0].find("cut.bin"), std::string::npos);

  // A record whose offset lies far past the end is dropped from the index; the file it names is
  // the archive's, lost with it, not one of the folder.
  boxes.clear();
  clearFileIndexes();
  writeArc("arc0.dat", {{"far.bin", "far"}});
  std::string arc = TempDir::read(dir.file("arc0.dat"));
  arc[4 + 9 + 2] ^= 0x40;  // offset byte 2: 4 MiB further
  dir.write("arc0.dat", arc);
  dir.write("far.bin", "disk copy");
  loadArchiveIndex();
  EXPECT_TRUE(g_mapArchive.empty());
  EXPECT_EQ(load("far.bin"), std::nullopt);
}

// One damaged archive, one box: its index is reported when read, and each file it lost (listed
// past its end, or reaching past it) then fails with a line in the log alone, without being looked
// for in the folder. Files it does not hold are found or reported as before.
TEST_F(FileAccess, WhatADamagedArchiveLostIsLoggedNotBoxedNorLookedForOnDisk) {
  g_szSaveDir.clear();
  writeArc("arc0.dat", {{"keep.txt", "kept"}, {"far.bin", "far"}, {"near.bin", std::string(40, 'n')}});
  std::string arc = TempDir::read(dir.file("arc0.dat"));
  arc[4 + kArchiveRecordSize + 9 + 2] ^= 0x40;  // far.bin's offset: 4 MiB further
  dir.write("arc0.dat", arc.substr(0, arc.size() - 5));  // near.bin, the last, loses 5 bytes
  for (const char* loose : {"far.bin", "near.bin", "loose.txt"}) dir.write(loose, "disk copy");
  loadArchiveIndex();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("arc0.dat アーカイブの項目が壊れています(loadArchiveIndex)"), std::string::npos) << boxes[0];

  const std::string damaged = "アーカイブの項目が壊れています";
  struct Case {
    const char* path;
    std::optional<std::string> read;  // nullopt: the read fails
    int lost;
    std::string box;  // the one box of loadFile's failure; empty: none
    std::string logged;  // loadFile's line in the log
  } cases[] = {
      {"far.bin", std::nullopt, 1, "", std::string("far.bin ") + damaged + "(loadFile)"},
      {"near.bin", std::nullopt, 1, "", std::string("near.bin ") + damaged + "(loadFile)"},
      {"keep.txt", "kept", 0, "", ""},
      {"loose.txt", "disk copy", 0, "", ""},
      {"none.png", std::nullopt, 0, "none.png No such file or directory(loadFile)", "none.png No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    boxes.clear();
    EXPECT_EQ(load(c.path), c.read);
    EXPECT_EQ(gameFileLost(c.path), c.lost);
    EXPECT_EQ(gameFileExists(c.path), c.read ? 1 : 0);
    std::string text;
    EXPECT_EQ(loadFileString(c.path, text), c.read ? 1 : 0);
    uint32_t size = 0;
    uint64_t key = 0;
    EXPECT_EQ(openFile(c.path, &size, &key) != nullptr, c.read.has_value());
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty()) << boxes[0];
    } else {
      ASSERT_EQ(boxes.size(), 3u) << "loadFile, loadFileString and openFile report";
      EXPECT_EQ(boxes[0], c.box);
    }
    const std::string log = TempDir::read(dir.file("Information.txt"));
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
}

TEST_F(FileAccess, OpenFileGivesAStreamAtTheFirstByteWithSizeAndKey) {
  writeArc("arc0.dat", {{"first.bin", "11111"}, {"second.bin", "2222222", false}});
  dir.write("disk.bin", "disk!");
  loadArchiveIndex();
  struct Case {
    const char* path;
    uint32_t asked;
    std::string expected;
    uint64_t key;
  } cases[] = {{"second.bin", 0, "2222222", crc64String("second.bin")},
               {"second.bin", 3, "222", crc64String("second.bin")},
               {"disk.bin", 0, "disk!", 0}};
  for (const auto& c : cases) {
    uint32_t size = c.asked;
    uint64_t key = 123;
    FilePtr f = openFile(c.path, &size, &key);
    ASSERT_TRUE(f) << c.path;
    EXPECT_EQ(key, c.key);
    ASSERT_EQ(size, c.expected.size());
    std::string got(size, '\0');
    EXPECT_EQ(std::fread(got.data(), 1, size, f.get()), size);
    EXPECT_EQ(got, c.expected);
  }
}

// One failure, one report, with the reason of the failure itself: a box's own event loop changes
// errno (as the desktop's does), so a reason read after the first report would be another's.
TEST_F(FileAccess, AFileThatCannotBeOpenedIsOneReportWithTheTrueReason) {
  platform::setMessageBoxProvider([this](const platform::MessageBoxRequest& r) {
    boxes.push_back(r.text);
    errno = EAGAIN;
    return platform::kBoxOk;
  });
  writeArc("arc0.dat", {{"gone.txt", "in the archive"}});
  writeArc("arc1.dat", {{"cut.txt", std::string(64, 'c')}});
  loadArchiveIndex();
  ASSERT_TRUE(std::filesystem::remove(dir.file("arc0.dat")));
  std::string arc1 = TempDir::read(dir.file("arc1.dat"));
  dir.write("arc1.dat", arc1.substr(0, arc1.size() - 8));
  const std::string missing = "No such file or directory", damaged = "アーカイブの項目が壊れています";
  struct Case {
    const char* path;
    std::string loadFileReport, openFileReport;
  } cases[] = {
      {"none.png", "none.png " + missing + "(loadFile)", g_szBaseDir + "none.png " + missing + "(openFile3)"},
      {"gone.txt", "gone.txt " + missing + "(loadFile)", "gone.txt " + missing + "(openFile1)"},
      {"cut.txt", "cut.txt " + damaged + "(loadFile)", "cut.txt " + damaged + "(openFile1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    boxes.clear();
    EXPECT_EQ(load(c.path), std::nullopt);
    EXPECT_EQ(boxes, std::vector<std::string>{c.loadFileReport});
    std::string s = "keep";
    EXPECT_EQ(loadFileString(c.path, s), 0);
    uint32_t size = 0;
    uint64_t key = 0;
    EXPECT_EQ(openFile(c.path, &size, &key), nullptr);
    EXPECT_EQ(boxes, (std::vector<std::string>{c.loadFileReport, c.openFileReport, c.openFileReport}));
  }
}

// An empty file read into no buffer is reported as empty (read whole or a first part of it); into a
// buffer that exists it reads as no bytes.
TEST_F(FileAccess, EmptyFileIntoNoBufferIsReportedAsEmpty) {
  dir.write("empty.txt", "");
  const std::vector<std::string> report{"empty.txt ファイルが空です(loadFile)"};
  for (uint32_t wanted : {0u, 44u}) {
    boxes.clear();
    EXPECT_EQ(load("empty.txt", wanted), std::nullopt);
    EXPECT_EQ(boxes, report) << wanted;
    EXPECT_EQ(own, nullptr);
    EXPECT_EQ(ownCapacity, 0u);
  }
  boxes.clear();
  dir.write("one.txt", "1");
  EXPECT_EQ(load("one.txt"), "1");
  EXPECT_EQ(load("empty.txt"), "");  // a buffer exists now
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(FileAccess, SharedBufferGrowsOnlyAndIsFoundByPlugins) {
  dir.write("big.bin", std::string(3000, 'b'));
  dir.write("small.bin", "s");
  uint32_t size = 0;
  ASSERT_EQ(loadFile("big.bin", &g_pFileMemory, &size, &g_nFileMemorySize), 1);
  EXPECT_GE(g_nFileMemorySize, 3000u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(g_pFileMemory) % 16, 0u);
  uint8_t* first = g_pFileMemory;
  uint32_t capacity = g_nFileMemorySize;
  size = 0;
  ASSERT_EQ(loadFile("small.bin", &g_pFileMemory, &size, &g_nFileMemorySize), 1);
  EXPECT_EQ(g_pFileMemory, first);
  EXPECT_EQ(g_nFileMemorySize, capacity);
  EXPECT_EQ(g_pFileMemory[0], 's');
  uint8_t** buffer = nullptr;
  uint32_t* cap = nullptr;
  getFileMemory(&buffer, &cap);
  EXPECT_EQ(buffer, &g_pFileMemory);
  EXPECT_EQ(cap, &g_nFileMemorySize);
  getFileMemory(nullptr, &cap);  // either pointer may be null
}

TEST_F(FileAccess, ClearFileIndexesEmptiesBothMaps) {
  writeArc("arc0.dat", {{"a", "1"}});
  loadArchiveIndex();
  g_mapScriptIndex[1] = ArchiveEntry{};
  clearFileIndexes();
  EXPECT_TRUE(g_mapArchive.empty());
  EXPECT_TRUE(g_mapScriptIndex.empty());
}

}  // namespace
