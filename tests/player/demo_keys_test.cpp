// The keys players expect in the demo: Space reads on as Enter does, Escape closes what a right
// click closes (and, on a page, opens the menu as a right click does), and the window's close
// request asks before the game ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "player_harness.h"

namespace {

using namespace demo;

class PlayerKeys : public DemoTest {};

// The button on the row is lit: its left end, beside its caption, brighter than every other row's,
// as a lit button is opaque with a warm light.
bool litAmong(const Shot& s, int row, const std::vector<int>& rows) {
  const auto brightness = [&](int at) {
    const uint32_t c = s.mean(kCentreX - 150, at - 20, 50, 40);
    return int(c >> 16 & 0xFF) + int(c >> 8 & 0xFF) + int(c & 0xFF);
  };
  for (int other : rows)
    if (other != row && brightness(row) <= brightness(other) + 60) return false;
  return true;
}

// A value of xdotool's --shell output ("X=12\nY=34\n..."); -1 when it is missing.
int shellValue(const std::string& listing, const std::string& key) {
  const size_t at = ("\n" + listing).find("\n" + key + "=");
  return at == std::string::npos ? -1 : std::atoi(listing.c_str() + at + key.size() + 1);
}

TEST_F(PlayerKeys, SpaceReadsOnAsEnterDoes) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  demo->screen().moveTo(kPageX, kPageY);
  // Each press once the page waits: the next page.
  for (int n = 2; n <= 4; ++n) {
    demo->screen().key("space");
    ASSERT_TRUE(demo->waitMark("page " + std::to_string(n))) << demo->game().output();
  }
  demo->screen().key("Return");
  ASSERT_TRUE(demo->waitMark("page 5")) << demo->game().output();
}

TEST_F(PlayerKeys, EscapeClosesTheMenuTheSaveScreenAndTheBacklog) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  ASSERT_TRUE(demo->nextPage(2)) << demo->game().output();
  ASSERT_TRUE(demo->nextPage(3)) << demo->game().output();
  demo->screen().moveTo(kPageX, kPageY);
  struct Step {
    const char* what;
    void (*act)(DemoGame&);
    const char* shown;
  } steps[] = {
      {"Escape on a page", [](DemoGame& d) { d.screen().key("Escape"); }, "menu"},
      {"Escape in the menu", [](DemoGame& d) { d.screen().key("Escape"); }, "menu closed"},
      {"a right click", [](DemoGame& d) { d.click(kPageX, kPageY, 3); }, "menu"},
      {"セーブ", [](DemoGame& d) { d.click(kCentreX, kMenuRows[0]); }, "save screen"},
      {"Escape on the save screen", [](DemoGame& d) { d.screen().key("Escape"); }, "slot 0"},
      {"the wheel turned up", [](DemoGame& d) { d.screen().wheel(true); }, "backlog 1"},
      {"Escape in the backlog", [](DemoGame& d) { d.screen().key("Escape"); }, "backlog closed"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(*demo);
    ASSERT_TRUE(demo->waitMark(step.shown)) << demo->game().output();
    demo->screen().moveTo(kPageX, kPageY);  // off the buttons: each key goes to the screen, not a button
  }
  // The page is still the third: Escape read nothing on.
  ASSERT_TRUE(demo->nextPage(4)) << demo->game().output();
}

TEST_F(PlayerKeys, TheCloseRequestAsksBeforeTheGameEnds) {
  demo->screen().moveTo(kPageX, kPageY);
  demo->screen().key("alt+F4");
  ASSERT_TRUE(demo->waitMark("quit?")) << demo->game().output();
  demo->click(kCentreX, kNoRow);
  ASSERT_TRUE(demo->waitMark("quit cancelled")) << demo->game().output();
  // The title goes on answering: the close request asks again, and はい ends the game.
  demo->screen().moveTo(kPageX, kPageY);
  demo->screen().key("alt+F4");
  ASSERT_TRUE(demo->waitMark("quit?")) << demo->game().output();
  demo->click(kCentreX, kYesRow);
  EXPECT_EQ(demo->game().waitForEnd(), 0) << demo->game().output();
}

// While a question is up only its two buttons take the arrows: from いいえ (under the pointer after
// タイトルへ) Up lights はい, the next Up wraps round to いいえ, Down likewise; none goes to the menu's
// buttons under the box.
TEST_F(PlayerKeys, OnlyTheQuestionsButtonsTakeTheArrows) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  demo->click(kPageX, kPageY, 3);
  ASSERT_TRUE(demo->waitMark("menu")) << demo->game().output();
  demo->click(kCentreX, kMenuRows[4]);
  ASSERT_TRUE(demo->waitMark("title?")) << demo->game().output();
  constexpr QuestionRows question = questionRows(kCentreX, kMenuRows[4]);
  const auto lit = [&](const Shot& s, int row) { return litAmong(s, row, {question.yes, question.no}); };
  Shot shot;
  ASSERT_TRUE(demo->screen().waitForPicture([&](const Shot& s) { return lit(s, question.no); }, shot))
      << "いいえ is not lit under the pointer";
  const struct {
    const char* key;
    int row;  // the button lit afterwards
  } steps[] = {
      {"Up", question.yes}, {"Up", question.no}, {"Down", question.yes}, {"Down", question.no}, {"Up", question.yes}};
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.key) + " to row " + std::to_string(step.row));
    demo->screen().key(step.key);
    ASSERT_TRUE(demo->screen().waitForPicture([&](const Shot& s) { return lit(s, step.row); }, shot))
        << demo->game().output();
  }
  // Enter answers with the button the keys chose.
  demo->screen().key("Return");
  EXPECT_TRUE(demo->waitMark("title")) << demo->game().output();
}

// The first arrow key of a screen lands alike wherever the pointer was left: on the button under the
// pointer it moves on from that one; with none under it, it lights the screen's first button (the
// menu's セーブ), in a question いいえ, whichever arrow it was.
TEST_F(PlayerKeys, TheFirstArrowKeyLandsOnTheSameButtonWhereverThePointerWas) {
  const std::vector<int> menuRows(std::begin(kMenuRows), std::end(kMenuRows));
  const struct {
    int x, y;
    const char* key;
    int lit;  // the menu's row lit afterwards
  } menuCases[] = {
      {kPageX, kPageY, "Up", kMenuRows[0]},          // above the menu
      {kPageX, kPageY, "Down", kMenuRows[0]},
      {200, 400, "Down", kMenuRows[0]},              // beside it
      {1000, 650, "Up", kMenuRows[0]},               // below it, to the right
      {kCentreX, kMenuRows[3], "Down", kMenuRows[4]},  // on オート: from there on
  };
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  for (const auto& c : menuCases) {
    SCOPED_TRACE(std::string(c.key) + " from " + std::to_string(c.x) + "," + std::to_string(c.y));
    demo->screen().moveTo(kPageX, kPageY);
    demo->screen().key("Escape");
    ASSERT_TRUE(demo->waitMark("menu")) << demo->game().output();
    demo->screen().moveTo(c.x, c.y);
    Shot shot;
    // On a button the player sees it lit before the arrow goes on from it.
    if (c.x == kCentreX) {
      ASSERT_TRUE(demo->screen().waitForPicture([&](const Shot& s) { return litAmong(s, c.y, menuRows); }, shot))
          << "the button under the pointer is not lit";
    }
    demo->screen().key(c.key);
    if (!demo->screen().waitForPicture([&](const Shot& s) { return litAmong(s, c.lit, menuRows); }, shot)) {
      ADD_FAILURE() << "another button is lit\n" << demo->game().output();
      keepPicture(shot, std::string(c.key) + "-from-" + std::to_string(c.x) + "-" + std::to_string(c.y));
    }
    demo->screen().key("Escape");
    ASSERT_TRUE(demo->waitMark("menu closed")) << demo->game().output();
  }

  // The question of a close request, the pointer off its box.
  const std::vector<int> answerRows{kYesRow, kNoRow};
  const struct {
    int x, y;
    const char* key;
  } questionCases[] = {{kPageX, kPageY, "Down"}, {kPageX, kPageY, "Up"}, {kCentreX, 650, "Up"}, {100, 600, "Down"}};
  for (const auto& c : questionCases) {
    SCOPED_TRACE(std::string("question: ") + c.key + " from " + std::to_string(c.x) + "," + std::to_string(c.y));
    demo->screen().moveTo(c.x, c.y);
    demo->screen().key("alt+F4");
    ASSERT_TRUE(demo->waitMark("quit?")) << demo->game().output();
    demo->screen().key(c.key);
    Shot shot;
    EXPECT_TRUE(demo->screen().waitForPicture([&](const Shot& s) { return litAmong(s, kNoRow, answerRows); }, shot))
        << "いいえ is not lit";
    demo->screen().key("Escape");
    ASSERT_TRUE(demo->waitMark("quit cancelled")) << demo->game().output();
  }
}

// The first arrow key lights the screen's first button with the frame that answers it, as a hover
// does, not once the pointer has got there: the engine first sends the pointer on its way to a button
// of its own choice (the menu's もどる, from the lower right), here made slow (CursorMove 256: some 50 s
// of travel), and only then comes to セーブ; セーブ is lit before the pointer is there. The pointer, not
// the test's clock, tells: a busy machine slows the reading of the picture, not the pointer's travel.
TEST(PlayerKeysSlowPointer, TheFirstArrowKeyLightsItsButtonBeforeThePointerArrives) {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  DemoGame demo(demoWithSettings("CursorMove = 256\r\n"), "title", "^Amberwick", 1280, 720);
  ASSERT_EQ(demo.failure(), "");
  ASSERT_TRUE(demo.startStory()) << demo.game().output();
  demo.screen().moveTo(1000, 650);
  demo.screen().key("Escape");
  ASSERT_TRUE(demo.waitMark("menu")) << demo.game().output();
  const auto saveLit = [](const Shot& s) {
    return litAmong(s, kMenuRows[0], std::vector<int>(std::begin(kMenuRows), std::end(kMenuRows)));
  };
  Shot shot;
  demo.screen().key("Up");
  EXPECT_TRUE(demo.screen().waitForPicture(saveLit, shot)) << "セーブ is not lit";
  // Read after the picture: the pointer not at セーブ now was not there when the picture was taken.
  std::string where;
  ASSERT_TRUE(demo.x().xdotool({"getmouselocation", "--shell"}, &where));
  int saveX = 0, saveY = 0;
  demo.screen().toScreen(kCentreX, kMenuRows[0], saveX, saveY);
  const int x = shellValue(where, "X"), y = shellValue(where, "Y");
  EXPECT_GT(std::max(std::abs(x - saveX), std::abs(y - saveY)), 3)
      << "セーブ lit only once the pointer had come to it, at " << x << "," << y;
  demo.keepPictureOnFailure();
}

// A question answered with a key leaves the pointer where it was, and the button under it lights
// when the screen's buttons come back: the button the question had under the pointer, gone with it,
// is no arrow key's choice that would send the pointer to the screen's first button.
TEST_F(PlayerKeys, AfterAQuestionTheButtonUnderThePointerLightsWhereThePointerStays) {
  constexpr int x = 760, y = kTitleRows[1] + 14;  // on つづきから, off its centre
  demo->screen().moveTo(x, y);
  demo->screen().key("alt+F4");
  ASSERT_TRUE(demo->waitMark("quit?")) << demo->game().output();
  demo->screen().key("Escape");
  ASSERT_TRUE(demo->waitMark("quit cancelled")) << demo->game().output();
  const auto loadLit = [](const Shot& s) {
    return litAmong(s, kTitleRows[1], std::vector<int>(std::begin(kTitleRows), std::end(kTitleRows)));
  };
  Shot shot;
  EXPECT_TRUE(demo->screen().waitForPicture(loadLit, shot)) << "つづきから is not lit";
  std::string where;
  ASSERT_TRUE(demo->x().xdotool({"getmouselocation", "--shell"}, &where));
  int sx = 0, sy = 0;
  demo->screen().toScreen(x, y, sx, sy);
  EXPECT_NE(where.find("X=" + std::to_string(sx) + "\nY=" + std::to_string(sy) + "\n"), std::string::npos)
      << "the pointer moved: " << where;
}

// A close request while the quit question is up ends the game at once: the question asked by 終了,
// by a close request, or put over another question by one.
TEST_F(PlayerKeys, ACloseRequestOnTheQuitQuestionEndsTheGame) {
  const struct {
    const char* what;
    void (*ask)(DemoGame&);
  } cases[] = {
      {"終了", [](DemoGame& d) { d.click(kCentreX, kTitleRows[3]); }},
      {"a close request", [](DemoGame& d) { d.screen().key("alt+F4"); }},
      {"a close request over タイトルへ's question",
       [](DemoGame& d) {
         ASSERT_TRUE(d.startStory()) << d.game().output();
         d.click(kPageX, kPageY, 3);
         ASSERT_TRUE(d.waitMark("menu")) << d.game().output();
         d.click(kCentreX, kMenuRows[4]);
         ASSERT_TRUE(d.waitMark("title?")) << d.game().output();
         d.screen().moveTo(kPageX, kPageY);
         d.screen().key("alt+F4");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (&c != cases) {  // the game before has ended: a new one
      demo.reset();
      demo = std::make_unique<DemoGame>();
      ASSERT_EQ(demo->failure(), "");
    }
    demo->screen().moveTo(kPageX, kPageY);
    c.ask(*demo);
    ASSERT_TRUE(demo->waitMark("quit?")) << demo->game().output();
    demo->screen().moveTo(kPageX, kPageY);
    demo->screen().key("alt+F4");
    EXPECT_EQ(demo->game().waitForEnd(), 0) << "the game went on\n" << demo->game().output();
  }
}

}  // namespace
