// The system report file: rewritten whole, the expected lines in order, the free-memory figure.
#include <gtest/gtest.h>

#include "core/error_report.h"
#include "core/file_access.h"
#include "core/system_report.h"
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

TEST(SystemReport, ColourDepthFromTheColourCount) {
  struct Case {
    uint64_t colours;
    int bits;
  } cases[] = {{4294967296ull, 32}, {16777216, 24}, {65536, 16}, {256, 8}, {1, 0}, {0, 0}, {3, 1}};
  for (const Case& c : cases) EXPECT_EQ(colorDepthFromCount(c.colours), c.bits) << c.colours;
}
