// The system report file: rewritten whole, the expected lines in order, the free-memory figure.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/error_log.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "core/system_report.h"
#include "platform/os/memory_modules.h"
#include "platform/os/repeat_fold.h"
#include "support/box_recorder.h"
#include "support/smbios_tables.h"
#include "support/temp_dir.h"

TEST(SystemReport, RewritesTheFileWithTheMachineLines) {
  TempDir dir;
  g_szSaveDir = dir.path().string() + "/";
  g_szBaseDir = g_szSaveDir;
  dir.write("Information.txt", "old error line\n");
  g_nFreeMemoryMB = 0;
  ASSERT_EQ(writeSystemReport(), 0);
  std::string report = TempDir::read(dir.file("Information.txt"));
  EXPECT_EQ(report.find("old error line"), std::string::npos);
  const char* lines[] = {"Cwd: /", "Model : ", "OS : ", "CPU : ", "\tPC", "Memoy : "};
  size_t at = 0;
  for (const char* l : lines) {
    size_t pos = report.find(l, at);
    EXPECT_NE(pos, std::string::npos) << l << "\n" << report;
    if (pos != std::string::npos) at = pos;
  }
  EXPECT_NE(report.find(" 64bit ("), std::string::npos);
  EXPECT_GT(g_nFreeMemoryMB, 0);
  // Appended lines follow the report.
  appendInformation("Line %d\n", 7);
  EXPECT_NE(TempDir::read(dir.file("Information.txt")).find("Memoy : "), std::string::npos);
  EXPECT_EQ(TempDir::read(dir.file("Information.txt")).substr(TempDir::read(dir.file("Information.txt")).size() - 7),
            "Line 7\n");
  g_szSaveDir.clear();
  g_szBaseDir.clear();
}

TEST(SystemReport, SaveFolderIsCreatedAndAnUnwritableOneIsSkipped) {
  TempDir dir;
  g_szBaseDir = dir.path().string() + "/";
  g_szSaveDir = g_szBaseDir + "save/game/";
  ASSERT_EQ(writeSystemReport(), 0);
  EXPECT_FALSE(TempDir::read(dir.file("save/game/Information.txt")).empty());
  dir.write("blocker", "x");
  g_szSaveDir = g_szBaseDir + "blocker/sub/";
  EXPECT_EQ(writeSystemReport(), -1);
  g_szSaveDir.clear();
  g_szBaseDir.clear();
}

// The Documents save folder is written with '\\' and in Shift-JIS: the report, the lines appended to
// it and the error log all land in the one folder the platform layer makes of it.
TEST(SystemReport, DocumentsStyleFolderIsTheErrorLogsFolder) {
  TempDir dir;
  BoxRecorder boxes;
  g_szBaseDir = dir.path().string() + "/";
  g_szSaveDir = g_szBaseDir + "Maker\\\x83\x5C\x83\x74\x83\x67\\";  // Maker\ソフト\ (0x5C trail bytes)
  ASSERT_EQ(writeSystemReport(), 0);
  appendInformation("Appended %d\n", 3);
  showErrorBox("logged");
  const std::filesystem::path folder = dir.path() / "Maker" / "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88";
  const std::string report = TempDir::read((folder / "Information.txt").string());
  EXPECT_NE(report.find("Memoy : "), std::string::npos) << report;
  EXPECT_NE(report.find("Appended 3\n"), std::string::npos);
  EXPECT_NE(report.find("logged"), std::string::npos);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();
  g_szSaveDir.clear();
  g_szBaseDir.clear();
}

// The memory lines stand between the processor's lines and "Memoy", one per installed module as the
// firmware's table lists it, its speed left out where the table gives none; no table, no line.
TEST(SystemReport, OneMemoryLinePerInstalledModule) {
  TempDir dir;
  g_szBaseDir = dir.path().string() + "/";
  g_szSaveDir.clear();
  auto module = [](uint16_t size, uint16_t speed) {
    smbios::MemoryDevice d;
    d.size = size;
    d.speed = speed;
    return smbios::memoryDevice(d);
  };
  const std::string first = module(8192, 3200), second = module(16384, 2666), end = smbios::endOfTable();
  struct Case {
    const char* name;
    const char* table;  // null: no table file
    std::string bytes;
    const char* lines;
  };
  const Case cases[] = {
      {"one module", "DMI", first + end, "RAM : 8192MB / 3200MHz\n"},
      {"two modules", "DMI", first + second + end, "RAM : 8192MB / 3200MHz\nRAM : 16384MB / 2666MHz\n"},
      {"an empty slot", "DMI", first + module(0, 0) + second + end,
       "RAM : 8192MB / 3200MHz\nRAM : 16384MB / 2666MHz\n"},
      {"no speed", "DMI", module(4096, 0) + end, "RAM : 4096MB\n"},
      {"a cut table", "DMI", first + second.substr(0, 0x20), "RAM : 8192MB / 3200MHz\n"},
      {"strings that run off the end", "DMI", first + second.substr(0, second.size() - 2),
       "RAM : 8192MB / 3200MHz\n"},
      {"an empty table", "DMI", "", ""},
      {"no table", nullptr, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::setSmbiosTablePath(c.table ? dir.write(c.table, c.bytes) : dir.file("missing"));
    ASSERT_EQ(writeSystemReport(), 0);
    const std::string report = TempDir::read(dir.file("Information.txt"));
    const size_t cores = report.find("\n\tPC"), memory = report.find("Memoy : ");
    ASSERT_NE(cores, std::string::npos) << report;
    ASSERT_NE(memory, std::string::npos) << report;
    const size_t after = report.find('\n', cores + 1) + 1;
    ASSERT_LE(after, memory) << report;
    EXPECT_EQ(report.substr(after, memory - after), c.lines) << report;
  }
  platform::setSmbiosTablePath("");
  g_szBaseDir.clear();
}

TEST(SystemReport, ColourDepthFromTheColourCount) {
  struct Case {
    uint64_t colours;
    int bits;
  } cases[] = {{4294967296ull, 32}, {16777216, 24}, {65536, 16}, {256, 8}, {1, 0}, {0, 0}, {3, 1}};
  for (const Case& c : cases) EXPECT_EQ(colorDepthFromCount(c.colours), c.bits) << c.colours;
}

// The report made anew at each screen takes the error reports logged before with it: one that comes
// again is written whole in the new file, not only counted under a report that is gone.
TEST(SystemReport, AReportLoggedBeforeIsWrittenWholeAgainAfterIt) {
  TempDir dir;
  BoxRecorder boxes;
  g_szBaseDir = dir.path().string() + "/";
  g_szSaveDir.clear();
  for (int i = 0; i < 3; ++i) showErrorBox("before the screen");
  ASSERT_EQ(writeSystemReport(), 0);
  showErrorBox("before the screen");
  const std::string report = TempDir::read(dir.file("Information.txt"));
  EXPECT_NE(report.find("Memoy : "), std::string::npos) << report;
  EXPECT_NE(report.find("before the screen\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("(the report above"), std::string::npos) << report;
  g_szBaseDir.clear();
}

// The log made anew at a screen keeps the run's reports: those logged before (an archive found
// damaged at start, a first screen's) follow the machine's lines again, with their count lines (one
// still owed too) and in their order, at every screen; an earlier run's lines do not come back.
TEST(SystemReport, TheRunsReportsFollowTheMachineLinesAgain) {
  TempDir dir;
  BoxRecorder boxes;
  g_szBaseDir = dir.path().string() + "/";
  g_szSaveDir.clear();
  dir.write("Information.txt", "a line of an earlier run\n");
  startErrorLogRun();
  showErrorBox("first");
  showErrorBox("first");
  showErrorBox("second");
  showErrorBox("second");  // its count is still owed when the screen comes
  const std::string reports =
      "first\n" + platform::repeatCountLine(1) + "\nsecond\n" + platform::repeatCountLine(1) + "\n";
  for (int screen = 1; screen <= 2; ++screen) {
    SCOPED_TRACE(screen);
    ASSERT_EQ(writeSystemReport(), 0);
    const std::string report = TempDir::read(dir.file("Information.txt"));
    EXPECT_EQ(report.find("a line of an earlier run"), std::string::npos) << report;
    const size_t machine = report.find("Memoy : "), first = report.find("first\n");
    ASSERT_NE(first, std::string::npos) << report;
    EXPECT_LT(machine, first) << report;
    EXPECT_EQ(report.substr(first), reports) << report;
  }
  g_szBaseDir.clear();
}
