// The window layer on SDL's offscreen driver: windows and their procedures, styles and placement,
// show states, GL contexts, the message pump with synthesised events, drops, cursor, clipboard.
#include <SDL.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/library.h"
#include "support/held_enter.h"
#include "support/scoped_variable.h"
#include "support/temp_dir.h"
#include "platform/window/clipboard.h"
#include "platform/window/cursor.h"
#include "platform/window/instance_registry.h"
#include "platform/window/message_pump.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "platform/window/window_sdl.h"

using namespace platform;

namespace {

std::vector<Message> g_seen;

intptr_t recordingProc(WindowHandle w, uint32_t msg, uintptr_t wp, intptr_t lp) {
  g_seen.push_back(Message{w, msg, wp, lp, 0, {}});
  if (msg == WM_CLOSE) return 0;  // the close button only asks
  return defWindowProc(w, msg, wp, lp);
}

// On a desktop too: an X server's own focus and key events would mix with the synthesised ones.
class WindowLayer : public ::testing::Test {
 protected:
  ScopedVariable offscreen{"SDL_VIDEODRIVER", "offscreen"};
  void SetUp() override {
    ASSERT_TRUE(initVideo());
    registerWindowClass("Test Window", &recordingProc);
    g_seen.clear();
  }
  void TearDown() override {
    shutdownVideo();
    overrideMonitorForTest(std::nullopt);
  }
  WindowHandle make(uint32_t style = WS_CAPTION | WS_SYSMENU, bool gl = false) {
    WindowDesc d;
    d.className = "Test Window";
    d.title = "テスト";
    d.style = style;
    d.x = 10;
    d.y = 20;
    d.width = 326;
    d.height = 269;
    d.openGL = gl;
    return createWindow(d);
  }
  // A key event for the window, as SDL gives it (repeat: made by the keyboard's own repeat).
  static void pushKeyEvent(WindowHandle w, SDL_Keycode k, bool down, bool repeat) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(getSdlWindow(w));
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
  }
  // Pumps everything pending and dispatches it; returns the messages taken.
  std::vector<Message> pumpAll() {
    std::vector<Message> out;
    Message m;
    while (peekMessage(m, true)) {
      out.push_back(m);
      if (m.hwnd) dispatchMessage(m);
    }
    return out;
  }
};

TEST_F(WindowLayer, CreatesWithShiftJisTitleAndGlContext) {
  WindowHandle w = make(WS_CAPTION | WS_SYSMENU, true);
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.front().message, WM_CREATE);
  EXPECT_EQ(getWindowTitle(w), "テスト");
  EXPECT_STREQ(SDL_GetWindowTitle(getSdlWindow(w)), "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");  // UTF-8
  GLContextHandle gl = createGLContext(w);
  ASSERT_NE(gl, nullptr);
  EXPECT_TRUE(makeGLCurrent(w, gl));
  deleteGLContext(gl);
  EXPECT_FALSE(registerWindowClass("Test Window", &recordingProc));  // a class registers once
}

// The GL driver's modules outlive the last GL window and the end of video: memory only the driver
// points to must still be seen by the leak check, and nothing it made may outlive its code.
TEST_F(WindowLayer, GlDriverStaysLoadedAfterTheLastWindowAndVideoEnd) {
  WindowHandle w = make(WS_CAPTION | WS_SYSMENU, true);
  ASSERT_NE(w, nullptr);
  GLContextHandle gl = createGLContext(w);
  ASSERT_NE(gl, nullptr);
  ASSERT_TRUE(makeGLCurrent(w, gl));
  const std::vector<std::string> withWindow = loadedLibraryPaths();
  deleteGLContext(gl);
  destroyWindow(w);
  shutdownVideo();
  const std::vector<std::string> after = loadedLibraryPaths();
  for (const std::string& path : withWindow)
    EXPECT_NE(std::find(after.begin(), after.end(), path), after.end()) << path << " was unloaded";
}

}  // namespace

namespace {

TEST_F(WindowLayer, StylesPlacementAndShowStates) {
  WindowHandle w = make(WS_CAPTION | WS_SYSMENU);
  ASSERT_NE(w, nullptr);
  // A fixed frame: the client area is the outer rectangle less the frame and caption.
  EXPECT_EQ(getWindowRect(w), (Rect{10, 20, 336, 289}));
  EXPECT_EQ(getClientRect(w), (Rect{0, 0, 320, 240}));
  EXPECT_EQ(clientToScreen(w, Point{0, 0}), (Point{13, 46}));
  setWindowStyle(w, WS_POPUP);
  EXPECT_EQ(getClientRect(w), (Rect{0, 0, 326, 269}));
  setWindowPos(w, ZOrder::TopMost, 0, 0, 640, 480, SWP_SHOWWINDOW);
  EXPECT_TRUE(isTopMost(w));
  EXPECT_TRUE(isWindowVisible(w));
  EXPECT_EQ(getActiveWindow(), w);
  pumpAll();
  g_seen.clear();
  showWindow(w, SW_MINIMIZE);
  showWindow(w, SW_MINIMIZE);  // already minimised: no second WM_SIZE
  showWindow(w, SW_MAXIMIZE);
  showWindow(w, SW_RESTORE);
  pumpAll();
  std::vector<uintptr_t> sizes;
  for (const Message& m : g_seen)
    if (m.message == WM_SIZE) sizes.push_back(m.wParam);
  EXPECT_EQ(sizes, (std::vector<uintptr_t>{SIZE_MINIMIZED, SIZE_MAXIMIZED, SIZE_RESTORED}));
  EXPECT_FALSE(isIconic(w));
  EXPECT_FALSE(isZoomed(w));
}

TEST_F(WindowLayer, KeysBecomeWindowsMessagesWithVirtualKeys) {
  WindowHandle w = make();
  showWindow(w, SW_SHOW);
  pumpAll();
  const uint32_t id = SDL_GetWindowID(getSdlWindow(w));
  auto key = [&](SDL_Keycode k, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = id;
    e.key.keysym.sym = k;
    SDL_PushEvent(&e);
  };
  key(SDLK_a, true);
  key(SDLK_a, false);
  key(SDLK_LALT, true);
  key(SDLK_RETURN, true);  // with Alt held: a system key
  key(SDLK_LALT, false);
  key(SDLK_RETURN, false);  // let go after Alt: still the system key it was pressed as
  key(SDLK_F10, true);
  key(SDLK_KP_ENTER, true);
  key(SDLK_LEFTBRACKET, true);
  std::vector<std::pair<uint32_t, uintptr_t>> got;
  for (const Message& m : pumpAll())
    if (m.message >= WM_KEYDOWN && m.message <= WM_SYSKEYUP) got.emplace_back(m.message, m.wParam);
  const std::vector<std::pair<uint32_t, uintptr_t>> want = {
      {WM_KEYDOWN, 'A'},          {WM_KEYUP, 'A'},           {WM_SYSKEYDOWN, VK_MENU},
      {WM_SYSKEYDOWN, VK_RETURN}, {WM_SYSKEYUP, VK_MENU},    {WM_SYSKEYUP, VK_RETURN},
      {WM_SYSKEYDOWN, VK_F10},    {WM_KEYDOWN, VK_RETURN},   {WM_KEYDOWN, VK_OEM_4}};
  EXPECT_EQ(got, want);
}

// X11 repeats no modifier key; Windows repeats a held Ctrl, and the engine advances on each press.
TEST_F(WindowLayer, AHeldCtrlRepeatsAsOnWindows) {
  WindowHandle w = make();
  showWindow(w, SW_SHOW);
  pumpAll();
  auto key = [w](SDL_Keycode k, bool down, bool repeat) { pushKeyEvent(w, k, down, repeat); };
  struct Presses {
    int first = 0, repeats = 0, ups = 0;
  };
  auto ctrlMessages = [&] {
    Presses p;
    for (const Message& m : pumpAll()) {
      if (m.hwnd != w || m.wParam != VK_CONTROL) continue;
      if (m.message == WM_KEYUP) ++p.ups;
      if (m.message != WM_KEYDOWN) continue;
      // Repeats that came while the message waited unread are in its repeat count.
      const int count = int(m.lParam & 0xFFFF);
      if (m.lParam & (1 << 30)) {
        p.repeats += count;
      } else {
        ++p.first;
        p.repeats += count - 1;
      }
    }
    return p;
  };
  auto pumpFor = [&](int ms) {
    Presses sum;
    const uint32_t end = SDL_GetTicks() + uint32_t(ms);
    while (static_cast<int32_t>(SDL_GetTicks() - end) < 0) {
      const Presses p = ctrlMessages();
      sum.first += p.first, sum.repeats += p.repeats, sum.ups += p.ups;
      SDL_Delay(5);
    }
    return sum;
  };

  key(SDLK_LCTRL, true, false);
  Presses p = ctrlMessages();
  EXPECT_EQ(p.first, 1);
  EXPECT_EQ(p.repeats, 0) << "no repeat before the delay";
  SDL_Delay(650);
  EXPECT_EQ(ctrlMessages().repeats, 1) << "a late reader gets one repeat, not a burst";
  p = pumpFor(400);
  EXPECT_GE(p.repeats, 3);
  EXPECT_LE(p.repeats, 14) << "about 30 a second";
  key(SDLK_LCTRL, false, false);
  EXPECT_EQ(ctrlMessages().ups, 1);
  SDL_Delay(600);
  EXPECT_EQ(pumpFor(100).repeats, 0) << "a released Ctrl stops repeating";

  // Another key pressed while Ctrl is held is the one that repeats, as on Windows.
  key(SDLK_LCTRL, true, false);
  key(SDLK_s, true, false);
  key(SDLK_s, false, false);
  ctrlMessages();
  SDL_Delay(650);
  EXPECT_EQ(pumpFor(100).repeats, 0) << "Ctrl repeats after another key";
  key(SDLK_LCTRL, false, false);
  pumpAll();

  // Where SDL repeats the key itself, nothing is added to its repeats.
  key(SDLK_LCTRL, true, false);
  key(SDLK_LCTRL, true, true);
  p = ctrlMessages();
  EXPECT_EQ(p.first + p.repeats, 2);
  SDL_Delay(650);
  EXPECT_EQ(pumpFor(100).repeats, 0);
  key(SDLK_LCTRL, false, false);
  pumpAll();
}

TEST_F(WindowLayer, RegisteredMessagesAndClipboard) {
  const uint32_t a = registerWindowMessage("commdlg_FindReplace");
  EXPECT_GE(a, WM_REGISTERED_FIRST);
  EXPECT_EQ(registerWindowMessage("commdlg_FindReplace"), a);
  EXPECT_NE(registerWindowMessage("other"), a);
  ASSERT_TRUE(setClipboardText("表示テスト\\"));
  ASSERT_TRUE(getClipboardText().has_value());
  EXPECT_EQ(*getClipboardText(), "表示テスト\\");
}

TEST_F(WindowLayer, OwnedWindowsGoFirstAndQueuedMessagesOfDeadWindowsAreDropped) {
  WindowHandle top = make();
  WindowDesc d;
  d.className = "Test Window";
  d.owner = top;
  WindowHandle owned = createWindow(d);
  ASSERT_NE(owned, nullptr);
  postMessage(owned, WM_APP + 1, 0, 0);
  g_seen.clear();
  destroyWindow(top);
  EXPECT_FALSE(isWindow(owned));
  ASSERT_GE(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].hwnd, owned);
  EXPECT_EQ(g_seen[0].message, WM_DESTROY);
  EXPECT_EQ(g_seen[1].hwnd, top);
  for (const Message& m : pumpAll()) EXPECT_NE(m.message, WM_APP + 1);
}

bool heldApp(const Message& m) { return m.message == WM_APP; }

// A pump that leaves some messages to a later reader takes the others in order around them, gives
// each held one out once (for its window) while it stays queued, and once too many wait it takes
// the oldest after all.
TEST_F(WindowLayer, TakingAroundHeldMessagesKeepsTheirOrder) {
  WindowHandle w = make();
  pumpAll();
  using Given = std::pair<uint32_t, bool>;  // message, kept queued
  const struct {
    std::vector<uint32_t> posted;
    std::vector<Given> taken;    // what takeMessageHandingOutHeld gives, call after call, until it gives nothing
    std::vector<uint32_t> left;  // what stays queued, in order
  } cases[] = {
      {{WM_APP, WM_APP + 1, WM_APP, WM_APP + 2},
       {{WM_APP, true}, {WM_APP + 1, false}, {WM_APP, true}, {WM_APP + 2, false}},
       {WM_APP, WM_APP}},
      {{WM_APP, WM_APP}, {{WM_APP, true}, {WM_APP, true}}, {WM_APP, WM_APP}},
      {{WM_APP + 3}, {{WM_APP + 3, false}}, {}},
  };
  for (const auto& c : cases) {
    for (uint32_t id : c.posted) postMessage(w, id, 0, 0);
    std::vector<Given> taken;
    std::vector<uint32_t> left;
    Message m;
    bool kept = false;
    while (takeMessageHandingOutHeld(m, heldApp, kept)) {
      EXPECT_FALSE(m.dispatched) << "given out for its window";
      taken.emplace_back(m.message, kept);
    }
    while (peekMessage(m, true)) {
      EXPECT_TRUE(m.dispatched) << "its window had it: the later reader does not dispatch it again";
      left.push_back(m.message);
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(left, c.left);
  }
  // More held messages than the bound: the oldest goes, so the queue stops growing.
  for (size_t i = 0; i < kMaxHeldMessages; ++i) postMessage(w, WM_APP, i, 0);
  Message m;
  bool kept = false;
  for (size_t i = 0; i < kMaxHeldMessages; ++i) ASSERT_TRUE(takeMessageHandingOutHeld(m, heldApp, kept) && kept);
  ASSERT_TRUE(takeMessageHandingOutHeld(m, heldApp, kept));
  EXPECT_FALSE(kept);
  EXPECT_EQ(m.message, WM_APP);
  EXPECT_EQ(m.wParam, 0u);
  EXPECT_FALSE(takeMessageHandingOutHeld(m, heldApp, kept));
  pumpAll();
}

// The plain form passes held messages over without giving them out or marking them: a modal
// loop (a message box) leaves them to their own window's reader as they were.
TEST_F(WindowLayer, TakingAroundHeldMessagesPlainlyLeavesThemUntouched) {
  WindowHandle w = make();
  pumpAll();
  for (uint32_t id : {WM_APP, WM_APP + 1, WM_APP, WM_APP + 2}) postMessage(w, id, 0, 0);
  std::vector<uint32_t> taken, left;
  Message m;
  while (takeMessageExcept(m, heldApp)) taken.push_back(m.message);
  while (peekMessage(m, true)) {
    EXPECT_FALSE(m.dispatched) << "its window has not had it";
    left.push_back(m.message);
  }
  EXPECT_EQ(taken, (std::vector<uint32_t>{WM_APP + 1, WM_APP + 2}));
  EXPECT_EQ(left, (std::vector<uint32_t>{WM_APP, WM_APP}));
}

// A held message reaches its window procedure once: when the holding pump gives it out, not again
// when the reader that waited for it dispatches it.
TEST_F(WindowLayer, AHeldMessageIsDispatchedOnce) {
  WindowHandle w = make();
  pumpAll();
  g_seen.clear();
  postMessage(w, WM_APP, 7, 0);
  Message m;
  bool kept = false;
  ASSERT_TRUE(takeMessageHandingOutHeld(m, heldApp, kept));
  ASSERT_TRUE(kept);
  dispatchMessage(m);
  ASSERT_TRUE(peekMessage(m, true));
  dispatchMessage(m);
  int seen = 0;
  for (const Message& s : g_seen) seen += s.message == WM_APP;
  EXPECT_EQ(seen, 1);
}

// A loop that rests waits for the desktop or its own messages, however long: an event of SDL's
// that makes no message still ends the rest (the UI on the window may owe a frame for it); with
// nothing coming the rest takes its time.
TEST_F(WindowLayer, ARestEndsAtAnEventAMessageOrItsTime) {
  WindowHandle w = make();
  pumpAll();
  SDL_Event user{};
  user.type = SDL_RegisterEvents(1);
  SDL_PushEvent(&user);
  EXPECT_TRUE(waitForInput(-1)) << "an event that makes no message";
  EXPECT_TRUE(pumpAll().empty());
  postMessage(w, WM_APP, 0, 0);
  EXPECT_TRUE(waitForInput(-1)) << "a message";
  EXPECT_EQ(pumpAll().size(), 1u);
  const uint32_t start = getTickCount();
  EXPECT_FALSE(waitForInput(120));
  EXPECT_GE(getTickCount() - start, 120u);
  EXPECT_FALSE(waitForInput(0));
}

// Repeats of a held key while its press still waits unread raise that press's repeat count instead
// of queueing a burst; a repeat still unread when the key is let go is dropped, a first press never.
TEST_F(WindowLayer, UnreadRepeatsAreCountedAndDroppedAtTheRelease) {
  WindowHandle w = make();
  showWindow(w, SW_SHOW);
  pumpAll();
  auto key = [w](SDL_Keycode k, bool down, bool repeat) { pushKeyEvent(w, k, down, repeat); };
  struct Step {
    SDL_Keycode key;
    bool down, repeat;
  };
  struct Seen {
    uint32_t message;
    uintptr_t key;
    int count;  // repeat count of a press
    bool repeat;
    bool operator==(const Seen&) const = default;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;  // all given before anything is read
    std::vector<Seen> read;
  } cases[] = {
      {"a press and its repeats",
       {{SDLK_a, true, false}, {SDLK_a, true, true}, {SDLK_a, true, true}},
       {{WM_KEYDOWN, 'A', 3, false}}},
      {"tapped and let go", {{SDLK_a, true, false}, {SDLK_a, true, true}, {SDLK_a, false, false}},
       {{WM_KEYDOWN, 'A', 2, false}, {WM_KEYUP, 'A', 1, true}}},
      {"another key between", {{SDLK_a, true, false}, {SDLK_b, true, false}, {SDLK_a, true, true}},
       {{WM_KEYDOWN, 'A', 2, false}, {WM_KEYDOWN, 'B', 1, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Step& s : c.steps) key(s.key, s.down, s.repeat);
    std::vector<Seen> read;
    for (const Message& m : pumpAll())
      if (m.hwnd == w && (m.message == WM_KEYDOWN || m.message == WM_KEYUP))
        read.push_back({m.message, m.wParam, int(m.lParam & 0xFFFF), (m.lParam & (1 << 30)) != 0});
    EXPECT_EQ(read, c.read);
    for (SDL_Keycode k : {SDLK_a, SDLK_b}) key(k, false, false);
    pumpAll();
  }

  // The press was read; the key stays held while nobody reads: one repeat waits, and the release
  // takes it away.
  key(SDLK_a, true, false);
  pumpAll();
  for (int i = 0; i < 5; ++i) key(SDLK_a, true, true);
  Message m;
  ASSERT_TRUE(peekMessage(m, false));
  EXPECT_EQ(m.message, uint32_t(WM_KEYDOWN));
  EXPECT_EQ(m.lParam & 0xFFFF, 5);
  key(SDLK_a, false, false);
  std::vector<uint32_t> after;
  for (const Message& q : pumpAll())
    if (q.hwnd == w && q.wParam == 'A') after.push_back(q.message);
  EXPECT_EQ(after, std::vector<uint32_t>{WM_KEYUP});
}

// A window that goes while one of its keys is held (a box that its Enter answered): SDL's release
// of the key, which carries the gone window's id, and the repeats and release the keyboard gives the
// window that has it next are nobody's; a key pressed after that is that window's again.
TEST_F(WindowLayer, TheKeysOfAWindowThatWentReachNoOtherWindow) {
  WindowHandle next = make();
  showWindow(next, SW_SHOW);
  struct Step {
    bool toGone;  // carries the id of the window that went
    SDL_Keycode key;
    bool down, repeat;
  };
  const struct {
    const char* what;
    std::vector<Step> steps;
    std::vector<uint32_t> read;  // key messages, for any window
  } cases[] = {
      {"SDL's release as the window goes", {{true, SDLK_RETURN, false, false}}, {}},
      {"the keyboard's repeats and release for the next window",
       {{false, SDLK_RETURN, true, true}, {false, SDLK_RETURN, true, true}, {false, SDLK_RETURN, false, false}},
       {}},
      {"a press that was on its way to the window, let go on the next",
       {{true, SDLK_RETURN, false, false}, {true, SDLK_a, true, false}, {false, SDLK_a, false, false}},
       {}},
      {"a key pressed on the next window once the held one is let go",
       {{true, SDLK_RETURN, false, false}, {false, SDLK_RETURN, true, false}, {false, SDLK_RETURN, false, false}},
       {WM_KEYDOWN, WM_KEYUP}},
  };
  auto push = [](Uint32 id, const Step& k) {
    SDL_Event e{};
    e.type = k.down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = id;
    e.key.repeat = k.repeat;
    e.key.keysym.sym = k.key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(k.key);
    SDL_PushEvent(&e);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WindowHandle gone = make();
    showWindow(gone, SW_SHOW);
    const Uint32 goneId = SDL_GetWindowID(getSdlWindow(gone));
    push(goneId, {true, SDLK_RETURN, true, false});
    pumpAll();  // the window had the press
    destroyWindow(gone);
    setForegroundWindow(next);
    for (const Step& k : c.steps) push(k.toGone ? goneId : SDL_GetWindowID(getSdlWindow(next)), k);
    std::vector<uint32_t> read;
    for (const Message& m : pumpAll())
      if (m.message == WM_KEYDOWN || m.message == WM_KEYUP) read.push_back(m.message);
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(getAsyncKeyState(VK_RETURN), 0) << "a key let go stays held for the program";
    push(goneId, {true, SDLK_RETURN, false, false});  // nothing stays held for the next case
    pumpAll();
  }
}

// Enter moving between two windows of the program as X11 and SDL give it: SDL lets every held key
// go as the keyboard leaves a window and calls X's next repeat in the next window a press; X tells
// the real presses and releases and, as a window gets the keyboard, the keys held. A key is the
// window's its press went to, to its release; getAsyncKeyState follows the key itself.
TEST_F(WindowLayer, AKeyHeldIntoAnotherWindowIsNotThatWindows) {
  if (!pushXKeyNote(XKeyNote{})) GTEST_SKIP() << "this SDL has no X11";
  WindowHandle first = make(), second = make();
  showWindow(first, SW_SHOW);
  showWindow(second, SW_SHOW);
  using E = EnterEvent;
  // The first window has Enter and loses the keyboard to the second, which gets it with Enter held.
  const std::vector<EnterStep> heldIntoSecond = {{E::XPress, first},   {E::Down, first},  {E::Up, first},
                                                 {E::FocusLoss, first}, {E::XHeldMap, second}};
  const std::vector<EnterStep> pressedInSecond = {{E::XPress, second}, {E::Down, second}, {E::XRelease, second},
                                                  {E::Up, second}};
  auto join = [](std::vector<EnterStep> a, const std::vector<EnterStep>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const struct {
    const char* what;
    std::vector<EnterStep> steps;
    bool held;                      // Enter held for getAsyncKeyState after the steps
    std::vector<EnterStep> then;    // and after these it is let go
    std::vector<std::string> read;  // the key messages of both windows
  } cases[] = {
      {"held into the second window: X's repeats there (the first a press to SDL) and the release",
       join(heldIntoSecond, {{E::XPress, second}, {E::Down, second}, {E::XPress, second}, {E::Repeat, second}}),
       true,
       {{E::XRelease, second}, {E::Up, second}},
       {"first down"}},
      {"let go in the second window before X repeated it (SDL passes no release on), then pressed there",
       join(heldIntoSecond, {{E::XRelease, second}}),
       false,
       pressedInSecond,
       {"first down", "second down", "second up"}},
      {"let go while another program had the keyboard, then pressed in the second window",
       {{E::XPress, first}, {E::Down, first}, {E::Up, first}, {E::FocusLoss, first}},
       false,
       join({{E::XEmptyMap, second}}, pressedInSecond),
       {"first down", "second down", "second up"}},
      {"held as the keyboard came from another program, then pressed again",
       {{E::XHeldMap, second}, {E::XPress, second}, {E::Down, second}, {E::XPress, second}, {E::Repeat, second}},
       true,
       join({{E::XRelease, second}, {E::Up, second}}, pressedInSecond),
       {"second down", "second up"}},
      {"let go in the first window just as it lost the keyboard",
       {{E::XPress, first}, {E::Down, first}, {E::XRelease, first}, {E::Up, first}, {E::FocusLoss, first}},
       false,
       join({{E::XEmptyMap, second}}, pressedInSecond),
       {"first down", "first up", "second down", "second up"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resetMessageQueue();
    std::vector<std::string> read;
    auto play = [&](const std::vector<EnterStep>& steps) {
      for (const EnterStep& step : steps) ASSERT_TRUE(pushEnterStep(step));
      for (const Message& m : pumpAll())
        if (m.message == WM_KEYDOWN || m.message == WM_KEYUP)
          read.push_back(std::string(m.hwnd == first ? "first" : "second") +
                         (m.message == WM_KEYDOWN ? " down" : " up"));
    };
    play(c.steps);
    EXPECT_EQ(getAsyncKeyState(VK_RETURN) != 0, c.held);
    EXPECT_EQ(keyHeldIn(second, HeldKeys()), false) << "a key pressed elsewhere is held in the second window";
    play(c.then);
    EXPECT_EQ(getAsyncKeyState(VK_RETURN), 0);
    EXPECT_EQ(read, c.read);
  }
}

// The tests' stand-in monitor changes its mode where a real display does: a mode asked for is kept
// with the window and switched to while the window is shown in exclusive full screen (at once when
// it is so already, or when no window of ours holds it); leaving that full screen, hiding the
// window, restoring the mode or the window's end gives the monitor back. Each row: a step, then the
// monitor's width after it.
TEST_F(WindowLayer, TheStandInMonitorSwitchesWhereTheDisplayWould) {
  enum Step { Ask, Exclusive, Desktop, Off, Show, Hide, Restore, Destroy, AskWithoutWindow };
  struct Row {
    Step step;
    int width;
  };
  const Row rows[] = {
      {Ask, 1920},     {Exclusive, 1920}, {Show, 800},  {Off, 1920},      {Exclusive, 800}, {Hide, 1920},
      {Show, 800},     {Desktop, 1920},   {Exclusive, 800}, {Restore, 1920}, {Ask, 1920},   {Exclusive, 800},
      {Ask, 800},      {Destroy, 1920},   {AskWithoutWindow, 800}, {Restore, 1920},
  };
  MonitorInfo m;
  m.monitor = m.work = Rect{0, 0, 1920, 1200};
  m.primary = true;
  overrideMonitorForTest(m);
  WindowHandle w = make(WS_POPUP);
  ASSERT_NE(w, nullptr);
  int row = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(row++);
    switch (r.step) {
      case Ask: ASSERT_TRUE(changeDisplayMode(w, 800, 600, false)); break;
      case Exclusive: ASSERT_TRUE(setWindowFullScreen(w, FullScreen::Exclusive)); break;
      case Desktop: ASSERT_TRUE(setWindowFullScreen(w, FullScreen::Desktop)); break;
      case Off: ASSERT_TRUE(setWindowFullScreen(w, FullScreen::Off)); break;
      case Show: showWindow(w, SW_SHOW); break;
      case Hide: showWindow(w, SW_HIDE); break;
      case Restore: restoreDisplayMode(w); break;
      case Destroy: destroyWindow(w); break;
      case AskWithoutWindow: ASSERT_TRUE(changeDisplayMode(nullptr, 800, 600, false)); break;
    }
    MonitorInfo now;
    ASSERT_TRUE(getMonitorInfo(nullptr, now));
    EXPECT_EQ(now.monitor, (Rect{0, 0, r.width, r.width == 800 ? 600 : 1200}));
  }
}

// A window that closed its input method's status has no text input while it has the focus; another
// window of ours (a dialog with an edit box) has it while that one has the focus, and so does the
// first once it opens the status again or goes. Each row: a step, then whether text input is on.
TEST_F(WindowLayer, AClosedInputMethodStatusStopsTextInputWhileItsWindowHasTheFocus) {
  enum Step { FocusFirst, FocusSecond, CloseFirst, OpenFirst, DestroyFirst };
  struct Row {
    Step step;
    bool textInput;
  };
  const Row rows[] = {{FocusFirst, true},  {CloseFirst, false}, {FocusSecond, true}, {FocusFirst, false},
                      {OpenFirst, true},   {CloseFirst, false}, {DestroyFirst, true}};
  WindowHandle first = make(WS_POPUP), second = make();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  int row = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(row++);
    switch (r.step) {
      case FocusFirst: setForegroundWindow(first); break;
      case FocusSecond: setForegroundWindow(second); break;
      case CloseFirst: setInputMethodStatus(first, false); break;
      case OpenFirst: setInputMethodStatus(first, true); break;
      case DestroyFirst: destroyWindow(first); break;
    }
    EXPECT_EQ(SDL_IsTextInputActive() == SDL_TRUE, r.textInput);
  }
}

// A class is held per game folder: the same title in another folder is another game, the same
// folder reached through a link is the same game.
TEST(InstanceRegistryClaims, NamesAreKeyedOnTheGamesFolder) {
  namespace fs = std::filesystem;
  const TempDir games;
  const fs::path& root = games.path();
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  fs::create_directory_symlink(root / "a", root / "link");
  const struct {
    fs::path first, second;
    bool same;
  } cases[] = {
      {root / "a", root / "a", true},
      {root / "a", root / "b", false},
      {root / "a", root / "link", true},
      {root / "a", root / "b" / ".." / "a", true},
      {root / "a", root / "a" / "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second.string());
    setRegistryGame(c.first.string());
    const std::string first = registryName("Same Title");
    setRegistryGame(c.second.string());
    EXPECT_EQ(registryName("Same Title") == first, c.same);
    EXPECT_NE(registryName("Other Title"), registryName("Same Title"));
  }
  setRegistryGame("");
}

// A class has one holder: our own claim is no other copy, and a class released is free again.
TEST(InstanceRegistryClaims, OneHolderPerClass) {
  const std::string cls = "Registry Test " + std::to_string(getpid());
  EXPECT_FALSE(contactOtherCopy(cls, false));
  ASSERT_TRUE(claimClass(cls));
  EXPECT_TRUE(holdsClass(cls));
  EXPECT_FALSE(contactOtherCopy(cls, false));  // our own claim is not another copy
  releaseClass(cls);
  EXPECT_FALSE(holdsClass(cls));
  ASSERT_TRUE(claimClass(cls));  // free again
  releaseClass(cls);
}

}  // namespace
