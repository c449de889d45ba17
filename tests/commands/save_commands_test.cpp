// The save-slot queries and the thumbnail: slot existence and deletion, the newest slot, slot
// times, protection flags, and the screenshot writer's argument checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/paths.h"
#include "display/screen_modes.h"
#include "image/image.h"
#include "platform/os/system_facts.h"
#include "savedata/save_files.h"
#include "savedata/settings_store.h"
#include "script_runtime/variables.h"
#include "sprite/sprite_slots.h"
#include "support/box_recorder.h"
#include "support/command_runner.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs the save-slot and screenshot commands on files in a temporary folder and reads their
// answers from script variables. The fixture points g_szSaveFolder at that folder, slot() creates
// slot files there, age() dates them, and intResult() runs a command and returns the number it
// stored. Error boxes gather in boxes_, which lets a test tell a reported failure from one shown
// only in the result.
class SaveCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    g_szSaveFolder = dir_.path().string() + "/save/";
    fs::create_directories(g_szSaveFolder);
  }
  void TearDown() override {
    // The screenshot is a global image and would otherwise stay on for the tests that follow.
    freeImage(&g_pScreenShot);
    resetSettings();
    g_szSaveFolder.clear();
  }
  // Writes a one-byte slot file and returns its path; the number is padded to three digits, so
  // slot(7) is save007.dat.
  std::string slot(int n, const char* ext = "dat") {
    char name[32];
    std::snprintf(name, sizeof name, "save%03d.%s", n, ext);
    return dir_.write("save/" + std::string(name), "x");
  }
  // Sets a file's last-write time to base + seconds.
  static void age(const std::string& path, int seconds) {
    // The base is taken once for all calls, so two files aged by 50 get the same time exactly. A
    // fresh now() in each call would break the tie the newest-slot test needs.
    static const fs::file_time_type base = fs::file_time_type::clock::now();
    fs::last_write_time(path, base + std::chrono::seconds(seconds));
  }
  int intResult(const std::string& command, const std::string& args) {
    // A marker no command here returns: if nothing is stored, the test sees 12345 and not the
    // answer of the call before.
    g_aIntVar[9] = 12345;
    runCommand(command, args + ", %9");
    return g_aIntVar[9];
  }

  TempDir dir_;
  BoxRecorder boxes_;
};

TEST_F(SaveCommands, ExistAndDeleteTakeOnlyFiles) {
  slot(7);
  fs::create_directories(g_szSaveFolder + "save008.dat");
  // The second argument picks the set of slots: 1 the .dat files, 0 the .txt files.
  EXPECT_EQ(intResult("existSave", "7, 1"), 1);
  EXPECT_EQ(intResult("existSave", "7, 0"), 0) << "save007.txt";
  EXPECT_EQ(intResult("existSave", "8, 1"), 0) << "a folder named like the slot";
  EXPECT_EQ(intResult("deleteSave", "8, 1"), 0);
  EXPECT_TRUE(fs::is_directory(g_szSaveFolder + "save008.dat"));
  EXPECT_EQ(intResult("deleteSave", "7, 1"), 1);
  EXPECT_EQ(intResult("existSave", "7, 1"), 0);
  EXPECT_EQ(intResult("deleteSave", "7, 1"), 0);
  EXPECT_TRUE(boxes_.texts.empty()) << "missing files show only in the results";
}

TEST_F(SaveCommands, TheNewestSlotKeepsTheLowerNumberOnATie) {
  EXPECT_EQ(intResult("getSaveNew", "0, 9, 1"), -1) << "no slot saved";
  age(slot(1), 10);
  // Slots 3 and 5 tie at 50 seconds. From 0 to 9 the lower one, 3, wins; from 4 on, 3 is out of
  // range and 5 beats 8 with its 20. Text slot 6 is newer than all of them but counts only when
  // the last argument is 0.
  age(slot(3), 50);
  age(slot(5), 50);
  age(slot(8), 20);
  age(slot(6, "txt"), 90);
  EXPECT_EQ(intResult("getSaveNew", "0, 9, 1"), 3);
  EXPECT_EQ(intResult("getSaveNew", "4, 9, 1"), 5);
  EXPECT_EQ(intResult("getSaveNew", "0, 9, 0"), 6) << "the text slots are another set";
  EXPECT_EQ(intResult("getSaveNew", "9, 0, 1"), -1) << "last below first tests nothing";
  // The range holds only slot 6, which exists as text alone.
  EXPECT_EQ(intResult("getSaveNew", "6, 7, 1"), -1);
}

TEST_F(SaveCommands, SaveTimesAreLocalCalendarTexts) {
  auto expected = [](int64_t seconds) {
    int t[6] = {};
    EXPECT_TRUE(platform::localTimeOf(seconds, t));
    char text[64];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", t[0], t[1], t[2], t[3], t[4], t[5]);
    return std::string(text);
  };
  runCommand("getSaveTime", "42, 1, $5");
  EXPECT_EQ(g_aStringVar[5], expected(0)) << "a missing slot gives the start of 1970 in local time";

  const std::string path = slot(2);
  // A time in the past, so a command that gave the current time would fail.
  age(path, -1000);
  const int64_t seconds = int64_t(getFileTimeSec(path.c_str()));
  ASSERT_GT(seconds, 0);
  runCommand("getSaveTime", "2, 1, $5");
  EXPECT_EQ(g_aStringVar[5], expected(seconds));
}

TEST_F(SaveCommands, ProtectFlagsSetClearAndToggle) {
  // Mode 1 sets, 0 clears and other values toggle, so the order of the steps matters: slot 4 is on
  // after its third step, and modes 2, 2 and 7 then give 0, 1, 0. Slot 99 starts clear, so -1
  // turns it on.
  struct Step {
    int slot, mode, flag;
  } steps[] = {{4, 1, 1}, {4, 0, 0}, {4, 1, 1}, {4, 2, 0}, {4, 2, 1}, {4, 7, 0}, {99, -1, 1}, {0, 1, 1}};
  for (const Step& s : steps) {
    runCommand("setSaveProtect", std::to_string(s.slot) + ", " + std::to_string(s.mode));
    EXPECT_EQ(intResult("getSaveProtect", std::to_string(s.slot)), s.flag) << s.slot << " mode " << s.mode;
  }
  // Slots outside the table are ignored and read as 0.
  runCommand("setSaveProtect", "100, 1");
  runCommand("setSaveProtect", "-1, 1");
  EXPECT_EQ(intResult("getSaveProtect", "100"), 0);
  EXPECT_EQ(intResult("getSaveProtect", "-1"), 0);
  // No step touched this flag, so a nonzero value would mean that a write landed in the wrong
  // place.
  EXPECT_EQ(g_abySaveProtect[98], 0);
}

TEST_F(SaveCommands, ScreenshotArgumentsAreReportedAndReplaced) {
  const std::string png = dir_.file("shot.png"), bmp = dir_.file("shot.bmp"), none = dir_.file("none.png");
  runCommand("saveScreenShot", "'" + none + "', 1, 0, 9, 0");
  EXPECT_TRUE(boxes_.saw("スクリーンショットがありません"));
  EXPECT_FALSE(fs::exists(none));

  g_nBaseWidth = 64;
  g_nBaseHeight = 48;
  runCommand("setScreenShot", "32, 24");
  ASSERT_NE(g_pScreenShot, nullptr);
  EXPECT_EQ(g_pScreenShot->width, 32);
  EXPECT_EQ(g_pScreenShot->height, 24);

  // saw() searches every text gathered so far, so the earlier box has to go before the new ones
  // are counted.
  boxes_.texts.clear();
  // After the path come format, depth, compression and PNG option. Depth 16, compression 12 and
  // option 3 are each refused with a box of their own, yet the file is still written.
  runCommand("saveScreenShot", "'" + png + "', 1, 16, 12, 3");
  ASSERT_EQ(boxes_.texts.size(), 3u);
  EXPECT_TRUE(boxes_.saw("対応していない深度です"));
  EXPECT_TRUE(boxes_.saw("対応していない圧縮値です"));
  EXPECT_TRUE(boxes_.saw("対応していないPNG-OPです"));
  EXPECT_EQ(TempDir::read(png).substr(0, 8), "\x89PNG\r\n\x1a\n") << "written with the replaced values";

  boxes_.texts.clear();
  // 500 and 9 would be refused for a PNG; format 0 does not look at them.
  runCommand("saveScreenShot", "'" + bmp + "', 0, 24, 500, 9");
  EXPECT_TRUE(boxes_.texts.empty()) << "a BMP checks only the depth";
  EXPECT_EQ(TempDir::read(bmp).substr(0, 2), "BM");

  runCommand("saveScreenShot", "'" + dir_.file("q.jpg") + "', 2, 24, 101, 3");
  EXPECT_TRUE(boxes_.saw("対応していない品質値です"));
  EXPECT_TRUE(boxes_.saw("-FMT: 対応していないJPEG-OPです"));

  boxes_.texts.clear();
  runCommand("saveScreenShot", "'" + none + "', 4, 0, 0, 0");
  EXPECT_TRUE(boxes_.saw("4 対応していない画像形式です"));
  EXPECT_FALSE(fs::exists(none)) << "no writer for the format: nothing is written";
}

}  // namespace
