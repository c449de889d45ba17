// Saving and loading in the demo with the mouse: the save screen shows its slots, a page saved into
// the slot the player picks comes back when that slot is loaded, and a slot that holds a save is
// saved over only after the player says so. On disks of other kinds: a save that failed is not
// announced, one whose thumbnail failed says so, and coarse file times tell no good save as failed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "player_harness.h"
#include "savedata/data_container.h"
#include "support/driven_clock.h"

namespace {

using namespace demo;

// From a page of the game: the menu's item, then the save screen in that mode.
void enterSaveScreen(DemoGame& demo, int menuRow, const char* mark) {
  demo.click(kPageX, kPageY, 3);
  ASSERT_TRUE(demo.waitMark("menu")) << demo.game().output();
  demo.click(kCentreX, menuRow);
  ASSERT_TRUE(demo.waitMark(mark)) << demo.game().output();
}

// The programs' clock ten times slower: the question's half second in which it takes no answer lasts
// five, so the two clicks of a double click (or two Enters) fall in it however late a busy machine
// runs xdotool for the second.
constexpr double kSlowRate = 0.1;

class PlayerSaves : public DemoTest {
 protected:
  void SetUp() override {
    startDemo([this](const TempDir&) { return clock.environment(); });
  }
  void openSaveScreen(int menuRow, const char* mark) { enterSaveScreen(*demo, menuRow, mark); }
  // A click on slot 2 asks first (the box comes with いいえ under the pointer): いいえ keeps the
  // screen, the second question's はい goes on. The second click on the slot lies lower in it: at
  // once where いいえ was it would be the second click of a double click, which falls on nothing.
  void answerNoThenYes(const char* question, const char* screenMark) {
    constexpr int kAgainRow = kSlotRow + 40;
    demo->click(kSlotColumns[1], kSlotRow);
    ASSERT_TRUE(demo->waitMark(question)) << demo->game().output();
    demo->click(kCentreX, questionRows(kSlotColumns[1], kSlotRow).no);
    ASSERT_TRUE(demo->waitMark(screenMark)) << demo->game().output();
    demo->click(kSlotColumns[1], kAgainRow);
    ASSERT_TRUE(demo->waitMark(question)) << demo->game().output();
    demo->click(kCentreX, questionRows(kSlotColumns[1], kAgainRow).yes);
  }
  DrivenClock clock;
};

// The message window's text and the speaker's name plate, compared between two pictures.
int textDiffers(const Shot& a, const Shot& b) {
  return a.differing(b, kWindowLeft, kPlateY - 22, kWindowWidth, kWindowHeight + 22, 16);
}

TEST_F(PlayerSaves, APageSavedIntoAChosenSlotComesBackWhenLoaded) {
  // The third page: Amber has come in. (A page resumes from its start when loaded: pages 1 and 2
  // are the two waits of the first page.)
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  ASSERT_TRUE(demo->nextPage(2)) << demo->game().output();
  ASSERT_TRUE(demo->nextPage(3)) << demo->game().output();
  const Shot saved = demo->stillShot();

  openSaveScreen(kMenuRows[0], "save screen");
  // The three slots stand on the dark sheet, each on a panel of its own with a golden edge.
  const Shot slots = demo->stillShot();
  for (int column : kSlotColumns) {
    const uint32_t edge = slots.mean(column - 100, kSlotRow - 160, 200, 2);
    EXPECT_GT(edge >> 16, 0x80u) << "no slot panel at " << column;
    EXPECT_GT((edge >> 8) & 0xFF, 0x60u) << "no slot panel at " << column;
  }
  demo->click(kSlotColumns[1], kSlotRow);
  ASSERT_TRUE(demo->waitMark("slot 2")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("saved 2")) << demo->game().output();

  ASSERT_TRUE(demo->nextPage(4)) << demo->game().output();
  ASSERT_GT(textDiffers(demo->stillShot(), saved), 1000) << "the next page looks like the saved one";

  // The load screen shows a thumbnail of the page in slot 2, where slot 1, empty, shows none.
  openSaveScreen(kMenuRows[1], "load screen");
  const Shot loadScreen = demo->stillShot();
  int unlike = 0;
  for (int y = kThumbRow - 72; y < kThumbRow + 72; ++y)
    for (int x = -128; x < 128; ++x)
      unlike += loadScreen.at(kSlotColumns[1] + x, y) != loadScreen.at(kSlotColumns[0] + x, y);
  EXPECT_GT(unlike, 20000) << "slot 2 shows no thumbnail";
  // Loading slot 2 leaves the page being read, so it is asked first (ConfirmLoad): いいえ keeps the
  // load screen, はい brings the saved page back.
  ASSERT_NO_FATAL_FAILURE(answerNoThenYes("load 2?", "load screen"));
  ASSERT_TRUE(demo->waitMark("slot 2")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("loaded")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("page 5")) << demo->game().output();
  demo->screen().moveTo(kPageX, kPageY);
  const Shot loaded = demo->stillShot();
  EXPECT_LT(loaded.differing(saved, 0, 0, 1280, 720, 16), 100) << "the loaded page is not the saved one";

  // Saving into slot 2 again, from the next page, asks first: いいえ keeps the save screen, はい saves.
  ASSERT_TRUE(demo->nextPage(6)) << demo->game().output();
  openSaveScreen(kMenuRows[0], "save screen");
  ASSERT_NO_FATAL_FAILURE(answerNoThenYes("overwrite 2?", "save screen"));
  ASSERT_TRUE(demo->waitMark("slot 2")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("saved 2")) << demo->game().output();

  // The load screen shows the new thumbnail, not the one it showed before for the same file.
  const Shot thumb = loadPicture(demo->folder().file("save/thumb2.png"));
  ASSERT_EQ(thumb.width, 256);
  ASSERT_EQ(thumb.height, 144);
  openSaveScreen(kMenuRows[1], "load screen");
  demo->screen().moveTo(kPageX, kPageY);  // off the slot: no tool tip over the thumbnail
  const Shot shown = demo->stillShot();
  int wrong = 0;
  for (int y = 0; y < 144; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint32_t want = thumb.at(x, y), got = shown.at(kSlotColumns[1] - 128 + x, kThumbRow - 72 + y);
      for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)) > 24) {
          ++wrong;
          break;
        }
    }
  EXPECT_LT(wrong, 256 * 144 / 100) << "slot 2 shows another picture than its thumbnail file";
  if (HasFailure()) keepPicture(shown, "load-screen");
}

// The click or key that raised the question over a used slot cannot answer it: the second click of
// a double click, or a second Enter, falls on nothing (and いいえ lies under the pointer), so the
// slot keeps its save (and the page being read stays, for a load) until the player answers.
TEST_F(PlayerSaves, ADoubleClickOrEnterTwiceOnAUsedSlotKeepsItsSave) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  openSaveScreen(kMenuRows[0], "save screen");
  demo->click(kSlotColumns[1], kSlotRow);
  ASSERT_TRUE(demo->waitMark("saved 2")) << demo->game().output();
  const std::string save = demo->folder().file("save/save002.dat");
  const std::string saved = TempDir::read(save);
  ASSERT_FALSE(saved.empty());
  ASSERT_TRUE(demo->nextPage(2)) << demo->game().output();

  // Where はい stood before the box moved: inside slot 2's panel, in its lower half.
  constexpr int x = kSlotColumns[1], y = kYesRow;
  struct Way {
    const char* what;
    void (*act)(const GameScreen&);
  } ways[] = {
      {"a double click", [](const GameScreen& s) { s.doubleClickAt(x, y); }},
      {"Enter twice",
       [](const GameScreen& s) {
         s.key("Return");
         s.key("Return");
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    openSaveScreen(kMenuRows[0], "save screen");
    demo->screen().moveTo(x, y);  // over slot 2, which Enter then takes
    {
      const SlowedClock slowed(clock, kSlowRate);
      way.act(demo->screen());
      ASSERT_TRUE(demo->waitMark("overwrite 2?")) << demo->game().output();
    }
    // The question waits: nothing is saved while it is up.
    EXPECT_FALSE(demo->waitMark("slot 2", 2000)) << "the question was answered\n" << demo->game().output();
    EXPECT_TRUE(TempDir::read(save) == saved) << "slot 2 was saved over";
    // いいえ, under the pointer, keeps the slot; a right click leaves the save screen.
    demo->click(kCentreX, questionRows(x, y).no);
    ASSERT_TRUE(demo->waitMark("save screen")) << demo->game().output();
    demo->click(kPageX, kPageY, 3);
    ASSERT_TRUE(demo->waitMark("slot 0")) << demo->game().output();
  }
  EXPECT_TRUE(TempDir::read(save) == saved) << "slot 2 was saved over";

  // The load question over slot 2 is not answered by the double click that raised it either: the
  // page being read stays.
  openSaveScreen(kMenuRows[1], "load screen");
  {
    const SlowedClock slowed(clock, kSlowRate);
    demo->screen().doubleClickAt(x, y);
    ASSERT_TRUE(demo->waitMark("load 2?")) << demo->game().output();
  }
  EXPECT_FALSE(demo->waitMark("loaded", 2000)) << "the load question was answered\n" << demo->game().output();
  demo->click(kCentreX, questionRows(x, y).no);
  ASSERT_TRUE(demo->waitMark("load screen")) << demo->game().output();
}

// The save or the load chosen on the save screen is made before anything else: a close request
// (Alt+F4, which the window takes as its close box) 0.15 s after the click on the slot asks once it
// is done. はい then ends the game with the save made: the next run loads it from the title, again
// before the close request right after the click asks.
TEST_F(PlayerSaves, AChosenSaveOrLoadIsMadeBeforeACloseRequestRightAfterIt) {
  constexpr int x = kSlotColumns[0], y = kSlotRow;
  const auto closeRightAfterClick = [&] {
    demo->screen().moveTo(x, y);
    demo->x().xdotool({"click", "1", "sleep", "0.15", "key", "alt+F4"});  // one run: no pause of the machine between
  };
  // Where each of two marks was first printed: the first before the second.
  const auto printedBefore = [&](const std::string& first, const std::string& second) {
    const std::string out = demo->game().printed();
    return out.find("<" + first + ">") < out.find("<" + second + ">");
  };
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  openSaveScreen(kMenuRows[0], "save screen");
  closeRightAfterClick();
  ASSERT_TRUE(demo->waitMark("quit?")) << demo->game().output();
  EXPECT_TRUE(printedBefore("saved 1", "quit?")) << "asked before the save\n" << demo->game().output();
  demo->click(kCentreX, questionRows(x, y).yes);
  ASSERT_EQ(demo->game().waitForEnd(), 0) << demo->game().output();

  ASSERT_TRUE(demo->restart()) << demo->failure();
  demo->click(kCentreX, kTitleRows[1]);
  ASSERT_TRUE(demo->waitMark("load screen")) << demo->game().output();
  closeRightAfterClick();
  ASSERT_TRUE(demo->waitMark("quit?")) << demo->game().output();
  EXPECT_TRUE(printedBefore("loaded", "quit?")) << "asked before the load\n" << demo->game().output();
  // いいえ: the page loaded waits.
  demo->click(kCentreX, questionRows(x, y).no);
  ASSERT_TRUE(demo->waitMark("quit cancelled")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("page 1")) << demo->game().output();
}

// The click that chose a slot is not a click on the page: the second click of a double click on a
// slot falls on nothing once the save screen has gone, so the page just saved stays. An empty slot
// is saved at once, and so is a used one when the settings tool's セーブ confirmation is unticked.
TEST(PlayerSavesSettings, ADoubleClickOnASlotSavesAndLeavesThePageWhereItWas) {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  DemoGame demo(demoWithSettings("ConfirmSave = 0\r\n"), "title", "^Amberwick", 1280, 720);
  ASSERT_EQ(demo.failure(), "");
  ASSERT_TRUE(demo.startStory()) << demo.game().output();
  for (const char* slot : {"empty", "used"}) {
    SCOPED_TRACE(std::string("an ") + slot + " slot");
    const int page = slot == std::string("empty") ? 1 : 2;
    ASSERT_NO_FATAL_FAILURE(enterSaveScreen(demo, kMenuRows[0], "save screen"));
    demo.screen().doubleClickAt(kSlotColumns[0], kSlotRow);
    ASSERT_TRUE(demo.waitMark("saved 1")) << demo.game().output();
    ASSERT_FALSE(demo.waitMark("page " + std::to_string(page + 1), 3000)) << "the page read on\n"
                                                                          << demo.game().output();
    if (page == 1) {
      ASSERT_TRUE(demo.nextPage(2)) << demo.game().output();
    }
  }
  demo.keepPictureOnFailure();
}

// The message text's bright characters on the window, over its first line.
int firstLineTextPixels(const Shot& s) {
  return s.count(kTextLeft, kTextTop, kTextWidth - 40, 40, [](uint32_t c) {
    return (c >> 16 & 0xFF) > 220 && (c >> 8 & 0xFF) > 220 && (c & 0xFF) > 220;
  });
}

// A page comes back from its start when loaded, and its wait mark comes only once its text is
// whole, as it does when the page is read: the page saved waited with its mark, which the load must
// not bring back over the characters still to come. The text comes slowly here (a second a
// character), so the page loaded shows its characters appearing for many seconds.
TEST(PlayerSavesSettings, ALoadedPageShowsItsWaitMarkOnlyOnceItsTextIsWhole) {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  DrivenClock clock;
  DemoGame demo(demoWithSettings("TextSpeed = 1000\r\n"), "title", "^Amberwick", 1280, 720,
                [&](const TempDir&) { return clock.environment(); });
  ASSERT_EQ(demo.failure(), "");
  // The first page, shown whole by a click once its characters have begun, waits with its mark.
  demo.click(kCentreX, kTitleRows[0]);
  Shot shot;
  ASSERT_TRUE(demo.screen().waitForPicture([](const Shot& s) { return firstLineTextPixels(s) > 0; }, shot))
      << demo.game().output();
  demo.click(kPageX, kPageY);
  ASSERT_TRUE(demo.waitMark("page 1")) << demo.game().output();
  Shot whole;
  ASSERT_TRUE(demo.screen().waitForPicture([](const Shot& s) { return waitMarkPixels(s) > 60; }, whole, 10000))
      << "no wait mark on the page read";
  const int wholeText = firstLineTextPixels(whole);
  ASSERT_GT(wholeText, 1000) << "no text on the page read";

  // Saved into slot 1, then loaded from it (asked first: the page being read is left).
  ASSERT_NO_FATAL_FAILURE(enterSaveScreen(demo, kMenuRows[0], "save screen"));
  demo.click(kSlotColumns[0], kSlotRow);
  ASSERT_TRUE(demo.waitMark("saved 1")) << demo.game().output();
  ASSERT_NO_FATAL_FAILURE(enterSaveScreen(demo, kMenuRows[1], "load screen"));
  demo.click(kSlotColumns[0], kSlotRow);
  ASSERT_TRUE(demo.waitMark("load 1?")) << demo.game().output();
  // The game's clock ten times slower from the load on: the characters come one every ten seconds,
  // however late a busy machine brings the first frames and the pictures read of them.
  {
    const SlowedClock slowed(clock, kSlowRate);
    demo.click(kCentreX, questionRows(kSlotColumns[0], kSlotRow).yes);
    ASSERT_TRUE(demo.waitMark("loaded")) << demo.game().output();
    demo.screen().moveTo(kPageX, kPageY);

    // The page's characters appear again: no mark meanwhile, in pictures of the window's text, its
    // corner and its rim read for some seconds from the window's coming back on, empty. Until then
    // the page under the load screen shows as it closes, whole (for as long as the game's clock
    // gives the closing: seconds here, a busy machine's late frames at the real rate).
    constexpr int kBelowText = kWindowTop + kWindowHeight + 2 - kTextTop;
    ASSERT_TRUE(demo.screen().waitForPictureOf(
        kWindowLeft, kTextTop, kWindowWidth, kBelowText,
        [&](const Shot& s) { return windowRim(s) > 800 && firstLineTextPixels(s) < wholeText / 4; }, shot))
        << "the page loaded shows no window with its text to come\n" << demo.game().output();
    int appearing = 0, marked = 0;
    Shot markedShot;
    for (const int64_t from = nowMs(); nowMs() - from < 4000;) {
      shot = demo.screen().shotOf(kWindowLeft, kTextTop, kWindowWidth, kBelowText);
      if (firstLineTextPixels(shot) > wholeText * 3 / 4) break;
      ++appearing;
      if (waitMarkPixels(shot) >= 10 && marked++ == 0) markedShot = shot;
    }
    EXPECT_EQ(marked, 0) << "the wait mark shows while the text appears, in " << marked << " of " << appearing
                         << " pictures";
    EXPECT_GE(appearing, 2) << "the page loaded was whole at once";
    EXPECT_EQ(demo.game().output().find("<page 2>"), std::string::npos) << "the page loaded waited by itself";
    if (marked) keepPicture(markedShot, "marked");
    if (HasFailure()) keepPicture(shot, "appearing");
  }

  // A click shows it whole, and it waits with its mark.
  demo.click(kPageX, kPageY);
  ASSERT_TRUE(demo.waitMark("page 2")) << demo.game().output();
  EXPECT_TRUE(demo.screen().waitForPicture([](const Shot& s) { return waitMarkPixels(s) > 60; }, shot, 10000))
      << "no wait mark on the page loaded";
  demo.keepPictureOnFailure();
}

// The demo on a disk of its own kind, made by a library preloaded into the game: each test starts
// the game with the library's settings for the files of the save folder whose names begin so.
class PlayerSavesOnDisk : public testing::Test {
 protected:
  void SetUp() override {
    if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  }
  void TearDown() override {
    if (demo) demo->keepPictureOnFailure();
  }
  // library: the preloaded library's name; variable: the one its settings name the files with.
  void start(const std::string& library, const std::string& variable, const std::string& files,
             const std::vector<std::string>& settings) {
    demo = std::make_unique<DemoGame>([=](const TempDir& folder) {
      const std::filesystem::path named = std::filesystem::weakly_canonical(folder.path()) / "save" / files;
      std::vector<std::string> env{"LD_PRELOAD=" + std::string(ENGINE_TEST_PLUGIN_DIR) + "/" + library + ".so",
                                   variable + "=" + named.string()};
      env.insert(env.end(), settings.begin(), settings.end());
      return env;
    });
    ASSERT_EQ(demo->failure(), "");
  }
  std::unique_ptr<DemoGame> demo;
};

// A disk that fails the writes of some files, as a full disk or a network file system fails them.
class PlayerFailingSaves : public PlayerSavesOnDisk {
 protected:
  void startFailing(const std::string& files, const std::string& call) {
    start("failing_disk", "FAILING_DISK_PATH", files, {"FAILING_DISK_FAIL=" + call});
  }
};

// A picture of one colour, as a thumbnail an earlier save left.
Shot plainPicture(uint32_t colour) {
  Shot s;
  s.width = 256;
  s.height = 144;
  s.pixels.assign(size_t(s.width) * s.height, 0xFF000000u | colour);
  return s;
}

// A slot of the load screen that shows the empty frame of a save without a thumbnail: the frame's
// golden edge around a dark inside.
bool showsEmptyFrame(const Shot& shown, int column) {
  return (shown.mean(column - 100, kThumbRow - 72, 200, 2) >> 16) > 0x80 &&
         (shown.mean(column - 100, kThumbRow - 40, 200, 80) >> 16) < 0x40;
}

// The save's signs over the page (script/menu.txt): the first one's row, and the second one's below.
constexpr int kSignRow = 48, kSecondSignRow = 110;

// The engine reports the failed write in its box; the player answers it.
void answerErrorBox(DemoGame& demo) {
  const unsigned long box = demo.x().waitForWindow("^Error$");
  ASSERT_NE(box, 0u) << "no box about the failed save\n" << demo.game().output();
  demo.x().xdotool({"windowfocus", "--sync", std::to_string(box)});
  ASSERT_TRUE(waitForBoxFace(demo.x(), box));
  demo.x().keys({"Return"});
}

// Every write of save/save00N.dat reaches its end, and then the file's sync reports an error.
TEST_F(PlayerFailingSaves, ASaveThatFailedIsNotAnnouncedAndTheSlotKeepsWhatItHeld) {
  ASSERT_NO_FATAL_FAILURE(startFailing("save00", "fsync"));
  // Slot 1 holds a save of an earlier run with its thumbnail; slots 2 and 3 are empty.
  const std::string oldSave = demo->folder().file("save/save001.dat"), oldThumb = demo->folder().file("save/thumb1.png");
  std::filesystem::create_directories(demo->folder().path() / "save");
  ASSERT_EQ(saveDataZlib(oldSave.c_str(), 1, "Comment=序章　前の頁\n"), 0);
  constexpr uint32_t kOldColour = 0x30C050;
  ASSERT_TRUE(plainPicture(kOldColour).savePng(oldThumb));
  const std::string saveBytes = TempDir::read(oldSave), thumbBytes = TempDir::read(oldThumb);

  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  struct Case {
    int slot;
    const char* question;  // asked first over a slot that holds a save
  } cases[] = {{1, "overwrite 1?"}, {2, nullptr}};
  for (const Case& k : cases) {
    const std::string slot = std::to_string(k.slot);
    SCOPED_TRACE("slot " + slot);
    ASSERT_NO_FATAL_FAILURE(enterSaveScreen(*demo, kMenuRows[0], "save screen"));
    const int column = kSlotColumns[k.slot - 1];
    demo->click(column, kSlotRow);
    if (k.question) {
      ASSERT_TRUE(demo->waitMark(k.question)) << demo->game().output();
      demo->click(kCentreX, questionRows(column, kSlotRow).yes);
    }
    ASSERT_NO_FATAL_FAILURE(answerErrorBox(*demo));
    ASSERT_TRUE(demo->waitMark("save failed " + slot)) << demo->game().output();
    EXPECT_EQ(demo->game().output().find("<saved"), std::string::npos) << "a failed save was announced";
    EXPECT_NE(TempDir::read(demo->folder().file("Information.txt")).find("save00" + slot + ".dat の保存に失敗しました"),
              std::string::npos);
  }
  // Slot 1 keeps its save and its thumbnail; slot 2 has neither.
  EXPECT_TRUE(TempDir::read(oldSave) == saveBytes) << "slot 1's save changed";
  EXPECT_TRUE(TempDir::read(oldThumb) == thumbBytes) << "slot 1's thumbnail was replaced";
  EXPECT_FALSE(std::filesystem::exists(demo->folder().file("save/save002.dat")));
  EXPECT_FALSE(std::filesystem::exists(demo->folder().file("save/thumb2.png")));

  // The load screen shows slot 1 with its old thumbnail, and slot 2 as empty as slot 3.
  ASSERT_NO_FATAL_FAILURE(enterSaveScreen(*demo, kMenuRows[1], "load screen"));
  demo->screen().moveTo(kPageX, kPageY);  // off the slots: no tool tip over a thumbnail
  const Shot shown = demo->stillShot();
  const uint32_t thumb = shown.mean(kSlotColumns[0] - 100, kThumbRow - 50, 200, 100);
  for (int shift = 0; shift < 24; shift += 8)
    EXPECT_NEAR(int((thumb >> shift) & 0xFF), int((kOldColour >> shift) & 0xFF), 8) << "slot 1 lost its thumbnail";
  int unlike = 0;  // beyond what the scene behind the panels gives them
  for (int y = kThumbRow - 72; y < kThumbRow + 72; ++y)
    for (int x = -128; x < 128; ++x) {
      const uint32_t a = shown.at(kSlotColumns[1] + x, y), b = shown.at(kSlotColumns[2] + x, y);
      for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) {
          ++unlike;
          break;
        }
    }
  EXPECT_LT(unlike, 100) << "slot 2 shows something";
  if (HasFailure()) keepPicture(shown, "load-screen");

  // A thumbnail that has gone leaves an empty frame in its place, with no report.
  demo->click(kPageX, kPageY, 3);
  ASSERT_TRUE(demo->waitMark("slot 0")) << demo->game().output();
  ASSERT_TRUE(std::filesystem::remove(oldThumb));
  ASSERT_NO_FATAL_FAILURE(enterSaveScreen(*demo, kMenuRows[1], "load screen"));
  demo->screen().moveTo(kPageX, kPageY);
  const Shot framed = demo->stillShot();
  EXPECT_TRUE(demo->x().windows("^Error$").empty()) << "the missing thumbnail was reported";
  EXPECT_TRUE(showsEmptyFrame(framed, kSlotColumns[0])) << "no empty frame where the thumbnail was";
  if (HasFailure()) keepPicture(framed, "empty-frame");
}

// Every write of a thumbnail (save/thumbN.png) fails as on a full disk, where the slot files have
// room: the save is made, and the sign says so and that its picture was not; the slot shows an
// empty frame.
TEST_F(PlayerFailingSaves, ASaveWhosePictureCouldNotBeWrittenIsToldSo) {
  ASSERT_NO_FATAL_FAILURE(startFailing("thumb", "write"));
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  demo->screen().moveTo(kPageX, kPageY);
  const Shot page = demo->stillShot();
  ASSERT_NO_FATAL_FAILURE(enterSaveScreen(*demo, kMenuRows[0], "save screen"));
  demo->click(kSlotColumns[1], kSlotRow);
  ASSERT_TRUE(demo->waitMark("saved 2")) << demo->game().output();
  EXPECT_NE(demo->game().output().find("<no thumbnail 2>"), std::string::npos) << demo->game().output();
  // The sign at the top says the save was made, and a second one under it that the picture was not
  // (both fade out after a moment).
  Shot signs;
  const auto signed2 = [&](const Shot& s) {
    return s.differing(page, kCentreX - 200, kSecondSignRow - 20, 400, 40, 24) > 400 * 40 / 2 &&
           s.differing(page, kCentreX - 200, kSignRow - 20, 400, 40, 24) > 400 * 40 / 2;
  };
  // Only the signs' band is read: a whole picture can take longer to read than the signs stand.
  EXPECT_TRUE(demo->screen().waitForPictureOf(kCentreX - 200, kSignRow - 20, 400, kSecondSignRow - kSignRow + 40,
                                              signed2, signs, 1500))
      << "no second sign";
  if (HasFailure()) keepPicture(signs, "signs");
  EXPECT_TRUE(std::filesystem::exists(demo->folder().file("save/save002.dat")));
  EXPECT_FALSE(std::filesystem::exists(demo->folder().file("save/thumb2.png")));
  EXPECT_TRUE(demo->x().windows("^Error$").empty()) << "the picture's failure raised a box";

  ASSERT_NO_FATAL_FAILURE(enterSaveScreen(*demo, kMenuRows[1], "load screen"));
  demo->screen().moveTo(kPageX, kPageY);
  const Shot shown = demo->stillShot();
  EXPECT_TRUE(showsEmptyFrame(shown, kSlotColumns[1])) << "slot 2 shows no empty frame";
  if (HasFailure()) keepPicture(shown, "load-screen");
}

// The slot files' last-write times are coarse: rounded down to FAT's 2 s steps, or all one time, as
// on a share whose clock stands still.
class PlayerCoarseTimeSaves : public PlayerSavesOnDisk {};

// A screen picture reduced to a save's thumbnail (256x144): each pixel the mean of 5x5.
Shot thumbnailOf(const Shot& screen) {
  Shot t;
  t.width = 256;
  t.height = 144;
  t.pixels.resize(size_t(t.width) * t.height);
  for (int y = 0; y < t.height; ++y)
    for (int x = 0; x < t.width; ++x) t.pixels[size_t(y) * t.width + x] = screen.mean(x * 5, y * 5, 5, 5);
  return t;
}

// The wall clock's milliseconds into its current FAT step (two seconds from an even second).
int64_t msIntoFatStep() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return (int64_t(t.tv_sec) % 2) * 1000 + t.tv_nsec / 1000000;
}

// A save and three overwrites of slot 1 in quick succession, from four pages: each is told as
// saved, and the slot's thumbnail is then the page saved, not the one before. On the FAT disk each
// overwrite comes within the 2 s step of the slot's last write: a player saves again that soon, which
// the test, going through the menu and the save screen, cannot do on a busy machine. So the slot's
// file is written to at the start of a step (its time set to that moment) and saved over at once.
TEST_F(PlayerCoarseTimeSaves, ASaveAndThreeOverwritesOfOneSlotAreEachToldAsSaved) {
  const struct {
    const char* disk;
    const char* setting;
    bool withinAStep;
  } disks[] = {{"FAT's 2 s steps", "COARSE_TIMES_STEP=2", true},
               {"a clock that stands still", "COARSE_TIMES_AT=1600000000", false}};
  for (const auto& disk : disks) {
    SCOPED_TRACE(disk.disk);
    ASSERT_NO_FATAL_FAILURE(start("coarse_times", "COARSE_TIMES_PATH", "save00", {disk.setting}));
    ASSERT_TRUE(demo->startStory()) << demo->game().output();
    const std::string thumbFile = demo->folder().file("save/thumb1.png"), slotFile = demo->folder().file("save/save001.dat");
    Shot before;
    for (int save = 1; save <= 4; ++save) {
      SCOPED_TRACE("save " + std::to_string(save));
      if (save > 1) {
        ASSERT_TRUE(demo->nextPage(save)) << demo->game().output();
      }
      demo->screen().moveTo(kPageX, kPageY);
      const Shot page = thumbnailOf(demo->stillShot());
      ASSERT_NO_FATAL_FAILURE(enterSaveScreen(*demo, kMenuRows[0], "save screen"));
      demo->click(kSlotColumns[0], kSlotRow);
      if (save > 1) {
        ASSERT_TRUE(demo->waitMark("overwrite 1?")) << demo->game().output();
        if (disk.withinAStep) {
          while (msIntoFatStep() > 200) usleep(10 * 1000);
          ASSERT_EQ(utimensat(AT_FDCWD, slotFile.c_str(), nullptr, 0), 0) << slotFile;
        }
        demo->click(kCentreX, questionRows(kSlotColumns[0], kSlotRow).yes);
      }
      std::string out;
      ASSERT_TRUE(waitUntil([&] {
        out = demo->game().output();
        size_t told = 0;
        for (size_t at = out.find("<saved 1>"); at != std::string::npos; at = out.find("<saved 1>", at + 1)) ++told;
        return told == size_t(save) || out.find("<save failed") != std::string::npos;
      })) << out;
      ASSERT_EQ(out.find("<save failed"), std::string::npos) << "a good save was told as failed\n" << out;
      ASSERT_TRUE(demo->waitMark("saved 1")) << out;
      const Shot thumb = loadPicture(thumbFile);
      ASSERT_EQ(thumb.width, 256);
      // Only the rows below the last save's sign are compared: on a busy machine the next page is
      // reached, and its picture taken, while that sign still stands.
      constexpr int kBelowSign = (kSignRow + 40) / 5, kRows = 144 - kBelowSign;
      const int unlike = thumb.differing(page, 0, kBelowSign, 256, kRows, 40);
      EXPECT_LT(unlike, 256 * kRows / 50) << "the slot's thumbnail is not the page saved";
      if (!before.pixels.empty()) {
        EXPECT_LT(unlike, thumb.differing(before, 0, kBelowSign, 256, kRows, 40))
            << "the slot kept the last page's thumbnail";
      }
      if (HasFailure()) keepPicture(thumb, "thumb" + std::to_string(save));
      before = page;
    }
  }
}

}  // namespace
