// The demo's backlog played with the wheel: turned up it opens and goes back page by page, turned
// down it comes forward and closes; Up, Page Up and Left page it as the wheel turned up does, Down,
// Page Down and Right as turned down; Enter goes back to the page it shows. A page without a picture
// shows an empty frame, also after a load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player_harness.h"

namespace {

using namespace demo;

class PlayerBacklog : public DemoTest {};

TEST_F(PlayerBacklog, TheWheelOrTheKeysPageBackAndForthAndEnterGoesBackToThePage) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  std::vector<Shot> pages{demo->stillShot()};
  for (int n = 2; n <= 4; ++n) {
    ASSERT_TRUE(demo->nextPage(n)) << demo->game().output();
    pages.push_back(demo->stillShot());
  }
  demo->screen().moveTo(kPageX, kPageY);
  struct Turn {
    const char* input;  // "up" or "down": the wheel; else a key's X name
    const char* shown;
  } turns[] = {{"up", "backlog 1"},        {"up", "backlog 2"},       {"down", "backlog 1"},
               {"down", "backlog closed"}, {"up", "backlog 1"},       {"Up", "backlog 2"},
               {"Down", "backlog 1"},      {"Page_Down", "backlog closed"}, {"up", "backlog 1"},
               {"Page_Up", "backlog 2"},   {"Right", "backlog 1"},    {"Left", "backlog 2"}};
  for (const Turn& turn : turns) {
    SCOPED_TRACE(turn.input);
    const std::string input = turn.input;
    if (input == "up" || input == "down")
      demo->screen().wheel(input == "up");
    else
      demo->screen().key(input);
    ASSERT_TRUE(demo->waitMark(turn.shown)) << demo->game().output();
  }
  // Two pages back from the third page is the first (its two waits were pages 1 and 2): it comes
  // back, and the story goes on from there.
  demo->screen().key("Return");
  ASSERT_TRUE(demo->waitMark("backlog back 2")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("page 5")) << demo->game().output();
  EXPECT_LT(demo->stillShot().differing(pages[0], 0, 0, 1280, 720, 16), 100) << "not the first page";
  ASSERT_TRUE(demo->nextPage(6)) << demo->game().output();
  EXPECT_LT(demo->stillShot().differing(pages[1], 0, 0, 1280, 720, 16), 100) << "not the first page's end";
}

// Going back to the Lua chapter's last page runs the script again from the page before it, in
// jump mode, up to that page: a page passed on the way waits for nobody, so it prints no mark and
// counts for no page, and what the chapter prints on its way (its Lua file loaded again) is not
// printed twice: nothing comes on the console between the way back and the page.
TEST_F(PlayerBacklog, TheWayBackToAPagePrintsNothing) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  for (int n = 2; n <= 12; ++n) ASSERT_TRUE(demo->nextPage(n)) << demo->game().output();
  demo->screen().moveTo(kPageX, kPageY);
  demo->screen().wheel(true);
  ASSERT_TRUE(demo->waitMark("backlog 1")) << demo->game().output();
  demo->screen().key("Return");
  ASSERT_TRUE(demo->waitMark("backlog back 1")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("loaded")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("page 13")) << demo->game().output();
  const std::string out = demo->game().output();
  const size_t back = out.find("<backlog back 1>") + std::string("<backlog back 1>").size();
  const std::string between = out.substr(back, out.find("<loaded>", back) - back);
  EXPECT_EQ(between.find_first_not_of(" \n"), std::string::npos) << "printed on the way back: " << between;
}

// A page that ended on an empty screen (the effects scene fades to black before its last page) has no
// picture: the backlog shows its text in an empty frame, with no report, in the run that read it and
// after its save was loaded in a new run; the page before it shows its picture both times, as the
// save keeps the pages' sprites. The backlog prints a page's mark as it sets the page up and shows it
// with its next frame; here that frame comes a second late, as on a busy machine, so a picture read
// at the mark would be the page shown before.
TEST_F(PlayerBacklog, APageWithoutAPictureShowsAnEmptyFrameAlsoAfterALoad) {
  demo.reset();
  demo = std::make_unique<DemoGame>([](const TempDir&) {
    return std::vector<std::string>{"LD_PRELOAD=" + std::string(ENGINE_TEST_PLUGIN_DIR) + "/late_frames.so",
                                    "LATE_FRAMES_AFTER=<backlog ", "LATE_FRAMES_MS=1000"};
  });
  ASSERT_EQ(demo->failure(), "");
  // Page 17 is the backlog scene's first page; the page before it ended on black.
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  for (int n = 2; n <= 17; ++n) ASSERT_TRUE(demo->nextPage(n)) << demo->game().output();
  demo->screen().moveTo(kPageX, kPageY);
  // The picture's place (640x360 around x 640, y 204) and the page's text below its speaker's name.
  constexpr int kLeft = 320, kTop = 24, kWidth = 640, kHeight = 360, kTextTop = 425;
  const auto emptyFrame = [&](const Shot& s) {
    return (s.mean(kLeft + 20, kTop + 1, kWidth - 40, 3) >> 16) > 0x80 &&  // the golden rim
           (s.mean(kLeft + 40, kTop + 40, kWidth - 80, kHeight - 80) >> 16) < 0x40;
  };
  const auto textShown = [](const Shot& s) {
    return s.count(180, kTextTop, 920, 90, [](uint32_t c) { return (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 180; }) > 200;
  };
  // The picture once the page's frame came (its text no longer the one shown before) and holds still.
  const auto turnedFrom = [&](const Shot& before) {
    Shot now;
    EXPECT_TRUE(demo->screen().waitForPicture(
        [&](const Shot& s) { return s.differing(before, 180, kTextTop, 920, 90, 16) > 200; }, now))
        << "the page's frame never came";
    return demo->stillShot();
  };
  Shot pictured;
  const auto lookBack = [&](const char* when) {
    SCOPED_TRACE(when);
    const Shot page = demo->stillShot();
    demo->screen().wheel(true);
    ASSERT_TRUE(demo->waitMark("backlog 1")) << demo->game().output();
    const Shot blank = turnedFrom(page);
    EXPECT_TRUE(demo->x().windows("^Error$").empty()) << "the page without a picture was reported";
    EXPECT_TRUE(emptyFrame(blank)) << "no empty frame for the page without a picture";
    EXPECT_TRUE(textShown(blank)) << "the page's text is not shown";
    if (HasFailure()) keepPicture(blank, std::string("blank-") + when);
    demo->screen().wheel(true);
    ASSERT_TRUE(demo->waitMark("backlog 2")) << demo->game().output();
    const Shot shown = turnedFrom(blank);
    EXPECT_FALSE(emptyFrame(shown)) << "the page before shows no picture";
    if (pictured.pixels.empty()) pictured = shown;
    EXPECT_LT(shown.differing(pictured, kLeft, kTop, kWidth, kHeight, 16), kWidth * kHeight / 100)
        << "the page's picture is not the one shown before the load";
    if (HasFailure()) keepPicture(shown, std::string("pictured-") + when);
    demo->click(kPageX, kPageY);
    ASSERT_TRUE(demo->waitMark("backlog closed")) << demo->game().output();
  };
  ASSERT_NO_FATAL_FAILURE(lookBack("read"));

  // Saved into slot 1, the game ended, started again and the slot loaded from the title.
  demo->click(kPageX, kPageY, 3);
  ASSERT_TRUE(demo->waitMark("menu")) << demo->game().output();
  demo->click(kCentreX, kMenuRows[0]);
  ASSERT_TRUE(demo->waitMark("save screen")) << demo->game().output();
  demo->click(kSlotColumns[0], kSlotRow);
  ASSERT_TRUE(demo->waitMark("saved 1")) << demo->game().output();
  demo->screen().moveTo(kPageX, kPageY);  // off the question's place: it opens with はい on its row
  demo->screen().key("alt+F4");
  ASSERT_TRUE(demo->waitMark("quit?")) << demo->game().output();
  demo->click(kCentreX, kYesRow);
  ASSERT_EQ(demo->game().waitForEnd(), 0) << demo->game().output();
  ASSERT_TRUE(demo->restart()) << demo->failure();
  demo->click(kCentreX, kTitleRows[1]);
  ASSERT_TRUE(demo->waitMark("load screen")) << demo->game().output();
  demo->click(kSlotColumns[0], kSlotRow);
  ASSERT_TRUE(demo->waitMark("loaded")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("page 1")) << demo->game().output();
  demo->screen().moveTo(kPageX, kPageY);
  ASSERT_NO_FATAL_FAILURE(lookBack("loaded"));
}

}  // namespace
