// The Launcher program run as a process from a game folder made at test time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "image/image.h"
#include "launcher/launcher_archive.h"
#include "launcher/launcher_startup.h"
#include "launcher/launcher_state.h"
#include "launcher_fixture.h"
#include "launcher/layout_table.h"
#include "platform/os/path.h"
#include "platform/os/process.h"
#include "platform/os/text_encoding.h"
#include "platform/window/instance_registry.h"
#include "platform/window/message_pump.h"
#include "support/process.h"

namespace {

// The launcher linked into a game folder (the program folder is the folder it was started from).
ProcessResult runLauncherIn(const TempDir& game, int timeoutMs) {
  const auto link = game.path() / "Launcher";
  if (!std::filesystem::exists(link)) std::filesystem::create_symlink(std::string(ENGINE_BIN_DIR) + "/Launcher", link);
  ProcessResult r = runProcess(link.string(), {}, timeoutMs);
  r.errors = platform::utf8ToSjis(r.errors).value_or("(not Shift-JIS)");
  return r;
}

TEST(LauncherProgram, WithoutItsTableItEndsAfterAReport) {
  TempDir game;
  ProcessResult r = runLauncherIn(game, 30000);
  EXPECT_EQ(r.exitCode, 0);
  const std::string report = "Launcher/Launcher.csv:";
  EXPECT_NE(r.errors.find(report), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find("(loadFile0)"), std::string::npos) << r.errors;
  // Reports are kept in the log beside the program as well.
  EXPECT_NE(TempDir::read(game.file("Information.txt")).find("(loadFile0)"), std::string::npos);
}

// Where the log cannot be made (a folder holds its name), the report is still boxed and the lost
// log is said once on standard error, where the user who started the launcher looks.
TEST(LauncherProgram, ALogThatCannotBeMadeIsSaidOnStandardError) {
  TempDir game;
  std::filesystem::create_directories(game.path() / "Information.txt");
  ProcessResult r = runLauncherIn(game, 30000);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.errors.find("[Error] Launcher/Launcher.csv:"), std::string::npos) << r.errors;
  const std::string said = "Information.txt に書き込めませんでした。ここから後の記録は欠けています(Is a directory)\n";
  const size_t at = r.errors.find(said);
  EXPECT_NE(at, std::string::npos) << r.errors;
  EXPECT_EQ(r.errors.find(said, at + 1), std::string::npos) << "said more than once\n" << r.errors;
}

class LauncherSecondStart : public LauncherTest {};

TEST_F(LauncherSecondStart, ASecondProgramBringsTheRunningLauncherToTheFront) {
  // This test's launcher holds the class where the programs it starts look for it.
  TempDir game;
  platform::setRegistryScope(startedProgramScope());
  platform::setRegistryGame(game.path().string());  // as if it ran from the game's folder
  writeLayout(",100,60\n");
  ASSERT_TRUE(launcher::startLauncher());
  platform::showWindow(launcher::g_hLauncherWnd, SW_MINIMIZE);
  ASSERT_TRUE(platform::isIconic(launcher::g_hLauncherWnd));
  // Loose files in "launcher/": the program "Launcher" holds the name in its own case.
  game.write("launcher/Launcher.csv", ",100,60\nbtn,x,0,0,,1\n");
  // Without a running launcher it would open its window and wait for a click until killed.
  ProcessResult second = runLauncherIn(game, 20000);
  EXPECT_EQ(second.exitCode, 0) << second.errors;
  EXPECT_FALSE(std::filesystem::exists(game.path() / "Information.txt")) << second.errors;
  platform::Message msg;
  platform::peekMessage(msg, false);  // answers the other program's request
  EXPECT_FALSE(platform::isIconic(launcher::g_hLauncherWnd));
  platform::setRegistryGame("");
}

}  // namespace

namespace {

// The demo's launcher page as the build packs it beside the programs.
TEST_F(LauncherSecondStart, TheDemoShipsALauncherPageThatLoads) {
  launcher::g_szLauncherDir = std::string(ENGINE_BIN_DIR) + "/";
  platform::setProgramPath((launcher::g_szLauncherDir + "Launcher").c_str());
  std::filesystem::current_path(ENGINE_BIN_DIR);
  launcher::readLauncherIndex();
  ASSERT_EQ(launcher::g_bLauncherIndex, 1);
  std::vector<launcher::LayoutRow> rows;
  ASSERT_EQ(launcher::loadLauncherCsv("Launcher/Launcher.csv", rows, ',', 6), 1);
  ASSERT_GE(rows.size(), 2u);
  int pictures = 0, buttons = 0;
  for (const launcher::LayoutRow& row : rows) {
    if (row[0] == "img") {
      Image* image = launcher::loadLauncherImage(row[1].c_str());
      EXPECT_NE(image, nullptr) << row[1];
      freeImage(&image);
      ++pictures;
    } else if (row[0] == "btn") {
      if (!row[4].empty()) {
        EXPECT_TRUE(platform::shellTargetExists(row[4])) << row[4];
      }
      ++buttons;
    }
  }
  EXPECT_GE(pictures, 3);
  EXPECT_GE(buttons, 3);
  EXPECT_TRUE(reports().empty()) << reports()[0];
}

}  // namespace
