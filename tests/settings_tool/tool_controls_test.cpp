// The tool's trackbars with their value labels and its combo boxes filled from lists.
#include <gtest/gtest.h>

#include "platform/ui/dialog_kit.h"
#include "platform/window/message_pump.h"
#include "platform/window/window.h"
#include "settings_tool/tool_controls.h"

namespace {

using namespace setting;

// Hands control notifications and trackbar scrolls on to the tool's routers, which is how a
// simulated thumb move or list selection reaches the variable bound to the control. Both messages
// still go on to defWindowProc afterwards.
intptr_t toolControlProc(platform::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m == WM_COMMAND) routeControlCommand(wp, lp);
  if (m == WM_HSCROLL) routeTrackbarScroll(lp);
  return platform::defWindowProc(w, m, wp, lp);
}

class ToolControlsTest : public ::testing::Test {
 protected:
  // The order matters: video comes up before the class is registered, the class before a window
  // names it, and the window exists before the kit dialog is opened on it. A failed ASSERT here
  // keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(platform::initVideo());
    platform::registerWindowClass("ToolControls", &toolControlProc);
    platform::WindowDesc d;
    d.className = "ToolControls";
    d.width = 400;
    d.height = 200;
    d.openGL = true;
    dialog = platform::createWindow(d);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(openKitDialog(dialog));
  }
  // The kit dialog is closed while its window and the video system still exist.
  void TearDown() override {
    closeKitDialog(dialog);
    platform::shutdownVideo();
  }
  platform::WindowHandle dialog = nullptr;
};

TEST_F(ToolControlsTest, TrackbarsShowTheirValueWithItsUnit) {
  // The trackbar counts in steps, not in values: 32 to 128 KB by 8 gives the range 4 to 16, a tick
  // every 8 / 8 = 1 and the thumb at 64 / 8 = 8. Moving the thumb to 16 stores 16 * 8 = 128. The
  // label pads the number to the digits of the maximum, and its width is 6 pixels for each of
  // those digits and each unit character: 2500 with "ms" gives 6 * 6 = 36.
  struct Case {
    int min, max, step, tick, value;
    const char* unit;
    int rangeMin, rangeMax, ticks, thumb;
    const char* label;
    int labelWidth;
    int moveTo, stored;  // a move of the thumb and the value it stores
    const char* movedLabel;
  };
  const Case cases[] = {
      {0, 2500, 10, 250, 500, "ms", 0, 250, 25, 50, " 500ms", 36, 51, 510, " 510ms"},
      {32, 128, 8, 8, 64, "KB", 4, 16, 1, 8, " 64KB", 30, 16, 128, "128KB"},
      // Not a multiple of the step: shown as it is until the thumb moves.
      {0, 2500, 10, 250, 505, "ms", 0, 250, 25, 50, " 505ms", 36, 49, 490, " 490ms"},
      // Above the range with more digits: shown whole, the thumb at the end.
      {0, 30, 1, 3, 120, "s", 0, 30, 3, 30, "120s", 18, 29, 29, "29s"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    setting::TrackbarClass bar;
    bar.create(dialog, nullptr, 10, 15, 150, 20);
    ASSERT_NE(bar.hWnd, nullptr);
    // Bound by address, so it has to outlive the bar's use; a move of the thumb writes through it.
    int value = k.value;
    bar.setup(k.min, k.max, k.step, k.tick, &value, k.unit, 0);
    EXPECT_EQ(bar.hWnd->rangeMin, k.rangeMin);
    EXPECT_EQ(bar.hWnd->rangeMax, k.rangeMax);
    EXPECT_EQ(bar.hWnd->tickEvery, k.ticks);
    EXPECT_EQ(bar.hWnd->position, k.thumb);
    EXPECT_EQ(bar.valueLabel->text, k.label);
    // The label starts at the bar's right edge, 10 + 150 = 160, and sits 4 pixels below its top,
    // 15 + 4 = 19.
    EXPECT_EQ((std::vector<int>{bar.valueLabel->x, bar.valueLabel->y, bar.valueLabel->width}),
              (std::vector<int>{160, 19, k.labelWidth}));
    userMoveTrackbar(bar.hWnd, k.moveTo);
    EXPECT_EQ(value, k.stored);
    EXPECT_EQ(bar.valueLabel->text, k.movedLabel);
    // The label is a control of its own, so it is destroyed separately before the next case
    // creates a new pair in the same place.
    destroyControl(bar.hWnd);
    destroyControl(bar.valueLabel);
  }
}

TEST_F(ToolControlsTest, TheWidthTrackbarShowsTheWindowSize) {
  int wide = 1, width = 1280;
  Trackbar2Class bar;
  // Set before setup, since the first label already takes its height from the ratio: 1280 * 9 / 16
  // = 720 when wide, 1280 * 3 / 4 = 960 when not.
  bar.wide = &wide;
  bar.create(dialog, nullptr, 10, 35, 150, 20);
  bar.setup(400, 1840, 80, 80, &width, "", 0);
  EXPECT_EQ(bar.valueLabel->text, "1280 x  720");
  EXPECT_EQ(bar.valueLabel->width, 66);
  wide = 0;
  // Changing the flag alone redraws nothing; the label picks up the new ratio when it is next
  // updated.
  bar.updateLabel(1280);
  EXPECT_EQ(bar.valueLabel->text, "1280 x  960");
  // Position 10 times the step of 80 stores 800.
  userMoveTrackbar(bar.hWnd, 10);
  EXPECT_EQ(width, 800);
  EXPECT_EQ(bar.valueLabel->text, " 800 x  600");
  bar.updateLabel(12800);
  EXPECT_EQ(bar.valueLabel->text, "12800 x 9600");
}

TEST_F(ToolControlsTest, ComboBoxesSelectTheirEntryByTextOrIndex) {
  ComboBox box;
  createToolComboBox(box, dialog, nullptr, "画像キャッシュサイズ ", 10, 20, 60);
  ASSERT_NE(box.hWnd, nullptr);
  // The label text takes 21 half-width columns, ten full-width characters and a space, at 6 pixels
  // each. The box follows it at 10 + 126 = 136 and sits 5 pixels higher than the label.
  EXPECT_EQ((std::vector<int>{box.hWnd->x, box.hWnd->y, box.hLabel->x, box.hLabel->y, box.hLabel->width}),
            (std::vector<int>{10 + 6 * 21, 15, 10, 20, 6 * 21}));
  const std::vector<std::string> list = {"自動", "  0MB", " 32MB", " 64MB", "128MB", "256MB", "512MB"};
  struct Case {
    const char* text;
    int index;  // -1: no bound index
    int selection;
  };
  // Text takes precedence over the index: "自動" with index 2 selects entry 0. Text missing from the
  // list selects nothing (-1), and the index counts only when the text is null.
  for (const Case& k : {Case{"自動", -1, 0}, Case{" 48MB", -1, -1}, Case{"512MB", -1, 6}, Case{nullptr, 3, 3},
                        Case{"自動", 2, 0}}) {
    int index = k.index;
    fillComboBox(box, list, k.text, k.index >= 0 ? &index : nullptr, nullptr);
    EXPECT_EQ(box.hWnd->selection, k.selection) << (k.text ? k.text : "index");
    // Each refill replaces the entries of the one before instead of adding to them.
    EXPECT_EQ(box.hWnd->items, list);
  }
  // Static, so the lambda below can count without a capture.
  static int changes = 0;
  char chosen[256] = "";
  box.text = chosen;
  fillComboBox(box, list, "自動", nullptr, [] { ++changes; });
  userSelectItem(box.hWnd, 4);
  // One call in total: filling the box and preselecting "自動" do not count as a change, only the
  // user's selection does.
  EXPECT_EQ(changes, 1);
  EXPECT_STREQ(chosen, "128MB");
}

}  // namespace
