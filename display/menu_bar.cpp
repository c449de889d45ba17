// The "画面" menu rebuilt from the settings, the commands its items carry, and the sizing rules of
// the window frame that keep the game's aspect.
#include "display/menu_bar.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "core/convert.h"
#include "display/display_settings.h"
#include "display/main_window.h"
#include "display/menu_hooks.h"
#include "display/renderer_device.h"
#include "display/renderer_hooks.h"
#include "platform/window/message_pump.h"

// Turns the settings globals into menus and item ids back into changes of those globals. An id
// arrives from the window procedure at onMenuCommand, which picks a setter; the setter stores the
// value, applies it to the window or renderer and, where the bar sits in the window, has the menus
// built again. Submenus are named by index into this array and many checks are placed by list
// position, so item order, ids and setting values must change together. Apart from the menus, the
// sizing code corrects the rectangle under a drag and then records the client size and window
// position.
Menu g_hMenu[9];
// Position of the checked row in the size list. 0 means none, which is unambiguous because table
// sizes start at position 2, after the fixed-size row and a separator.
int g_nCheckedSizeItem = 0;

namespace {

// Indexes into g_hMenu, stored in MenuItem::submenu to link a row to its list. The nine values
// match the array length and the count given to attachMenuStrip.
enum { kBar, kScreen, kMode, kSize, kPosition, kFullMode, kScaling, kVSync, kSpare };

MenuItem item(int id, const char* text, bool radio = true) {
  MenuItem m;
  m.id = id;
  m.text = text;
  m.radio = radio;
  return m;
}
MenuItem separator() {
  MenuItem m;
  m.separator = true;
  return m;
}
MenuItem submenu(int index, const char* text) {
  MenuItem m;
  m.text = text;
  m.submenu = index;
  return m;
}
// Position counts separators too. A setting whose row was not offered leaves the list without a
// check: filter 7 with only seven rows (0 to 6) fails the range test.
void checkPosition(Menu& menu, int position) {
  if (position >= 0 && position < int(menu.items.size())) menu.items[position].checked = true;
}

bool inWindowMode() { return g_nFullScreen == 0; }

// The renderer tells which scaling filters its shaders can run and whether it can read the raster
// status; before the device exists, every filter and the software pacing are offered.
int pixelShaderMajor() { return g_pD3DDevice ? g_nPixelShaderVersion : 3; }
bool canReadScanline() { return g_pD3DDevice ? g_bReadScanline != 0 : true; }

// Looks at the mode alone, not at whether the game is full screen. In a window
// createWallPaperBrush still reloads the image, but the WM_ERASEBKGND handler then paints nothing.
bool wallPaperShown() { return g_nFullMode == FULLMODE_ORIGINAL || g_nFullMode == FULLMODE_NORMAL; }

// Only a bar fixed in the window needs this. The popup gets fresh menus each time showMenuPopup
// opens it.
void rebuildWhenInWindow() {
  if (inWindowMode() && g_bMenuInWindow) buildMenuBar(0);
}

}  // namespace

// Refreshes the size list in place: rewrites row 0, whose text carries the current size, then
// moves the check to the table entry matching both width and height. A size outside the table
// leaves no table row checked.
void updateFixedSizeMenuItem() {
  Menu& sizes = g_hMenu[kSize];
  if (sizes.items.empty()) return;  // no menu yet: buildMenuBar writes it
  char text[64];
  std::snprintf(text, sizeof text, "サイズ固定(%dx%d)", g_nWindowWidth, g_nWindowHeight);
  MenuItem fixed = item(10, text, false);
  fixed.checked = g_nWindowChange == 1;
  if (sizes.items.empty()) sizes.items.push_back(fixed);
  else sizes.items[0] = fixed;
  if (g_nCheckedSizeItem != 0 && g_nCheckedSizeItem < int(sizes.items.size()))
    sizes.items[g_nCheckedSizeItem].checked = false;
  g_nCheckedSizeItem = 0;
  for (int i = 0; i < 10; ++i) {
    if (g_aWindowSize[i].width != g_nWindowWidth || g_aWindowSize[i].height != g_nWindowHeight) continue;
    // Items follow the table up to the first one left out, so the position is only valid if listed.
    if (i + 2 < int(sizes.items.size()) && sizes.items[i + 2].id == 11 + i) {
      sizes.items[i + 2].checked = true;
      g_nCheckedSizeItem = i + 2;
    }
    break;
  }
}

void buildMenuBar(int) {
  for (Menu& m : g_hMenu) m.items.clear();
  g_hMenu[kBar].items.push_back(submenu(kScreen, "画面"));
  Menu& screen = g_hMenu[kScreen];
  screen.items = {submenu(kMode, "スクリーンモード"),  submenu(kSize, "ウィンドウサイズ"),
                  submenu(kPosition, "ウィンドウ位置"), submenu(kFullMode, "フルスクリーンモード"),
                  submenu(kScaling, "画面拡大縮小補間"), submenu(kVSync, "垂直同期待ち")};

  Menu& mode = g_hMenu[kMode];
  mode.items = {item(1, "ウィンドウ"), item(2, "フルスクリーン")};
  checkPosition(mode, g_nFullScreen);
  // Rows 3 and 4 exist only when the aspect may be switched. The separator takes position 2, so
  // aspect 0 is checked at position 3 and aspect 1 at position 4, the same numbers as their ids.
  if (g_bAspectSwitch) {
    mode.items.push_back(separator());
    mode.items.push_back(item(3, "アスペクト比 16:9"));
    mode.items.push_back(item(4, "アスペクト比  4:3"));
    checkPosition(mode, g_nScreenAspect + 3);
  }

  Menu& sizes = g_hMenu[kSize];
  sizes.items = {item(10, "", false), separator()};
  for (int i = 0; i < 10; ++i) {
    // The comparison is strict and includes the frame: a 1920-wide entry does not fit a 1920-wide
    // display even with no frame. The first two entries are listed regardless, so there is always
    // a size to choose.
    const bool fits = g_aWindowSize[i].width + g_nFrameExtraWidth < g_nDisplayWidth &&
                      g_aWindowSize[i].height + g_nFrameExtraHeight < g_nDisplayHeight;
    if (i >= 2 && !fits) continue;
    // The id keeps the table index even when earlier entries were skipped, so onMenuCommand finds
    // the right size by subtracting 11, whatever the row's position.
    sizes.items.push_back(item(11 + i, g_szWindowSize[i]));
  }
  g_nCheckedSizeItem = 0;
  updateFixedSizeMenuItem();

  Menu& position = g_hMenu[kPosition];
  position.items = {item(30, "画面の中央"), item(31, "座標を保持"), separator(), item(32, "常に最前面で表示", false)};
  checkPosition(position, g_nWindowPos);
  position.items[3].checked = g_nWindowMost != 0;

  Menu& full = g_hMenu[kFullMode];
  full.items = {item(40, "Full1"), item(41, "Full2"), item(42, "Original"), item(43, "Normal"), item(44, "Zoom")};
  checkPosition(full, g_nFullMode);

  Menu& scaling = g_hMenu[kScaling];
  scaling.items = {item(50, "Driver"), item(51, "NearestNeighbor"), item(52, "BiLinear")};
  // Rows are added in filter order, so position equals the filter number and id equals 50 plus
  // that number. Leaving out rows at the end keeps this true; leaving one out in the middle would
  // shift the check.
  if (pixelShaderMajor() > 1)
    for (auto [id, name] : {std::pair{53, "BiLinearSharp"}, {54, "Lanczos1"}, {55, "BiQuad"}, {56, "BiCubic"}})
      scaling.items.push_back(item(id, name));
  if (pixelShaderMajor() > 2) scaling.items.push_back(item(57, "Lanczos2"));
  checkPosition(scaling, g_nInterpolation);

  Menu& vsync = g_hMenu[kVSync];
  vsync.items = {item(60, "同期無効"), item(61, "Hardware"), item(62, "Software")};
  // The row is greyed rather than dropped, and setVSyncWait refuses mode 2 under the same
  // condition.
  vsync.items[2].enabled = canReadScanline();
  checkPosition(vsync, g_nVSyncWait);

  if (inWindowMode()) {
    MenuItem lock = item(99, g_nMenuLock1 ? "×" : "＋", false);
    lock.rightJustify = true;
    // The item fixes or frees the bar, which a player could take for the window's close box.
    lock.toolTip = g_nMenuLock1 ? "メニューバーの固定を外します（ゲームは終わりません。上端にマウスを置くと現れます）"
                                : "メニューバーをウィンドウに固定します";
    g_hMenu[kBar].items.push_back(lock);
  }
  // The window draws the bar from these menus at every frame: in its menu strip when the bar is
  // fixed there, else over the top of the picture while the popup strip g_hWnd2 is shown.
  if (g_hWnd) platform::attachMenuStrip(g_hWnd, g_hMenu, 9, g_hWnd2);
  // The bar sits in the window when fixed there, else on the popup strip along the client's top.
  if (inWindowMode() && !g_nMenuLock1 && g_hWnd2)
    platform::setWindowPos(g_hWnd2, ZOrder::Keep, g_nClientLeft + g_nFrameExtraWidth / 2, g_nClientTop + g_nFrameTop,
                           g_nWindowWidth, platform::getSystemMetric(SM_CYMENU), SWP_NOZORDER | SWP_NOSENDCHANGING);
}

// Detaching comes first because the strip was given g_hMenu itself and draws from it.
void destroyMenuBar() {
  platform::detachMenuStrip();
  for (Menu& m : g_hMenu) m.items.clear();
  g_nCheckedSizeItem = 0;
}

// Toggle 1 flips the fixed-size setting; any other value only refreshes the metrics. The old frame
// sizes are read before updateFrameMetrics so the window can shift by the difference and the
// picture stays put. If the side border goes from 8 to 3, left moves from 100 to 105 and the
// picture still begins at 108.
void toggleWindowChange(int toggle, int apply) {
  const int oldFrameW = g_nFrameExtraWidth / 2, oldFrameH = g_nFrameTop;
  if (toggle == 1) g_nWindowChange = !g_nWindowChange;
  updateFrameMetrics();
  if (toggle == 1) {
    g_nClientLeft += oldFrameW - g_nFrameExtraWidth / 2;
    g_nClientTop += oldFrameH - g_nFrameTop;
  }
  updateMonitorMetrics();
  if (inWindowMode() && apply) applyScreenMode(1, 0, toggle);
}

// In full screen the new size is only stored; nothing is applied to the window here.
void setWindowSizeIndex(int index) {
  if (index < 0 || index >= 10) return;
  setClientSize(g_aWindowSize[index].width, g_aWindowSize[index].height);
  updateMonitorMetrics();
  if (inWindowMode()) applyScreenMode(1, 1, 0);
}

void setWindowPosMode(int value) {
  g_nWindowPos = value;
  rebuildWhenInWindow();
  // 画面の中央 chosen puts the window there at once (also after the player moved it), not at its
  // next change of size.
  if (value == 0 && inWindowMode() && g_hWnd && !platform::isZoomed(g_hWnd) && !platform::isIconic(g_hWnd))
    applyScreenMode(1, 1, 0);
}

void toggleWindowMost() {
  g_nWindowMost = !g_nWindowMost;
  if (g_hWnd)
    platform::setWindowPos(g_hWnd, g_nWindowMost ? ZOrder::TopMost : ZOrder::NoTopMost, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE);
  rebuildWhenInWindow();
}

void setFullMode(int mode) {
  if (mode == g_nFullMode) return;
  g_nFullMode = mode;
  if (!inWindowMode()) applyScreenMode(0, 0, 0);
  rebuildWhenInWindow();
}

// An unchanged filter returns early, which avoids resizing the back buffer. The closing draw call
// shows the new filter without waiting for the game's next frame.
void setInterpolation(int filter) {
  if (filter == g_nInterpolation) return;
  g_nInterpolation = filter;
  selectScalingCallback();
  resizeBackBuffer(1);
  rebuildWhenInWindow();
  if (wallPaperShown()) createWallPaperBrush();
  if (g_pfnDrawFrame) g_pfnDrawFrame(0, 0, 0, 0);
}

void setVSyncWait(int mode) {
  if (mode == g_nVSyncWait) return;
  if (mode == 2 && !canReadScanline()) return;
  g_nVSyncWait = mode;
  // The present interval is fixed when the device is reset; a failed reset is the renderer's to
  // report, and the menu stays as it was.
  if (g_pD3DDevice && !resetScreenDevice()) return;
  rebuildWhenInWindow();
  if (wallPaperShown()) createWallPaperBrush();
}

// Fixes the bar in the window or frees it. With the window menu switched off, only the flag and
// the system menu's check change.
void toggleMenuLock() {
  g_nMenuLock1 = !g_nMenuLock1;
  if (g_hWnd) {
    std::vector<MenuItem>& system = platform::getSystemMenu(g_hWnd).items;
    // Position 9 is the lock row: seven standard items, a separator, then the show row at 8. The
    // size test covers a system menu that started with fewer items.
    if (system.size() > 9) system[9].checked = g_nMenuLock1 != 0;
  }
  hideMenuPopupUnlessAllowed();
  if (!g_nWindowMenu) return;
  const int menuHeight = platform::getSystemMetric(SM_CYMENU);
  const bool maximised = g_hWnd && platform::isZoomed(g_hWnd);
  g_bMenuInWindow = g_nMenuLock1 ? 1 : 0;
  // A maximised window cannot grow, so the picture gives up or regains the bar's height and its
  // width follows the aspect: with a 20-pixel bar at 16:9, 720 becomes 700 and the width 1244.
  // Otherwise the window's top moves by the bar's height, up when fixing, so the picture keeps its
  // place.
  if (maximised) {
    // In 64 bits: the sizes and positions come from the settings file.
    const int h = int(std::clamp<int64_t>(int64_t(g_nWindowHeight) + (g_nMenuLock1 ? -menuHeight : menuHeight),
                                          INT32_MIN, INT32_MAX));
    setClientSize(toIntRounded(h * static_cast<double>(g_fScreenAspectRatio)), h);
  } else {
    g_nClientTop = int(std::clamp<int64_t>(int64_t(g_nClientTop) + (g_nMenuLock1 ? -menuHeight : menuHeight),
                                           INT32_MIN, INT32_MAX));
  }
  updateFrameMetrics();
  updateMonitorMetrics();
  if (inWindowMode()) applyScreenMode(1, 0, 0);
}

// Returns true for every id it knows, even when the setter had nothing to do; false lets
// mainWndProc pass the message on.
bool onMenuCommand(int id) {
  if (id == 1 || id == 2) {
    const bool wantFull = id == 2;
    // The screen mode is left alone while g_nEffectParam is nonzero, the same condition as for
    // Alt+Enter.
    if (g_nEffectParam == 0 && (g_nFullScreen != 0) != wantFull) onMenuScreenMode(wantFull ? 1 : 0);
  } else if (id == 3 || id == 4) {
    applyScreenAspect(id - 3);
  } else if (id == 10) {
    toggleWindowChange(1, 1);
  } else if (id >= 11 && id <= 20) {
    setWindowSizeIndex(id - 11);
  } else if (id == 30 || id == 31) {
    setWindowPosMode(id - 30);
  } else if (id == 32) {
    toggleWindowMost();
  } else if (id >= 40 && id <= 44) {
    setFullMode(id - 40);
  } else if (id >= 50 && id <= 57) {
    setInterpolation(id - 50);
  } else if (id >= 60 && id <= 62) {
    setVSyncWait(id - 60);
  } else if (id == 99) {
    toggleMenuLock();
  } else {
    return false;
  }
  return true;
}

// Edits the outer window rectangle in place; cw and ch are the client size inside the frame. The
// edge being dragged decides which side moves, so the opposite side stays anchored.
void sizeWindowRect(int edge, RECT& rect) {
  const double r = g_fScreenAspectRatio > 0 ? g_fScreenAspectRatio : 16.0 / 9.0;
  int cw = rect.width() - g_nFrameExtraWidth;
  int ch = rect.height() - g_nFrameExtraHeight;
  const bool leftMoves = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  const bool topMoves = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  auto setWidth = [&](int w) {
    cw = w;
    if (leftMoves) rect.left = rect.right - (cw + g_nFrameExtraWidth);
    else rect.right = rect.left + cw + g_nFrameExtraWidth;
  };
  auto setHeight = [&](int h) {
    ch = h;
    if (topMoves) rect.top = rect.bottom - (ch + g_nFrameExtraHeight);
    else rect.bottom = rect.top + ch + g_nFrameExtraHeight;
  };
  // onSize sets this flag when a maximised window is restored. The height is derived once from the
  // width, moving only the bottom: 1280 by 700 at 16:9 becomes 1280 by 720. The limits below still
  // apply.
  if (g_nSizeState & 4) {
    g_nSizeState = 0;
    const int derived = toIntRounded(cw / r);
    if (derived != ch) {
      rect.bottom += derived - ch;
      ch = derived;
    }
  }
  // Falling short in one dimension is enough to set both to the smallest table size; the upper
  // limit works the same way.
  if (cw < g_aWindowSize[0].width || ch < g_aWindowSize[0].height) {
    setWidth(g_aWindowSize[0].width);
    setHeight(g_aWindowSize[0].height);
  } else if (cw > g_nMaxClientWidth || ch > g_nMaxClientHeight) {
    setWidth(g_nMaxClientWidth);
    setHeight(g_nMaxClientHeight);
  } else if (edge == WMSZ_LEFT || edge == WMSZ_RIGHT) {
    ch = toIntRounded(cw / r);
    rect.bottom = rect.top + ch + g_nFrameExtraHeight;
  } else if (edge == WMSZ_TOP || edge == WMSZ_BOTTOM) {
    cw = toIntRounded(ch * r);
    rect.right = rect.left + cw + g_nFrameExtraWidth;
  } else if (ch > 0) {
    // A corner drag enlarges whichever dimension is too small. At 16:9, 800 by 500 gives 1.6, so
    // the width becomes 889; 900 by 450 gives 2.0, so the height becomes 506.
    const double q = static_cast<double>(cw) / ch;
    if (q < r) setWidth(toIntRounded(ch * r));
    else if (q > r) setHeight(toIntRounded(cw / r));
  }
  // While minimised, the stored position is kept, so the rectangle of an icon does not replace it.
  if (!(g_hWnd && platform::isIconic(g_hWnd))) {
    g_nClientLeft = rect.left;
    g_nClientTop = rect.top;
  }
  setClientSize(cw, ch);
}

// For WM_SIZING, lParam points to the proposed rectangle, and changes made there decide the size
// the window takes.
void onWindowSizing(uintptr_t edge, intptr_t lParam) {
  if (lParam) sizeWindowRect(static_cast<int>(edge), *reinterpret_cast<RECT*>(lParam));
}
