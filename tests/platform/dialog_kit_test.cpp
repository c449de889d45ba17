// The dialog control kit under SDL's offscreen driver: real ImGui clicks on the controls, the
// bindings they drive, the sizes the kit gives, hover help and the Japanese font.
#include <SDL.h>
#include <imgui.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "support/kit_window.h"
#include "platform/ui/dialog_kit.h"
#include "platform/ui/ui_host.h"
#include "platform/window/message_pump.h"
#include "platform/window/window.h"
#include "platform/window/window_sdl.h"

namespace {

using namespace platform;

std::vector<int> g_tabChanges;  // the selections a tab control notified

intptr_t kitTestProc(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NotifyHeader*>(lp);
    if (header->code == TCN_SELCHANGE) g_tabChanges.push_back(getTabSelection(header->hwndFrom));
    return 0;
  }
  auto control = reinterpret_cast<ControlWindow>(lp);
  if (m == WM_COMMAND) {
    if (auto it = g_mapPushButton.find(control); it != g_mapPushButton.end()) clickPushButton(*it->second);
    else if (auto c = g_mapCheckBox.find(control); c != g_mapCheckBox.end()) clickCheckBox(*c->second);
    else if (auto r = g_mapRadioButton.find(control); r != g_mapRadioButton.end()) clickRadioButton(*r->second);
    else if (auto b = g_mapComboBox.find(control); b != g_mapComboBox.end()) selectComboBox(*b->second, wp);
  } else if (m == WM_HSCROLL) {
    if (auto it = g_mapTrackbar.find(control); it != g_mapTrackbar.end()) scrollTrackbar(*it->second);
  }
  return defWindowProc(w, m, wp, lp);
}

int g_changes = 0;
void countChange() { ++g_changes; }
std::vector<int> g_scrolled;
struct RecordingTrackbar : Trackbar {
  void onScroll(int v) override { g_scrolled.push_back(v); }
};

// The mouse the next frame sees (client coordinates).
ImVec2 g_mouse(-100, -100);
bool g_down = false;

class KitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(initVideo());
    dialog = makeKitTestWindow("KitTest", &kitTestProc, "試験", 400, 300);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(openKitDialog(dialog));
    g_changes = 0;
    g_scrolled.clear();
    g_down = false;
    g_mouse = ImVec2(-100, -100);
    setUiInputHook([](UiHost*) {
      ImGuiIO& io = ImGui::GetIO();
      io.MousePos = g_mouse;
      io.MouseDown[0] = g_down;
    });
  }
  void TearDown() override {
    setUiInputHook(nullptr);
    closeKitDialog(dialog);
    shutdownVideo();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) drawKitDialog(dialog, true);
  }
  // A full click: hover, press, release, each seen by a frame of its own.
  void clickAt(float x, float y) {
    g_mouse = ImVec2(x, y);
    g_down = false;
    frames(2);
    g_down = true;
    frames(1);
    g_down = false;
    frames(2);
  }
  void clickControl(ControlWindow c) {
    float x = float(c->x) + 5, y = float(c->y) + 5;
    for (ControlWindow p = c->parent; p; p = p->parent) x += float(p->x), y += float(p->y);
    clickAt(x, y);
  }
  WindowHandle dialog = nullptr;
};

TEST_F(KitTest, JapaneseFontIsFoundAndUsed) {
  std::string file, family;
  ASSERT_TRUE(findJapaneseFont(file, family));
  EXPECT_NE(family.find("IPA"), std::string::npos) << family;
  EXPECT_EQ(uiFontFamily(kitDialogHost(dialog)), family);
}

TEST_F(KitTest, SizesFollowTheTextLength) {
  CheckBox box;
  createCheckBox(box, dialog, nullptr, "次回も表示", 10, 10);  // 10 Shift-JIS bytes
  ControlWindow label = createStaticLabel(dialog, nullptr, "0123456789", 10, 40, 0, 0);
  ControlWindow sized = createStaticLabel(dialog, nullptr, "abc", 10, 60, 200, 30);
  ASSERT_NE(box.hWnd, nullptr);
  EXPECT_EQ(box.hWnd->width, 78);
  EXPECT_EQ(box.hWnd->height, 12);
  EXPECT_EQ(label->width, 60);
  EXPECT_EQ(label->height, 12);
  EXPECT_EQ(sized->width, 200);
  EXPECT_EQ(sized->height, 30);
}

TEST_F(KitTest, CheckBoxFirstClickStoresOnThenOff) {
  struct Case {
    int initial;
    bool shownChecked;
    int afterFirst, afterSecond;
  };
  for (const Case& k : {Case{7, false, 5, 9}, Case{5, true, 9, 5}, Case{9, false, 5, 9}}) {
    CheckBox box;
    createCheckBox(box, dialog, nullptr, "check", 20, 20);
    int value = k.initial;
    bindCheckBox(box, &value, 5, 9, &countChange);
    EXPECT_EQ(box.hWnd->checked, k.shownChecked) << k.initial;
    g_changes = 0;
    clickControl(box.hWnd);
    EXPECT_EQ(value, k.afterFirst) << k.initial;
    clickControl(box.hWnd);
    EXPECT_EQ(value, k.afterSecond) << k.initial;
    EXPECT_EQ(g_changes, 2);
    destroyControl(box.hWnd);
  }
}

TEST_F(KitTest, RadioGroupsAndReclickCallsAgain) {
  GroupBox group;
  createGroupBox(group, dialog, nullptr, "グループ", 10, 10, 380, 80);
  RadioButton a, b, c, d;
  int first = 1, second = 0;
  createRadioButton(a, dialog, group.hWnd, "A", 10, 20, WS_GROUP);
  createRadioButton(b, dialog, group.hWnd, "B", 110, 20);
  createRadioButton(c, dialog, group.hWnd, "C", 210, 20, WS_GROUP);
  createRadioButton(d, dialog, group.hWnd, "D", 310, 20);
  bindRadioButton(a, &first, 0, &countChange);
  bindRadioButton(b, &first, 1, &countChange);
  bindRadioButton(c, &second, 0, nullptr);
  bindRadioButton(d, &second, 1, nullptr);
  EXPECT_TRUE(b.hWnd->checked);
  EXPECT_TRUE(c.hWnd->checked);
  clickControl(a.hWnd);
  EXPECT_EQ(first, 0);
  EXPECT_TRUE(a.hWnd->checked);
  EXPECT_FALSE(b.hWnd->checked);
  EXPECT_TRUE(c.hWnd->checked);  // the other group is untouched
  EXPECT_EQ(second, 0);
  clickControl(a.hWnd);
  EXPECT_EQ(g_changes, 2);
  clickControl(d.hWnd);
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(a.hWnd->checked);
}

TEST_F(KitTest, ComboReportsOnlyAChangeOfSelection) {
  ComboBox box;
  int index = 1;
  char text[256] = "none";
  box.value = &index;
  box.text = text;
  box.onChange = &countChange;
  createComboBox(box, dialog, nullptr, "種類", 10, 10, 120, {"一", "二", "三"});
  ASSERT_NE(box.hWnd, nullptr);
  EXPECT_EQ(box.hWnd->selection, 1);
  userSelectItem(box.hWnd, 1);  // already chosen: no notification
  EXPECT_EQ(g_changes, 0);
  selectComboBox(box, uintptr_t(CBN_EDITCHANGE) << 16);
  selectComboBox(box, uintptr_t(CBN_SETFOCUS) << 16);
  EXPECT_EQ(g_changes, 0);
  EXPECT_STREQ(text, "none");
  userSelectItem(box.hWnd, 2);
  EXPECT_EQ(g_changes, 1);
  EXPECT_EQ(index, 2);
  EXPECT_STREQ(text, "三");
  userSelectItem(box.hWnd, 7);  // out of range: ignored
  EXPECT_EQ(index, 2);
}

TEST_F(KitTest, ComboOpensAndSelectsWithTheMouse) {
  ComboBox box;
  int index = 0;
  box.value = &index;
  createComboBox(box, dialog, nullptr, "", 10, 10, 120, {"one", "two", "three"});
  clickAt(20, 15);   // opens the list below the box
  clickAt(20, 59);  // third row: rows of 14 pixels (12-pixel font, 2 spacing) below the 14-pixel box
  EXPECT_EQ(index, 2);
}

TEST_F(KitTest, TrackbarScalesAndIgnoresTheSamePosition) {
  RecordingTrackbar bar;
  int value = 0;
  bar.scale = 10;
  bar.offset = -5;
  bar.value = &value;
  bar.position = 3;
  createTrackbar(bar, dialog, nullptr, 10, 10, 200, 0, 10);
  userMoveTrackbar(bar.hWnd, 3);
  EXPECT_TRUE(g_scrolled.empty());
  EXPECT_EQ(value, 0);
  userMoveTrackbar(bar.hWnd, 7);
  EXPECT_EQ(g_scrolled, std::vector<int>({70}));
  EXPECT_EQ(value, 65);
  userMoveTrackbar(bar.hWnd, 99);  // held at the range's end
  EXPECT_EQ(g_scrolled.back(), 100);
  EXPECT_EQ(value, 95);
}

TEST_F(KitTest, PushButtonClickAndHoverHelp) {
  PushButton button;
  createPushButton(button, dialog, nullptr, "起動", 100, 100, 80, 20);
  ControlWindow help = createStaticLabel(dialog, nullptr, "", 10, 200, 300, 24);
  static int clicked = 0;
  clicked = 0;
  setPushButtonHandler(button, [](int arg) { clicked = arg; }, 42);
  setControlHelp(button.hWnd, help, "ゲームを始めます");
  clickAt(5, 5);  // outside every control
  EXPECT_EQ(clicked, 0);
  EXPECT_EQ(help->text, "");
  clickAt(120, 110);
  EXPECT_EQ(clicked, 42);
  EXPECT_EQ(help->text, "ゲームを始めます");
}

TEST_F(KitTest, DisabledControlsIgnoreClicks) {
  RadioButton radio;
  int value = 0;
  createRadioButton(radio, dialog, nullptr, "X", 10, 10, WS_GROUP);
  bindRadioButton(radio, &value, 3, &countChange);
  enableControl(radio.hWnd, false);
  clickControl(radio.hWnd);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(g_changes, 0);
}

TEST_F(KitTest, RedrawsOnlyWhenSomethingChanged) {
  UiHost* host = kitDialogHost(dialog);
  for (int i = 0; i < 4; ++i) drawKitDialog(dialog);
  EXPECT_FALSE(uiNeedsRedraw(host));
  ControlWindow label = createStaticLabel(dialog, nullptr, "x", 0, 0, 0, 0);
  EXPECT_TRUE(uiNeedsRedraw(host));
  for (int i = 0; i < 4; ++i) drawKitDialog(dialog);
  setControlText(label, "y");
  EXPECT_TRUE(uiNeedsRedraw(host));
}

}  // namespace

namespace {

// The window's last frame as 0xRRGGBB values, top-down.
std::vector<uint32_t> kitFrame(WindowHandle dialog, int& width, int& height) {
  std::vector<uint8_t> rgba;
  std::vector<uint32_t> rgb;
  if (!readUiFrame(kitDialogHost(dialog), rgba, width, height)) return rgb;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.push_back(uint32_t(rgba[i]) << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
  return rgb;
}

}  // namespace

// The font holds the characters the dialog shows: a label's characters are drawn in its first
// frame already (it equals the next one), and a character no text has used is not in the font.
TEST_F(KitTest, TheFontHoldsTheCharactersShownFromTheFirstFrame) {
  setUiFrameCapture(true);
  createStaticLabel(dialog, nullptr, "鶴と亀の絵", 10, 10, 0, 0);
  bool crane = false, rat = true;
  setUiInputHook([&](UiHost*) {
    const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    crane = font->FindGlyphNoFallback(0x9DB4) != nullptr;  // 鶴
    rat = font->FindGlyphNoFallback(0x9F20) != nullptr;    // 鼠
  });
  int w = 0, h = 0;
  frames(1);
  const std::vector<uint32_t> first = kitFrame(dialog, w, h);
  frames(1);
  const std::vector<uint32_t> second = kitFrame(dialog, w, h);
  setUiFrameCapture(false);
  ASSERT_FALSE(first.empty());
  int dark = 0;
  for (int y = 10; y < 24; ++y)
    for (int x = 10; x < 70; ++x) dark += (first[size_t(y) * size_t(w) + size_t(x)] & 0xFF) < 0x80;
  EXPECT_GT(dark, 40) << "the label's strokes";
  EXPECT_EQ(first, second) << "the first frame lacked glyphs the second had";
  EXPECT_TRUE(crane);
  EXPECT_FALSE(rat);
}

TEST_F(KitTest, PictureShowsItsBitsOpaqueBehindOtherControls) {
  setUiFrameCapture(true);
  // Made before the picture it overlaps, and still drawn over it.
  PushButton button;
  createPushButton(button, dialog, nullptr, "上", 20, 30, 20, 10);
  ImageControl picture;
  createImageControl(picture, dialog, nullptr, 10, 20, 60, 40);
  ASSERT_NE(picture.bits, nullptr);
  EXPECT_EQ(picture.width, 60);
  EXPECT_EQ(picture.height, 40);
  EXPECT_EQ(picture.rect, (Rect{10, 20, 70, 60}));
  for (int i = 0; i < 60 * 40; ++i) EXPECT_EQ(picture.bits[i], 0xFFFFFFFFu) << i;  // opaque white
  // Colours with alpha bytes of 0 and 0x80: the control copies them, it does not blend them.
  auto fill = [&](uint32_t seed) {
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) picture.bits[y * 60 + x] = uint32_t((x + y) & 1 ? 0x80 : 0) << 24 | (seed + x * 3 + y * 5 * 256);
  };
  int w = 0, h = 0;
  for (uint32_t seed : {0x102030u, 0x607080u}) {
    fill(seed);
    invalidateImageControl(picture);
    frames(2);
    std::vector<uint32_t> shot = kitFrame(dialog, w, h);
    ASSERT_EQ(shot.size(), size_t(w) * size_t(h));
    int wrong = 0, underButton = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) {
        const uint32_t expected = picture.bits[y * 60 + x] & 0xFFFFFF;
        const uint32_t seen = shot[size_t(y + 20) * size_t(w) + size_t(x + 10)];
        const bool covered = x + 10 >= 20 && x + 10 < 40 && y + 20 >= 30 && y + 20 < 40;
        if (covered)
          underButton += seen == expected;
        else
          wrong += seen != expected;
      }
    EXPECT_EQ(wrong, 0) << std::hex << seed;
    EXPECT_LT(underButton, 20);
  }
  destroyImageControl(picture);
  EXPECT_EQ(picture.hWnd, nullptr);
  EXPECT_EQ(picture.bits, nullptr);
  EXPECT_EQ(listKitControls(dialog).size(), 1u);
  setUiFrameCapture(false);
}

TEST_F(KitTest, PictureThatCannotBeMadeIsReported) {
  static std::vector<std::string> reports;
  reports.clear();
  setWindowReport([](const std::string& text) { reports.push_back(text); });
  ImageControl empty, unknown;
  createImageControl(empty, dialog, nullptr, 0, 0, 0, 10);
  createImageControl(unknown, nullptr, nullptr, 0, 0, 10, 10);
  setWindowReport(nullptr);
  EXPECT_EQ(reports, (std::vector<std::string>{"WC_STATIC", "WC_STATIC"}));
  EXPECT_EQ(empty.bits, nullptr);
  EXPECT_EQ(unknown.hWnd, nullptr);
  paintImageControl(unknown);  // nothing to paint, nothing happens
  EXPECT_TRUE(listKitControls(dialog).empty());
}

TEST_F(KitTest, TabsNotifyTheUsersChoiceOnly) {
  ControlWindow tab = createTabControl(dialog, 5, 5, 300, 200, {"一", "二", "三"});
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(getTabSelection(tab), 0);
  g_tabChanges.clear();
  // A program's own selection is silent; out of range it changes nothing.
  setTabSelection(tab, 2);
  setTabSelection(tab, 7);
  EXPECT_EQ(getTabSelection(tab), 2);
  userSelectTab(tab, 2);  // the tab already chosen
  enableControl(tab, false);
  userSelectTab(tab, 1);
  EXPECT_EQ(getTabSelection(tab), 2);
  EXPECT_TRUE(g_tabChanges.empty());
  enableControl(tab, true);
  userSelectTab(tab, 1);
  // With the mouse: the first tab's caption.
  clickAt(15, 12);
  EXPECT_EQ(g_tabChanges, (std::vector<int>{1, 0}));
  // Only its row of tabs is a place to work: the pane belongs to the pages' controls.
  EXPECT_EQ(findControlAt(dialog, 10, 10), tab);
  EXPECT_EQ(findControlAt(dialog, 100, 100), nullptr);
}

TEST_F(KitTest, HiddenControlsAreNeitherDrawnNorWorked) {
  GroupBox group;
  createGroupBox(group, dialog, nullptr, "頁", 10, 30, 200, 100);
  CheckBox inside, outside;
  int a = 0, b = 0;
  createCheckBox(inside, dialog, group.hWnd, "中", 10, 20);
  bindCheckBox(inside, &a, 1, 0, nullptr);
  createCheckBox(outside, dialog, nullptr, "外", 10, 150);
  bindCheckBox(outside, &b, 1, 0, nullptr);
  EXPECT_EQ(findControlAt(dialog, 25, 55), inside.hWnd);
  showControl(group.hWnd, false);
  EXPECT_FALSE(isControlShown(inside.hWnd));
  EXPECT_TRUE(isControlShown(outside.hWnd));
  EXPECT_EQ(findControlAt(dialog, 25, 55), nullptr);
  clickControl(inside.hWnd);
  userClickControl(inside.hWnd);
  EXPECT_EQ(a, 0);
  clickControl(outside.hWnd);
  EXPECT_EQ(b, 1);
  showControl(group.hWnd, true);
  clickControl(inside.hWnd);
  EXPECT_EQ(a, 1);
}

TEST_F(KitTest, LeftTextCheckBoxesComboAndTrackbarHelp) {
  CheckBox box;
  int value = 0;
  createCheckBox(box, dialog, nullptr, "MASTER", 10, 10, BS_LEFTTEXT);
  bindCheckBox(box, &value, 1, 0, nullptr);
  ComboBox combo;
  createComboBox(combo, dialog, nullptr, "", 10, 60, 100, {});
  setComboBoxItems(combo.hWnd, {"a", "b"}, 1);
  EXPECT_EQ(combo.hWnd->selection, 1);
  setComboBoxItems(combo.hWnd, {"c"}, 4);
  EXPECT_EQ(combo.hWnd->selection, -1);
  RecordingTrackbar bar;
  createTrackbar(bar, dialog, nullptr, 10, 100, 150, 0, 10);
  setTrackbarRange(bar.hWnd, 4, 16);
  setTrackbarPosition(bar.hWnd, 30);
  EXPECT_EQ(bar.hWnd->position, 16);
  ControlWindow help = createStaticLabel(dialog, nullptr, "", 10, 200, 300, 24);
  setControlHelp(box.hWnd, help, "箱");
  setControlHelp(combo.hWnd, help, "一覧");
  setControlHelp(bar.hWnd, help, "目盛");
  // The box stands right of its text ("MASTER": 36 pixels and a gap).
  clickAt(60, 15);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(help->text, "箱");
  clickAt(30, 66);
  clickAt(-50, -50);  // closes the list
  EXPECT_EQ(help->text, "一覧");
  clickAt(150, 106);
  EXPECT_EQ(help->text, "目盛");
}

namespace {

// The controls follow the window's own mouse events, as many as came between two frames: a press
// and a release taken in one batch are still a click (two of them two clicks), and a trackbar's
// thumb follows a drag while the button is held.
TEST_F(KitTest, TheWindowsMouseEventsWorkTheControlsWithNoneLost) {
  setUiInputHook(nullptr);
  static int clicks = 0;
  clicks = 0;
  PushButton button;
  createPushButton(button, dialog, nullptr, "OK", 100, 100, 80, 20);
  setPushButtonHandler(button, [](int) { ++clicks; }, 0);
  RecordingTrackbar bar;
  int value = 0;
  bar.value = &value;
  createTrackbar(bar, dialog, nullptr, 10, 200, 200, 0, 100);
  auto push = [&](uint32_t type, int x, int y) { pushKitMouse(dialog, type, x, y); };
  // The loop of a tool: all waiting messages, then the frames the dialog still needs.
  auto settle = [&] {
    for (int i = 0; i < 50 && (i < 3 || uiNeedsRedraw(kitDialogHost(dialog))); ++i) pumpKitDialogs();
  };
  settle();
  struct Step {
    std::vector<std::tuple<uint32_t, int, int>> events;  // pushed together, before one pass
    int clicks;
    int minValue, maxValue;
  };
  const Step steps[] = {
      {{{SDL_MOUSEMOTION, 140, 110}, {SDL_MOUSEBUTTONDOWN, 140, 110}, {SDL_MOUSEBUTTONUP, 140, 110}}, 1, 0, 0},
      {{{SDL_MOUSEBUTTONDOWN, 140, 110},
        {SDL_MOUSEBUTTONUP, 140, 110},
        {SDL_MOUSEBUTTONDOWN, 141, 111},
        {SDL_MOUSEBUTTONUP, 141, 111}},
       3, 0, 0},
      // Press on the thumb at the left end and drag half-way: the value follows before the release.
      {{{SDL_MOUSEMOTION, 14, 207}, {SDL_MOUSEBUTTONDOWN, 14, 207}, {SDL_MOUSEMOTION, 60, 207}, {SDL_MOUSEMOTION, 110, 207}},
       3, 40, 60},
      {{{SDL_MOUSEMOTION, 160, 207}}, 3, 65, 85},
      {{{SDL_MOUSEBUTTONUP, 160, 207}, {SDL_MOUSEMOTION, 20, 207}}, 3, 65, 85},
  };
  for (size_t k = 0; k < std::size(steps); ++k) {
    SCOPED_TRACE(k);
    for (const auto& [type, x, y] : steps[k].events) push(type, x, y);
    settle();
    EXPECT_EQ(clicks, steps[k].clicks);
    EXPECT_GE(value, steps[k].minValue);
    EXPECT_LE(value, steps[k].maxValue);
  }
}

// The focus frame of a trackbar keeps off the value label that starts at its right edge (a
// four-digit value showed its first digit under the frame's dots), and still shows around the bar.
TEST_F(KitTest, ATrackbarsFocusFrameLeavesItsValueLabelWhole) {
  setUiFrameCapture(true);
  Trackbar bar;
  createTrackbar(bar, dialog, nullptr, 20, 40, 150, 0, 100);
  ControlWindow label = createStaticLabel(dialog, nullptr, "1040 x 585", 170, 42, 0, 0);
  ASSERT_NE(label, nullptr);
  frames(3);
  int w = 0, h = 0;
  const std::vector<uint32_t> before = kitFrame(dialog, w, h);
  ASSERT_FALSE(before.empty());
  SDL_Event e{};
  e.key.windowID = SDL_GetWindowID(getSdlWindow(dialog));
  e.key.keysym.sym = SDLK_TAB;
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    e.type = type;
    SDL_PushEvent(&e);
  }
  pumpKitDialogs();
  frames(2);
  ASSERT_EQ(getKitFocus(dialog), bar.hWnd);
  ASSERT_TRUE(kitFocusShown(dialog));
  const std::vector<uint32_t> after = kitFrame(dialog, w, h);
  setUiFrameCapture(false);
  ASSERT_EQ(after.size(), before.size());
  auto differing = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += before[size_t(y) * size_t(w) + size_t(x)] != after[size_t(y) * size_t(w) + size_t(x)];
    return n;
  };
  EXPECT_EQ(differing(170, 36, 170 + 60, 60), 0) << "the frame reaches into the value label";
  EXPECT_GT(differing(20, 36, 170, 39), 30) << "no frame above the bar";
}

TEST(ToolWindow, OpensWithTheKitAndNamesTheStepThatFailed) {
  ASSERT_TRUE(initVideo());
  const char* failed = "not set";
  WindowHandle w = openToolWindow("ToolWindowTest", &kitTestProc, WS_CAPTION | WS_SYSMENU, 320, 200, &failed);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(failed, nullptr);
  EXPECT_NE(kitDialogHost(w), nullptr);
  // A class is registered once: a second tool window of it stops at that step, as does one without a procedure.
  EXPECT_EQ(openToolWindow("ToolWindowTest", &kitTestProc, WS_CAPTION, 320, 200, &failed), nullptr);
  EXPECT_STREQ(failed, "RegisterClass");
  EXPECT_EQ(openToolWindow("ToolWindowTest2", nullptr, WS_CAPTION, 320, 200, &failed), nullptr);
  EXPECT_STREQ(failed, "RegisterClass");
  closeKitDialog(w);
  destroyWindow(w);
  unregisterWindowClass("ToolWindowTest");
}

}  // namespace
