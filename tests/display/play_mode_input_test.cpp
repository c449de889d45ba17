// The play modes as the player changes them at the window: Shift and Tab toggle them, the right
// button's release ends them, and every change reaches the script's event wait in the order made.
#include "commands/backlog_state.h"
#include "commands/play_mode_commands.h"
#include "display_fixture.h"
#include "platform/window/virtual_keys.h"
#include "script_runtime/script_state.h"

namespace {

class PlayModeInput : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    openScreen();
    g_nWindowVisible = 3;
    g_bTextAlreadyRead = 1;
    for (int32_t& w : g_aModeState) w = 0;
  }
  void TearDown() override {
    for (int32_t& w : g_aModeState) w = 0;
    g_nWindowVisible = 0;
    g_bTextAlreadyRead = 0;
    DisplayTest::TearDown();
  }
  // What the script reads in thirty steps of its wait, leaving out the idle steps and the presses.
  std::vector<Event> events() {
    std::vector<Event> out;
    for (int i = 0; i < 30; ++i) {
      const Event e = poll();
      if (e != kIdle && !(e.kind == 2 && e.button < EVENT_IDLE)) out.push_back(e);
    }
    return out;
  }
};

// Each case: what the player does before the script looks, what the script then reads, and the
// modes left running. A right click always ends the modes, also one turned on a moment before.
TEST_F(PlayModeInput, TheRightButtonEndsEveryModeEvenOneJustTurnedOn) {
  const Event shiftUp{-1, VK_SHIFT, 3}, tabUp{-1, VK_TAB, 3}, rightUp{-1, 2, 3};
  struct Case {
    const char* what;
    std::vector<SDL_Keycode> keys;  // released one after the other
    bool rightClick;
    std::vector<Event> read;
    int autoMode, skip;
  } cases[] = {
      {"Shift turns auto on", {SDLK_LSHIFT}, false, {shiftUp, {EVENT_MODE_CHANGE, 0, 1}}, 1, 0},
      {"Shift, then a right click", {SDLK_LSHIFT}, true, {shiftUp, {EVENT_MODE_CHANGE, 1, 0}}, 0, 0},
      {"Tab, then a right click", {SDLK_TAB}, true, {tabUp, {EVENT_MODE_CHANGE, 2, 0}}, 0, 0},
      {"Shift twice, then a right click",
       {SDLK_LSHIFT, SDLK_LSHIFT},
       true,
       {shiftUp, shiftUp, rightUp, {EVENT_MODE_CHANGE, 1, 0}},
       0,
       0},
      {"a right click with no mode on", {}, true, {rightUp}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int32_t& w : g_aModeState) w = 0;
    for (SDL_Keycode k : c.keys) {
      pushKey(k, true);
      pushKey(k, false);
    }
    if (c.rightClick) pushButton(SDL_BUTTON_RIGHT, false, 900, 700);
    EXPECT_EQ(events(), c.read);
    EXPECT_EQ(g_aModeState[2], c.autoMode);
    EXPECT_EQ(g_aModeState[1], c.skip);
    EXPECT_EQ(g_aModeState[3], 0) << "every change was reported";
  }
}

// The script's own stop after a change it made itself: the mode ends, and the script reads one
// change, the stop, which names the mode that ran.
TEST_F(PlayModeInput, AStopRightAfterTurningAutoOnEndsIt) {
  startAutoMode();
  stopPlayModes();
  EXPECT_EQ(g_aModeState[2], 0);
  EXPECT_EQ(events(), (std::vector<Event>{{EVENT_MODE_CHANGE, 1, 0}}));
  // With no change waiting the auto-advance never comes.
  g_dwAutoAdvanceTime = 1;
  EXPECT_EQ(poll(), kIdle);
  EXPECT_EQ(poll(), kIdle);
  g_dwAutoAdvanceTime = 0;
}

}  // namespace
