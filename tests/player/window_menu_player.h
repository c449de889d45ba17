// The demo's game window as a player handles its menus: the window's surface (menu strip and
// client area) on the harness's screen, the pixel rules that tell lit rows and menu faces, and the
// pointer and keys on the 画面 menu.
#pragma once
#include <cstdint>
#include <functional>
#include <ostream>

#include "player_harness.h"

constexpr int kScreenWidth = 1600, kScreenHeight = 1000;  // the harness's display
constexpr int kStrip = 20;                                // the menu strip above the client area
constexpr int kGameWidth = 1280, kGameHeight = 720;

// The window's surface on the screen (menu strip and client area), as xdotool reports it.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b);

bool nearColour(uint32_t c, int r, int g, int b, int tolerance);
bool isHighlight(uint32_t c);         // a lit menu row
bool isMenuFace(uint32_t c);          // a drop-down's face, or the bar's
bool isMenuOrHighlight(uint32_t c);
// The share of a screen rectangle's pixels that pass the test.
double share(const Shot& s, int x, int y, int w, int h, bool (*test)(uint32_t));

class PlayerWindowMenus : public DemoTest {
 protected:
  void SetUp() override;

  const XSession& x() const { return demo->x(); }
  Box box() const;
  // Waits until the window's surface passes the test; the last one read is left in last.
  bool waitForBox(const std::function<bool(const Box&)>& test, Box& last) const;
  // Pointer and clicks at points of the window's surface.
  void moveOn(int sx, int sy) const;
  void clickOn(int sx, int sy) const;
  // From where the pointer is to a surface point in steps of a few pixels, as a hand moves.
  void glideOn(int fromX, int fromY, int toX, int toY) const;
  // The pointer on a quiet part of the picture (no button, no moon, off the top edge). A nudge
  // moves it a few pixels over, as a resting hand does.
  void park(int nudge = 0) const;
  // Waits until the surface as the screen shows it passes the test.
  bool waitForScreen(const std::function<bool(const Shot&, const Box&)>& test, Shot& last) const;

  // Whether the menu bar is drawn over the surface's top rows (its strip, or floating).
  static bool barShown(const Shot& s, const Box& b);
  static bool barGone(const Shot& s, const Box& b);
  static int rowTop(int row) { return kStrip + 2 + 18 * row; }  // a row of the 画面 drop-down

  // 画面 opened on the bar: the strip's, or the one the top edge of a full screen shows.
  void openScreenMenu() const;
  // 画面 ▸ the row's submenu ▸ its item `downs` Down presses below the first, by the keys.
  void pick(int row, int downs) const;
  // Waits until the surface has that size, centred on the screen to the pixel (the desktop draws no
  // frame: the surface is what it shows).
  void expectCentred(int width, int height, Box& now) const;

  unsigned long window_ = 0;
};
