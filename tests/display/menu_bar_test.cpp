// The "画面" menu built from the settings and the frame's aspect-keeping sizing, on a 1920 x 1080
// monitor with a 1280 x 720 game.
#include <string>
#include <vector>

#include "display/menu_bar.h"
#include "display_fixture.h"

namespace {

class MenuBarTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    platform::MonitorInfo m;
    m.monitor = platform::Rect{0, 0, 1920, 1080};
    m.work = m.monitor;
    m.refreshRate = 60;
    m.primary = true;
    platform::overrideMonitorForTest(m);
    g_nResolution = 1280;
    g_bAspectSwitch = 1;
    openScreen(1280, 720);
    buildMenuBar(0);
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

}  // namespace
