// What a player read in one run is read in the next: the demo keeps its read flags at its ends (a
// signal's and a window taken away's too), so Tab in a new run skips the pages read before and stops
// at the first page not read.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/file_access.h"
#include "player_harness.h"
#include "savedata/data_container.h"
#include "support/read_flag_blocks.h"

namespace {

using namespace demo;

class PlayerReadFlags : public DemoTest {
 protected:
  // The text blocks that save/already.dat marks read; -1 when it cannot be read.
  int readBlocks() const { return readFlagBlocks(demo->folder().file("save/already.dat")); }
  // The question that the quit asks, answered with はい: the game ends.
  void answerQuitYes() {
    ASSERT_TRUE(demo->waitMark("quit?")) << demo->game().output();
    demo->click(kCentreX, kYesRow);
    ASSERT_EQ(demo->game().waitForEnd(), 0) << demo->game().output();
  }
};

TEST_F(PlayerReadFlags, PagesReadBeforeTheCloseBoxOrTheTitlesQuitAreSkippedInTheNextRun) {
  // Three pages (the first text's two waits and the second text), then the window's close box.
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  ASSERT_TRUE(demo->nextPage(2)) << demo->game().output();
  ASSERT_TRUE(demo->nextPage(3)) << demo->game().output();
  demo->screen().moveTo(kPageX, kPageY);
  demo->screen().key("alt+F4");
  ASSERT_NO_FATAL_FAILURE(answerQuitYes());
  const int readFirst = readBlocks();
  ASSERT_GE(readFirst, 2) << "save/already.dat holds no read pages";

  // A new run: Tab on the first page skips what was read and stops at the first page not read,
  // which waits for the player.
  ASSERT_TRUE(demo->restart()) << demo->failure();
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  demo->screen().moveTo(kPageX, kPageY);
  demo->screen().key("Tab");
  ASSERT_TRUE(demo->waitMark("page 4")) << "Tab skipped nothing\n" << demo->game().output();
  EXPECT_FALSE(demo->waitMark("page 5", 3000)) << "skip ran past a page not read\n" << demo->game().output();

  // One more page, then the menu's タイトルへ and the title's 終了: the flags are written again,
  // with the two pages read in this run.
  ASSERT_TRUE(demo->nextPage(5)) << demo->game().output();
  ASSERT_TRUE(demo->leaveToTitle()) << demo->game().output();
  demo->click(kCentreX, kTitleRows[3]);
  ASSERT_NO_FATAL_FAILURE(answerQuitYes());
  EXPECT_EQ(readBlocks(), readFirst + 2);
}

// The first run of a fresh game, ended four pages in by a signal, as a log-out or a shutdown ends it
// (SIGTERM) or a closed terminal or remote session (SIGHUP), with no end of the script run: the demo
// keeps its read flags from the story's start, so the engine writes them with the settings at the
// signal's end, and Tab in the next run skips the four pages.
class PlayerReadFlagsAtASignal : public PlayerReadFlags, public testing::WithParamInterface<int> {};

TEST_P(PlayerReadFlagsAtASignal, PagesReadBeforeASignalEndsTheGameAreSkippedInTheNextRun) {
  const int sig = GetParam();
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  for (int page = 2; page <= 4; ++page) ASSERT_TRUE(demo->nextPage(page)) << demo->game().output();
  // Whatever wrote the settings before, the end writes them again.
  const std::string settings = demo->folder().file("save/setting.dat");
  std::filesystem::remove(settings);
  kill(demo->game().pid(), sig);
  ASSERT_EQ(demo->game().waitForEnd(), 128 + sig) << demo->game().output();
  uint8_t* buffer = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(loadDataZlib(settings.c_str(), 1, &buffer, &length), 0) << "the settings were not written";
  freeMemory(buffer);
  // The text blocks of the four pages (the first text's two waits are one block).
  EXPECT_GE(readBlocks(), 3) << "save/already.dat holds no read pages";

  ASSERT_TRUE(demo->restart()) << demo->failure();
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  demo->screen().moveTo(kPageX, kPageY);
  demo->screen().key("Tab");
  ASSERT_TRUE(demo->waitMark("page 5")) << "Tab skipped nothing\n" << demo->game().output();
  EXPECT_FALSE(demo->waitMark("page 6", 3000)) << "skip ran past a page not read\n" << demo->game().output();
}

// The game window taken away by another program (xdotool's windowclose destroys it) four pages in:
// nobody can be asked to quit, so the game ends as at a signal, and what was read is kept all the same.
TEST_F(PlayerReadFlags, PagesReadBeforeTheWindowIsTakenAwayAreKept) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  for (int page = 2; page <= 4; ++page) ASSERT_TRUE(demo->nextPage(page)) << demo->game().output();
  const std::string settings = demo->folder().file("save/setting.dat");
  std::filesystem::remove(settings);
  const unsigned long window = demo->x().waitForWindow("^Amberwick");
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(demo->x().xdotool({"windowclose", std::to_string(window)}));
  ASSERT_EQ(demo->game().waitForEnd(), 1) << demo->game().output();
  uint8_t* buffer = nullptr;
  uint32_t length = 0;
  EXPECT_EQ(loadDataZlib(settings.c_str(), 1, &buffer, &length), 0) << "the settings were not written";
  freeMemory(buffer);
  EXPECT_GE(readBlocks(), 3) << "save/already.dat holds no read pages";
}

INSTANTIATE_TEST_SUITE_P(LogOutAndHangUp, PlayerReadFlagsAtASignal, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
