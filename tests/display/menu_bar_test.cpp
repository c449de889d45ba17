// The "画面" menu built from the settings, the frame's aspect-keeping sizing and the window frame on
// SDL (user resizes and moves, size limits, the menu strip), on a 1920 x 1080 monitor with a
// 1280 x 720 game; then the bar drawn over the device's frames and used with the mouse.
#include <imgui.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/file_access.h"
#include "display/frame.h"
#include "display/menu_bar.h"
#include "display/render_settings.h"
#include "display/renderer_device.h"
#include "display_fixture.h"
#include "image/image.h"
#include "image/png.h"
#include "platform/ui/menu_strip.h"
#include "platform/ui/ui_host.h"
#include "platform/window/cursor.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/x11_keys.h"
#include "script_runtime/variables.h"
#include "support/command_runner.h"
#include "support/monitor.h"
#include "support/temp_dir.h"

namespace {

class MenuBarTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    pretendMonitor(1920, 1080);
    g_nResolution = 1280;
    g_bAspectSwitch = 1;
    prepareWindow();
    openScreen(1280, 720);
    buildMenuBar(0);
  }
  virtual void prepareWindow() {}
  static void setMonitor(int w, int h) {
    pretendMonitor(w, h);
  }
  static bool listsId(int menu, int id) {
    for (const MenuItem& i : g_hMenu[menu].items)
      if (i.id == id) return true;
    return false;
  }
  static platform::Point surfaceSize() {
    platform::Point p;
    SDL_GetWindowSize(platform::getSdlWindow(g_hWnd), &p.x, &p.y);
    return p;
  }
  std::vector<std::string> texts(int menu) {
    std::vector<std::string> out;
    for (const MenuItem& i : g_hMenu[menu].items) out.push_back(i.separator ? "-" : i.text + (i.checked ? "*" : ""));
    return out;
  }
};

TEST_F(MenuBarTest, SizeMenuLeavesOutTheMonitorSizeAndChecksTheCurrentOne) {
  ASSERT_EQ(g_nDisplayWidth, 1920);
  const std::vector<std::string> sizes = texts(3);
  ASSERT_EQ(sizes.size(), 11u) << "fixed item, separator, nine sizes";
  EXPECT_EQ(sizes[0], "サイズ固定(1280x720)");
  EXPECT_EQ(sizes[1], "-");
  EXPECT_EQ(sizes[7].substr(0, 9), "1280x 720");
  EXPECT_EQ(sizes[7].back(), '*');
  EXPECT_EQ(g_nCheckedSizeItem, 7);
  EXPECT_EQ(sizes[10].substr(0, 9), "1600x 900");
  EXPECT_EQ(texts(2), (std::vector<std::string>{"ウィンドウ*", "フルスクリーン", "-", "アスペクト比 16:9*", "アスペクト比  4:3"}));
  ASSERT_EQ(g_hMenu[0].items.size(), 2u);
  EXPECT_EQ(g_hMenu[0].items[1].id, 99);
  EXPECT_TRUE(g_hMenu[0].items[1].rightJustify);
}

// The item at the bar's right end looks like a window's close box; its tool tip says what it does.
TEST_F(MenuBarTest, TheLockItemSaysItFixesOrFreesTheBar) {
  const int kept = g_nMenuLock1;
  struct Case {
    int lock;
    const char* text;
    const char* says;
  } cases[] = {{1, "×", "メニューバーの固定を外します"}, {0, "＋", "メニューバーをウィンドウに固定します"}};
  for (const Case& c : cases) {
    g_nMenuLock1 = c.lock;
    buildMenuBar(0);
    const MenuItem& item = g_hMenu[0].items.back();
    EXPECT_EQ(item.id, 99);
    EXPECT_EQ(item.text, c.text);
    EXPECT_EQ(item.toolTip.find(c.says), 0u) << c.lock;
  }
  g_nMenuLock1 = kept;
  buildMenuBar(0);
}

TEST_F(MenuBarTest, MenuCommandsChangeSettingsOnce) {
  EXPECT_TRUE(onMenuCommand(42));
  EXPECT_EQ(g_nFullMode, 2);
  EXPECT_TRUE(onMenuCommand(32));
  EXPECT_EQ(g_nWindowMost, 1);
  EXPECT_TRUE(platform::isTopMost(g_hWnd));
  const int before = g_nScreenModeCount;
  EXPECT_TRUE(onMenuCommand(1));  // already in a window: nothing
  EXPECT_EQ(g_nScreenModeCount, before);
  EXPECT_FALSE(onMenuCommand(77));
  g_bAspectSwitch = 0;
  buildMenuBar(0);
  EXPECT_EQ(g_hMenu[2].items.size(), 2u);  // no aspect items when switching is not allowed
}

TEST_F(MenuBarTest, SizingKeepsTheAspectAndTheLimits) {
  const int ew = g_nFrameExtraWidth, eh = g_nFrameExtraHeight;
  struct Case {
    int edge;
    int cw, ch;            // proposed client size, window at (100, 100)
    int wantW, wantH;      // client size after the rules
    bool leftMoved, topMoved;
  };
  const Case cases[] = {
      {WMSZ_BOTTOMRIGHT, 1200, 600, 1200, 675, false, false},  // wider than 16:9: the height follows
      {WMSZ_BOTTOMRIGHT, 800, 600, 1067, 600, false, false},   // narrower: the width follows
      {WMSZ_TOPLEFT, 1200, 600, 1200, 675, false, true},       // the top edge moves for a top corner
      {WMSZ_RIGHT, 960, 700, 960, 540, false, false},
      {WMSZ_BOTTOM, 1000, 360, 640, 360, false, false},
      {WMSZ_LEFT, 300, 200, 480, 270, true, false},            // below the smallest entry: snapped
      {WMSZ_BOTTOMRIGHT, 100, 100, 480, 270, false, false},    // ... from a corner: the dragged edges move
      {WMSZ_TOPLEFT, 479, 400, 480, 270, true, true},
      {WMSZ_TOP, 900, 269, 480, 270, false, true},
      {WMSZ_BOTTOMRIGHT, 5000, 3000, g_nMaxClientWidth, g_nMaxClientHeight, false, false},
  };
  for (const Case& k : cases) {
    RECT r{100, 100, 100 + k.cw + ew, 100 + k.ch + eh};
    const RECT before = r;
    sizeWindowRect(k.edge, r);
    EXPECT_EQ(r.width() - ew, k.wantW) << k.edge << " " << k.cw << "x" << k.ch;
    EXPECT_EQ(r.height() - eh, k.wantH) << k.edge << " " << k.cw << "x" << k.ch;
    // The edges opposite the dragged ones stay where they were.
    EXPECT_EQ(k.leftMoved ? r.right : r.left, k.leftMoved ? before.right : before.left) << k.edge;
    EXPECT_EQ(k.topMoved ? r.bottom : r.top, k.topMoved ? before.bottom : before.top) << k.edge;
    EXPECT_EQ(g_nWindowWidth, k.wantW);
    EXPECT_EQ(g_nWindowHeight, k.wantH);
  }
}

TEST_F(MenuBarTest, SizeMenuListsOnlySizesWhoseWindowFitsStrictlyInsideTheMonitor) {
  const int ew = g_nFrameExtraWidth, eh = g_nFrameExtraHeight;  // 8 and 51: resizable frame and the bar
  struct Case {
    int monitorW, monitorH;
    bool lists1600x900;  // id 19
  };
  const Case cases[] = {
      {1920, 1080, true},
      {1600 + ew, 900 + eh + 1, false},  // as wide as the window: left out
      {1600 + ew + 1, 900 + eh, false},  // as tall: left out
      {1600 + ew + 1, 900 + eh + 1, true},
  };
  for (const Case& k : cases) {
    setMonitor(k.monitorW, k.monitorH);
    updateMonitorMetrics();
    buildMenuBar(0);
    EXPECT_EQ(listsId(3, 19), k.lists1600x900) << k.monitorW << "x" << k.monitorH;
    EXPECT_FALSE(listsId(3, 20)) << "1920 x 1080 never fits a 1920 x 1080 monitor";
  }
  // The two smallest sizes are always offered, even where they do not fit.
  setMonitor(600, 300);
  updateMonitorMetrics();
  buildMenuBar(0);
  EXPECT_TRUE(listsId(3, 11));
  EXPECT_TRUE(listsId(3, 12));
  EXPECT_FALSE(listsId(3, 13));
}

TEST_F(MenuBarTest, TheStripAboveTheClientAreaComesAndGoesWithTheMenu) {
  const platform::Rect outer = platform::getWindowRect(g_hWnd);
  const platform::Point origin = platform::clientToScreen(g_hWnd, platform::Point{0, 0});
  ASSERT_EQ(g_bMenuInWindow, 1);
  EXPECT_EQ(platform::getWindowMenuHeight(g_hWnd), 20);
  EXPECT_EQ(surfaceSize(), (platform::Point{1280, 740})) << "the strip is part of the window's surface";
  EXPECT_EQ(platform::getClientRect(g_hWnd), (platform::Rect{0, 0, 1280, 720}));

  toggleWindowMenu();
  EXPECT_EQ(g_nWindowMenu, 0);
  EXPECT_EQ(g_bMenuInWindow, 0);
  EXPECT_EQ(platform::getWindowMenuHeight(g_hWnd), 0);
  EXPECT_EQ(surfaceSize(), (platform::Point{1280, 720}));
  EXPECT_EQ(platform::getClientRect(g_hWnd), (platform::Rect{0, 0, 1280, 720}));
  EXPECT_EQ(platform::clientToScreen(g_hWnd, platform::Point{0, 0}), origin) << "the picture stays in place";
  EXPECT_EQ(platform::getWindowRect(g_hWnd).top, outer.top + 20);

  toggleWindowMenu();
  EXPECT_EQ(g_bMenuInWindow, 1);
  EXPECT_EQ(surfaceSize(), (platform::Point{1280, 740}));
  EXPECT_EQ(platform::getWindowRect(g_hWnd), outer);
  EXPECT_EQ(platform::clientToScreen(g_hWnd, platform::Point{0, 0}), origin);

  // A floating (not fixed) bar takes no room: turning the menu off and on changes nothing else.
  toggleMenuLock();
  ASSERT_EQ(g_bMenuInWindow, 0);
  const platform::Rect floating = platform::getWindowRect(g_hWnd);
  toggleWindowMenu();
  toggleWindowMenu();
  EXPECT_EQ(g_nWindowMenu, 1);
  EXPECT_EQ(g_bMenuInWindow, 0);
  EXPECT_EQ(platform::getWindowRect(g_hWnd), floating);
  EXPECT_EQ(surfaceSize(), (platform::Point{1280, 720}));
}

TEST_F(MenuBarTest, AUserResizeSnapsToTheAspectWithinTheLimits) {
  SDL_Window* sdl = platform::getSdlWindow(g_hWnd);
  ASSERT_EQ(g_nWindowChange, 0);  // resizable
  // The desktop's limits: the smallest entry and the largest client size, with the strip.
  int minW = 0, minH = 0, maxW = 0, maxH = 0;
  SDL_GetWindowMinimumSize(sdl, &minW, &minH);
  SDL_GetWindowMaximumSize(sdl, &maxW, &maxH);
  EXPECT_EQ(minW, 480);
  EXPECT_EQ(minH, 270 + 20);
  EXPECT_EQ(maxW, g_nMaxClientWidth);
  EXPECT_EQ(maxH, g_nMaxClientHeight + 20);

  struct Case {
    int surfaceW, surfaceH;  // what the user's drag made of the window's surface
    int wantW, wantH;        // the client size after the snap
  };
  const Case cases[] = {
      {1400, 740, 1400, 787},  // only wider: the right edge was dragged, the height follows
      {1500, 800, 1500, 844},  // a corner, wider than 16:9: the height follows the width
      {1300, 900, 1564, 880},  // a corner, narrower: the width follows the height
      {100, 100, 480, 270},    // below the smallest size: the desktop's limit holds it there
  };
  for (const Case& k : cases) {
    const platform::Rect before = platform::getWindowRect(g_hWnd);
    SDL_SetWindowSize(sdl, k.surfaceW, k.surfaceH);
    drain();
    EXPECT_EQ(g_nWindowWidth, k.wantW) << k.surfaceW << "x" << k.surfaceH;
    EXPECT_EQ(g_nWindowHeight, k.wantH) << k.surfaceW << "x" << k.surfaceH;
    EXPECT_EQ(platform::getClientRect(g_hWnd), (platform::Rect{0, 0, k.wantW, k.wantH}));
    EXPECT_EQ(surfaceSize(), (platform::Point{k.wantW, k.wantH + 20}));
    const platform::Rect after = platform::getWindowRect(g_hWnd);
    // The window keeps its place, unless the new size would run past the work area's edge.
    platform::MonitorInfo info;
    ASSERT_TRUE(platform::getMonitorInfo(g_hWnd, info));
    EXPECT_EQ(after.left, std::min(before.left, info.work.right - after.width()));
    EXPECT_EQ(after.top, std::min(before.top, info.work.bottom - after.height()));
    EXPECT_EQ(after.width(), k.wantW + g_nFrameExtraWidth);
    EXPECT_EQ(after.height(), k.wantH + g_nFrameExtraHeight);
  }
}

TEST_F(MenuBarTest, AUserMoveIsRecordedAsTheWindowPosition) {
  moveWindowAsUser(300, 200);
  // The surface's top is the strip's; the outer rectangle adds the frame and the caption.
  const int frame = g_nFrameExtraWidth / 2;
  EXPECT_EQ(g_nClientLeft, 300 - frame);
  EXPECT_EQ(g_nClientTop, 200 + 20 - (g_nFrameTop + 20));
  EXPECT_EQ(platform::clientToScreen(g_hWnd, platform::Point{0, 0}), (platform::Point{300, 220}));
  // The next placement keeps the position (WindowPos 1) and does not move the window back.
  g_nWindowPos = 1;
  applyScreenMode(1, 1, 0);
  drain();
  int x = 0, y = 0;
  SDL_Window* sdl = platform::getSdlWindow(g_hWnd);
  SDL_GetWindowPosition(sdl, &x, &y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 200);
}

// Mouse messages the queue holds now, as (message, x, y).
std::vector<std::vector<int>> mouseMessages() {
  std::vector<std::vector<int>> out;
  MSG m;
  while (platform::peekMessage(m, true))
    if (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP || m.message == WM_MOUSEMOVE)
      out.push_back({int(m.message), platform::lowWord(uintptr_t(m.lParam)), platform::signedHighWord(uintptr_t(m.lParam))});
  return out;
}

TEST_F(MenuBarTest, TheStripIsNotClientAreaForTheMouse) {
  drain();
  pushMotion(50, -5);  // client coordinates: over the strip
  pushButton(SDL_BUTTON_LEFT, true, 50, -5);
  pushButton(SDL_BUTTON_LEFT, false, 50, -5);
  EXPECT_TRUE(mouseMessages().empty());
  pushMotion(50, 7);
  pushButton(SDL_BUTTON_LEFT, true, 50, 7);
  pushButton(SDL_BUTTON_LEFT, false, 50, 7);
  const std::vector<std::vector<int>> want = {
      {int(WM_MOUSEMOVE), 50, 7}, {int(WM_LBUTTONDOWN), 50, 7}, {int(WM_LBUTTONUP), 50, 7}};
  EXPECT_EQ(mouseMessages(), want);
  // A press on the strip released over the picture stays the menu's.
  pushButton(SDL_BUTTON_LEFT, true, 50, -5);
  pushButton(SDL_BUTTON_LEFT, false, 50, 7);
  EXPECT_TRUE(mouseMessages().empty());
}

TEST_F(MenuBarTest, ThePopupStripPassesCommandsOnAndHidesWhenItLosesActivation) {
  ASSERT_NE(g_hWnd2, nullptr);
  platform::sendMessage(g_hWnd2, WM_COMMAND, 41, 0);
  EXPECT_EQ(g_nFullMode, 1) << "the command reached the main window";
  g_nMenuBarShown = 2;
  platform::showWindow(g_hWnd2, SW_SHOWNOACTIVATE);
  platform::sendMessage(g_hWnd2, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(g_nMenuBarShown, 2);
  platform::sendMessage(g_hWnd2, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(g_nMenuBarShown, 0);
  EXPECT_FALSE(platform::isWindowVisible(g_hWnd2));
}

// The bar drawn over frames of the renderer running on the main window.
class MenuStripTest : public MenuBarTest {
 protected:
  static int fill(unsigned, unsigned, int) {
    g_pD3DDevice->clear(0, nullptr, gfx::CLEAR_TARGET, kFill, 1.0f, 0);
    return 1;
  }
  static constexpr uint32_t kFill = 0xFF3366CCu;

  // SDL's offscreen driver gives a GL window a surface of the size it was created with, for good:
  // the main window is made as large as the game's window with its strip will be.
  void prepareWindow() override {
    ASSERT_TRUE(platform::registerWindowClass(g_szClassName, &mainWndProc));
    platform::WindowDesc desc;
    desc.className = g_szClassName;
    desc.title = g_szClassName;
    desc.style = WS_SYSMENU;
    desc.width = 1280;
    desc.height = 740;
    desc.openGL = true;
    g_hWnd = platform::createWindow(desc);
    ASSERT_NE(g_hWnd, nullptr);
  }

  void SetUp() override {
    MenuBarTest::SetUp();
    g_szSaveDir = dir.path().string() + "/";
    g_szBaseDir = g_szSaveDir;
    g_nVSyncWait = 0;
    for (auto& e : g_pfnEffectDraw) e = nullptr;
    g_pfnEffectDraw[0] = &fill;
    setFramePeriod(0);
    ASSERT_EQ(initDirect3D(), 1);
    ASSERT_EQ(createRenderTargets(), 1);
    setClientSize(g_nWindowWidth, g_nWindowHeight);
    ASSERT_NE(g_pfnDrawFrame, nullptr);
    platform::setUiFrameCapture(true);
  }
  void TearDown() override {
    platform::setUiFrameCapture(false);
    shutdownRenderer();
    MenuBarTest::TearDown();
    g_szSaveDir.clear();
    g_szBaseDir.clear();
    g_pfnEffectDraw[0] = nullptr;
  }
  void frame() { ASSERT_EQ(g_pfnDrawFrame(0, 0, 0, 0), 1); }
  // The pointer enters button 3 at a client point (after a frame drawn without the tip, unless
  // frameBefore is false); the event reader reports the entry and the next frame draws the
  // button's tool tip. False when no tip was drawn (its place then undefined).
  bool enterTipButton(int x, int y, platform::Rect& tip, bool frameBefore = true) {
    if (frameBefore) frame();
    pushMotion(x, y);
    drain();
    int button = 0, code = 0, kind = 0;
    pollEventInput(&button, &code, &kind, 0, nullptr);
    EXPECT_EQ((std::vector<int>{button, code, kind}), (std::vector<int>{3, 0, 1}));
    drain();
    frame();
    return platform::toolTipRect(tip);
  }
  // The pointer leaves the tip button for a point outside it; the leave is read.
  void leaveTipButton() {
    pushMotion(600, 500);
    drain();
    int button = 0, code = 0, kind = 0;
    pollEventInput(&button, &code, &kind, 0, nullptr);
    drain();
  }
  // The pointer's events at a point of the window's surface (the strip at its top), taken by the
  // window's pump as the running program takes them, then a frame.
  void pointAt(int x, int y) {
    s_x = x;
    s_y = y;
    pushMotion(x, y - platform::menuStripHeight(g_hWnd));
    drain();
    frame();
  }
  void clickAt(int x, int y) {
    pointAt(x, y);
    pushButton(SDL_BUTTON_LEFT, true, x, y - platform::menuStripHeight(g_hWnd));
    pushButton(SDL_BUTTON_LEFT, false, x, y - platform::menuStripHeight(g_hWnd));
    drain();
    frame();
  }
  // Moves the pointer to the middle of an item the last frame drew.
  void hover(int menu, int position) {
    platform::Rect r;
    ASSERT_TRUE(platform::menuStripItemRect(menu, position, r)) << menu << "." << position;
    pointAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void click(int menu, int position) {
    platform::Rect r;
    ASSERT_TRUE(platform::menuStripItemRect(menu, position, r)) << menu << "." << position;
    clickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void key(SDL_Keycode k, uint16_t mod = 0) {
    pushKey(k, true, mod);
    pushKey(k, false, mod);
    drain();
    frame();
  }
  // The colour the last frame shows at the middle of a drawn item.
  uint32_t itemColour(int menu, int position) {
    platform::Rect r;
    if (!platform::menuStripItemRect(menu, position, r)) return 0;
    int w = 0, h = 0;
    const std::vector<uint32_t> shown = shownFrame(w, h);
    const int x = r.left + 4, y = (r.top + r.bottom) / 2;
    return shown.empty() ? 0 : shown[size_t(y) * w + x] | 0xFF000000u;
  }
  // The picture as the window shows it (what the device presented, with the bar drawn over it).
  std::vector<uint32_t> shownFrame(int& w, int& h) {
    std::vector<uint8_t> rgba;
    std::vector<uint32_t> argb;
    if (!platform::readUiFrame(platform::menuStripHost(), rgba, w, h)) return argb;
    argb.resize(size_t(w) * h);
    for (size_t i = 0; i < argb.size(); ++i)
      argb[i] = uint32_t(rgba[i * 4 + 3]) << 24 | uint32_t(rgba[i * 4]) << 16 | uint32_t(rgba[i * 4 + 1]) << 8 |
                rgba[i * 4 + 2];
    return argb;
  }
  // What the device presented, without the bar: its replay of the last frame.
  std::vector<uint32_t> presented(int w, int h) {
    std::vector<uint32_t> out;
    gfx::Surface* s = nullptr;
    if (gfx::failed(g_pD3DDevice->createOffscreenPlainSurface(w, h, gfx::FMT_A8R8G8B8, gfx::POOL_SYSTEMMEM, &s,
                                                              nullptr)))
      return out;
    if (!gfx::failed(g_pD3DDevice->getFrontBufferData(0, s))) {
      gfx::LockedRect lr{};
      s->lockRect(&lr, nullptr, 0);
      out.resize(size_t(w) * h);
      for (int y = 0; y < h; ++y)
        std::memcpy(&out[size_t(y) * w], static_cast<const uint8_t*>(lr.bits) + size_t(y) * lr.pitch, size_t(w) * 4);
      s->unlockRect();
    }
    s->release();
    return out;
  }

  TempDir dir;
  int s_x = 0, s_y = 0;
};

TEST_F(MenuStripTest, ThePictureStartsBelowTheStripAndFillsTheWindowWithoutIt) {
  frame();
  std::vector<uint32_t> px = presented(1280, 740);
  ASSERT_EQ(px.size(), 1280u * 740u);
  EXPECT_EQ(px[size_t(10) * 1280 + 640], 0xFF000000u) << "the strip is not picture";
  EXPECT_EQ(px[size_t(20) * 1280 + 640], kFill) << "the picture's first row";
  EXPECT_EQ(px[size_t(739) * 1280 + 640], kFill) << "the picture's last row";
  // The bar is drawn over the strip: it is neither the picture nor black.
  int w = 0, h = 0;
  std::vector<uint32_t> shown = shownFrame(w, h);
  ASSERT_EQ(w, 1280);
  ASSERT_EQ(h, 740);
  EXPECT_NE(shown[size_t(10) * 1280 + 640], kFill);
  EXPECT_NE(shown[size_t(10) * 1280 + 640], 0xFF000000u);
  EXPECT_EQ(shown[size_t(30) * 1280 + 640] | 0xFF000000u, kFill);

  toggleWindowMenu();
  drain();
  frame();
  px = presented(1280, 720);
  ASSERT_EQ(px.size(), 1280u * 720u);
  EXPECT_EQ(px[size_t(0) * 1280 + 640], kFill) << "without the bar the picture starts at the top";
  EXPECT_EQ(px[size_t(719) * 1280 + 640], kFill);
}

// The bar draws with the device's own context, so a device made anew (a renderer restarted) must
// find a bar that let go of the old context and builds itself again in the new one.
TEST_F(MenuStripTest, TheBarDrawsWithTheDevicesContextAndFollowsANewDevice) {
  for (int round = 0; round < 2; ++round) {
    SDL_GLContext before = SDL_GL_GetCurrentContext();
    frame();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), before) << "round " << round;
    int w = 0, h = 0;
    std::vector<uint32_t> shown = shownFrame(w, h);
    ASSERT_EQ(shown.size(), 1280u * 740u) << "round " << round;
    const uint32_t bar = shown[size_t(10) * 1280 + 640] | 0xFF000000u;
    EXPECT_NE(bar, kFill) << "round " << round;
    EXPECT_NE(bar, 0xFF000000u) << "round " << round;
    EXPECT_EQ(shown[size_t(30) * 1280 + 640] | 0xFF000000u, kFill) << "round " << round;
    // The menu's text is drawn: the bar's row holds more than its face colour.
    std::set<uint32_t> colours;
    for (int x = 0; x < 60; ++x) colours.insert(shown[size_t(9) * 1280 + x] | 0xFF000000u);
    EXPECT_GT(colours.size(), 1u) << "round " << round;
    if (round == 0) {
      shutdownRenderer();
      ASSERT_EQ(initDirect3D(), 1);
      ASSERT_EQ(createRenderTargets(), 1);
      ASSERT_NE(g_pfnDrawFrame, nullptr);
    }
  }
}

TEST_F(MenuStripTest, ChoosingAnItemRunsItsCommandAndAPictureIsWrittenForAPerson) {
  frame();
  click(0, 0);  // "画面"
  ASSERT_TRUE(platform::menuStripOpen());
  hover(1, 3);  // "フルスクリーンモード"
  platform::Rect original;
  ASSERT_TRUE(platform::menuStripItemRect(5, 2, original)) << "the submenu is open";
  EXPECT_GT(original.top, 20) << "drop-downs open over the picture";

  // A screenshot of the game window with the menu open, for a person to look at.
  int w = 0, h = 0;
  std::vector<uint32_t> shown = shownFrame(w, h);
  ASSERT_EQ(size_t(w) * h, shown.size());
  ASSERT_GT(w, 0);
  Image* image = createImage(w, h, 32);
  ASSERT_NE(image, nullptr);
  std::copy(shown.begin(), shown.end(), image->pixels);
  const auto out = std::filesystem::path(ENGINE_BIN_DIR).parent_path() / "test_output";
  std::filesystem::create_directories(out);
  EXPECT_EQ(savePngImage((out / "menu_bar_open.png").c_str(), image, 24, 6, 0), 1);
  freeImage(&image);
  // The open menus cover part of the picture below the strip.
  int covered = 0;
  for (int y = 21; y < 200; ++y)
    for (int x = 0; x < 400; ++x) covered += (shown[size_t(y) * w + x] | 0xFF000000u) != kFill;
  EXPECT_GT(covered, 5000);

  // The click reaches the window as WM_COMMAND and goes the handlers' way.
  ASSERT_EQ(g_nFullMode, 3);
  click(5, 2);  // "Original"
  drain();
  EXPECT_EQ(g_nFullMode, 2);
  frame();
  EXPECT_FALSE(platform::menuStripOpen()) << "a chosen item closes the menu";
  // The rebuilt menu shows the new check.
  EXPECT_TRUE(g_hMenu[5].items[2].checked);
}

// Open menus follow the pointer: the row under it lights, a row with a submenu opens it, another
// row of the parent closes it again, and off the menus nothing is lit.
TEST_F(MenuStripTest, TheRowUnderThePointerLightsAndOpensItsSubmenu) {
  frame();
  click(0, 0);  // "画面"
  ASSERT_TRUE(platform::menuStripOpen());
  platform::Rect r;
  const uint32_t unlit = itemColour(1, 3);
  hover(1, 3);  // "フルスクリーンモード"
  EXPECT_EQ(platform::menuStripHighlight(1), 3);
  EXPECT_EQ(itemColour(1, 3), 0xFF0078D7u) << "the row is lit";
  EXPECT_NE(unlit, 0xFF0078D7u);
  ASSERT_TRUE(platform::menuStripItemRect(5, 4, r)) << "its submenu opened on hover";
  hover(5, 4);  // "Zoom"
  EXPECT_EQ(platform::menuStripHighlight(5), 4);
  EXPECT_EQ(platform::menuStripHighlight(1), 3) << "the way there stays lit";
  hover(1, 1);  // back on the parent: "ウィンドウサイズ"
  EXPECT_FALSE(platform::menuStripItemRect(5, 4, r));
  EXPECT_TRUE(platform::menuStripItemRect(3, 0, r));
  hover(3, 3);
  pointAt(1000, 600);  // off the menus
  EXPECT_EQ(platform::menuStripHighlight(3), -1);
  EXPECT_TRUE(platform::menuStripOpen());
  EXPECT_TRUE(mouseMessages().empty()) << "moves over open menus are not the game's";
}

// With a menu open the keys walk it: Down and Up move the light, Right opens a submenu on its first
// row, Left closes it, Enter chooses; Escape closes one menu at a time. None of them is the game's.
TEST_F(MenuStripTest, ArrowKeysAndEnterPickAScreenItem) {
  frame();
  click(0, 0);
  struct Step {
    SDL_Keycode key;
    int menu, highlight;
  };
  const Step steps[] = {{SDLK_DOWN, 1, 0},  {SDLK_DOWN, 1, 1},  {SDLK_DOWN, 1, 2}, {SDLK_DOWN, 1, 3},
                        {SDLK_UP, 1, 2},    {SDLK_DOWN, 1, 3},  {SDLK_RIGHT, 5, 0}, {SDLK_LEFT, 5, -1},
                        {SDLK_RIGHT, 5, 0}, {SDLK_DOWN, 5, 1},  {SDLK_DOWN, 5, 2},  {SDLK_UP, 5, 1},
                        {SDLK_DOWN, 5, 2}};
  for (const Step& k : steps) {
    key(k.key);
    EXPECT_EQ(platform::menuStripHighlight(k.menu), k.highlight) << SDL_GetKeyName(k.key);
  }
  ASSERT_EQ(g_nFullMode, 3);
  key(SDLK_RETURN);
  drain();
  EXPECT_EQ(g_nFullMode, 2) << "Enter chose \"Original\"";
  EXPECT_FALSE(platform::menuStripOpen());
  EXPECT_EQ(platform::getAsyncKeyState(VK_RETURN), 0);

  click(0, 0);
  key(SDLK_DOWN);
  key(SDLK_RIGHT);  // "スクリーンモード"
  EXPECT_EQ(platform::menuStripHighlight(2), 0);
  key(SDLK_ESCAPE);
  EXPECT_EQ(platform::menuStripHighlight(2), -1);
  EXPECT_TRUE(platform::menuStripOpen());
  key(SDLK_ESCAPE);
  EXPECT_FALSE(platform::menuStripOpen());
  EXPECT_EQ(platform::menuStripHighlight(0), 0) << "the bar keeps the keyboard";
  key(SDLK_ESCAPE);
  EXPECT_EQ(platform::menuStripHighlight(0), -1);
  // Keys on an open menu never reach the game.
  click(0, 0);
  pushKey(SDLK_DOWN, true);
  pushKey(SDLK_DOWN, false);
  MSG m;
  int keys = 0;
  while (platform::peekMessage(m, true)) keys += m.message == WM_KEYDOWN || m.message == WM_KEYUP;
  EXPECT_EQ(keys, 0);
  EXPECT_EQ(platform::menuStripHighlight(1), 0);
}

// A submenu the pointer opened has no lit row: the keys walk the row that opened it, Right and
// Enter go into the submenu on its first row, Escape closes only the submenu.
TEST_F(MenuStripTest, KeysAfterTheHoverOpenedASubmenuWalkItsParent) {
  struct Case {
    SDL_Keycode key;
    int menu, highlight;  // where the light is after the key
    bool submenuOpen;     // the submenu of "フルスクリーンモード" (menu 5) is still shown
  } cases[] = {
      {SDLK_RIGHT, 5, 0, true},  {SDLK_RETURN, 5, 0, true},  {SDLK_DOWN, 1, 4, false},
      {SDLK_UP, 1, 2, false},    {SDLK_ESCAPE, 1, 3, false},
  };
  frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.key));
    click(0, 0);  // "画面"
    hover(1, 3);  // "フルスクリーンモード": its submenu opens, nothing lit in it
    ASSERT_EQ(platform::menuStripHighlight(5), -1);
    key(c.key);
    EXPECT_EQ(platform::menuStripHighlight(c.menu), c.highlight);
    platform::Rect r;
    EXPECT_EQ(platform::menuStripItemRect(5, 0, r), c.submenuOpen);
    EXPECT_TRUE(platform::menuStripOpen()) << "nothing was chosen";
    while (platform::menuStripOpen()) key(SDLK_ESCAPE);
  }
  EXPECT_EQ(g_nFullMode, 3);
}

// Alt pressed alone gives the bar in the strip the keyboard (Down opens its menu); the window menu
// answers the letters its items mark, and its arrows and Enter.
TEST_F(MenuStripTest, AltAndTheWindowMenusLettersWork) {
  frame();
  drain();
  pushKey(SDLK_LALT, true, KMOD_LALT);
  pushKey(SDLK_LALT, false, 0);
  drain();
  frame();
  EXPECT_EQ(platform::menuStripHighlight(0), 0);
  key(SDLK_DOWN);
  EXPECT_TRUE(platform::menuStripOpen());
  EXPECT_EQ(platform::menuStripHighlight(1), 0);
  key(SDLK_ESCAPE);
  key(SDLK_ESCAPE);
  EXPECT_EQ(platform::menuStripHighlight(0), -1);

  key(SDLK_SPACE, KMOD_LALT);
  EXPECT_EQ(platform::menuStripHighlight(-1), 0) << "opened by the keyboard on its first item";
  key(SDLK_UP);
  key(SDLK_UP);  // "メニューバー表示", past the end
  EXPECT_EQ(platform::menuStripHighlight(-1), 8);
  key(SDLK_RETURN);
  drain();
  EXPECT_EQ(g_nWindowMenu, 0);
  sendMessage(g_hWnd, WM_SYSCOMMAND, 1, 0);
  drain();
  key(SDLK_SPACE, KMOD_LALT);
  key(SDLK_n);  // "最小化(N)"
  drain();
  EXPECT_TRUE(platform::isIconic(g_hWnd));
  EXPECT_FALSE(platform::menuStripOpen());
  platform::showWindow(g_hWnd, SW_RESTORE);
  drain();
}

// Whatever the order of メニューバー表示 and メニューバー固定 (and the pointer at the top edge, and the
// floating bar's "＋"), the bar ends in its strip or hidden: never left drawn over the picture.
TEST_F(MenuStripTest, TheBarIsNeverLeftOverThePicture) {
  g_nSystemActive = 3;
  const char* sequences[] = {"LTPS", "LTS", "LTL", "STSS", "LTPSS", "LSTL"};
  for (const char* sequence : sequences) {
    SCOPED_TRACE(sequence);
    for (const char* c = sequence; *c; ++c) {
      if (*c == 'L') sendMessage(g_hWnd, WM_SYSCOMMAND, 2, 0);  // メニューバー固定
      if (*c == 'S') sendMessage(g_hWnd, WM_SYSCOMMAND, 1, 0);  // メニューバー表示
      if (*c == 'T') pointAt(640, platform::menuStripHeight(g_hWnd) + 5);
      if (*c == 'P') click(0, 1);  // the floating bar's "＋"
      drain();
      frame();
    }
    pointAt(640, platform::menuStripHeight(g_hWnd) + 300);
    drain();
    frame();
    const int strip = platform::menuStripHeight(g_hWnd);
    platform::Rect bar;
    if (strip == 0) {
      EXPECT_FALSE(platform::menuStripItemRect(0, 0, bar)) << "no bar drawn over the picture";
    } else {
      int w = 0, h = 0;
      const std::vector<uint32_t> shown = shownFrame(w, h);
      ASSERT_EQ(size_t(w) * h, shown.size());
      EXPECT_EQ(shown[size_t(strip + 10) * w + 640] | 0xFF000000u, kFill) << "the picture's top rows";
    }
    EXPECT_FALSE(platform::isWindowVisible(g_hWnd2));
    EXPECT_EQ(g_nMenuBarShown, 0);
    if (!g_nWindowMenu) sendMessage(g_hWnd, WM_SYSCOMMAND, 1, 0);
    if (!g_nMenuLock1) sendMessage(g_hWnd, WM_SYSCOMMAND, 2, 0);
    drain();
  }
}

TEST_F(MenuStripTest, AClickOnAnOpenMenuIsNotTheGames) {
  frame();
  click(0, 0);
  ASSERT_TRUE(platform::menuStripOpen());
  drain();
  // A click away from the menu closes it, and is the menu's.
  pushButton(SDL_BUTTON_LEFT, true, 600, 400);
  pushButton(SDL_BUTTON_LEFT, false, 600, 400);
  EXPECT_TRUE(mouseMessages().empty());
  frame();
  ASSERT_FALSE(platform::menuStripOpen());
  drain();
  pushButton(SDL_BUTTON_LEFT, true, 600, 400);
  pushButton(SDL_BUTTON_LEFT, false, 600, 400);
  const std::vector<std::vector<int>> want = {{int(WM_LBUTTONDOWN), 600, 400}, {int(WM_LBUTTONUP), 600, 400}};
  EXPECT_EQ(mouseMessages(), want);
}

TEST_F(MenuStripTest, AReleasedBarFloatsOverThePictureWhileThePointerIsAtTheTop) {
  toggleMenuLock();  // the bar leaves the window: the popup strip shows it when asked
  drain();
  ASSERT_EQ(g_bMenuInWindow, 0);
  ASSERT_EQ(surfaceSize(), (platform::Point{1280, 720}));
  g_nSystemActive = 1;
  pushMotion(300, 5);
  drain();
  ASSERT_NE(g_nMenuBarShown, 0);
  EXPECT_TRUE(platform::isWindowVisible(g_hWnd2));
  EXPECT_EQ(SDL_GetWindowFlags(platform::getSdlWindow(g_hWnd2)) & SDL_WINDOW_SHOWN, 0u)
      << "the popup is drawn over the picture, not as a window of its own";
  frame();
  int w = 0, h = 0;
  std::vector<uint32_t> shown = shownFrame(w, h);
  ASSERT_EQ(h, 720);
  EXPECT_NE(shown[size_t(10) * w + 640] | 0xFF000000u, kFill) << "the bar over the picture's top";
  EXPECT_EQ(shown[size_t(30) * w + 640] | 0xFF000000u, kFill);
  // Clicks on the floating bar are the menu's.
  pushButton(SDL_BUTTON_LEFT, true, 300, 5);
  pushButton(SDL_BUTTON_LEFT, false, 300, 5);
  EXPECT_TRUE(mouseMessages().empty());
  // Its "＋" fixes the bar in the window again.
  click(0, 1);
  drain();
  EXPECT_EQ(g_nMenuLock1, 1);
  EXPECT_EQ(g_bMenuInWindow, 1);
  // Leaving the top edge hides the popup.
  g_nMenuBarShown = 1;
  platform::showWindow(g_hWnd2, SW_SHOWNOACTIVATE);
  toggleMenuLock();
  drain();
  pushMotion(300, 200);
  drain();
  EXPECT_EQ(g_nMenuBarShown, 0);
  EXPECT_FALSE(platform::isWindowVisible(g_hWnd2));
}

TEST_F(MenuStripTest, VerticalSyncFromTheMenuResetsTheDeviceForItsInterval) {
  ASSERT_EQ(g_d3dpp.presentationInterval, gfx::PRESENT_INTERVAL_IMMEDIATE);
  EXPECT_TRUE(onMenuCommand(61));  // "Hardware"
  EXPECT_EQ(g_nVSyncWait, 1);
  EXPECT_EQ(g_d3dpp.presentationInterval, gfx::PRESENT_INTERVAL_ONE);
  EXPECT_TRUE(g_hMenu[7].items[1].checked);
  // The device's raster status decides whether "Software" can be chosen.
  EXPECT_EQ(g_hMenu[7].items[2].enabled, g_bReadScanline != 0);
  frame();
}

}  // namespace

namespace {

// The window menu holds "メニューバー表示" and "メニューバー固定" after its seven standard items, with
// checks that follow the settings; Alt+Space opens it over the picture and its items arrive as
// WM_SYSCOMMAND.
TEST_F(MenuStripTest, TheWindowMenuTogglesTheMenuBarAndShowsItsChecks) {
  const auto& items = platform::getSystemMenu(g_hWnd).items;
  ASSERT_EQ(items.size(), 10u);
  EXPECT_TRUE(items[7].separator);
  EXPECT_EQ(items[8].text, "メニューバー表示");
  EXPECT_EQ(items[9].text, "メニューバー固定");
  EXPECT_TRUE(items[8].checked);
  EXPECT_TRUE(items[9].checked);

  frame();
  drain();
  pushKey(SDLK_SPACE, true, KMOD_LALT);
  pushKey(SDLK_SPACE, false, KMOD_LALT);
  drain();
  frame();
  platform::Rect r;
  ASSERT_TRUE(platform::systemMenuItemRect(8, r)) << "Alt+Space opens the window menu";
  EXPECT_TRUE(platform::menuStripOpen());
  click(-1, 8);
  drain();
  EXPECT_EQ(g_nWindowMenu, 0);
  EXPECT_FALSE(items[8].checked);
  EXPECT_FALSE(items[9].enabled) << "fixing a bar that is not shown is not offered";
  EXPECT_EQ(g_bMenuInWindow, 0);
  frame();
  EXPECT_FALSE(platform::menuStripOpen());

  // The other item, by its command.
  sendMessage(g_hWnd, WM_SYSCOMMAND, 2, 0);
  EXPECT_EQ(g_nMenuLock1, 0);
  EXPECT_FALSE(items[9].checked);
  sendMessage(g_hWnd, WM_SYSCOMMAND, 1, 0);
  EXPECT_EQ(g_nWindowMenu, 1);
  EXPECT_TRUE(items[8].checked);
  EXPECT_TRUE(items[9].enabled);
  EXPECT_EQ(g_bMenuInWindow, 0) << "the bar is not fixed: it floats";
}

// Alt pressed while the menus have the keyboard ends their turn at once, as a desktop's menu mode
// ends: Alt+Enter then switches to full screen however the menus were left, and a lone Alt press
// leaves nothing lit.
TEST_F(MenuStripTest, AltEndsTheMenusTurnSoAltEnterSwitchesTheScreen) {
  struct Case {
    const char* what;
    std::function<void()> leave;
    bool alsoEnter;  // Alt+Enter (else Alt alone)
  };
  // 画面 ▸ スクリーンモード by the keys, then Escape twice: back on the bar, 画面 lit.
  auto escapeTwiceFromSubmenu = [&] {
    click(0, 0);
    key(SDLK_DOWN);
    key(SDLK_RIGHT);
    key(SDLK_ESCAPE);
    key(SDLK_ESCAPE);
    ASSERT_EQ(platform::menuStripHighlight(0), 0);
  };
  const Case cases[] = {
      {"Escape twice in a submenu: 画面 stays lit", escapeTwiceFromSubmenu, true},
      {"a drop-down open", [&] { click(0, 0); }, true},
      {"Alt alone gave the bar the keyboard",
       [&] {
         pushKey(SDLK_LALT, true, KMOD_LALT);
         pushKey(SDLK_LALT, false, 0);
         drain();
         frame();
         ASSERT_EQ(platform::menuStripHighlight(0), 0);
       },
       true},
      {"Alt alone after Escape twice", escapeTwiceFromSubmenu, false},
  };
  frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.leave();
    if (HasFatalFailure()) return;
    pushKey(SDLK_LALT, true, KMOD_LALT);
    if (c.alsoEnter) {
      pushKey(SDLK_RETURN, true, KMOD_LALT);
      pushKey(SDLK_RETURN, false, KMOD_LALT);
    }
    pushKey(SDLK_LALT, false, 0);
    drain();
    frame();
    EXPECT_EQ(platform::menuStripHighlight(0), -1) << "the bar is still lit";
    EXPECT_FALSE(platform::menuStripOpen());
    EXPECT_EQ(g_nFullScreen, c.alsoEnter ? 1 : 0);
    if (g_nFullScreen) {
      onMenuScreenMode(0);
      drain();
      frame();
    }
  }
}

// The window menu greys what the window cannot do, as a desktop's does when it opens:
// 元のサイズに戻す on a normal window, 最大化 on a fixed frame or a maximised window; the keyboard
// still opens it on its first row, where Enter then does nothing.
TEST_F(MenuStripTest, TheWindowMenuGreysWhatTheWindowCannotDo) {
  struct Case {
    const char* what;
    int windowChange;
    bool maximise;
    bool restore, minimise, maximiseItem;  // enabled
  } cases[] = {
      {"a normal resizable window", 0, false, false, true, true},
      {"a fixed frame", 1, false, false, true, false},
      {"a maximised window", 0, true, true, true, false},
  };
  const auto& items = platform::getSystemMenu(g_hWnd).items;
  ASSERT_GE(items.size(), 7u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (g_nWindowChange != c.windowChange) toggleWindowChange(1, 1);
    if (c.maximise) platform::showWindow(g_hWnd, SW_MAXIMIZE);
    drain();
    frame();
    ASSERT_EQ(platform::isZoomed(g_hWnd), c.maximise);
    pushKey(SDLK_SPACE, true, KMOD_LALT);
    pushKey(SDLK_SPACE, false, KMOD_LALT);
    drain();
    frame();
    ASSERT_TRUE(platform::menuStripOpen());
    EXPECT_EQ(items[0].id, int(SC_RESTORE));
    EXPECT_EQ(items[0].enabled, c.restore);
    EXPECT_EQ(items[3].enabled, c.minimise);
    EXPECT_EQ(items[4].enabled, c.maximiseItem);
    EXPECT_FALSE(items[1].enabled);  // moving and sizing are the desktop's
    EXPECT_TRUE(items[6].enabled);
    EXPECT_EQ(platform::menuStripHighlight(-1), 0);
    const platform::Rect before = platform::getWindowRect(g_hWnd);
    key(SDLK_RETURN);
    drain();
    if (c.restore) {
      EXPECT_FALSE(platform::isZoomed(g_hWnd)) << "元のサイズに戻す restores";
    } else {
      EXPECT_TRUE(platform::menuStripOpen()) << "a grey item was chosen";
      EXPECT_EQ(platform::getWindowRect(g_hWnd), before);
      key(SDLK_ESCAPE);
    }
    if (platform::isZoomed(g_hWnd)) platform::showWindow(g_hWnd, SW_RESTORE);
    drain();
    frame();
  }
}

// Hovering a button shows its help text below the cursor until the cursor leaves it.
// × at the bar's right end frees the bar (＋ fixes it). A player could take it for the window's
// close box, so it says what it does while the pointer is over it; 画面 has no tip.
TEST_F(MenuStripTest, TheLockItemTellsWhatItDoesWhileThePointerIsOverIt) {
  frame();
  const int strip = platform::menuStripHeight(g_hWnd);
  auto tipPixels = [&] {
    int w = 0, h = 0;
    const std::vector<uint32_t> shown = shownFrame(w, h);
    int count = 0;
    for (int y = strip; y < std::min(h, strip + 40); ++y)
      for (int x = 0; x < w; ++x) count += (shown[size_t(y) * w + x] & 0xFFFFFFu) == 0xFFFFE1u;  // the tip's pale yellow
    return count;
  };
  ASSERT_EQ(g_hMenu[0].items.back().id, 99);
  hover(0, int(g_hMenu[0].items.size()) - 1);
  EXPECT_GT(tipPixels(), 200) << "no tip under ×";
  hover(0, 0);
  EXPECT_EQ(tipPixels(), 0) << "a tip under 画面";

  // The pointer leaves the window upwards, onto the frame's close box above ×: SDL moves it to where
  // it left, pulled inside the window (the bar's top row, on ×), and then says it left.
  platform::Rect lock;
  ASSERT_TRUE(platform::menuStripItemRect(0, int(g_hMenu[0].items.size()) - 1, lock));
  pointAt((lock.left + lock.right) / 2, 0);
  EXPECT_GT(tipPixels(), 200) << "no tip on ×'s top row";
  pushWindowEvent(SDL_WINDOWEVENT_LEAVE);
  drain();
  frame();
  EXPECT_EQ(tipPixels(), 0) << "the tip stays with the pointer gone to the frame";
}

// Button 3 on sprite 5 from (100, 100) to the corner, with a tool tip; the window active.
void addTipButton(int right, int bottom) {
  g_pfnGetSpriteHitView = [](int sprite, SpriteHitView& out) {
    out = SpriteHitView{};
    return sprite == 5;
  };
  ButtonRecord& b = g_aButton[3];
  b = ButtonRecord{};
  b.number = 3;
  b.sprite = 5;
  b.left = 100, b.top = 100, b.right = right, b.bottom = bottom;
  std::strcpy(b.toolTip, "決定します");
  g_mapButton[5] = 3;
  g_nSystemActive |= 2;
}

TEST_F(MenuStripTest, AButtonsToolTipShowsWhileTheCursorIsOverIt) {
  addTipButton(300, 160);
  platform::Rect tip;
  ASSERT_TRUE(enterTipButton(150, 120, tip));
  int button = 0, code = 0, kind = 0;
  const int strip = platform::menuStripHeight(g_hWnd);
  EXPECT_GE(tip.left, 140);
  EXPECT_GT(tip.top, 120 + strip) << "below the cursor";
  EXPECT_LE(tip.height(), 12 + 2 * 2 + 2 + 2) << "one line of the 12 px font, its padding and border";
  int w = 0, h = 0;
  std::vector<uint32_t> shown = shownFrame(w, h);
  ASSERT_EQ(size_t(w) * h, shown.size());
  const uint32_t inside = shown[size_t(tip.top + tip.height() / 2) * w + (tip.left + 2)] | 0xFF000000u;
  EXPECT_NE(inside, kFill) << "the tip is drawn over the picture";

  pushMotion(600, 500);
  drain();
  pollEventInput(&button, &code, &kind, 0, nullptr);
  EXPECT_EQ((std::vector<int>{button, code, kind}), (std::vector<int>{3, 0, 0}));
  drain();
  frame();
  EXPECT_FALSE(platform::toolTipRect(tip));
  g_pfnGetSpriteHitView = getSpriteHitView;
}

// A desktop draws a tool tip below the pointer's picture, so it never covers the spot the pointer
// shows: with the desktop's arrow, and with a cursor of the game's whose picture reaches further down.
TEST_F(MenuStripTest, AButtonsToolTipStartsBelowThePointersPicture) {
  // A button lower than the pointer's picture, so that the picture, not the button, sets the row.
  addTipButton(400, 131);
  // A 48-pixel cursor with its hot spot 4 rows down and its last shown row at 43: 40 rows below.
  std::vector<uint32_t> tall(48 * 48, 0);
  for (int y = 4; y <= 43; ++y) tall[size_t(y) * 48 + 10] = 0xFF000000u;
  platform::CursorHandle cursor = platform::createColorCursor(tall.data(), 48, 48, 10, 4);
  ASSERT_NE(cursor, nullptr);
  struct Case {
    platform::CursorHandle cursor;
    int y;
    int reach;  // 0: the desktop's arrow, at least 16 rows
  };
  for (const Case& k : {Case{nullptr, 120, 0}, Case{cursor, 130, 40}}) {
    SCOPED_TRACE(k.cursor ? "the game's cursor" : "the desktop's arrow");
    platform::setCursor(k.cursor);
    const int reach = platform::cursorReachBelowHotSpot();
    if (k.reach) {
      EXPECT_EQ(reach, k.reach);
    }
    EXPECT_GE(reach, 16);
    platform::Rect tip;
    ASSERT_TRUE(enterTipButton(150, k.y, tip));
    const int strip = platform::menuStripHeight(g_hWnd);
    EXPECT_GT(tip.top, k.y + strip + reach) << "the tip covers the pointer's picture";
    EXPECT_LE(tip.top, k.y + strip + reach + 4) << "the tip stands apart from the pointer";
    EXPECT_GE(tip.left, 150);
    pushMotion(600, 500);
    drain();
    int button = 0, code = 0, kind = 0;
    pollEventInput(&button, &code, &kind, 0, nullptr);
    drain();
  }
  platform::setCursor(nullptr);
  platform::destroyCursor(cursor);
  g_pfnGetSpriteHitView = getSpriteHitView;
}

// Each tip is as wide as its own text in the first frame that shows it, also when the pointer went
// from one button to the next with no frame drawn between (a still screen): a short tip after a
// long one is not left too wide, a long one after a short one is not cut.
TEST_F(MenuStripTest, EachToolTipIsSizedFromItsOwnTextInItsFirstFrame) {
  addTipButton(400, 131);
  const char* const texts[] = {"この頁をセーブします", "戻る", "タイトル画面に戻ります（右クリック、Esc でも）",
                               "この頁をセーブします"};
  std::vector<int> widths;
  frame();
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    std::strcpy(g_aButton[3].toolTip, text);
    platform::Rect first, settled;
    ASSERT_TRUE(enterTipButton(150, 120, first, false));
    frame();
    frame();
    ASSERT_TRUE(platform::toolTipRect(settled));
    EXPECT_EQ(first.width(), settled.width()) << "the first frame kept another tip's width";
    EXPECT_EQ(first.height(), settled.height());
    widths.push_back(first.width());
    leaveTipButton();  // and no frame before the next tip
  }
  EXPECT_LT(widths[1], widths[0]);
  EXPECT_LT(widths[0], widths[2]);
  EXPECT_EQ(widths[3], widths[0]) << "the same text, another width";
  g_pfnGetSpriteHitView = getSpriteHitView;
}

// The pointer in a tall button's upper half: the tip goes below the whole button, not over its
// caption; a button at the window's bottom has its tip above it.
TEST_F(MenuStripTest, AButtonsToolTipStandsClearOfTheButton) {
  const int strip = platform::menuStripHeight(g_hWnd);
  struct Case {
    const char* what;
    int bottom, pointerY;
  } cases[] = {{"room below", 300, 110}, {"at the window's bottom", g_nWindowHeight - 4, 130}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    addTipButton(400, k.bottom);
    platform::Rect tip;
    ASSERT_TRUE(enterTipButton(150, k.pointerY, tip));
    const bool below = tip.top >= k.bottom + strip, above = tip.bottom <= 100 + strip;
    EXPECT_TRUE(below || above) << "the tip covers its button: " << tip.top << " to " << tip.bottom;
    EXPECT_EQ(below, k.bottom < 400) << "below when there is room, else above";
    leaveTipButton();
  }
  g_pfnGetSpriteHitView = getSpriteHitView;
}

// In the full-screen modes that keep a letterbox, the area around the picture shows the wallpaper
// tiled from the corner, or black without one. The full-screen words are set as the screen-mode
// code sets them, without the desktop's switch (the offscreen driver's surface keeps its size), so
// the picture goes to mode 2's rectangle on the 1920 x 1080 monitor, of which the window shows the
// top-left part.
TEST_F(MenuStripTest, TheLetterboxShowsTheWallpaperTiled) {
  Image* wall = createImage(2, 2, 32);
  ASSERT_NE(wall, nullptr);
  const uint32_t tile[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  std::copy(tile, tile + 4, wall->pixels);
  ASSERT_EQ(savePngImage(dir.file("wall.png").c_str(), wall, 32, 6, 0), 1);
  freeImage(&wall);
  std::strcpy(g_szWallPaper, "wall.png");
  g_nFullScreen = 1;
  g_nFullMode = 2;  // one pixel per pixel, centred: a border on every side
  setClientSize(0, 0);
  ASSERT_EQ(createWallPaperBrush(), 1);
  drain();
  frame();
  const RECT& d = g_rcFullDest[2];
  ASSERT_GT(d.left, 2);
  ASSERT_GT(d.top, 2);
  const int strip = platform::menuStripHeight(g_hWnd);
  std::vector<uint32_t> px = presented(1280, 740);
  ASSERT_EQ(px.size(), size_t(1280) * 740);
  auto at = [&](int x, int y) { return px[size_t(y + strip) * 1280 + x]; };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(at(x, y), tile[(y % 2) * 2 + x % 2]) << x << "," << y;
  EXPECT_EQ(at(d.left - 1, d.top - 1), tile[((d.top - 1) % 2) * 2 + (d.left - 1) % 2]);
  EXPECT_EQ(at(d.left + 5, d.top + 5), kFill) << "the picture covers its own rectangle";

  // No wallpaper: black around the picture.
  runCommand("setWallPaper", "''");
  drain();
  frame();
  px = presented(1280, 740);
  EXPECT_EQ(at(0, 0), 0xFF000000u);
  EXPECT_EQ(at(d.left + 5, d.top + 5), kFill);
  g_nFullScreen = 0;
  g_nFullMode = 3;
  setClientSize(0, 0);
}

}  // namespace

namespace {

// The settings commands that act on the screen: multisampling resets the device with the highest
// level it takes, the full-screen and aspect words switch the window, the cursor loads at once.
TEST_F(MenuStripTest, ScreenSettingsCommandsActOnTheRunningScreen) {
  runCommand("setMultiSample", "6");  // 4 is the most the software renderer offers
  runCommand("getMultiSample", "%0");
  EXPECT_EQ(g_aIntVar[0], 4);
  EXPECT_EQ(g_pD3DDevice->presentParameters().multiSampleType, 4u);
  frame();
  EXPECT_EQ(presented(1280, 740)[size_t(30) * 1280 + 640], kFill);
  runCommand("setMultiSample", "0");
  runCommand("getMultiSample", "%0");
  EXPECT_EQ(g_aIntVar[0], 0);

  runCommand("setFullScreen", "2");
  EXPECT_EQ(g_nFullScreen, 1);
  EXPECT_EQ(g_nScreenModeCount, 0) << "a script's switch is not the player's";
  runCommand("setFullScreen", "0");
  EXPECT_EQ(g_nFullScreen, 0);
  runCommand("setScreenAspect", "1");
  EXPECT_EQ(g_nScreenAspect, 1);
  EXPECT_EQ(g_nBaseHeight, 960);
  runCommand("setScreenAspect", "0");
  EXPECT_EQ(g_nBaseHeight, 720);

  Image* arrow = createImage(4, 4, 32);
  ASSERT_NE(arrow, nullptr);
  std::fill(arrow->pixels, arrow->pixels + 16, 0xFF102030u);
  ASSERT_EQ(savePngImage(dir.file("arrow.png").c_str(), arrow, 32, 6, 0), 1);
  freeImage(&arrow);
  runCommand("setCursor", "'arrow.png'");
  EXPECT_STREQ(g_szCursorFile, "arrow.png");
  EXPECT_NE(g_hCursor, nullptr);
  runCommand("setCursor", "''");
  EXPECT_EQ(g_hCursor, nullptr);
}

}  // namespace

namespace {

// Alt tapped alone gives the bar in the strip the keyboard, or shows the floating bar; the Alt of the
// desktop's own keys does neither: Alt+Tab (the keyboard leaves and comes back), Alt+F4 answered
// いいえ, a window manager's Alt+drag (its grab of the keyboard), Alt held over a click.
TEST_F(MenuStripTest, OnlyAltTappedAloneLightsTheBar) {
  const bool xEvents = platform::pushXKeyNote(platform::XKeyNote{});
  struct Case {
    const char* what;
    std::function<void()> between;  // what comes between Alt's press and its release
    bool lit;
    bool xEvent = false;  // X's own events come between (SDL built without X11 cannot queue them)
  };
  const Case cases[] = {
      {"Alt alone", [] {}, true},
      {"Alt+Tab",
       [&] {
         pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
         pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
       },
       false},
      {"Alt+F4",
       [&] {
         pushKey(SDLK_F4, true, KMOD_LALT);
         pushKey(SDLK_F4, false, KMOD_LALT);
       },
       false},
      {"Alt held over a click",
       [&] {
         pushButton(SDL_BUTTON_LEFT, true, 300, 300);
         pushButton(SDL_BUTTON_LEFT, false, 300, 300);
       },
       false},
      {"Alt+drag: the window manager's grab of the keyboard",
       [] {
         platform::XKeyNote grab;
         grab.kind = platform::XKeyNote::Kind::Focus;
         platform::pushXKeyNote(grab);
         platform::pushXKeyNote(grab);
       },
       false, true},
  };
  frame();
  for (const bool inStrip : {true, false}) {
    if (!inStrip) toggleMenuLock();  // the bar leaves the window: Alt shows it over the picture
    drain();
    frame();
    ASSERT_EQ(g_bMenuInWindow, inStrip ? 1 : 0);
    for (const Case& c : cases) {
      if (c.xEvent && !xEvents) continue;
      SCOPED_TRACE(std::string(c.what) + (inStrip ? " (the bar in its strip)" : " (the floating bar)"));
      pushKey(SDLK_LALT, true, KMOD_LALT);
      c.between();
      pushKey(SDLK_LALT, false, 0);
      drain();
      frame();
      const bool lit = inStrip ? platform::menuStripHighlight(0) == 0 : g_nMenuBarShown == 2;
      EXPECT_EQ(lit, c.lit);
      EXPECT_EQ(platform::isWindowVisible(g_hWnd2), !inStrip && c.lit);
      if (inStrip && platform::menuStripHighlight(0) >= 0) key(SDLK_ESCAPE);
      if (g_nMenuBarShown != 0) {
        g_nMenuBarShown = 0;
        platform::showWindow(g_hWnd2, SW_HIDE);
      }
      g_nCloseRequest = 0;  // Alt+F4's, answered いいえ
      drain();
      frame();
    }
  }
}

// The frame (the desktop) sizes the window: 画面 › ウィンドウサイズ tells the size the window has now,
// and marks a size of the table only while the window has it.
TEST_F(MenuBarTest, TheSizeMenuFollowsASizeTheFrameMade) {
  SDL_Window* sdl = platform::getSdlWindow(g_hWnd);
  int table1280 = -1;
  for (int i = 0; i < 10; ++i)
    if (g_aWindowSize[i].width == 1280 && g_aWindowSize[i].height == 720) table1280 = i;
  ASSERT_GE(table1280, 0);
  const struct {
    int surfaceW, surfaceH;  // what the frame made of the window's surface (with its strip)
    const char* fixedItem;
    int checked;  // the size item marked (0: none)
  } cases[] = {
      {1400, 740, "サイズ固定(1400x787)", 0},
      {1280, 740, "サイズ固定(1280x720)", table1280 + 2},
      {1000, 580, "サイズ固定(1000x562)", 0},
  };
  ASSERT_EQ(g_nCheckedSizeItem, table1280 + 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixedItem);
    SDL_SetWindowSize(sdl, c.surfaceW, c.surfaceH);
    drain();
    ASSERT_FALSE(g_hMenu[3].items.empty());
    EXPECT_EQ(g_hMenu[3].items[0].text, c.fixedItem);
    EXPECT_EQ(g_nCheckedSizeItem, c.checked);
    for (size_t i = 2; i < g_hMenu[3].items.size(); ++i)
      EXPECT_EQ(g_hMenu[3].items[i].checked, int(i) == c.checked) << g_hMenu[3].items[i].text;
  }
}

}  // namespace
