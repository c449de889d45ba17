// The game window's menus as a player handles them (see window_menu_player.h).
#include "window_menu_player.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << b.width << "x" << b.height << " at " << b.x << "," << b.y;
}

// Each channel is held to the tolerance by itself and the top byte is ignored. With 16, the
// highlight takes red up to 16, green 104 to 136 and blue 199 to 231, so no pixel passes as both
// lit row and menu face.
bool nearColour(uint32_t c, int r, int g, int b, int tolerance) {
  return std::abs(int(c >> 16 & 0xFF) - r) <= tolerance && std::abs(int(c >> 8 & 0xFF) - g) <= tolerance &&
         std::abs(int(c & 0xFF) - b) <= tolerance;
}
bool isHighlight(uint32_t c) { return nearColour(c, 0, 120, 215, 16); }
bool isMenuFace(uint32_t c) { return nearColour(c, 245, 245, 245, 8); }
bool isMenuOrHighlight(uint32_t c) { return isMenuFace(c) || isHighlight(c); }

// The rectangle is clipped to the picture and only pixels inside it count towards the whole. With
// nothing left inside, the share is 0, which barGone would take for a missing bar; waitForScreen
// therefore turns away empty pictures first.
double share(const Shot& s, int x, int y, int w, int h, bool (*test)(uint32_t)) {
  int count = 0, all = 0;
  for (int py = std::max(y, 0); py < std::min(y + h, s.height); ++py)
    for (int px = std::max(x, 0); px < std::min(x + w, s.width); ++px, ++all) count += test(s.at(px, py));
  return all ? double(count) / all : 0;
}

void PlayerWindowMenus::SetUp() {
  DemoTest::SetUp();
  // A skip or fatal failure in the base set-up only returns from that function, so it has to be
  // checked here before demo is used.
  if (IsSkipped() || HasFatalFailure()) return;
  window_ = demo->x().waitForWindow("^Amberwick");
  ASSERT_NE(window_, 0u);
}

Box PlayerWindowMenus::box() const {
  Box b;
  x().geometry(window_, b.x, b.y, b.width, b.height);
  return b;
}

bool PlayerWindowMenus::waitForBox(const std::function<bool(const Box&)>& test, Box& last) const {
  return waitUntil([&] { return test(last = box()); });
}

// The box is read anew for each move, since the window may have moved or changed size since the
// last one.
void PlayerWindowMenus::moveOn(int sx, int sy) const {
  const Box b = box();
  x().moveTo(b.x + sx, b.y + sy);
}

void PlayerWindowMenus::clickOn(int sx, int sy) const {
  const Box b = box();
  x().clickAt(b.x + sx, b.y + sy);
}

void PlayerWindowMenus::glideOn(int fromX, int fromY, int toX, int toY) const {
  const Box b = box();
  // The longer axis sets the number of steps: 100 pixels give 100 / 6 + 1 = 17. The added 1 keeps
  // a very short move from having no step, and the last step lands exactly on the target.
  const int steps = std::max(std::abs(toX - fromX), std::abs(toY - fromY)) / 6 + 1;
  // One xdotool run posts every step.
  std::vector<std::string> args;
  for (int i = 1; i <= steps; ++i)
    args.insert(args.end(), {"mousemove", std::to_string(b.x + fromX + (toX - fromX) * i / steps),
                             std::to_string(b.y + fromY + (toY - fromY) * i / steps), "sleep", "0.02"});
  x().xdotool(args);
}

void PlayerWindowMenus::park(int nudge) const {
  const Box b = box();
  // Only the nudge's parity counts: on a 1280 wide surface the pointer rests at 160 or 164, so
  // consecutive nudges really move it.
  x().moveTo(b.x + b.width / 8 + nudge % 2 * 4, b.y + b.height / 2);
}

bool PlayerWindowMenus::waitForScreen(const std::function<bool(const Shot&, const Box&)>& test, Shot& last) const {
  return waitUntil([&] {
    const Box b = box();
    last = x().screen();
    return !last.pixels.empty() && test(last, b);
  });
}

bool PlayerWindowMenus::barShown(const Shot& s, const Box& b) {
  return share(s, b.x + 40, b.y + 2, b.width - 80, kStrip - 4, isMenuFace) > 0.8;
}

bool PlayerWindowMenus::barGone(const Shot& s, const Box& b) {
  return share(s, b.x + 40, b.y + 2, b.width - 80, kStrip - 4, isMenuFace) < 0.02;
}

void PlayerWindowMenus::openScreenMenu() const {
  // The pointer goes to the top edge first, because over a full screen the bar shows only then.
  moveOn(15, 3);
  Shot s;
  ASSERT_TRUE(waitForScreen(barShown, s)) << "no menu bar";
  const auto dropDownOpen = [](const Shot& s, const Box& b) {
    return share(s, b.x + 4, b.y + rowTop(0), 14, 100, isMenuFace) > 0.9;
  };
  clickOn(15, 10);
  // On a machine too busy to keep up, a click can come while the bar still answers the keys of the
  // last choice: a player then clicks again, and so does the test, once, and says so.
  if (!waitUntil([&] { return dropDownOpen(s = x().screen(), box()); }, 15000)) {
    std::fprintf(stderr, "the 画面 drop-down did not open in 15 s: clicked again\n");
    moveOn(15, 3);
    clickOn(15, 10);
  }
  ASSERT_TRUE(waitForScreen(dropDownOpen, s)) << "the 画面 drop-down does not open";
}

void PlayerWindowMenus::pick(int row, int downs) const {
  openScreenMenu();
  // The first Down lights row 0, hence row + 1 presses: pick(2, 1) sends Down three times, Right,
  // Down, Return.
  std::vector<std::string> keys(size_t(row + 1), "Down");
  keys.push_back("Right");
  keys.insert(keys.end(), size_t(downs), "Down");
  keys.push_back("Return");
  x().keys(keys);
}

// A 1280x720 window must stand at 160,140.
void PlayerWindowMenus::expectCentred(int width, int height, Box& now) const {
  EXPECT_TRUE(waitForBox(
      [&](const Box& b) {
        // To the pixel, as the desktop centres: (screen - size) / 2.
        return b.width == width && b.height == height && b.x == (kScreenWidth - width) / 2 &&
               b.y == (kScreenHeight - height) / 2;
      },
      now))
      << "the window is " << now << ", expected " << width << "x" << height << " centred";
}
