// The game window's 画面 menu and window menu as a player uses them: rows light under the pointer
// and open their submenus, the arrow keys and Enter pick items, each item changes the window as it
// says while the title's picture keeps its shape, and the menu bar's 表示 and 固定 leave the bar in
// its strip, hidden, or shown by the top edge, never painted over the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "window_menu_player.h"

namespace {

using namespace demo;

// ---- Pixel rules ----

// The moon's cream against the night sky (its craters too).
bool isMoon(uint32_t c) { return (c >> 16 & 0xFF) > 150 && (c >> 8 & 0xFF) > 140 && (c & 0xFF) > 110; }

// The first and last moon pixel of the run through (x, y) along the row, or the column.
bool moonRun(const Shot& s, int x, int y, bool alongRow, int& first, int& last) {
  auto moon = [&](int i) {
    const int px = alongRow ? i : x, py = alongRow ? y : i;
    return px >= 0 && py >= 0 && px < s.width && py < s.height && isMoon(s.at(px, py));
  };
  const int at = alongRow ? x : y;
  if (!moon(at)) return false;
  for (first = at; moon(first - 1);) --first;
  for (last = at; moon(last + 1);) ++last;
  return true;
}

struct Disc {
  int x = 0, y = 0, width = 0, height = 0;
};

// The moon's centre and size, from runs through its middle starting at a screen point inside it.
bool measureMoon(const Shot& s, int x, int y, Disc& d) {
  int a = 0, b = 0;
  if (!moonRun(s, x, y, true, a, b)) return false;
  d.x = (a + b) / 2;
  if (!moonRun(s, d.x, y, false, a, b)) return false;
  d.y = (a + b) / 2;
  d.height = b - a + 1;
  if (!moonRun(s, d.x, d.y, true, a, b)) return false;
  d.x = (a + b) / 2;
  d.width = b - a + 1;
  return true;
}

// The moon where the game screen (gameHeight rows, the title at its top) lies at `picture` on the
// screen: scaled with it, so round exactly when the picture keeps its proportions.
bool moonWhereExpected(const Shot& s, const Box& picture, int gameHeight, std::string& found) {
  const double sx = double(picture.width) / kGameWidth, sy = double(picture.height) / gameHeight;
  const int ex = picture.x + int(kMoonX * sx), ey = picture.y + int(kMoonY * sy);
  const int ew = int(kMoonDiameter * sx + 0.5), eh = int(kMoonDiameter * sy + 0.5);
  Disc d;
  if (!measureMoon(s, ex, ey, d)) {
    found = "no moon at " + std::to_string(ex) + "," + std::to_string(ey);
    return false;
  }
  found = "moon " + std::to_string(d.width) + "x" + std::to_string(d.height) + " at " + std::to_string(d.x) + "," +
          std::to_string(d.y) + ", expected " + std::to_string(ew) + "x" + std::to_string(eh) + " at " +
          std::to_string(ex) + "," + std::to_string(ey);
  return std::abs(d.x - ex) <= 4 && std::abs(d.y - ey) <= 4 && std::abs(d.width - ew) <= 4 &&
         std::abs(d.height - eh) <= 4;
}

// ---- The player at the game window ----

class PlayerScreenMenu : public PlayerWindowMenus {};

// ---- Pointer and keys on the menus ----

// Where the menus are lit and open: the drop-down row lit, the row whose submenu is open, and how
// far below that row's top the submenu's lit row starts, in pixels (-1: none).
struct MenuLook {
  int lit, submenuOf, subLitAt;
};

TEST_F(PlayerScreenMenu, RowsLightUnderThePointerAndOpenSubmenusAndTheKeysPickItems) {
  Box start;
  expectCentred(kGameWidth, kGameHeight + kStrip, start);
  openScreenMenu();
  // The right end of a lit row: the submenu beside it starts one pixel further on.
  int litRight = 0;
  std::string seen;  // what the last reading found, for the failure message
  auto looks = [&](const Shot& s, const Box& b, const MenuLook& m) {
    for (int row = 0; row < 6; ++row) {
      const double lit = share(s, b.x + 4, b.y + rowTop(row) + 3, 14, 12, isHighlight);
      seen = "row " + std::to_string(row) + " lit " + std::to_string(lit);
      if ((row == m.lit) ? lit < 0.9 : lit > 0.05) return false;
    }
    if (m.lit >= 0 && litRight == 0) {
      for (int px = 4; px < b.width / 2; ++px)
        if (isHighlight(s.at(b.x + px, b.y + rowTop(m.lit) + 1))) litRight = px;
    }
    // A submenu starts beside the row that opened it and may reach below it: the first row with a
    // menu beside it is that row.
    int besideFirst = -1;
    for (int row = 0; row < 6 && besideFirst < 0; ++row)
      if (share(s, b.x + litRight + 4, b.y + rowTop(row) + 1, 16, 16, isMenuOrHighlight) > 0.5) besideFirst = row;
    seen = "a submenu beside row " + std::to_string(besideFirst);
    if (besideFirst != m.submenuOf) return false;
    if (m.submenuOf < 0) return true;
    // The submenu's lit rows: one run of 18 at the place expected, or none.
    const int top = rowTop(m.submenuOf);
    int litFrom = -1, litRows = 0;
    for (int py = top - 2; py < std::min(top + 200, b.height); ++py)
      if (isHighlight(s.at(b.x + litRight + 12, b.y + py))) {
        if (litFrom < 0) litFrom = py - top;
        ++litRows;
      }
    seen += ", " + std::to_string(litRows) + " lit rows in it from " + std::to_string(litFrom);
    return m.subLitAt < 0 ? litRows == 0 : litFrom == m.subLitAt && litRows == 18;
  };

  struct Step {
    const char* input;
    std::function<void()> act;
    MenuLook look;
  } steps[] = {
      // The pointer glides down from the bar: the row under it lights and its submenu opens.
      {"hover ウィンドウサイズ", [&] { glideOn(15, 10, 30, rowTop(1) + 9); }, {1, 1, -1}},
      {"hover フルスクリーンモード", [&] { glideOn(30, rowTop(1) + 9, 30, rowTop(3) + 9); }, {3, 3, -1}},
      // Right goes into the submenu the pointer opened, on its first row (Full1).
      {"Right", [&] { x().keys({"Right"}); }, {3, 3, 0}},
      // Along the row into its submenu and down to Original: the parent row stays lit.
      {"hover Original",
       [&] {
         glideOn(30, rowTop(3) + 9, litRight + 30, rowTop(3) + 9);
         glideOn(litRight + 30, rowTop(3) + 9, litRight + 30, rowTop(5) + 9);
       },
       {3, 3, 36}},
      // The keys take over where the pointer left the menus.
      {"Escape",
       [&] {
         moveOn(15, 10);
         x().keys({"Escape"});
       },
       {3, -1, -1}},
      {"Up", [&] { x().keys({"Up"}); }, {2, -1, -1}},
      {"Up", [&] { x().keys({"Up"}); }, {1, -1, -1}},
      {"Right", [&] { x().keys({"Right"}); }, {1, 1, 0}},
      // サイズ固定, a separator (7 pixels), 480x270, 640x360.
      {"Down Down", [&] { x().keys({"Down", "Down"}); }, {1, 1, 43}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.input);
    step.act();
    Shot s;
    ASSERT_TRUE(waitForScreen([&](const Shot& s, const Box& b) { return looks(s, b, step.look); }, s))
        << "the menus do not look as expected: " << seen;
  }

  // Enter picks the lit size; the keys pick 1280x720 again (サイズ固定, a separator, six sizes).
  Box now;
  x().keys({"Return"});
  expectCentred(640, 360 + kStrip, now);
  pick(1, 6);
  expectCentred(kGameWidth, kGameHeight + kStrip, now);
}

// ---- What each 画面 item does ----

// Where the window goes: a size centred on the screen, a given place (full screen), or the 4:3
// switch's rule (a 4:3 client of the width kept, made smaller only to fit, centred on the screen);
// 16:9 back gives the size the window had before 4:3.
enum class Place { Centred, Given, Aspect43 };

struct ModeCase {
  const char* what;
  int row, downs;  // 画面 ▸ row ▸ the item that many Down presses below the first; row -1: Alt+Enter
  Place place;
  Box window;      // Centred: its size; Given: all of it
  Box picture;     // where the game screen lies on the screen (empty: the client area)
  int gameHeight;  // the game screen's height: 720, or 960 in 4:3
  bool letterbox;  // the screen around the picture is black
};

TEST_F(PlayerScreenMenu, EachItemChangesTheWindowAsItSaysAndThePictureKeepsItsShape) {
  const Box full{0, 0, kScreenWidth, kScreenHeight};
  const ModeCase cases[] = {
      // スクリーンモード: ウィンドウ, フルスクリーン, a separator, 16:9, 4:3.
      {"アスペクト比 4:3", 0, 3, Place::Aspect43, {}, {}, 960, false},
      {"アスペクト比 16:9", 0, 2, Place::Centred, {0, 0, kGameWidth, kGameHeight + kStrip}, {}, 720, false},
      // ウィンドウサイズ: サイズ固定, a separator, 480x270, 640x360, 800x450, 960x540...
      {"960x540", 1, 4, Place::Centred, {0, 0, 960, 540 + kStrip}, {}, 720, false},
      {"フルスクリーン (Normal)", 0, 1, Place::Given, full, {0, 50, 1600, 900}, 720, true},
      // フルスクリーンモード: Full1, Full2, Original, Normal, Zoom.
      {"Full2", 3, 1, Place::Given, full, full, 720, false},
      {"Original", 3, 2, Place::Given, full, {160, 140, 1280, 720}, 720, true},
      {"Zoom", 3, 4, Place::Given, full, {-89, 0, 1778, 1000}, 720, false},
      // The display cannot switch to 800x600 here: the window is that size in the corner, stretched.
      {"Full1", 3, 0, Place::Given, {0, 0, 800, 600}, {0, 0, 800, 600}, 720, false},
      {"Alt+Enter to the window", -1, 0, Place::Centred, {0, 0, 960, 540 + kStrip}, {}, 720, false},
      {"Alt+Enter to Full1", -1, 0, Place::Given, {0, 0, 800, 600}, {0, 0, 800, 600}, 720, false},
      {"Normal", 3, 3, Place::Given, full, {0, 50, 1600, 900}, 720, true},
      {"ウィンドウ", 0, 0, Place::Centred, {0, 0, 960, 540 + kStrip}, {}, 720, false},
      {"1280x720", 1, 6, Place::Centred, {0, 0, 1280, 720 + kStrip}, {}, 720, false},
  };
  Box before;
  expectCentred(kGameWidth, kGameHeight + kStrip, before);
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.row < 0) {
      park();
      x().keys({"alt+Return"});
    } else {
      pick(c.row, c.downs);
      if (HasFatalFailure()) return;
    }
    Box now;
    switch (c.place) {
      case Place::Centred:
        expectCentred(c.window.width, c.window.height, now);
        break;
      case Place::Given:
        EXPECT_TRUE(waitForBox([&](const Box& b) { return b == c.window; }, now))
            << "the window is " << now << ", expected " << c.window;
        break;
      case Place::Aspect43: {
        EXPECT_TRUE(waitForBox(
            [&](const Box& b) {
              const int w = b.width, h = b.height - kStrip;
              const bool shape = std::abs(h * 4 - w * 3) <= 4 && w <= before.width && w > before.width - 80;
              return shape && b.x >= 0 && b.y >= 0 && b.x + b.width <= kScreenWidth && b.y + b.height <= kScreenHeight &&
                     std::abs(b.x - (kScreenWidth - b.width) / 2) <= 2 && std::abs(b.y - (kScreenHeight - b.height) / 2) <= 2;
            },
            now))
            << "the window is " << now << " after " << before;
        break;
      }
    }
    const Box picture = c.picture.width ? c.picture : Box{now.x, now.y + kStrip, now.width, now.height - kStrip};
    park();
    std::string found;
    Shot s;
    int nudges = 0;
    EXPECT_TRUE(waitForScreen(
        [&](const Shot& s, const Box&) {
          if (!moonWhereExpected(s, picture, c.gameHeight, found)) return false;
          if (!c.letterbox) return true;
          const uint32_t above = s.mean(0, 0, kScreenWidth, picture.y), left = s.mean(0, 0, picture.x, kScreenHeight);
          if ((picture.y == 0 || (above & 0xF0F0F0) == 0) && (picture.x == 0 || (left & 0xF0F0F0) == 0)) return true;
          // The top edge's bar, shown while the menus were used, goes once the pointer moves off it.
          park(++nudges);
          found = "the screen around the picture is not black";
          return false;
        },
        s))
        << found;
    if (HasFailure()) {
      keepPicture(s, "screen");
      return;
    }
    before = now;
  }
}

// ---- The menu bar's 表示 and 固定 ----

struct BarCase {
  const char* what;
  int windowMenuUps;  // the window menu's item by Up presses from its first (1: 固定, 2: 表示); 0: ＋
  bool strip;         // the surface holds the strip above the client area
  bool edgeShows;     // the pointer at the top edge shows the bar over the picture
};

TEST_F(PlayerScreenMenu, TheMenuBarStaysInItsStripOrHiddenOrShownByTheTopEdge) {
  Box start;
  expectCentred(kGameWidth, kGameHeight + kStrip, start);
  const BarCase cases[] = {
      {"固定 released", 1, false, true},
      {"＋ fixes it again", 0, true, false},
      {"表示 off", 2, false, false},
      {"表示 on", 2, true, false},
      {"固定 released", 1, false, true},
      {"表示 off while released", 2, false, false},
      {"表示 on while released", 2, false, true},
      {"＋ fixes it", 0, true, false},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.windowMenuUps) {
      // The window menu opens at the top left with its first row lit; the keys are its once it shows.
      park();
      x().keys({"alt+space"});
      Shot s;
      ASSERT_TRUE(waitForScreen(
          [](const Shot& s, const Box& b) { return share(s, b.x + 6, b.y + 6, 12, 34, isHighlight) > 0.25; }, s))
          << "the window menu does not open";
      std::vector<std::string> keys(size_t(c.windowMenuUps), "Up");
      keys.push_back("Return");
      x().keys(keys);
    } else {
      // The ＋ at the bar's right end, on the bar the top edge shows.
      moveOn(start.width / 2, 2);
      Shot s;
      ASSERT_TRUE(waitForScreen(barShown, s)) << "the top edge shows no bar";
      clickOn(start.width - 12, 10);
    }
    // The client area stays where it was; only the strip above it comes or goes.
    const Box expected = c.strip ? start : Box{start.x, start.y + kStrip, start.width, start.height - kStrip};
    Box now;
    ASSERT_TRUE(waitForBox([&](const Box& b) { return b == expected; }, now))
        << "the window is " << now << ", expected " << expected;
    park();
    Shot s;
    if (c.strip) {
      EXPECT_TRUE(waitForScreen(
          [](const Shot& s, const Box& b) {
            return barShown(s, b) && share(s, b.x + 40, b.y + kStrip + 2, b.width - 80, 16, isMenuFace) < 0.02;
          },
          s))
          << "the bar is not in its strip above the picture";
      continue;
    }
    EXPECT_TRUE(waitForScreen(barGone, s)) << "the bar stays over the picture";
    moveOn(now.width / 2, 2);
    if (c.edgeShows) {
      EXPECT_TRUE(waitForScreen(barShown, s)) << "the top edge does not show the bar";
      park();
      EXPECT_TRUE(waitForScreen(barGone, s)) << "the bar stays after the pointer left the top edge";
    } else {
      // Nothing is to come: the picture is read once it has settled.
      Shot before = x().screen();
      EXPECT_TRUE(waitForScreen(
          [&](const Shot& s, const Box&) {
            const bool still = s.differing(before, 0, 0, s.width, s.height, 0) == 0;
            before = s;
            return still;
          },
          s));
      EXPECT_TRUE(barGone(s, now)) << "the top edge shows a bar that is switched off";
      park();
    }
  }
}

}  // namespace
