// The input and system commands on the game window, driven by SDL events posted to it: the event
// waits and the variables they fill, play-mode changes through keys and buttons, key state, the
// cursor, the clipboard, the find dialog, the clocks, draw2's idling and the wait for the effect's
// driver thread.
#include <SDL.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "commands/frame_commands.h"
#include "commands/input_commands.h"
#include "commands/sound_commands.h"
#include "core/error_report.h"
#include "display/frame.h"
#include "display_fixture.h"
#include "platform/os/clock.h"
#include "platform/os/text_encoding.h"
#include "platform/os/thread_start.h"
#include "platform/ui/find_dialog.h"
#include "platform/window/clipboard.h"
#include "platform/window/virtual_keys.h"
#include "savedata/save_state.h"
#include "script_runtime/variables.h"
#include "sprite/lookahead.h"
#include "sprite/quake.h"
#include "sprite/sprite_slots.h"
#include "support/command_runner.h"

namespace {

using namespace platform;

class InputCommands : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    openActiveScreen();
  }
  // Calls the command until it reports something other than idle (at most 20 calls).
  Event waitEvent(const char* command = "eventWait", const std::string& extra = "") {
    Event e{};
    for (int i = 0; i < 20; ++i) {
      runCommand(command, "%0, %1, %2" + extra);
      e = Event{g_aIntVar[0], g_aIntVar[1], g_aIntVar[2]};
      if (!(e == Event{EVENT_IDLE, EVENT_IDLE, EVENT_IDLE})) break;
    }
    return e;
  }
};

TEST_F(InputCommands, EventWaitsFillTheirVariables) {
  const struct {
    const char* command;
    void (*push)(InputCommands*);
    Event want;
  } cases[] = {
      {"eventWait", [](InputCommands* t) { t->pushKey(SDLK_a, true); }, {-1, 'A', 2}},
      {"eventWait", [](InputCommands* t) { t->pushKey(SDLK_a, false); }, {-1, 'A', 3}},
      {"eventWait", [](InputCommands* t) { t->pushButton(SDL_BUTTON_LEFT, true, 50, 60); }, {-1, 1, 2}},
      {"eventWait", [](InputCommands* t) { t->pushWheel(-1); }, {-1, 0, 4}},
      {"eventWait", [](InputCommands* t) { t->pushButton(SDL_BUTTON_MIDDLE, true, 50, 60); }, {-1, 4, 2}},
      {"eventWaitPT", [](InputCommands* t) { t->pushButton(SDL_BUTTON_MIDDLE, true, 50, 60); }, {-1, 1, 3}},
      {"eventWaitPT", [](InputCommands* t) { t->pushKey(SDLK_LCTRL, true); }, {-1, 1, 3}},
      {"eventWait", [](InputCommands* t) { t->pushKey(SDLK_LCTRL, true); }, {-1, VK_CONTROL, 2}},
  };
  g_nWheelDelta = 120;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + std::to_string(c.want.code));
    c.push(this);
    EXPECT_EQ(waitEvent(c.command), c.want);
    g_aModeState[0] = 0;
  }
  // The text variants also give a dropped file's path.
  pushDrop({"/tmp/x/save.png"});
  EXPECT_EQ(waitEvent("eventWaitDD", ", $0"), (Event{EVENT_DROP, EVENT_DROP, EVENT_DROP}));
  EXPECT_EQ(g_aStringVar[0], "/tmp/x/save.png");
  // The quit message leaves the variables as they were and ends the script.
  g_aIntVar[0] = g_aIntVar[1] = g_aIntVar[2] = 9;
  postQuitMessage(0);
  runCommand("eventWaitPD", "%0, %1, %2, $0");
  EXPECT_EQ((Event{g_aIntVar[0], g_aIntVar[1], g_aIntVar[2]}), (Event{9, 9, 9}));
  EXPECT_EQ(g_bEndScript, 1);
  g_bEndScript = 0;
}

// The modes as a script sees them: a command or a key changes them, the next wait reports the
// change, and while skip runs every wait is a click.
TEST_F(InputCommands, ModeChangesReachTheWaitingScript) {
  g_nWindowVisible = 1;
  runCommand("setAuto", "1");
  EXPECT_EQ(waitEvent(), (Event{EVENT_MODE_CHANGE, 0, 1}));
  pushKey(SDLK_LSHIFT, true);
  pushKey(SDLK_LSHIFT, false);
  EXPECT_EQ(waitEvent(), (Event{-1, VK_SHIFT, 2}));
  EXPECT_EQ(waitEvent(), (Event{-1, VK_SHIFT, 3}));
  EXPECT_EQ(waitEvent(), (Event{EVENT_MODE_CHANGE, 1, 0})) << "Shift ended auto";
  runCommand("getMode", "%5");
  EXPECT_EQ(g_aIntVar[5], 0);

  g_bTextAlreadyRead = 1;
  pushKey(SDLK_TAB, false);
  EXPECT_EQ(waitEvent(), (Event{-1, VK_TAB, 3}));
  EXPECT_EQ(waitEvent(), (Event{EVENT_MODE_CHANGE, 0, 2})) << "Tab started skip over read text";
  EXPECT_EQ(waitEvent(), (Event{-1, 1, 3})) << "skip clicks on by itself";
  runCommand("getMode", "%5");
  EXPECT_EQ(g_aIntVar[5], 2 + 4);
  pushButton(SDL_BUTTON_RIGHT, false, 10, 10);
  EXPECT_EQ(waitEvent(), (Event{EVENT_MODE_CHANGE, 2, 0})) << "the right button ends it";
  EXPECT_EQ(g_aModeState[1], 0);
}

TEST_F(InputCommands, KeyStateCursorAndClipboard) {
  pushKey(SDLK_SPACE, true);
  drain();
  runCommand("getPushKey", "0x120, %0");  // only the low byte names the key
  EXPECT_EQ(g_aIntVar[0], -128);
  pushKey(SDLK_SPACE, false);
  drain();
  runCommand("getPushKey", "32, %0");
  EXPECT_EQ(g_aIntVar[0], 0);

  g_nCursorMove = 1;
  runCommand("setCursorPos", "300, 200, 0");
  runCommand("getCursorPos", "%1, %2");
  EXPECT_EQ(g_aIntVar[1], 300);
  EXPECT_EQ(g_aIntVar[2], 200);
  g_nCursorMove = 0;
  setErrorCmd("before");
  runCommand("setCursorPos", "10, 10, 0");
  runCommand("getCursorPos", "%1, %2");
  EXPECT_EQ(g_aIntVar[1], 300) << "CursorMove 0 keeps the pointer where the player left it";
  g_nCursorMove = 1;
  setErrorCmd("before");
  runCommand("setCursorPos", "20, 30, 1");  // an eased move on its own thread (about 40 ms here)
  EXPECT_STREQ(g_szErrorCmd, "setCursorPos");
  waitCursorMove();
  runCommand("getCursorPos", "%1, %2");
  EXPECT_EQ(g_aIntVar[1], 20);
  EXPECT_EQ(g_aIntVar[2], 30);

  runCommand("setClipboard", "'写し 1'");
  EXPECT_EQ(getClipboardText().value_or(""), "写し 1");
  char* utf8 = SDL_GetClipboardText();
  EXPECT_EQ(std::string(utf8), sjisToUtf8("写し 1")) << "UTF-8 outside the engine";
  SDL_free(utf8);
}

// No thread to be had for an eased move: the pointer goes to its end at once.
TEST_F(InputCommands, AnEasedCursorMoveWithoutAThreadEndsAtOnce) {
  g_nCursorMove = 1;
  runCommand("setCursorPos", "10, 10, 0");
  const int refusedBefore = platform::refusedThreadStarts();
  platform::refuseThreadStarts(true);
  runCommand("setCursorPos", "200, 150, 4");
  platform::refuseThreadStarts(false);
  EXPECT_EQ(platform::refusedThreadStarts() - refusedBefore, 1);
  EXPECT_FALSE(isCursorMoving());
  runCommand("getCursorPos", "%1, %2");
  EXPECT_EQ(g_aIntVar[1], 200);
  EXPECT_EQ(g_aIntVar[2], 150);
  waitCursorMove();
}

TEST_F(InputCommands, FindDialogRequestsArriveAsEvents) {
  setErrorCmd("before");
  runCommand("findText");
  EXPECT_STREQ(g_szErrorCmd, "before") << "findText writes no command name";
  ASSERT_NE(findDialogWindow(), nullptr);
  EXPECT_EQ(g_bFindDialogOpen, 1);
  EXPECT_EQ(getOwner(findDialogWindow()), g_hWnd);
  findDialogSetText("探す語");
  findDialogFindNext();
  EXPECT_EQ(waitEvent("eventWaitDD", ", $3"),
            (Event{EVENT_FIND, int(FR_FINDNEXT | FR_DOWN | FR_HIDEWHOLEWORD), 0}));
  EXPECT_EQ(g_aStringVar[3], "探す語");
  // Closing the dialog is the last request: the reader forgets the dialog.
  postMessage(findDialogWindow(), WM_CLOSE, 0, 0);
  Event e = waitEvent("eventWaitDD", ", $3");
  EXPECT_EQ(e.button, EVENT_FIND);
  EXPECT_TRUE(e.code & FR_DIALOGTERM);
  EXPECT_EQ(g_bFindDialogOpen, 0);
  EXPECT_EQ(findDialogWindow(), nullptr);
  // Opened again, it shows the text of the last request.
  runCommand("findText");
  ASSERT_NE(findDialogWindow(), nullptr);
  EXPECT_EQ(g_findRecord.findWhat, "探す語");
  findDialogClose();
  EXPECT_EQ(findDialogWindow(), nullptr);
}

TEST_F(InputCommands, Clocks) {
  const uint32_t now = timeMs();
  g_dwStartTime = now - 5500;
  g_nTotalTime = 100;
  runCommand("timeGetTime", "%0");
  runCommand("getTimer", "%1");
  runCommand("getStartTime", "%2");
  runCommand("getTotalTime", "%3");
  EXPECT_LE(uint32_t(g_aIntVar[0]) - now, 1000u);
  EXPECT_GE(g_aIntVar[1], 5500);
  EXPECT_LT(g_aIntVar[1], 6500);
  EXPECT_EQ(uint32_t(g_aIntVar[2]), now - 5500);
  EXPECT_EQ(g_aIntVar[3], 105) << "this run's whole seconds on top of the stored total";
  g_nTotalTime = 0;
}

int g_countedFrames = 0;
int countFrame(int, unsigned, unsigned, int) { return ++g_countedFrames; }

// draw2 presents only while something can change the picture; otherwise it sleeps a millisecond.
TEST_F(InputCommands, Draw2DrawsOnlyWhileSomethingMoves) {
  DrawFrameFn saved = g_pfnDrawFrame;
  g_pfnDrawFrame = &countFrame;
  g_countedFrames = 0;
  const uint32_t start = timeMs();
  for (int i = 0; i < 5; ++i) runCommand("draw2");
  EXPECT_EQ(g_countedFrames, 0);
  EXPECT_GE(timeMs() - start, 5u) << "each idle call sleeps a millisecond";

  runCommand("fresh");
  runCommand("draw2");
  runCommand("draw2");
  EXPECT_EQ(g_countedFrames, 1) << "fresh asks for one frame";

  const struct {
    const char* what;
    void (*set)();
    void (*reset)();
  } reasons[] = {
      {"a delayed sound", [] { g_mapPendingSound[3] = PendingSound{}; g_mapPendingSound[3].startTime = getTime() + 100000; },
       [] { g_mapPendingSound.clear(); }},
      {"a screen tween", [] { g_aScreenTween[SCREEN_VIEW_X].change = 5; }, [] { g_aScreenTween[SCREEN_VIEW_X].change = 0; }},
      {"a screen shake", [] { g_pfnScreenQuakeY = &stepScreenQuakeY; }, [] { g_pfnScreenQuakeY = nullptr; }},
      {"a sprite shake", [] { g_setSpriteQuake.insert(4); }, [] { g_setSpriteQuake.clear(); }},
      {"a motion", [] { g_aSpriteSlot[8].motionMask = 0x80; }, [] { g_aSpriteSlot[8].motionMask = 0; }},
  };
  for (const auto& r : reasons) {
    g_countedFrames = 0;
    r.set();
    runCommand("draw2");
    runCommand("draw2");
    EXPECT_EQ(g_countedFrames, 2) << r.what;
    r.reset();
  }
  // Jump mode commits without presenting; draw3 never presents.
  g_countedFrames = 0;
  g_nRestoreMode = 1;
  runCommand("fresh");
  runCommand("draw2");
  g_nRestoreMode = 0;
  runCommand("draw3");
  runCommand("draw");
  EXPECT_EQ(g_countedFrames, 1);
  g_pfnDrawFrame = saved;
}

// The demo's wait loop, "eventWait : draw : sleep 16": every input the player gave while the loop
// ran reaches eventWait, however the messages fall between its steps.
TEST_F(InputCommands, WaitLoopWithSleepLosesNoInput) {
  DrawFrameFn saved = g_pfnDrawFrame;
  g_pfnDrawFrame = &countFrame;
  g_nWheelDelta = 120;
  const struct {
    const char* what;
    void (*push)(InputCommands*);
    Event want;
  } cases[] = {
      {"left click",
       [](InputCommands* t) {
         t->pushButton(SDL_BUTTON_LEFT, true, 50, 60);
         t->pushButton(SDL_BUTTON_LEFT, false, 50, 60);
       },
       {-1, 1, 3}},
      {"right click",
       [](InputCommands* t) {
         t->pushButton(SDL_BUTTON_RIGHT, true, 50, 60);
         t->pushButton(SDL_BUTTON_RIGHT, false, 50, 60);
       },
       {-1, 2, 3}},
      {"wheel notch back", [](InputCommands* t) { t->pushWheel(1); }, {-1, 0, 5}},
      {"key", [](InputCommands* t) {
         t->pushKey(SDLK_a, true);
         t->pushKey(SDLK_a, false);
       },
       {-1, 'A', 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < 10; ++i) c.push(this);
    // Mouse moves between the clicks, as a hand gives them, are window messages sleep takes.
    for (int i = 0; i < 10; ++i) pushMotion(100 + i, 100);
    int seen = 0;
    for (int step = 0; step < 120 && seen < 10; ++step) {
      runCommand("eventWait", "%0, %1, %2");
      seen += Event{g_aIntVar[0], g_aIntVar[1], g_aIntVar[2]} == c.want;
      runCommand("draw");
      runCommand("sleep", "16");
    }
    EXPECT_EQ(seen, 10);
  }
  // What is not input still goes through sleep, even queued behind a click: the close button.
  pushButton(SDL_BUTTON_LEFT, true, 50, 60);
  pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  g_nCloseRequest = 0;
  runCommand("sleep", "0");
  EXPECT_EQ(g_nCloseRequest, 1);
  EXPECT_EQ(waitEvent(), (Event{-1, 1, 2})) << "the click waited for the event wait";
  g_nCloseRequest = 0;
  g_pfnDrawFrame = saved;
}

TEST_F(InputCommands, WaitForTheEffectsDriverThread) {
  const uint32_t start = timeMs();
  g_nEffectThreadState = 1;
  g_hEffectThread = std::thread([] {
    platform::sleepMs(20);
    g_nEffectThreadState = -1;
  });
  EXPECT_EQ(waitLookaheadDriver(), 1);
  EXPECT_GE(timeMs() - start, 15u);
  EXPECT_FALSE(g_hEffectThread.joinable());
  EXPECT_EQ(g_nEffectThreadState.load(), 0);
  EXPECT_EQ(waitLookaheadDriver(), 1) << "no driver: at once";

  // The quit message ends the wait and the script; the driver is left to its owner.
  g_nEffectThreadState = 1;
  g_hEffectThread = std::thread([] {
    platform::sleepMs(50);
    g_nEffectThreadState = -1;
  });
  postQuitMessage(0);
  EXPECT_EQ(waitLookaheadDriver(), 0);
  EXPECT_EQ(g_bEndScript, 1);
  EXPECT_TRUE(g_hEffectThread.joinable());
  finishLookaheadDriver();
  g_bEndScript = 0;
}

}  // namespace
