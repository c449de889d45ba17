// The demo's scenes that play by themselves (sprites on their way, a voice, pauses) answer the player
// while they play: the close box asks at once and the scene goes on after いいえ with the time it had
// left (what moves by itself, the movie's spinner too, stands still under the question), Shift stops
// auto mode with no page shown, and input given before a screen appeared does not answer it. The
// bell's tool tip leaves its button and time bar in sight.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "player_harness.h"

namespace {

using namespace demo;

class PlayerScenes : public DemoTest {
 protected:
  bool printed(const std::string& mark) const {
    return demo->game().output().find("<" + mark + ">") != std::string::npos;
  }
  // The story read by clicks up to page n, the pointer resting on the page afterwards.
  void readTo(int n) {
    ASSERT_TRUE(demo->startStory()) << demo->game().output();
    for (int page = 2; page <= n; ++page) ASSERT_TRUE(demo->nextPage(page)) << demo->game().output();
    demo->screen().moveTo(kPageX, kPageY);
  }
  // A click where the pointer rests, then the keys after a pause (one run of xdotool, so a busy
  // machine does not stretch the pause).
  void clickThen(const std::string& seconds, const std::string& keys) {
    demo->x().xdotool({"click", "1", "sleep", seconds, "key", keys});
  }
};

// A rectangle of a picture, its edges inclusive; empty until a pixel is added.
struct Extent {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  bool empty() const { return right < left; }
  void add(int x, int y) {
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
  bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  Extent grown(int by) const { return empty() ? *this : Extent{left - by, top - by, right + by, bottom + by}; }
  bool meets(const Extent& o) const {
    return !empty() && !o.empty() && left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
  }
  std::string text() const {
    return std::to_string(left) + "," + std::to_string(top) + " to " + std::to_string(right) + "," +
           std::to_string(bottom);
  }
};

// The tool tip: its pale yellow, wherever it is drawn, inside a frame of a pixel (a few allowed).
constexpr int kTipFrame = 3;
Extent toolTipExtent(const Shot& s) {
  Extent box;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (s.at(x, y) == 0xFFFFE1u) box.add(x, y);
  return box;
}

// The bell's button (320x56); its time bar is what else the scene draws over the village in the
// button's columns, above or below it, but for what lies inside `hidden` (a tool tip's box).
constexpr Extent kBellButton{kCentreX - 160, kBellRow - 28, kCentreX + 159, kBellRow + 27};
Extent bellBarExtent(const Shot& s, const Extent& hidden = {}) {
  static const Shot village = loadPicture(std::string(ENGINE_DEMO_PICTURE_DIR) + "/bg/village.png");
  Extent box;
  for (int y = kBellRow - 200; y < std::min(s.height, kBellRow + 120); ++y) {
    if (y >= kBellButton.top - 2 && y <= kBellButton.bottom + 2) continue;
    for (int x = kBellButton.left - 20; x <= kBellButton.right + 20; ++x)
      if (!hidden.contains(x, y) && s.differing(village, x, y, 1, 1, 40)) box.add(x, y);
  }
  return box;
}

// Page 11 ends and the sprite scene plays for some six seconds before page 12: the close box asks
// while it plays (no page shown under the question), and after いいえ the scene plays to its end
// and the story goes on to page 12.
TEST_F(PlayerScenes, TheCloseBoxAsksWhileTheSpriteScenePlaysAndTheSceneGoesOnAfterNo) {
  readTo(11);
  clickThen("1", "alt+F4");
  ASSERT_TRUE(demo->waitMark("quit?")) << demo->game().output();
  EXPECT_FALSE(printed("page 12")) << "asked only once the scene was over\n" << demo->game().output();
  const Shot asked = demo->screen().shot();
  EXPECT_LT(windowRim(asked), 50) << "a page's window under the question: the scene was over";
  if (HasFailure()) keepPicture(asked, "asked");

  demo->click(kCentreX, kNoRow);
  ASSERT_TRUE(demo->waitMark("quit cancelled")) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("page 12")) << demo->game().output();
  EXPECT_GT(windowRim(demo->stillShot()), 800) << "page 12 shows no window";
}

// Shift turns auto mode on at page 10; page 11 turns by itself and the sprite scene plays with no
// window shown, where Shift stops auto mode again: page 12 waits for the player.
TEST_F(PlayerScenes, ShiftStopsAutoModeWhileNoPageIsShown) {
  readTo(10);
  demo->screen().key("shift");
  ASSERT_TRUE(demo->waitMark("page 11")) << "auto mode did not start\n" << demo->game().output();
  // The rim's strip alone is read, quickly enough on a busy machine to find the scene under way.
  ASSERT_TRUE(waitUntil([&] {
    const Shot rim = demo->screen().shotOf(kWindowLeft, kWindowTop + kWindowHeight - 4, kWindowWidth, 6);
    return !rim.pixels.empty() && windowRim(rim) < 50;
  })) << "page 11 did not turn by itself\n" << demo->game().output();
  ASSERT_FALSE(printed("page 12")) << "the scene was over before Shift was pressed";
  demo->screen().key("shift");
  ASSERT_TRUE(demo->waitMark("page 12")) << demo->game().output();
  sleep(5);
  EXPECT_FALSE(printed("page 13")) << "auto mode went on\n" << demo->game().output();
}

// After the click on page 13 the sound scene waits for the voice, then shows the bell's button. A
// second click while the voice speaks does not ring or pass the bell: its screen waits for a click
// of its own (or five seconds).
TEST_F(PlayerScenes, TheBellAnswersNoClickGivenBeforeItAppeared) {
  readTo(13);
  demo->x().xdotool({"click", "1", "sleep", "0.4", "click", "1"});
  ASSERT_TRUE(demo->waitMark("bell")) << demo->game().output();
  sleep(2);
  EXPECT_FALSE(printed("page 14")) << "the bell's screen took the click given before it\n" << demo->game().output();
  ASSERT_TRUE(demo->waitMark("page 14")) << demo->game().output();
}

// The bell waits five seconds for its button. The quit question, raised as it starts waiting and
// left up for longer than the bell's whole time, stops its clock: under the question the time bar
// stands still, and after いいえ the button is still there and waits for the seconds it had left.
TEST_F(PlayerScenes, TheQuitQuestionStopsTheBellsClock) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  demo->screen().moveTo(kPageX, kPageY);
  demo->x().xdotool({"keydown", "ctrl"});
  const bool rung = demo->waitMark("bell");
  // Asked at once, by the run of xdotool that lets Ctrl go: on a busy machine each run takes from the
  // bell's time, and a picture read first could take most of it.
  if (rung) {
    demo->x().xdotool({"keyup", "ctrl", "key", "alt+F4"});
  } else {
    demo->x().xdotool({"keyup", "ctrl"});
  }
  ASSERT_TRUE(rung) << demo->game().output();
  ASSERT_TRUE(demo->waitMark("quit?")) << demo->game().output();
  // The bar by the button, on its row across the screen's middle.
  auto bar = [](const Shot& s, const Shot& other) { return s.differing(other, 440, kBellBarRow - 9, 400, 18, 8); };
  const Shot asked = demo->screen().shot();
  sleep(5);
  const Shot later = demo->screen().shot();
  EXPECT_EQ(bar(later, asked), 0) << "the time bar shrank under the question";
  // The pointer rests low on the button's place (the question hides the button) and Escape answers
  // いいえ, in one run of xdotool: what follows is seen in the seconds the bell has left, and on a busy
  // machine each run of a program takes from them.
  int restX, restY;
  demo->screen().toScreen(kCentreX - 100, kBellRow + 20, restX, restY);
  demo->x().xdotool({"mousemove", std::to_string(restX), std::to_string(restY), "key", "Escape"});
  ASSERT_TRUE(demo->waitMark("quit cancelled")) << demo->game().output();
  const int64_t answered = nowMs();
  // So only the band of the screen that holds the button, its time bar and its tool tip is read too:
  // a whole picture takes seconds there. The button over the village again, not a page's window, with
  // the tool tip of the pointer resting on it.
  constexpr int kBandTop = kBellRow - 200, kBandHeight = 720 - kBandTop;
  Shot back;
  EXPECT_TRUE(waitUntil([&] {
    back = demo->screen().shotOf(0, kBandTop, 1280, kBandHeight);
    return bellButtonShown(back) && !toolTipExtent(back).empty();
  })) << "after いいえ the bell's button is gone or shows no tool tip";
  // The tool tip clear of the button and of its time bar: the bar is found around the tip's box and
  // frame, so a bar the tip hid in part shows up to the frame's edge.
  const Extent tip = toolTipExtent(back), framed = tip.grown(kTipFrame);
  const Extent timeBar = bellBarExtent(back, framed);
  EXPECT_FALSE(timeBar.empty()) << "no time bar";
  EXPECT_FALSE(framed.grown(1).meets(timeBar)) << "the tool tip (" << tip.text() << ") covers the time bar ("
                                               << timeBar.text() << ")";
  EXPECT_FALSE(tip.meets(kBellButton)) << "the tool tip (" << tip.text() << ") covers the button";
  ASSERT_TRUE(demo->waitMark("page 14")) << demo->game().output();
  EXPECT_GE(nowMs() - answered, 1500) << "the bell's time ran on under the question";
  if (HasFailure()) {
    keepPicture(asked, "asked"), keepPicture(later, "later"), keepPicture(back, "back");
  }
}

// The movie scene (after page 18) plays a movie with a spinner turning beside it, an endless
// animation. Under the quit question neither is drawn again: two pictures of the spinner's corner
// taken apart are the same. After いいえ the spinner turns again: the pictures taken one after the
// other change there.
TEST_F(PlayerScenes, TheQuitQuestionHoldsTheMoviesSpinner) {
  ASSERT_TRUE(demo->startStory()) << demo->game().output();
  ASSERT_TRUE(demo->hurryTo("page 16")) << demo->game().output();
  for (int page = 17; page <= 18; ++page) ASSERT_TRUE(demo->nextPage(page)) << demo->game().output();
  demo->click(kPageX, kPageY);  // the backlog screen pages back by itself, then the movie starts
  ASSERT_TRUE(demo->waitMark("movie")) << demo->game().output();
  demo->screen().key("alt+F4");
  ASSERT_TRUE(demo->waitMark("quit?")) << demo->game().output();
  // The spinner's 160x160 frames, centred on (1120, 600).
  auto spinner = [](const Shot& s, const Shot& other) { return s.differing(other, 1040, 520, 160, 160, 8); };
  const Shot asked = demo->screen().shot();
  usleep(1300 * 1000);  // some twenty of its frames
  const Shot later = demo->screen().shot();
  EXPECT_EQ(spinner(later, asked), 0) << "the spinner turns under the question";
  if (HasFailure()) keepPicture(asked, "asked"), keepPicture(later, "later");

  demo->click(kCentreX, kNoRow);
  ASSERT_TRUE(demo->waitMark("quit cancelled")) << demo->game().output();
  // The spinner's corner alone is read, quickly enough to catch it within the movie's four seconds.
  auto corner = [&] { return demo->screen().shotOf(1040, 520, 160, 160); };
  Shot before = corner();
  EXPECT_TRUE(waitUntil(
      [&] {
        const Shot now = corner();
        const bool moved = spinner(now, before) > 200;
        before = now;
        return moved;
      },
      10000))
      << "the spinner stands still after いいえ";
}

}  // namespace
