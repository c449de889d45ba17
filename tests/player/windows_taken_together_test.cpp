// Another program destroys the game's window and its menu-bar window together, as a tool that closes
// all of a program's windows does, while the player reads: the game ends at once, as when its window
// alone is taken away, keeping its settings and the pages read, written before any window of its own
// is torn down; on a bare display and under a window manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/file_access.h"
#include "platform/os/text_encoding.h"
#include "player_harness.h"
#include "savedata/data_container.h"
#include "support/demo_folder.h"
#include "support/read_flag_blocks.h"

namespace {

namespace fs = std::filesystem;

// The calls the two preloaded libraries note, in the order the game made them: its calls to SDL about
// its windows (taken_windows) and its writes of the files in save/ (failing_disk, which fails none).
constexpr char kCallLog[] = "calls.log";
// Once this file exists, the next call about a window of the game has every window of it destroyed.
constexpr char kTakeMarker[] = "take";

// The end comes within this of the loss, with room for a loaded machine (the end itself takes some
// hundreds of ms there).
constexpr int kTogetherEndMs = 2000;

// The order the windows go in: as they were made (the game's first), or the newest first.
DemoGame::Environment takingEnvironment(const std::string& order) {
  return [order](const TempDir& folder) {
    const std::string plugins = ENGINE_TEST_PLUGIN_DIR;
    return std::vector<std::string>{"LD_PRELOAD=" + plugins + "/taken_windows.so:" + plugins + "/failing_disk.so",
                                    "TAKEN_WINDOWS_ALL=" + order,
                                    "TAKEN_WINDOWS_AT=1",
                                    "TAKEN_WINDOWS_MARKER=" + folder.file(kTakeMarker),
                                    "TAKEN_WINDOWS_LOG=" + folder.file(kCallLog),
                                    "FAILING_DISK_PATH=" + folder.file("save/"),
                                    "FAILING_DISK_LOG=" + folder.file(kCallLog)};
  };
}

using TogetherParam = std::tuple<DemoGame::Desktop, std::string>;

class PlayerWindowsTakenTogether : public testing::TestWithParam<TogetherParam> {
 protected:
  void SetUp() override {
    if (!kPlayable) GTEST_SKIP() << "played in the normal build";
    demo = std::make_unique<DemoGame>(installDemo, "title", "^Amberwick", 1280, 720,
                                      takingEnvironment(std::get<1>(GetParam())), std::get<0>(GetParam()));
    ASSERT_EQ(demo->failure(), "");
  }
  void TearDown() override {
    if (demo) demo->keepPictureOnFailure();
  }

  // The noted calls from the one the windows went at on.
  std::vector<std::string> callsSinceTaken() const {
    std::stringstream log(TempDir::read(demo->folder().file(kCallLog)));
    std::vector<std::string> calls;
    bool taken = false;
    for (std::string line; std::getline(log, line);) {
      taken = taken || line.ends_with(" taken");
      if (taken) calls.push_back(line);
    }
    return calls;
  }

  std::unique_ptr<DemoGame> demo;
};

// Where in the calls the first one that passes the test is; the calls' end when none does.
size_t firstCall(const std::vector<std::string>& calls, const std::function<bool(const std::string&)>& test) {
  return size_t(std::find_if(calls.begin(), calls.end(), test) - calls.begin());
}

// The whole file's rename onto its place ("rename temporary file").
std::function<bool(const std::string&)> renameOnto(const std::string& file) {
  return [file](const std::string& call) { return call.starts_with("rename ") && call.ends_with(" " + file); };
}

TEST_P(PlayerWindowsTakenTogether, TheGameEndsKeepingWhatWasReadWrittenBeforeAnyWindowIsTornDown) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  for (int page = 2; page <= 4; ++page) ASSERT_TRUE(demo->nextPage(page)) << demo->game().output();
  const std::string settings = demo->folder().file("save/setting.dat");
  fs::remove(settings);
  fs::remove(demo->folder().file("save/already.dat"));
  // The page waits with its mark bobbing: the next frame's call about the window comes at once.
  const int64_t taken = nowMs();
  demo->folder().write(kTakeMarker, "");
  EXPECT_EQ(demo->game().waitForEnd(), 1) << demo->game().output();
  EXPECT_LT(nowMs() - taken, kTogetherEndMs) << "the end waited for something";
  EXPECT_FALSE(demo->game().killedBySignal()) << demo->game().output();
  const std::string line = platform::sjisToUtf8("ウィンドウが他のプログラムに閉じられました (Amberwick 体験版): 終了します");
  EXPECT_NE(demo->game().output().find(line), std::string::npos) << demo->game().output();
  EXPECT_EQ(demo->game().output().find("X Error"), std::string::npos) << demo->game().output();
  uint8_t* buffer = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(loadDataZlib(settings.c_str(), 1, &buffer, &length), 0) << "the settings were not written";
  freeMemory(buffer);
  EXPECT_GE(readFlagBlocks(demo->folder().file("save/already.dat")), 3) << "save/already.dat holds no read pages";

  // Both windows went at one call, and the game wrote both files before it destroyed a window.
  const std::vector<std::string> calls = callsSinceTaken();
  std::string shown;
  for (const std::string& c : calls) shown += c + "\n";
  ASSERT_FALSE(calls.empty()) << "no window was taken away";
  const size_t settingsWritten = firstCall(calls, renameOnto(settings));
  const size_t flagsWritten = firstCall(calls, renameOnto(demo->folder().file("save/already.dat")));
  const size_t tornDown =
      firstCall(calls, [](const std::string& call) { return call.find(" SDL_DestroyWindow ") != std::string::npos; });
  EXPECT_LT(settingsWritten, calls.size()) << shown;
  EXPECT_LT(flagsWritten, calls.size()) << shown;
  EXPECT_LT(settingsWritten, tornDown) << shown;
  EXPECT_LT(flagsWritten, tornDown) << shown;
}

INSTANTIATE_TEST_SUITE_P(Desktops, PlayerWindowsTakenTogether,
                         testing::Combine(testing::Values(DemoGame::Desktop::Bare, DemoGame::Desktop::WithWindowManager),
                                          testing::Values("oldest", "newest")),
                         [](const testing::TestParamInfo<TogetherParam>& info) {
                           const bool bare = std::get<0>(info.param) == DemoGame::Desktop::Bare;
                           return std::string(bare ? "Bare" : "UnderAWindowManager") +
                                  (std::get<1>(info.param) == "newest" ? "NewestFirst" : "GameWindowFirst");
                         });

}  // namespace
