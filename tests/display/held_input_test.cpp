// Keys given while the script waits with sleep: the window acts on them at once (its own keys, a
// released Ctrl), while the keys the script reads stay queued for its next event wait, each read
// there once and acted on once.
#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "display_fixture.h"
#include "platform/window/virtual_keys.h"
#include "savedata/settings_store.h"
#include "script_runtime/variables.h"
#include "support/command_runner.h"

namespace {

using namespace platform;

class HeldInput : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    openActiveScreen();
  }
  // What the event wait reports until it idles (at most 40 calls).
  std::vector<Event> readEvents(const char* command = "eventWait") {
    std::vector<Event> out;
    for (int i = 0; i < 40; ++i) {
      runCommand(command, "%0, %1, %2");
      const Event e{g_aIntVar[0], g_aIntVar[1], g_aIntVar[2]};
      if (e == Event{EVENT_IDLE, EVENT_IDLE, EVENT_IDLE}) break;
      out.push_back(e);
    }
    return out;
  }
  static bool has(const std::vector<Event>& events, Event e) {
    for (const Event& x : events)
      if (x == e) return true;
    return false;
  }
};

TEST_F(HeldInput, TheWindowActsAtOnceAndTheScriptStillReadsItsKeys) {
  const struct {
    const char* what;
    void (*setUp)();
    void (*give)(HeldInput*);
    std::function<bool()> acted;  // true once the window acted
    std::vector<Event> read;      // the key events the event wait must still report
    bool actedAfterRead = true;   // what the window did still holds once the event wait read on
  } cases[] = {
      {"Shift: auto mode", [] {},
       [](HeldInput* t) {
         t->pushKey(SDLK_LSHIFT, true);
         t->pushKey(SDLK_LSHIFT, false);
       },
       [] { return g_aModeState[2] == 1; }, {{-1, VK_SHIFT, 2}, {-1, VK_SHIFT, 3}}},
      {"Tab: skip mode", [] { g_bTextAlreadyRead = 1; },
       [](HeldInput* t) {
         t->pushKey(SDLK_TAB, true);
         t->pushKey(SDLK_TAB, false);
       },
       [] { return g_aModeState[1] == 1; }, {{-1, VK_TAB, 2}, {-1, VK_TAB, 3}}},
      {"Ctrl let go: no more read-on", [] { g_aModeState[0] = 1; },
       [](HeldInput* t) { t->pushKey(SDLK_LCTRL, false); }, [] { return g_aModeState[0] == 0; },
       {{-1, VK_CONTROL, 3}}},
      {"Alt+Enter: full screen", [] {},
       [](HeldInput* t) {
         t->pushKey(SDLK_LALT, true, KMOD_LALT);
         t->pushKey(SDLK_RETURN, true, KMOD_LALT);
         t->pushKey(SDLK_RETURN, false, KMOD_LALT);
       },
       [] { return g_nFullScreen == 1; }, {}},
      {"Alt+F4: the close request", [] {},
       [](HeldInput* t) {
         t->pushKey(SDLK_LALT, true, KMOD_LALT);
         t->pushKey(SDLK_F4, true, KMOD_LALT);
         t->pushKey(SDLK_F4, false, KMOD_LALT);
       },
       [] { return g_nCloseRequest == 1; }, {{EVENT_CLOSE, EVENT_CLOSE, 0}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.setUp();
    // A click waits ahead of the keys, as one given during the wait would.
    pushButton(SDL_BUTTON_LEFT, true, 50, 60);
    c.give(this);
    for (int i = 0; i < 10; ++i) runCommand("sleep", "0");
    EXPECT_TRUE(c.acted()) << "the window waited for the event wait";
    const std::vector<Event> read = readEvents();
    EXPECT_TRUE(has(read, Event{-1, 1, 2})) << "the click is still there";
    for (const Event& e : c.read) EXPECT_TRUE(has(read, e)) << e;
    if (c.actedAfterRead) {
      EXPECT_TRUE(c.acted()) << "reading the key did not act on it a second time";
    }
    pushButton(SDL_BUTTON_LEFT, false, 50, 60);
    pushKey(SDLK_LALT, false);
    drain();
    for (int& m : g_aModeState) m = 0;
    g_bTextAlreadyRead = 0;
    g_nCloseRequest = 0;
    if (g_nFullScreen) onMenuScreenMode(0);
    drain();
  }
}

// Ctrl held through a wait: its repeats do not pile up for the event wait, and once it is let go
// the wait has nothing left that reads on.
TEST_F(HeldInput, ACtrlLetGoDuringAWaitLeavesNoReadOn) {
  // Read on by the extended wait: the key is down.
  pushKey(SDLK_LCTRL, true);
  runCommand("eventWaitPT", "%0, %1, %2");
  ASSERT_EQ((Event{g_aIntVar[0], g_aIntVar[1], g_aIntVar[2]}), (Event{-1, 1, 3}));
  ASSERT_EQ(g_aModeState[0], 1);
  // A pause: the key repeats while the script sleeps, then it is let go.
  for (int i = 0; i < 20; ++i) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = windowId();
    e.key.keysym.sym = SDLK_LCTRL;
    e.key.repeat = 1;
    SDL_PushEvent(&e);
    runCommand("sleep", "0");
  }
  pushKey(SDLK_LCTRL, false);
  runCommand("sleep", "0");
  EXPECT_EQ(g_aModeState[0], 0) << "the text is no longer shown at once";
  EXPECT_EQ(readEvents("eventWaitPT"), (std::vector<Event>{{-1, VK_CONTROL, 3}})) << "no read-on after the release";
  EXPECT_EQ(g_aModeState[0], 0);
}

}  // namespace
