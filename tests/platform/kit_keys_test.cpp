// The dialog kit's keyboard under SDL's offscreen driver: key events as the desktop sends them to the
// dialog's window, worked by the kit's pass as a desktop's dialog manager works them (focus order,
// Space, Enter and the default button, Esc, the arrows in each kind of control), with nothing for
// the dialog's own procedure but the notifications.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/held_enter.h"
#include "support/kit_window.h"
#include "platform/ui/dialog_kit.h"
#include "platform/ui/ui_host.h"
#include "platform/window/message_pump.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_sdl.h"

namespace {

using namespace platform;

std::vector<std::string> g_kitKeysSeen;  // what reached the dialog's procedure

intptr_t kitKeysTestProc(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
  switch (m) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      g_kitKeysSeen.push_back((m == WM_KEYDOWN ? "key " : "syskey ") + std::to_string(wp));
      break;
    case WM_CLOSE:
      g_kitKeysSeen.push_back("close");
      return 0;
    case WM_MOUSEWHEEL:
      g_kitKeysSeen.push_back("wheel");
      return 0;
    case WM_COMMAND:
      routeControlCommand(wp, lp);
      return 0;
    case WM_HSCROLL:
      routeTrackbarScroll(lp);
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NotifyHeader*>(lp);
      g_kitKeysSeen.push_back("tab " + std::to_string(getTabSelection(header->hwndFrom)));
      return 0;
    }
    default:
      break;
  }
  return defWindowProc(w, m, wp, lp);
}

std::vector<std::string> g_kitKeysClicks;
void noteKitKeysClick(int which) { g_kitKeysClicks.push_back("button " + std::to_string(which)); }

// A key as the desktop gives it: press and release, with the modifiers held.
struct KitKeyPress {
  SDL_Keycode sym;
  Uint16 mod = KMOD_NONE;
};

class KitKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(initVideo());
    dialog = makeKitTestWindow("KitKeys", &kitKeysTestProc, "keys", 420, 320);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(openKitDialog(dialog));
    g_kitKeysSeen.clear();
    g_kitKeysClicks.clear();
  }
  void TearDown() override {
    closeKitDialog(dialog);
    shutdownVideo();
  }
  // A click as the desktop gives it (the pointer there, pressed, released), then the passes of a
  // tool's loop until the dialog is drawn as it stands, and some idle passes with nothing to draw.
  void clickAt(int x, int y) {
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) pushKitMouse(dialog, type, x, y);
    for (int i = 0; i < 60 && (i < 10 || uiNeedsRedraw(kitDialogHost(dialog))); ++i) pumpKitDialogs();
  }
  // Both events of each key are pushed before one pass of the loop: a quick key still acts once.
  void press(const std::vector<KitKeyPress>& keys) {
    for (const KitKeyPress& k : keys) {
      if (k.sym == SDLK_UNKNOWN) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = SDL_GetWindowID(getSdlWindow(dialog));
        e.wheel.y = -1;
        SDL_PushEvent(&e);
        continue;
      }
      for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(getSdlWindow(dialog));
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = k.sym;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(k.sym);
        e.key.keysym.mod = k.mod;
        SDL_PushEvent(&e);
      }
    }
    for (int i = 0; i < 3; ++i) pumpKitDialogs();
  }
  WindowHandle dialog = nullptr;
};

// The controls of a small dialog, in creation order.
struct KitKeysForm {
  RadioButton radio[3];
  CheckBox check;
  PushButton first, disabled, second;
  ComboBox combo;
  PushButton hidden;
  int choice = 1, checked = 0, comboIndex = 0;
};

void buildKitKeysForm(WindowHandle dialog, KitKeysForm& f) {
  createRadioButton(f.radio[0], dialog, nullptr, "one", 10, 10, WS_GROUP);
  createRadioButton(f.radio[1], dialog, nullptr, "two", 10, 30);
  createRadioButton(f.radio[2], dialog, nullptr, "three", 10, 50);
  for (int i = 0; i < 3; ++i) bindRadioButton(f.radio[i], &f.choice, i, nullptr);
  createCheckBox(f.check, dialog, nullptr, "check", 10, 80);
  bindCheckBox(f.check, &f.checked, 1, 0, nullptr);
  createPushButton(f.first, dialog, nullptr, "first", 10, 110, 80, 20);
  setPushButtonHandler(f.first, &noteKitKeysClick, 1);
  createPushButton(f.disabled, dialog, nullptr, "off", 100, 110, 80, 20);
  setPushButtonHandler(f.disabled, &noteKitKeysClick, 9);
  enableControl(f.disabled.hWnd, false);
  createPushButton(f.second, dialog, nullptr, "second", 190, 110, 80, 20);
  setPushButtonHandler(f.second, &noteKitKeysClick, 2);
  f.combo.value = &f.comboIndex;
  createComboBox(f.combo, dialog, nullptr, "", 10, 140, 100, {"a", "b", "c"});
  createPushButton(f.hidden, dialog, nullptr, "hidden", 10, 170, 80, 20);
  setPushButtonHandler(f.hidden, &noteKitKeysClick, 8);
  showControl(f.hidden.hWnd, false);
}

TEST_F(KitKeys, TabMovesThroughTheControlsThatTakeTheFocusOneStopPerRadioGroup) {
  KitKeysForm f;
  buildKitKeysForm(dialog, f);
  // The first key puts the focus on the first stop (the group's chosen button); Tab moves on from
  // there, past the disabled and the hidden button, and round.
  const std::vector<ControlWindow> forward = {f.radio[1].hWnd, f.check.hWnd,  f.first.hWnd,   f.second.hWnd,
                                              f.combo.hWnd,    f.radio[1].hWnd, f.check.hWnd};
  EXPECT_FALSE(kitFocusShown(dialog));
  press({{SDLK_TAB}});
  EXPECT_TRUE(kitFocusShown(dialog));
  EXPECT_EQ(getKitFocus(dialog), forward[1]);
  for (size_t i = 2; i < forward.size(); ++i) {
    press({{SDLK_TAB}});
    EXPECT_EQ(getKitFocus(dialog), forward[i]) << i;
  }
  for (size_t i = forward.size() - 1; i-- > 1;) {
    press({{SDLK_TAB, KMOD_LSHIFT}});
    EXPECT_EQ(getKitFocus(dialog), forward[i]) << "shift " << i;
  }
  // Nothing of it reached the dialog's procedure, and nothing was pressed.
  EXPECT_EQ(g_kitKeysSeen, std::vector<std::string>{});
  EXPECT_EQ(g_kitKeysClicks, std::vector<std::string>{});
}

TEST_F(KitKeys, SpaceAndTheArrowsWorkTheFocusedControl) {
  KitKeysForm f;
  buildKitKeysForm(dialog, f);
  struct Step {
    ControlWindow focus;
    std::vector<KitKeyPress> keys;
    int choice, checked, comboIndex;
    std::vector<std::string> clicks;
  };
  const Step steps[] = {
      // Down and Right choose the next button of the group, Up and Left the one before, round.
      {f.radio[1].hWnd, {{SDLK_DOWN}}, 2, 0, 0, {}},
      {nullptr, {{SDLK_RIGHT}}, 0, 0, 0, {}},
      {nullptr, {{SDLK_UP}, {SDLK_LEFT}}, 1, 0, 0, {}},
      {f.check.hWnd, {{SDLK_SPACE}}, 1, 1, 0, {}},
      {nullptr, {{SDLK_SPACE}}, 1, 0, 0, {}},
      {f.first.hWnd, {{SDLK_SPACE}}, 1, 0, 0, {"button 1"}},
      // From a button the arrows move the focus on: Right reaches the second button.
      {nullptr, {{SDLK_RIGHT}, {SDLK_SPACE}}, 1, 0, 0, {"button 1", "button 2"}},
      {f.combo.hWnd, {{SDLK_DOWN}, {SDLK_DOWN}, {SDLK_DOWN}}, 1, 0, 2, {"button 1", "button 2"}},
      {nullptr, {{SDLK_HOME}}, 1, 0, 0, {"button 1", "button 2"}},
      {nullptr, {{SDLK_END}, {SDLK_UP}}, 1, 0, 1, {"button 1", "button 2"}},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    if (steps[i].focus) setKitFocus(dialog, steps[i].focus);
    press(steps[i].keys);
    EXPECT_EQ(f.choice, steps[i].choice);
    EXPECT_EQ(f.checked, steps[i].checked);
    EXPECT_EQ(f.comboIndex, steps[i].comboIndex);
    EXPECT_EQ(g_kitKeysClicks, steps[i].clicks);
  }
  EXPECT_TRUE(f.radio[1].hWnd->checked);
  EXPECT_FALSE(f.radio[0].hWnd->checked);
}

TEST_F(KitKeys, EnterPressesTheFocusedButtonElseTheDefaultOneAndEscAsksToClose) {
  KitKeysForm f;
  buildKitKeysForm(dialog, f);
  struct Case {
    ControlWindow focus, defaultButton;
    KitKeyPress key;
    std::vector<std::string> clicks, seen;
  };
  const Case cases[] = {
      {f.check.hWnd, f.second.hWnd, {SDLK_RETURN}, {"button 2"}, {}},
      {f.check.hWnd, f.second.hWnd, {SDLK_KP_ENTER}, {"button 2"}, {}},
      {f.first.hWnd, f.second.hWnd, {SDLK_RETURN}, {"button 1"}, {}},
      {f.check.hWnd, nullptr, {SDLK_RETURN}, {}, {}},
      // A default button that cannot be pressed is not.
      {f.check.hWnd, f.disabled.hWnd, {SDLK_RETURN}, {}, {}},
      {f.first.hWnd, f.second.hWnd, {SDLK_ESCAPE}, {}, {"close"}},
      // Keys with Alt stay the window's: Alt+F4 closes it as its close button does.
      {f.first.hWnd, f.second.hWnd, {SDLK_F4, KMOD_LALT}, {}, {"syskey 115", "close"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    g_kitKeysClicks.clear();
    g_kitKeysSeen.clear();
    setDefaultPushButton(dialog, cases[i].defaultButton);
    setKitFocus(dialog, cases[i].focus);
    press({cases[i].key});
    EXPECT_EQ(g_kitKeysClicks, cases[i].clicks);
    EXPECT_EQ(g_kitKeysSeen, cases[i].seen);
    EXPECT_EQ(f.checked, 0) << "Enter and Esc do not toggle the focused check box";
  }
}

TEST_F(KitKeys, TrackbarsTabsAndListsFollowTheirKeys) {
  struct Bar : Trackbar {
    std::vector<int> heard;
    void onScroll(int v) override { heard.push_back(v); }
  } bar;
  int barValue = 0;
  bar.value = &barValue;
  createTrackbar(bar, dialog, nullptr, 10, 10, 200, 0, 50);
  ControlWindow tab = createTabControl(dialog, 10, 40, 300, 100, {"a", "b", "c"});
  ControlWindow list = createListView(dialog, 10, 150, 200, 100, "games", 190, {"x", "y", "z"});
  struct Step {
    ControlWindow focus;
    std::vector<KitKeyPress> keys;
    int barValue, tab, listRow;
  };
  const Step steps[] = {
      {bar.hWnd, {{SDLK_RIGHT}, {SDLK_RIGHT}, {SDLK_LEFT}}, 1, 0, -1},
      {nullptr, {{SDLK_PAGEDOWN}}, 11, 0, -1},  // a page is a fifth of the range
      {nullptr, {{SDLK_END}}, 50, 0, -1},
      {nullptr, {{SDLK_RIGHT}}, 50, 0, -1},  // held at the end
      {nullptr, {{SDLK_HOME}, {SDLK_UP}}, 0, 0, -1},
      {tab, {{SDLK_RIGHT}, {SDLK_RIGHT}, {SDLK_RIGHT}}, 0, 2, -1},  // no wrap at the last tab
      {list, {{SDLK_DOWN}, {SDLK_DOWN}}, 0, 2, 1},
      // Ctrl+Tab turns the pages from anywhere in the dialog, round; Ctrl+Shift+Tab back.
      {nullptr, {{SDLK_TAB, KMOD_LCTRL}}, 0, 0, 1},
      {nullptr, {{SDLK_TAB, KMOD_LCTRL | KMOD_LSHIFT}}, 0, 2, 1},
      {nullptr, {{SDLK_PAGEUP, KMOD_LCTRL}}, 0, 1, 1},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    if (steps[i].focus) setKitFocus(dialog, steps[i].focus);
    press(steps[i].keys);
    EXPECT_EQ(barValue, steps[i].barValue);
    EXPECT_EQ(getTabSelection(tab), steps[i].tab);
    EXPECT_EQ(list->selection, steps[i].listRow);
  }
  EXPECT_EQ(bar.heard, (std::vector<int>{1, 2, 1, 11, 50, 0}));
  EXPECT_EQ(g_kitKeysSeen, (std::vector<std::string>{"tab 1", "tab 2", "tab 0", "tab 2", "tab 1"}));
}

TEST_F(KitKeys, AControlTheMouseWorksTakesTheFocus) {
  KitKeysForm f;
  buildKitKeysForm(dialog, f);
  userClickControl(f.second.hWnd);
  EXPECT_EQ(getKitFocus(dialog), f.second.hWnd);
  userSelectItem(f.combo.hWnd, 2);
  EXPECT_EQ(getKitFocus(dialog), f.combo.hWnd);
  // The next Tab goes on from there, and a destroyed control leaves no focus behind.
  press({{SDLK_TAB}});
  EXPECT_EQ(getKitFocus(dialog), f.radio[1].hWnd);
  destroyControl(f.radio[1].hWnd);
  EXPECT_EQ(getKitFocus(dialog), nullptr);
}

// A key held as the dialog got the keyboard, from another window of the program (whose press it was)
// or from another program, is not the dialog's: neither X's repeats (the first of which SDL gives as
// a press) nor the release work it. A new press does, once.
TEST_F(KitKeys, AKeyHeldIntoTheDialogWorksNothingThereANewPressDoes) {
  if (!platform::pushXKeyNote(platform::XKeyNote{})) GTEST_SKIP() << "this SDL has no X11";
  PushButton ok;
  createPushButton(ok, dialog, nullptr, "OK", 300, 280, 80, 20);
  setPushButtonHandler(ok, &noteKitKeysClick, 1);
  setDefaultPushButton(dialog, ok.hWnd);
  WindowHandle other = makeKitTestWindow("KitKeysOther", &kitKeysTestProc, "other", 200, 100);
  ASSERT_NE(other, nullptr);
  using E = EnterEvent;
  const std::vector<EnterStep> repeatedHere = {{E::XPress, dialog}, {E::Down, dialog},   {E::XPress, dialog},
                                               {E::Repeat, dialog}, {E::XPress, dialog}, {E::Repeat, dialog},
                                               {E::XRelease, dialog}, {E::Up, dialog}};
  const struct {
    const char* what;
    std::vector<EnterStep> held;
  } cases[] = {
      {"from another window", {{E::XPress, other}, {E::Down, other}, {E::Up, other}, {E::FocusLoss, other},
                               {E::XHeldMap, dialog}}},
      {"from another program", {{E::XHeldMap, dialog}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetMessageQueue();
    g_kitKeysClicks.clear();
    std::vector<EnterStep> steps = c.held;
    steps.insert(steps.end(), repeatedHere.begin(), repeatedHere.end());
    for (const EnterStep& step : steps) ASSERT_TRUE(pushEnterStep(step));
    for (int i = 0; i < 3; ++i) pumpKitDialogs();
    EXPECT_TRUE(g_kitKeysClicks.empty()) << "the held key pressed OK";
    for (E event : {E::XPress, E::Down, E::XRelease, E::Up}) ASSERT_TRUE(pushEnterStep({event, dialog}));
    for (int i = 0; i < 3; ++i) pumpKitDialogs();
    EXPECT_EQ(g_kitKeysClicks, std::vector<std::string>{"button 1"});
  }
  destroyWindow(other);
}

// A list opened with the mouse has the keyboard as a desktop's has: the arrows light its entries,
// Enter picks the lit one and Esc closes only the list; neither reaches the tab control, the
// default button or the dialog's close. F4, Alt+Down and Alt+Up open and close the focused box's list.
TEST_F(KitKeys, AnOpenListHasTheKeyboardAndTheKeysOpenIt) {
  ControlWindow tab = createTabControl(dialog, 0, 0, 420, 320, {"a", "b"});
  PushButton ok, other;
  createPushButton(ok, dialog, nullptr, "OK", 300, 280, 80, 20);
  setPushButtonHandler(ok, &noteKitKeysClick, 1);
  setDefaultPushButton(dialog, ok.hWnd);
  ComboBox combo;
  int index = 0;
  combo.value = &index;
  createComboBox(combo, dialog, nullptr, "", 10, 40, 100, {"e0", "e1", "e2", "e3", "e4", "e5"});
  createPushButton(other, dialog, nullptr, "other", 10, 280, 80, 20);
  setPushButtonHandler(other, &noteKitKeysClick, 2);
  const int comboX = 60, comboY = 48;
  for (int i = 0; i < 10; ++i) pumpKitDialogs();  // the dialog is shown before the user clicks

  struct Step {
    const char* what;
    bool click;                       // a click on the box first (opens or closes its list)
    std::vector<KitKeyPress> keys;    // a key of SDLK_UNKNOWN turns the wheel a notch instead
    bool open;                        // the list is open afterwards
    int index;                        // the box's selection
    ControlWindow focus;
    std::vector<std::string> seen;    // what reached the dialog's procedure
  };
  const Step steps[] = {
      {"opened by a click", true, {}, true, 0, combo.hWnd, {}},
      {"Down lights entries, not pages", false, {{SDLK_DOWN}, {SDLK_DOWN}}, true, 0, combo.hWnd, {}},
      {"Enter picks the lit entry, not OK", false, {{SDLK_RETURN}}, false, 2, combo.hWnd, {}},
      {"Esc closes only the list", true, {{SDLK_DOWN}, {SDLK_ESCAPE}}, false, 2, combo.hWnd, {}},
      {"then Esc asks the dialog to close", false, {{SDLK_ESCAPE}}, false, 2, combo.hWnd, {"close"}},
      {"the wheel is the dialog's", false, {{SDLK_UNKNOWN}}, false, 2, combo.hWnd, {"wheel"}},
      {"but an open list's", true, {{SDLK_UNKNOWN}, {SDLK_ESCAPE}}, false, 2, combo.hWnd, {}},
      {"F4 opens the focused box's list", false, {{SDLK_F4}}, true, 2, combo.hWnd, {}},
      {"F4 again picks and closes", false, {{SDLK_UP}, {SDLK_F4}}, false, 1, combo.hWnd, {}},
      {"Alt+Down opens, End lights the last", false, {{SDLK_DOWN, KMOD_LALT}, {SDLK_END}}, true, 1, combo.hWnd, {}},
      {"Alt+Up picks it", false, {{SDLK_UP, KMOD_LALT}}, false, 5, combo.hWnd, {}},
      {"at the ends the arrows stay", false, {{SDLK_F4}, {SDLK_DOWN}, {SDLK_HOME}, {SDLK_UP}, {SDLK_RETURN}}, false, 0,
       combo.hWnd, {}},
      {"Tab closes it and moves on", false, {{SDLK_F4}, {SDLK_DOWN}, {SDLK_TAB}}, false, 0, other.hWnd, {}},
      {"on a closed list Enter is the dialog's again", false, {{SDLK_RETURN}}, false, 0, other.hWnd, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    g_kitKeysSeen.clear();
    if (step.click) clickAt(comboX, comboY);
    if (!step.keys.empty()) press(step.keys);
    // Idle passes draw nothing, and the list stays as it is.
    for (int i = 0; i < 20; ++i) pumpKitDialogs();
    EXPECT_EQ(getKitOpenList(dialog), step.open ? combo.hWnd : nullptr);
    EXPECT_EQ(index, step.index);
    EXPECT_EQ(getKitFocus(dialog), step.focus);
    EXPECT_EQ(g_kitKeysSeen, step.seen);
  }
  EXPECT_EQ(getTabSelection(tab), 0);
  EXPECT_EQ(g_kitKeysClicks, std::vector<std::string>{"button 2"}) << "only Enter on the focused button pressed one";
}

}  // namespace
