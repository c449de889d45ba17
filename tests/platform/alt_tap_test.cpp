// The tap of Alt alone: the release of Alt tells (in its lParam) whether nothing came between its
// press and it, as X11 and SDL give the desktop's own Alt keys (Alt+Tab, Alt+F4, a window manager's
// Alt+drag) to a window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/message_pump.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_sdl.h"
#include "platform/window/x11_keys.h"
#include "support/scoped_variable.h"

using namespace platform;

namespace {

constexpr int kAltXCode = 64;  // X's key code of the left Alt on a PC keyboard

intptr_t plainProc(WindowHandle w, uint32_t msg, uintptr_t wp, intptr_t lp) {
  if (msg == WM_CLOSE) return 0;
  return defWindowProc(w, msg, wp, lp);
}

// What comes to the window between (and with) a press and a release of Alt.
enum class Step {
  AltDown,      // SDL's press of Alt
  AltRepeat,    // the keyboard's repeat of it
  AltUp,        // SDL's release
  XAltDown,     // the X server's own press and release of Alt, before SDL's
  XAltUp,
  XAltHeldMap,  // the keys X says are held as the window gets the keyboard: Alt, or none
  XEmptyMap,
  TabDown,      // another key
  TabUp,
  Click,        // a button pressed and let go on the window
  FocusLost,    // SDL: the keyboard left the window, and came back
  FocusGained,
  XGrab,        // the X server: a window manager grabbed the keyboard (its focus-out), and let it go
  Hidden,       // the window minimised
};

class AltTap : public ::testing::Test {
 protected:
  ScopedVariable offscreen{"SDL_VIDEODRIVER", "offscreen"};
  void SetUp() override {
    ASSERT_TRUE(initVideo());
    registerWindowClass("Alt Tap Window", &plainProc);
    WindowDesc d;
    d.className = "Alt Tap Window";
    d.title = "Alt";
    d.style = WS_CAPTION | WS_SYSMENU;
    d.width = 320;
    d.height = 240;
    window = createWindow(d);
    ASSERT_NE(window, nullptr);
    showWindow(window, SW_SHOW);
    pumpAll();
  }
  void TearDown() override { shutdownVideo(); }

  std::vector<Message> pumpAll() {
    std::vector<Message> out;
    Message m;
    while (peekMessage(m, true)) {
      out.push_back(m);
      if (m.hwnd) dispatchMessage(m);
    }
    return out;
  }

  // False when an X event cannot be queued (SDL without X11).
  bool push(Step step) {
    const uint32_t id = SDL_GetWindowID(getSdlWindow(window));
    XKeyNote note;
    SDL_Event e{};
    switch (step) {
      case Step::XAltDown:
      case Step::XAltUp:
        note.kind = step == Step::XAltUp ? XKeyNote::Kind::Release : XKeyNote::Kind::Press;
        note.code = kAltXCode;
        return pushXKeyNote(note);
      case Step::XAltHeldMap:
      case Step::XEmptyMap:
        note.kind = XKeyNote::Kind::Map;
        note.held[kAltXCode] = step == Step::XAltHeldMap;
        return pushXKeyNote(note);
      case Step::XGrab:
        note.kind = XKeyNote::Kind::Focus;
        return pushXKeyNote(note) && pushXKeyNote(note);
      case Step::Click:
        for (bool down : {true, false}) {
          e = SDL_Event{};
          e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
          e.button.windowID = id;
          e.button.button = SDL_BUTTON_LEFT;
          e.button.x = e.button.y = 20;
          SDL_PushEvent(&e);
        }
        return true;
      case Step::FocusLost:
      case Step::FocusGained:
      case Step::Hidden:
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = step == Step::FocusLost     ? SDL_WINDOWEVENT_FOCUS_LOST
                         : step == Step::FocusGained ? SDL_WINDOWEVENT_FOCUS_GAINED
                                                     : SDL_WINDOWEVENT_MINIMIZED;
        return SDL_PushEvent(&e) == 1;
      default:
        break;
    }
    const bool alt = step == Step::AltDown || step == Step::AltRepeat || step == Step::AltUp;
    const bool down = step != Step::AltUp && step != Step::TabUp;
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = id;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = step == Step::AltRepeat;
    e.key.keysym.sym = alt ? SDLK_LALT : SDLK_TAB;
    e.key.keysym.scancode = alt ? SDL_SCANCODE_LALT : SDL_SCANCODE_TAB;
    e.key.keysym.mod = alt && down ? KMOD_LALT : 0;
    return SDL_PushEvent(&e) == 1;
  }

  WindowHandle window = nullptr;
};

TEST_F(AltTap, OnlyAReleaseWithNothingBetweenItAndItsPressIsATapAlone) {
  using S = Step;
  const struct {
    const char* what;
    std::vector<Step> steps;
    bool alone;
    bool needsX;
  } cases[] = {
      {"Alt alone", {S::AltDown, S::AltUp}, true, false},
      {"Alt held until it repeats", {S::AltDown, S::AltRepeat, S::AltRepeat, S::AltUp}, true, false},
      {"Alt alone as X tells it", {S::XAltDown, S::AltDown, S::XAltUp, S::AltUp}, true, true},
      {"Alt with another key", {S::AltDown, S::TabDown, S::TabUp, S::AltUp}, false, false},
      {"Alt and a click", {S::AltDown, S::Click, S::AltUp}, false, false},
      {"Alt while the keyboard left the window and came back",
       {S::AltDown, S::FocusLost, S::FocusGained, S::AltUp}, false, false},
      {"Alt while the window was minimised", {S::AltDown, S::Hidden, S::AltUp}, false, false},
      {"Alt+Tab taken by the window manager: its grab of the keyboard, Alt let go there",
       {S::XAltDown, S::AltDown, S::XGrab, S::XEmptyMap, S::AltUp}, false, true},
      {"Alt+drag: the window manager grabs the keyboard while it moves the window",
       {S::XAltDown, S::AltDown, S::XGrab, S::XAltUp, S::AltUp}, false, true},
      {"Alt found held as the keyboard came (SDL's own press), let go in the window",
       {S::XAltHeldMap, S::AltDown, S::XAltUp, S::AltUp}, false, true},
      {"Alt let go where X did not tell it (SDL's own release)", {S::XAltDown, S::AltDown, S::AltUp}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetMessageQueue();
    bool queued = true;
    for (Step step : c.steps) queued = push(step) && queued;
    if (!queued) {
      ASSERT_TRUE(c.needsX) << "an SDL event was not queued";
      continue;  // this SDL has no X11
    }
    std::vector<intptr_t> releases;
    for (const Message& m : pumpAll())
      if (m.message == WM_SYSKEYUP && m.wParam == static_cast<uintptr_t>(VK_MENU)) releases.push_back(m.lParam);
    ASSERT_EQ(releases.size(), 1u) << "Alt's release is the window's either way";
    EXPECT_EQ(isAltTapAlone(VK_MENU, releases[0]), c.alone);
    if (platform::isIconic(window)) showWindow(window, SW_RESTORE);
    pumpAll();
  }
}

}  // namespace
