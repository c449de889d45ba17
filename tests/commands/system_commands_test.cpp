// The system commands that reach outside the game (shellExecute's argument checks and result, the
// base folder, existFile2 over archives, disk and high-resolution variants) and the settings setters
// with a further effect (sound groups, screen scale and aspect words).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/archive_writer.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "display/screen_modes.h"
#include "platform/os/path.h"
#include "platform/os/process.h"
#include "savedata/settings_store.h"
#include "script_runtime/variables.h"
#include "sound/sound_channel.h"
#include "support/command_runner.h"
#include "support/temp_dir.h"

namespace {

TEST(ShellExecuteCommand, ChecksItsArgumentsThenReturnsTheShellsResult) {
  std::vector<std::vector<std::string>> starts;
  // The hook takes the place of a real program start: it stores the path in front of the
  // arguments, so one start is one list, and answers 42 for the command to put in its variable. It
  // holds starts by reference.
  platform::setProgramStartHook([&starts](const std::string& path, const std::vector<std::string>& args) {
    starts.push_back(args);
    starts.back().insert(starts.back().begin(), path);
    return 42;
  });
  // Two and four arguments fail the count. The other rows have the right count and one wrong kind
  // each. The last two show that the third must be an integer variable: neither the number 4 nor
  // the string variable $0 will do.
  const struct {
    const char* args;
    const char* message;
  } refused[] = {
      {"'Setting.exe', ''", "引数の数が不正です"},
      {"'Setting.exe', '', %0, %1", "引数の数が不正です"},
      {"12, '', %0", "第一引数が文字列ではありません"},
      {"'Setting.exe', 3, %0", "第二引数が文字列ではありません"},
      {"'Setting.exe', '', 4", "第三引数の数値変数が不正です"},
      {"'Setting.exe', '', $0", "第三引数の数値変数が不正です"},
  };
  for (const auto& r : refused) {
    BoxRecorder boxes;
    // A value that neither the hook (42) nor a failure (2) gives, so a refused call that still
    // wrote its result would show.
    g_aIntVar[0] = -1;
    runCommand("shellExecute", r.args);
    ASSERT_EQ(boxes.texts.size(), 1u) << r.args;
    EXPECT_TRUE(boxes.saw(r.message)) << r.args;
    EXPECT_EQ(g_aIntVar[0], -1);
  }
  EXPECT_TRUE(starts.empty());
  // The quotes keep a and b together as one argument, and the path handed on is the program
  // folder's, with .exe dropped.
  runCommand("shellExecute", "'Setting.exe', '-x \"a b\"', %0");
  EXPECT_EQ(g_aIntVar[0], 42);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0], (std::vector<std::string>{platform::programFolder() + "Setting", "-x", "a b"}));
  // The hook is still installed and would answer 42, so the 2 does not come from it.
  runCommand("shellExecute", "'no-such-file.txt', '', %0");
  EXPECT_EQ(g_aIntVar[0], 2) << "a failure is only seen in the result";
  // The hook refers to the local starts, so it must be gone before the test returns.
  platform::setProgramStartHook(nullptr);
}

TEST(SystemCommands, BaseFolderAndSystemMessage) {
  // The command answers g_szSaveDir, not the process's current folder.
  g_szSaveDir = "/home/user/Documents/maker/game/";
  runCommand("getCurrentDirectory", "$0");
  EXPECT_EQ(g_aStringVar[0], g_szSaveDir);
  g_szSaveDir.clear();
  runCommand("systemMessage");
  EXPECT_STREQ(g_szErrorCmd, "systemMessage");
}

// existFile2: the archive by the name as written, the disk by the name or its high-resolution
// variant, relative to the current folder; folders are no files.
TEST(SystemCommands, ExistFile2AsksTheArchivesAndTheDisk) {
  TempDir game;
  const std::string savedBase = g_szBaseDir;
  const std::string here = platform::currentFolder();
  // The base folder and the current folder both move to the temporary one; the relative names
  // below depend on that.
  g_szBaseDir = game.path().string() + "/";
  ASSERT_TRUE(platform::setCurrentFolder(g_szBaseDir));
  std::FILE* f = std::fopen(game.file("arc0.dat").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(writeArchive(f, {{"bg/packed.png", "x"}}, nullptr));
  std::fclose(f);
  loadArchiveIndex();
  // loose.png has only the plain name, fine.png only the variant under z/, and packed.png is in
  // the archive and under z/. So fine.png is found at scale 2 but not at 1, and loose.png at 2
  // shows the fallback to the plain name.
  game.write("bg/loose.png", "x");
  game.write("z/bg/fine.png", "x");
  game.write("z/bg/packed.png", "x");
  std::filesystem::create_directories(game.path() / "bg" / "folder");
  const struct {
    const char* name;
    float scale;
    int want;
  } cases[] = {
      {"bg/packed.png", 1.0f, 1}, {"bg\\packed.png", 1.0f, 1}, {"bg/loose.png", 1.0f, 1},
      {"bg/none.png", 1.0f, 0},   {"bg/folder", 1.0f, 0},      {"bg/fine.png", 1.0f, 0},
      {"bg/fine.png", 2.0f, 1},   {"bg/packed.png", 2.0f, 1},  {"bg/loose.png", 2.0f, 1},
  };
  for (const auto& c : cases) {
    g_fResolutionScale = c.scale;
    runCommand("existFile2", std::string("'") + c.name + "', %0");
    EXPECT_EQ(g_aIntVar[0], c.want) << c.name << " at scale " << c.scale;
  }
  g_fResolutionScale = 1.0f;
  // The index describes an archive in the temporary folder, so it is dropped before the folders
  // are put back.
  clearFileIndexes();
  platform::setCurrentFolder(here);
  g_szBaseDir = savedBase;
}

TEST(SettingsSetters, VolumesAndMutesReachTheirChannelGroups) {
  resetSettings();
  // Known values in every channel, so that one left alone by the setters below still reads 100 and
  // 1.
  for (SoundChannel& ch : g_aSoundChannel) {
    ch.groupVolume = 100;
    ch.groupMute = 1;
  }
  runCommand("setBgmVolume", "50");
  runCommand("setSeMute", "0.5");  // read as an integer: 0
  runCommand("setVoVolume", "130");  // no range check
  runCommand("setSysSeMute", "7");
  EXPECT_EQ(g_nBgmVolume.load(), 50);
  EXPECT_EQ(g_nSeMute.load(), 0);
  EXPECT_EQ(g_nVoVolume.load(), 130);
  EXPECT_EQ(g_nSysSeMute.load(), 1);
  for (int n = 0; n < kSoundChannelCount; ++n) {
    // Channels 1 and 2 follow the Bgm volume and those from 20 up the Vo volume; channel 5 keeps
    // 100.
    EXPECT_EQ(g_aSoundChannel[n].groupVolume.load(), n == 1 || n == 2 ? 50 : n >= 20 ? 130 : 100) << n;
    EXPECT_EQ(g_aSoundChannel[n].groupMute.load(), n >= 3 && n <= 9 ? 0 : 1) << n;
  }
  // A mute word of 0 silences and 1 lets sound through.
  runCommand("setMasterMute", "0");
  runCommand("setMasterVolume", "80");
  EXPECT_EQ(g_nMasterMute.load(), 0);
  EXPECT_EQ(g_nMasterVolume.load(), 80);
  EXPECT_EQ(g_nBgmVolume.load(), 50) << "the master leaves the groups as they are";
  for (SoundChannel& ch : g_aSoundChannel) EXPECT_EQ(ch.groupFactor.load(), 0) << "muted by the master";
  runCommand("setMasterMute", "1");
  // Channel 1 is a good witness: its own group is not muted, while channels 3 to 9 still have a
  // group mute of 0.
  EXPECT_GT(g_aSoundChannel[1].groupFactor.load(), 0);
  // The reset changes the settings; applying them then carries the values to the channels for
  // later tests.
  resetSettings();
  applySoundSettings();
}

TEST(SettingsSetters, ScreenWordsBeforeTheScreenExists) {
  // The rate is read as a percentage: 1.5 gives 150.
  g_fResolutionScale = 1.5f;
  runCommand("getScreenRate", "%0");
  EXPECT_EQ(g_aIntVar[0], 150);
  g_bAspectSwitch = 1;
  runCommand("getScreenAspect2", "%0");
  EXPECT_EQ(g_aIntVar[0], 1);
  g_bAspectSwitch = 0;
  g_fResolutionScale = 1.0f;
  runCommand("setMultiSample", "4");  // no device yet: nothing to reset
  runCommand("getMultiSample", "%0");
  // Without a device the 4 is not reported back.
  EXPECT_EQ(g_aIntVar[0], 0);
  runCommand("setWallPaper", "'bg/wall.png'");
  EXPECT_STREQ(g_szWallPaper, "bg/wall.png");
  runCommand("getWallPaper", "$1");
  EXPECT_EQ(g_aStringVar[1], "bg/wall.png");
  g_szWallPaper[0] = 0;
}

}  // namespace
