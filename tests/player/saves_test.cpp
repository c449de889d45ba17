// Saving and loading in the demo with the mouse: the save screen shows its slots, a page saved into
// the slot the player picks comes back when that slot is loaded, and a slot that holds a save is
// saved over only after the player says so.
#include <gtest/gtest.h>

#include <cstdlib>

#include "player_harness.h"

namespace {

using namespace demo;

class PlayerSaves : public DemoTest {
 protected:
  // From a page: the menu's item, then the save screen in that mode.
  void openSaveScreen(int menuRow, const char* mark) {
    demo->click(kPageX, kPageY, 3);
    ASSERT_TRUE(demo->waitMark("menu")) << demo->game().output();
    demo->click(kCentreX, menuRow);
    ASSERT_TRUE(demo->waitMark(mark)) << demo->game().output();
  }
  // A click on slot 2 asks first (the box comes with いいえ under the pointer): いいえ keeps the
  // screen, the second question's はい goes on.
  void answerNoThenYes(const char* question, const char* screenMark) {
    constexpr QuestionRows rows = questionRows(kSlotColumns[1], kSlotRow);
    demo->click(kSlotColumns[1], kSlotRow);
    ASSERT_TRUE(demo->waitMark(question)) << demo->game().output();
    demo->click(kCentreX, rows.no);
    ASSERT_TRUE(demo->waitMark(screenMark)) << demo->game().output();
    demo->click(kSlotColumns[1], kSlotRow);
    ASSERT_TRUE(demo->waitMark(question)) << demo->game().output();
    demo->click(kCentreX, rows.yes);
  }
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
    way.act(demo->screen());
    ASSERT_TRUE(demo->waitMark("overwrite 2?")) << demo->game().output();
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
  demo->screen().doubleClickAt(x, y);
  ASSERT_TRUE(demo->waitMark("load 2?")) << demo->game().output();
  EXPECT_FALSE(demo->waitMark("loaded", 2000)) << "the load question was answered\n" << demo->game().output();
  demo->click(kCentreX, questionRows(x, y).no);
  ASSERT_TRUE(demo->waitMark("load screen")) << demo->game().output();
}

}  // namespace
