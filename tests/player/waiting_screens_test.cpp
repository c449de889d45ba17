// Every screen of the demo that waits for the player, reached each way a player reaches it (by the
// mouse, by Enter and the other keys, in auto mode): once the screen says that it waits its picture
// shows it; the bell's time bar shrinks, and the Squirrel chapter's walk is drawn as it goes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "player_harness.h"

// A namespace of its own: the test files are compiled together in one unit, and these helpers'
// plain names would meet others' there.
namespace waiting_screens {

using namespace demo;

enum Way { kByMouse, kByKeys, kInAutoMode };

// The way's name, for messages and the pictures kept.
const char* wayName(Way way) {
  static const char* const names[] = {"by the mouse", "by the keys", "in auto mode"};
  return names[way];
}

// How long a screen may take to show what it must after it says that it waits: well under 0.8 s
// on a quiet machine, some seconds where the machine is busy; a screen not drawn while it waits
// never shows it.
constexpr int kDrawnMs = 10000;

void restUntil(int64_t atMs) {
  const int64_t left = atMs - nowMs();
  if (left > 0) usleep(useconds_t(left) * 1000);
}

// The number of the last "<page n>" the demo printed, 0 before the first.
int lastPageOf(const std::string& output) {
  const size_t at = output.rfind("<page ");
  return at == std::string::npos ? 0 : std::atoi(output.c_str() + at + 6);
}

// ---- What a picture shows ----

// A 320x56 button centred on this point, or what stood there before it.
int buttonChange(const Shot& now, const Shot& before, int x, int y) {
  return now.differing(before, x - 160, y - 28, 320, 56, 24);
}

// The white of a button's caption (320x56 around the point).
int captionPixels(const Shot& s, int x, int y) {
  return s.count(x - 160, y - 28, 320, 56, [](uint32_t c) { return (c >> 16 & 0xFF) > 220 && (c >> 8 & 0xFF) > 220 && (c & 0xFF) > 220; });
}

std::string pageShown(const Shot& now, const Shot& before) {
  if (windowRim(now) < 800) return "no message window";
  if (now.differing(before, kTextLeft, kTextTop, kTextWidth, kTextHeight, 40) < 300) return "the text of the screen before";
  return "";
}

std::string menuShown(const Shot& now, const Shot& before) {
  for (int row : kMenuRows)
    if (buttonChange(now, before, kCentreX, row) < 3000) return "the menu's button on row " + std::to_string(row) + " is missing";
  return "";
}

std::string slotsShown(const Shot& now, const Shot& before) {
  for (int column : kSlotColumns)
    if (now.differing(before, column - 120, kSlotRow - 140, 240, 280, 24) < 10000)
      return "slot column " + std::to_string(column) + " is missing";
  if (buttonChange(now, before, kCentreX, kBackRow) < 3000) return "no もどる";
  return "";
}

// The page back after a screen that covered it: its window again, the screen's own parts gone.
std::string pageBack(const Shot& now, const Shot& before) {
  if (windowRim(now) < 800) return "no message window";
  if (now.differing(before, 0, 0, 1280, kPlateY - 40, 24) < 20000) return "the screen before still covers the page";
  return "";
}

// The backlog: the dark sheet with the hint along its foot and a past page's text.
std::string backlogShown(const Shot& now, const Shot& before) {
  if (now.differing(before, 100, 650, 1080, 22, 40) < 1500) return "no hint line";
  if (now.differing(before, 0, 0, 1280, 450, 24) < 100000) return "no sheet over the page";
  return "";
}

// The question box of タイトルへ, いいえ under the pointer that picked it.
std::string questionShown(const Shot& now, const Shot& before) {
  const QuestionRows rows = questionRows(kCentreX, kMenuRows[4]);
  if (now.differing(before, 360, rows.yes - 110, 560, rows.no - rows.yes + 150, 24) < 40000) return "no question box";
  return "";
}

// The menu again once the question is answered: the box gone, and the menu's buttons beside it no
// longer dimmed under it.
std::string questionGone(const Shot& now, const Shot& question) {
  if (questionShown(now, question) != "") return "the question box is still there";
  for (int row : {kMenuRows[0], kMenuRows[5]})
    if (buttonChange(now, question, kCentreX, row) < 3000) return "the menu is still dimmed on row " + std::to_string(row);
  return "";
}

std::string bellShown(const Shot& now, const Shot&) {
  if (!bellButtonShown(now)) return "no button to ring the bell";
  if (bellBarLength(now) < 200) return "no time bar";
  return "";
}

// The title: its picture with the moon, and its four buttons.
std::string titleShown(const Shot& now, const Shot&) {
  static const Shot title = loadPicture(std::string(ENGINE_DEMO_PICTURE_DIR) + "/bg/title.png");
  if (now.differing(title, kMoonX - 60, kMoonY - 60, 120, 120, 8) > 50) return "not the title's picture";
  for (int row : kTitleRows)
    if (captionPixels(now, kCentreX, row) < 150) return "the title's button on row " + std::to_string(row) + " is missing";
  return "";
}

// ---- Getting there ----

// The page reads on: a click on it, Enter, or nothing in auto mode, where it turns by itself.
void readOn(DemoGame& d, Way way) {
  if (way == kByMouse) d.click(kPageX, kPageY);
  if (way == kByKeys) d.screen().key("Return");
}

// The menu of a page: a right click, or Escape.
void openMenu(DemoGame& d, Way way) {
  if (way == kByKeys)
    d.screen().key("Escape");
  else
    d.click(kPageX, kPageY, 3);
}

// A button of a screen: a click on it, or Enter on it once the pointer lies over it.
void press(DemoGame& d, Way way, int row) {
  if (way != kByKeys) return d.click(kCentreX, row);
  d.screen().moveTo(kCentreX + 40, row);
  d.screen().moveTo(kCentreX, row);
  usleep(200 * 1000);  // the pointer's arrival lights the button before the key comes
  d.screen().key("Return");
}

bool menuThen(DemoGame& d, Way way, int row) {
  openMenu(d, way);
  if (!d.waitMark("menu")) return false;
  press(d, way, row);
  return true;
}

// Pages read on up to page n: Ctrl held through most of them, as a player hurries, and the last few
// read the given way; false when a page did not come.
bool readTo(DemoGame& d, Way way, int n) {
  if (lastPageOf(d.game().output()) < n - 4 && !d.hurryTo("page " + std::to_string(n - 4))) return false;
  d.screen().moveTo(kPageX, kPageY);
  for (int page = lastPageOf(d.game().output()) + 1; page <= n; ++page) {
    readOn(d, way);
    if (!d.waitMark("page " + std::to_string(page))) return false;
  }
  return true;
}

// One screen that waits: how each way reaches it from the screen before, the line it prints once it
// waits, and what its picture shows then, beside the screen before (none for a step on the way only).
struct WaitingScreen {
  const char* name;
  const char* mark;
  bool (*reach)(DemoGame&, Way);
  std::string (*shows)(const Shot& now, const Shot& before);
};

// The screens in the order one play reaches them.
const WaitingScreen kWaitingScreens[] = {
    {"the next page", "page 2", [](DemoGame& d, Way w) { return readOn(d, w), true; }, pageShown},
    {"the page after", "page 3", [](DemoGame& d, Way w) { return readOn(d, w), true; }, pageShown},
    {"the menu", "menu", [](DemoGame& d, Way w) { return openMenu(d, w), true; }, menuShown},
    {"the save screen", "save screen", [](DemoGame& d, Way w) { return press(d, w, kMenuRows[0]), true; }, slotsShown},
    {"the page after the save screen", "slot 0", [](DemoGame& d, Way w) { return openMenu(d, w), true; }, pageBack},
    {"the load screen", "load screen", [](DemoGame& d, Way w) { return menuThen(d, w, kMenuRows[1]); }, slotsShown},
    {"the page after the load screen", "slot 0", [](DemoGame& d, Way w) { return openMenu(d, w), true; }, pageBack},
    {"the backlog", "backlog 1",
     [](DemoGame& d, Way w) {
       if (w != kByKeys) return d.screen().wheel(true), true;
       return menuThen(d, w, kMenuRows[2]);  // バックログ
     },
     backlogShown},
    {"the page after the backlog", "backlog closed",
     [](DemoGame& d, Way w) { return openMenu(d, w), true; },  // a right click or Escape closes it
     pageBack},
    {"タイトルへ's question", "title?", [](DemoGame& d, Way w) { return menuThen(d, w, kMenuRows[4]); },
     questionShown},
    {"the menu after いいえ", "menu",
     [](DemoGame& d, Way w) { return press(d, w, questionRows(kCentreX, kMenuRows[4]).no), true; }, questionGone},
    {"the page after the menu", "menu closed", [](DemoGame& d, Way w) { return openMenu(d, w), true; }, pageBack},
    {"the bell", "bell", [](DemoGame& d, Way w) { return readTo(d, w, 13) && (readOn(d, w), true); }, bellShown},
    {"the page after the bell", "page 14",
     [](DemoGame& d, Way w) {
       if (w == kByMouse) d.click(kCentreX, kBellRow);  // the bell rung; in auto mode its time runs out
       if (w == kByKeys) d.screen().key("Return");
       return true;
     },
     nullptr},  // a step on the way: in auto mode its short page may turn within 0.8 s
};

// The Squirrel chapter's first page (ここからは Squirrel で書かれた章です。): reading on from it starts
// Wick's walk, about two seconds with no page shown.
constexpr int kSquirrelPage = 19;

// The stage above the message window where Wick walks in.
int stageChange(const Shot& now, const Shot& before) { return now.differing(before, 640, 150, 640, 320, 24); }

// Wick walks in from beyond the right edge over a sky that is one colour along each row, dimmed
// under the question or not: his left edge is the leftmost place where a row's colour jumps from
// one pixel to the next, on the stage's right half above and below the question's box (the rows of
// his hair and of his legs), 1280 when he is not on the stage.
bool colourJumps(uint32_t a, uint32_t b) {
  for (int c = 0; c < 24; c += 8)
    if (std::abs(int(a >> c & 0xFF) - int(b >> c & 0xFF)) > 24) return true;
  return false;
}
int wickLeft(const Shot& s) {
  int left = 1280;
  for (int y = 200; y < 590; y += 2) {
    if (y >= 238 && y <= 502) continue;  // the box's rows
    for (int x = 642; x < left; ++x)
      if (colourJumps(s.at(x, y), s.at(x - 1, y))) {
        left = x;
        break;
      }
  }
  return left;
}

class WaitingScreens : public DemoTest {
 protected:
  void play(Way way) {
    SCOPED_TRACE(wayName(way));
    ASSERT_TRUE(demo->startStory()) << demo->game().output();
    demo->screen().moveTo(kPageX, kPageY);
    Shot before = demo->stillShot();
    if (way == kInAutoMode) {
      ASSERT_TRUE(menuThen(*demo, kByMouse, kMenuRows[3])) << demo->game().output();  // オート
      ASSERT_TRUE(demo->waitMark("auto on")) << demo->game().output();
    }
    for (const WaitingScreen& screen : kWaitingScreens) {
      SCOPED_TRACE(screen.name);
      ASSERT_TRUE(screen.reach(*demo, way)) << demo->game().output();
      ASSERT_TRUE(demo->waitMark(screen.mark)) << demo->game().output();
      if (!screen.shows) continue;
      const int64_t marked = nowMs();
      Shot shown;
      demo->screen().waitForPicture([&](const Shot& s) { return screen.shows(s, before).empty(); }, shown, kDrawnMs);
      const std::string missing = screen.shows(shown, before);
      EXPECT_EQ(missing, "") << "after <" << screen.mark << ">";
      if (!missing.empty()) keepPicture(shown, std::string(wayName(way)) + " " + screen.mark), keepPicture(before, "before");
      if (std::string(screen.mark) == "bell") {
        EXPECT_GT(bellBarLength(shown), 280) << "the bell's button came only with its bar's first step";
        Shot later;
        EXPECT_TRUE(bellBarShrinks(demo->screen(), shown, later)) << "the bell's time bar did not shrink";
        if (HasFailure()) keepPicture(later, "bar later");
      }
      before = shown;
      restUntil(marked + 800);  // a screen ignores clicks in its first 0.5 s
    }
    walk(way);
    toTitle(way, before);
  }

  // Reading on from the Squirrel chapter's first page: while Wick walks in (until the page after the
  // walk waits) the stage is drawn with him on it, and drawn again with him further left. The pictures
  // are read from the walk's start on, which a busy machine may bring well after the click or the
  // key and may draw at a few frames a second.
  void walk(Way way) {
    SCOPED_TRACE("the Squirrel chapter's walk");
    ASSERT_TRUE(readTo(*demo, way, kSquirrelPage)) << demo->game().output();
    const Shot page = way == kInAutoMode ? demo->screen().shot() : demo->stillShot();
    readOn(*demo, way);
    ASSERT_TRUE(demo->waitMark("walk")) << demo->game().output();
    const std::string after = "<page " + std::to_string(kSquirrelPage + 1) + ">";
    Shot early, later;
    // Pictures read while the walk goes until one passes the test; false once the walk is over.
    const auto whileWalking = [&](Shot& read, const std::function<bool(const Shot&)>& test) {
      return waitUntil([&] {
        const bool over = demo->game().printed().find(after) != std::string::npos;
        read = demo->screen().shot();
        return test(read) || over;
      }, kDrawnMs) && test(read);
    };
    EXPECT_TRUE(whileWalking(early, [&](const Shot& s) { return stageChange(s, page) > 2000; }))
        << "the stage is as it was before while Wick walks in";
    EXPECT_TRUE(whileWalking(later, [&](const Shot& s) { return wickLeft(s) < wickLeft(early) - 20; }))
        << "the walk stands still, Wick at x " << wickLeft(early);
    if (HasFailure()) keepPicture(page, "walk before"), keepPicture(early, "walk early"), keepPicture(later, "walk later");
  }

  // The title, by タイトルへ and はい, or in auto mode at the story's end.
  void toTitle(Way way, const Shot& before) {
    SCOPED_TRACE("the title");
    if (way != kInAutoMode) {
      ASSERT_TRUE(demo->waitMark("page " + std::to_string(kSquirrelPage + 1))) << demo->game().output();
      ASSERT_TRUE(menuThen(*demo, way, kMenuRows[4])) << demo->game().output();
      ASSERT_TRUE(demo->waitMark("title?")) << demo->game().output();
      press(*demo, way, questionRows(kCentreX, kMenuRows[4]).yes);
    }
    ASSERT_TRUE(demo->waitMark("title")) << demo->game().output();
    restUntil(nowMs() + 800);
    Shot shown;
    demo->screen().waitForPicture([&](const Shot& s) { return titleShown(s, before).empty(); }, shown, kDrawnMs);
    const std::string missing = titleShown(shown, before);
    EXPECT_EQ(missing, "") << "0.8 s and more after <title>";
    if (!missing.empty()) keepPicture(shown, "title");
  }
};

// The quit question over the bell and over the walk, answered いいえ: the screen under it goes on
// drawn, the bell's button shown and its bar shrinking, Wick walking on from where he stood (his
// place under the question beside his place in a frame after it).
class PlayerWaitsAfterNo : public WaitingScreens {
 protected:
  // The close box, answered いいえ once the question waits: the picture under the question, and the
  // time いいえ was taken.
  Shot askedThenNo(int64_t& answered) {
    demo->screen().key("alt+F4");
    EXPECT_TRUE(demo->waitMark("quit?")) << demo->game().output();
    const Shot asked = demo->screen().shot();
    demo->click(kCentreX, kNoRow);
    EXPECT_TRUE(demo->waitMark("quit cancelled")) << demo->game().output();
    answered = nowMs();
    return asked;
  }
};

TEST_F(PlayerWaitsAfterNo, TheBellAndTheWalkGoOnDrawn) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  {
    SCOPED_TRACE("the bell");
    ASSERT_TRUE(readTo(*demo, kByMouse, 13)) << demo->game().output();
    readOn(*demo, kByMouse);
    ASSERT_TRUE(demo->waitMark("bell")) << demo->game().output();
    demo->screen().moveTo(kPageX, kPageY);  // not over the box's place: it opens in the middle
    int64_t answered = 0;
    askedThenNo(answered);
    restUntil(answered + 800);
    const Shot shown = demo->screen().shot();
    EXPECT_EQ(bellShown(shown, shown), "") << "0.8 s after いいえ";
    Shot later;
    EXPECT_TRUE(bellBarShrinks(demo->screen(), shown, later)) << "the bell's time bar did not shrink after いいえ";
    if (HasFailure()) keepPicture(shown, "bell after no"), keepPicture(later, "bell later");
    ASSERT_TRUE(demo->waitMark("page 14")) << demo->game().output();
  }
  SCOPED_TRACE("the Squirrel chapter's walk");
  ASSERT_TRUE(readTo(*demo, kByKeys, kSquirrelPage)) << demo->game().output();
  // Asked as the walk starts (the close box comes right after the key that starts it), early in
  // Wick's 1.2 s walk in.
  demo->x().keys({"Return", "alt+F4"});
  ASSERT_TRUE(demo->waitMark("walk")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("quit?")) << demo->game().output();
  const Shot asked = demo->screen().shotOf(640, 200, 640, 390);
  const int stood = wickLeft(asked);
  if (stood < 900) GTEST_SKIP() << "too slow a machine: the question came as Wick arrived";
  // いいえ by Escape, the pointer away from the box: a click would leave it where いいえ was, and what
  // the pointer stirs there (a button lit and let go, its tool tip) has frames drawn that would show
  // the walk even if it drew none itself.
  demo->screen().key("Escape");
  ASSERT_TRUE(demo->waitMark("quit cancelled")) << demo->game().output();
  const int64_t answered = nowMs();
  // The walk's frame after the box has gone shows Wick further on than under the question (where
  // the frame of いいえ showed him, and where he stays while no step of the walk is drawn).
  restUntil(answered + 300);
  const Shot resumed = demo->screen().shotOf(640, 200, 640, 390);
  const int64_t took = nowMs() - answered;
  if (took > 1500) GTEST_SKIP() << "too slow a machine: Wick may have gone before the picture was read";
  EXPECT_LT(wickLeft(resumed), stood - 20) << "Wick stands where the question stopped him, at x " << stood;
  if (HasFailure()) keepPicture(asked, "walk asked"), keepPicture(resumed, "walk resumed");
}

class PlayerWaitsByMouse : public WaitingScreens {};
TEST_F(PlayerWaitsByMouse, EachScreenShowsWhatItMust) { play(kByMouse); }

class PlayerWaitsByKeys : public WaitingScreens {};
TEST_F(PlayerWaitsByKeys, EachScreenShowsWhatItMust) { play(kByKeys); }

class PlayerWaitsInAutoMode : public WaitingScreens {};
TEST_F(PlayerWaitsInAutoMode, EachScreenShowsWhatItMust) { play(kInAutoMode); }

}  // namespace waiting_screens
