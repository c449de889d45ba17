// Where a window's client area lands when the desktop draws a frame of its own (or none) instead of
// the classic frame its outer rectangle is reckoned with: a window centred on an area shows its
// box centred as a desktop centres, (area - box) / 2, for odd sizes, menu strips and other frames.
#include <gtest/gtest.h>

#include <optional>

#include "platform/window/frame_placement.h"

namespace {

using namespace platform;

constexpr Rect kFixed{3, 26, 3, 3};          // caption and fixed frame
constexpr Rect kSizingMenu{4, 47, 4, 4};     // caption, sizing frame and a menu of 20
constexpr Rect kNoFrame{0, 0, 0, 0};         // no window manager
constexpr Rect kManagerFrame{1, 30, 1, 1};   // a window manager's own decoration

TEST(FramePlacement, ACentredWindowShowsItsBoxCentredAsADesktopRoundsIt) {
  struct Case {
    const char* what;
    Rect area;
    Rect frame;
    int strip;
    int clientW, clientH;
    std::optional<Rect> drawn;
    bool centred;
    Point shift;   // what an earlier centring left
    Point client;  // where the client area lands on the screen
  } cases[] = {
      {"the settings tool, no frame drawn", {0, 0, 1600, 1000}, kFixed, 0, 530, 360, kNoFrame, true, {}, {535, 320}},
      {"an odd monitor height", {0, 0, 1600, 1001}, kFixed, 0, 530, 360, kNoFrame, true, {}, {535, 320}},
      {"the game and its strip", {0, 0, 1600, 1000}, kSizingMenu, 20, 1280, 720, kNoFrame, true, {}, {160, 150}},
      {"an odd client size", {0, 0, 1600, 1000}, kFixed, 0, 1279, 719, kNoFrame, true, {}, {160, 140}},
      {"a frame the desktop draws", {0, 0, 1600, 1000}, kFixed, 0, 530, 360, kManagerFrame, true, {}, {535, 334}},
      {"a second monitor", {1600, 0, 2880, 1024}, kFixed, 0, 530, 360, kNoFrame, true, {}, {1975, 332}},
      {"centred again, a shift left", {0, 0, 1600, 1000}, kFixed, 0, 530, 360, kNoFrame, true, {1, 1}, {535, 320}},
      // A window placed anywhere else keeps its box centred where its outer rectangle is.
      {"not centred", {0, 0, 1600, 1000}, kFixed, 0, 530, 360, kNoFrame, false, {}, {535, 319}},
      // Moved by the program after a centring: the client area moves as the outer rectangle does.
      {"moved after a centring", {0, 0, 1600, 1000}, kFixed, 0, 530, 360, kNoFrame, false, {0, 1}, {535, 320}},
      // Before the desktop says what it draws, the classic frame is taken as drawn.
      {"frame not known yet", {0, 0, 1600, 1000}, kFixed, 0, 530, 360, std::nullopt, true, {}, {535, 331}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FramePlacement p;
    p.outer = centredOuter(c.area, c.clientW + c.frame.left + c.frame.right, c.clientH + c.frame.top + c.frame.bottom);
    p.classicFrame = c.frame;
    p.strip = c.strip;
    p.drawnFrame = c.drawn;
    p.shift = c.shift;
    if (c.centred) p.centredOn = c.area;
    const Point offset = clientOffsetIn(p);
    EXPECT_EQ(p.outer.left + offset.x, c.client.x);
    EXPECT_EQ(p.outer.top + offset.y, c.client.y);
    // What the centring leaves for later places puts the box where it puts it.
    FramePlacement later = p;
    later.centredOn.reset();
    later.shift = centringShift(p);
    if (c.centred && c.drawn) {
      EXPECT_EQ(clientOffsetIn(later), offset);
    }
  }
}

TEST(FramePlacement, TheOuterRectangleIsCentredWithHalvesRoundedDown) {
  EXPECT_EQ(centredOuter(Rect{0, 0, 1600, 1000}, 536, 389), (Rect{532, 305, 1068, 694}));
  EXPECT_EQ(centredOuter(Rect{100, 50, 740, 530}, 800, 600), (Rect{20, -10, 820, 590}));
  EXPECT_EQ(centredOuter(Rect{0, 0, 10, 10}, 13, 13), (Rect{-2, -2, 11, 11}));
}

}  // namespace
