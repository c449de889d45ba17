// SDL events turned into Windows-shaped message records, the queue, dispatch, key state and drops.
#include "platform/window/message_pump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "platform/os/text_encoding.h"
#include "platform/window/alt_tap.h"
#include "platform/window/cursor.h"
#include "platform/window/end_signals.h"
#include "platform/window/instance_registry.h"
#include "platform/window/key_owners.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_sdl.h"
#include "platform/window/x11_errors.h"
#include "platform/window/x11_gone_windows.h"
#include "platform/window/x11_keys.h"

namespace platform {
namespace {

struct Drop {
  WindowHandle window = nullptr;
  std::vector<std::string> files;  // Shift-JIS
};

struct PumpState {
  std::deque<Message> queue;
  bool keys[256] = {};
  bool systemPress[256] = {};  // the key's press went out as a system key
  std::map<uintptr_t, Drop> drops;
  uintptr_t nextDrop = 1;
  bool dropOpen = false;       // between SDL_DROPBEGIN and SDL_DROPCOMPLETE
  bool dropImplicit = false;   // a file came without SDL_DROPBEGIN: the drop ends with the batch
  Drop building;
  bool closeSeen = false;      // a window close came since the last SDL_QUIT
  bool pressedInStrip[3] = {};  // a button went down on a menu strip: its release is not the client's
  std::map<std::string, uint32_t, std::less<>> registered;
  ReportFunction report = nullptr;
  ReportFunction log = nullptr;
  RawEventHook rawHook = nullptr;
  SystemMenuOpener systemMenuOpener = nullptr;
  uint32_t lastTime = 0;
  uint64_t nextSerial = 1;
  // Windows repeats a held Ctrl as it repeats any key (the engine advances on each press); X11
  // repeats no modifier, so the pump makes those repeats itself unless SDL brings its own.
  uint32_t ctrlRepeatAt = 0;     // 0: Ctrl is up
  WindowHandle ctrlWindow = nullptr;
  uint32_t ctrlScancode = 0;
  bool ctrlRepeatedBySdl = false;
  bool textOfOtherKey = false;  // the key event just read was another window's: so is its text
  std::vector<unsigned long> destroyedXWindows;  // read in the batch under way
};

// The keyboard's usual typematic setting on Windows: half a second, then about 30 a second.
constexpr uint32_t kKeyRepeatDelayMs = 500;
constexpr uint32_t kKeyRepeatIntervalMs = 33;
// A rest in SDL's wait is not cut short by a signal (SDL waits again after one), nor by another
// copy that asks this one to the front: both are looked at after at most this long.
constexpr int kRestSliceMs = 50;

PumpState& pump() {
  static PumpState s;
  return s;
}

uint32_t now() { return SDL_GetTicks(); }

void pushMessage(WindowHandle w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  Message m;
  m.hwnd = w;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = now();
  m.pt = getCursorPos();
  m.serial = pump().nextSerial++;
  pump().queue.push_back(m);
}

bool isKeyMessage(uint32_t message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// The newest queued message of the key for the window; the queue's end when none waits.
std::deque<Message>::iterator lastQueuedKey(WindowHandle w, int vk) {
  auto& q = pump().queue;
  for (auto it = q.end(); it != q.begin();) {
    --it;
    if (isKeyMessage(it->message) && it->hwnd == w && it->wParam == static_cast<uintptr_t>(vk)) return it;
  }
  return q.end();
}

constexpr uint32_t kPreviousStateDown = 1u << 30;  // lParam: the key was down before (a repeat)

// A repeat while a press of the key still waits unread tells a reader nothing new: as on Windows,
// it raises that press's repeat count instead of being queued, so a reader that comes late (or a
// wait that holds the keys back) gets one press, not a burst.
bool countRepeatInQueue(WindowHandle w, uint32_t message, int vk) {
  auto last = lastQueuedKey(w, vk);
  if (last == pump().queue.end() || last->message != message) return false;
  const uint32_t lp = static_cast<uint32_t>(last->lParam);
  const uint32_t count = std::min<uint32_t>((lp & 0xFFFF) + 1, 0xFFFF);
  last->lParam = static_cast<intptr_t>(static_cast<int32_t>((lp & 0xFFFF0000u) | count));
  return true;
}

// A repeat still unread when its key is let go says the key is held, which it no longer is: it is
// dropped, so nothing reads on after the release. A first press stays (a tap is not lost).
void dropUnreadRepeat(WindowHandle w, int vk) {
  auto last = lastQueuedKey(w, vk);
  if (last == pump().queue.end() || (last->message != WM_KEYDOWN && last->message != WM_SYSKEYDOWN)) return;
  if (static_cast<uint32_t>(last->lParam) & kPreviousStateDown) pump().queue.erase(last);
}

// The window an event is for: its own, else the active one, else the first top-level window.
WindowHandle targetWindow(uint32_t windowId) {
  if (WindowHandle w = windowFromSdlId(windowId)) return w;
  if (WindowHandle w = getActiveWindow()) return w;
  auto all = listTopLevelWindows();
  return all.empty() ? nullptr : all.front();
}

int virtualKeyOf(const SDL_Keysym& key) {
  const SDL_Keycode k = key.sym;
  if (k >= 'a' && k <= 'z') return static_cast<int>(k - 'a' + 'A');
  if (k >= '0' && k <= '9') return static_cast<int>(k);
  if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + static_cast<int>(k - SDLK_F1);
  if (k >= SDLK_F13 && k <= SDLK_F24) return VK_F1 + 12 + static_cast<int>(k - SDLK_F13);
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD0 + 1 + static_cast<int>(k - SDLK_KP_1);
  switch (k) {
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RETURN2: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
  }
}

// The left/right form of a modifier, held beside the plain one for getAsyncKeyState.
int sidedKeyOf(SDL_Keycode k) {
  switch (k) {
    case SDLK_LSHIFT: return VK_LSHIFT;
    case SDLK_RSHIFT: return VK_RSHIFT;
    case SDLK_LCTRL: return VK_LCONTROL;
    case SDLK_RCTRL: return VK_RCONTROL;
    case SDLK_LALT: return VK_LMENU;
    case SDLK_RALT: return VK_RMENU;
    default: return 0;
  }
}

uintptr_t mouseKeyFlags() {
  const PumpState& s = pump();
  uintptr_t f = 0;
  if (s.keys[VK_LBUTTON]) f |= MK_LBUTTON;
  if (s.keys[VK_RBUTTON]) f |= MK_RBUTTON;
  if (s.keys[VK_MBUTTON]) f |= MK_MBUTTON;
  if (s.keys[VK_SHIFT]) f |= MK_SHIFT;
  if (s.keys[VK_CONTROL]) f |= MK_CONTROL;
  return f;
}

void noteControlKey(bool down, bool wasDown, bool sdlRepeat, WindowHandle target, uint32_t scancode) {
  PumpState& s = pump();
  if (sdlRepeat) s.ctrlRepeatedBySdl = true;
  if (!down) {
    s.ctrlRepeatAt = 0;
  } else if (!wasDown) {
    s.ctrlRepeatAt = now() + kKeyRepeatDelayMs;
    s.ctrlWindow = target;
    s.ctrlScancode = scancode & 0xFF;
  }
}

void translateKey(const SDL_KeyboardEvent& e, bool repeat) {
  PumpState& s = pump();
  const int vk = virtualKeyOf(e.keysym);
  const bool down = e.type == SDL_KEYDOWN;
  const bool wasDown = vk ? s.keys[vk] || (down && repeat) : false;
  if (vk) s.keys[vk] = down;
  if (int sided = sidedKeyOf(e.keysym.sym)) s.keys[sided] = down;
  if (vk == 0) return;
  const bool alt = s.keys[VK_MENU] || (e.keysym.mod & KMOD_ALT) != 0;
  // Alt, keys pressed with Alt (but not with Ctrl) and F10 are system keys, as on Windows.
  const bool ctrl = s.keys[VK_CONTROL] || (e.keysym.mod & KMOD_CTRL) != 0;
  bool sys = vk == VK_F10 || vk == VK_MENU || (alt && !ctrl);
  // A release is the same kind of message as its press: Alt let go first (or a focus change that
  // releases it) must not turn the Enter of Alt+Enter into a plain Enter for the script.
  if (down && !wasDown) s.systemPress[vk] = sys;
  if (!down && wasDown) sys = s.systemPress[vk];
  uint32_t lp = 1u | ((static_cast<uint32_t>(e.keysym.scancode) & 0xFF) << 16);
  if (alt) lp |= 1u << 29;
  if (!down || wasDown) lp |= kPreviousStateDown;
  if (!down) lp |= 1u << 31;
  if (!down && vk == VK_MENU && altTapEndedAlone()) lp |= kAltTappedAlone;
  const uint32_t message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  WindowHandle target = targetWindow(e.windowID);
  if (vk == VK_CONTROL) noteControlKey(down, wasDown, e.repeat != 0, target, e.keysym.scancode);
  else if (down && !wasDown) s.ctrlRepeatAt = 0;  // as on Windows, only the key pressed last repeats
  if (down && wasDown && countRepeatInQueue(target, message, vk)) return;
  if (!down) dropUnreadRepeat(target, vk);
  pushMessage(target, message, static_cast<uintptr_t>(vk), static_cast<intptr_t>(static_cast<int32_t>(lp)));
}

// One repeat per pump at most: a reader that comes late gets one press, not a burst.
void repeatHeldControl() {
  PumpState& s = pump();
  if (s.ctrlRepeatAt == 0 || s.ctrlRepeatedBySdl || !s.keys[VK_CONTROL]) return;
  const uint32_t t = now();
  if (static_cast<int32_t>(t - s.ctrlRepeatAt) < 0) return;
  if (!isWindow(s.ctrlWindow)) {
    s.ctrlRepeatAt = 0;
    return;
  }
  // As the keyboard's own repeats, they are the window's only while it has the keyboard.
  if (getActiveWindow() != s.ctrlWindow) return;
  s.ctrlRepeatAt = t + kKeyRepeatIntervalMs;
  if (countRepeatInQueue(s.ctrlWindow, WM_KEYDOWN, VK_CONTROL)) return;
  uint32_t lp = 1u | (s.ctrlScancode << 16) | kPreviousStateDown;
  if (s.keys[VK_MENU]) lp |= 1u << 29;
  pushMessage(s.ctrlWindow, WM_KEYDOWN, VK_CONTROL, static_cast<intptr_t>(static_cast<int32_t>(lp)));
}

void translateButton(const SDL_MouseButtonEvent& e) {
  PumpState& s = pump();
  WindowHandle w = targetWindow(e.windowID);
  bool inStrip = false;
  if (w && e.windowID) {
    const Point client = surfaceToClient(w, e.x, e.y);
    inStrip = e.y < menuStripHeight(w);
    const Point p = clientToScreen(w, client);
    setTrackedCursor(p.x, p.y);
  }
  int vk = 0, index = 0;
  uint32_t down = 0, up = 0;
  switch (e.button) {
    case SDL_BUTTON_LEFT: vk = VK_LBUTTON; down = WM_LBUTTONDOWN; up = WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: vk = VK_RBUTTON; down = WM_RBUTTONDOWN; up = WM_RBUTTONUP; index = 1; break;
    case SDL_BUTTON_MIDDLE: vk = VK_MBUTTON; down = WM_MBUTTONDOWN; up = WM_MBUTTONUP; index = 2; break;
    default: return;
  }
  const bool pressed = e.type == SDL_MOUSEBUTTONDOWN;
  s.keys[vk] = pressed;
  // The menu strip is not client area: a click on it is the menu's, as on Windows.
  if (pressed) s.pressedInStrip[index] = inStrip;
  const bool stripClick = pressed ? inStrip : s.pressedInStrip[index];
  if (!pressed) s.pressedInStrip[index] = false;
  if (stripClick) return;
  const Point c = w ? screenToClient(w, getCursorPos()) : Point{e.x, e.y};
  pushMessage(w, pressed ? down : up, mouseKeyFlags(), makeLParam(c.x, c.y));
}

void translateWheel(const SDL_MouseWheelEvent& e) {
  WindowHandle w = targetWindow(e.windowID);
  double notches = e.preciseY != 0.0f ? e.preciseY : e.y;
  if (e.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
  const long delta = std::lround(notches * WHEEL_DELTA);
  if (delta == 0) return;
  const long clamped = std::max(-32768L, std::min(32767L, delta));
  const Point p = getCursorPos();
  const uintptr_t wParam = (mouseKeyFlags() & 0xFFFF) | (static_cast<uintptr_t>(clamped & 0xFFFF) << 16);
  pushMessage(w, WM_MOUSEWHEEL, wParam, makeLParam(p.x, p.y));
}

void finishBuildingDrop() {
  PumpState& s = pump();
  Drop d = std::move(s.building);
  s.building = Drop{};
  s.dropOpen = false;
  s.dropImplicit = false;
  if (!d.window || !isWindow(d.window) || !d.window->acceptDrops || d.files.empty()) return;
  const uintptr_t id = s.nextDrop++;
  WindowHandle w = d.window;
  s.drops.emplace(id, std::move(d));
  pushMessage(w, WM_DROPFILES, id, 0);
}

void translateDrop(const SDL_DropEvent& e) {
  PumpState& s = pump();
  switch (e.type) {
    case SDL_DROPBEGIN:
      if (s.dropOpen || s.dropImplicit) finishBuildingDrop();
      s.dropOpen = true;
      s.building.window = targetWindow(e.windowID);
      break;
    case SDL_DROPFILE: {
      if (!s.dropOpen && !s.dropImplicit) {
        s.dropImplicit = true;
        s.building.window = targetWindow(e.windowID);
      }
      if (e.file) {
        std::optional<std::string> sjis = utf8ToSjis(e.file);
        if (sjis)
          s.building.files.push_back(std::move(*sjis));
        else
          reportWindowError(std::string("Dropped file name cannot be written in Shift-JIS: ") +
                            sjisFromUtf8Lossy(e.file));
      }
      break;
    }
    case SDL_DROPCOMPLETE:
      finishBuildingDrop();
      break;
    default:
      break;
  }
  if (e.file) SDL_free(e.file);
}

void translateWindowEvent(const SDL_WindowEvent& e) {
  PumpState& s = pump();
  WindowHandle w = windowFromSdlId(e.windowID);
  if (!w) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      s.closeSeen = true;
      pushMessage(w, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      noteDrawnFrame(w);  // a desktop tells its frame late, or draws another after a style change
      pushMessage(w, WM_PAINT, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      noteWindowActivated(w, true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      noteWindowActivated(w, false);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      noteWindowShowState(w, true, false);
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      noteWindowShowState(w, false, true);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      noteWindowShowState(w, false, false);
      break;
    case SDL_WINDOWEVENT_MOVED:
      noteWindowMoved(w, e.data1, e.data2);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      noteWindowResized(w, e.data1, e.data2);
      break;
    default:
      break;
  }
}

// The held state getAsyncKeyState gives for a key.
void setKeyState(const SDL_Keysym& key, bool down) {
  PumpState& s = pump();
  if (const int vk = virtualKeyOf(key)) s.keys[vk] = down;
  if (const int sided = sidedKeyOf(key.sym)) s.keys[sided] = down;
}

// Keys let go, or found held again, without an event of their own.
void applyKeyChanges() {
  for (const KeyChange& c : takeKeyChanges()) {
    SDL_Keysym key{};
    key.scancode = c.code;
    key.sym = SDL_GetKeyFromScancode(c.code);
    setKeyState(key, c.down);
  }
}

// A release the UI kept for itself still lets the key go: a key held before a menu opened must not
// stay held for the program.
void releaseClaimedInput(const SDL_Event& e) {
  PumpState& s = pump();
  if (e.type == SDL_KEYUP) {
    setKeyState(e.key.keysym, false);
  } else if (e.type == SDL_MOUSEBUTTONUP) {
    if (e.button.button == SDL_BUTTON_LEFT) s.keys[VK_LBUTTON] = false;
    if (e.button.button == SDL_BUTTON_RIGHT) s.keys[VK_RBUTTON] = false;
    if (e.button.button == SDL_BUTTON_MIDDLE) s.keys[VK_MBUTTON] = false;
  }
}

bool windowGone(uint32_t windowId) {
  return windowId != 0 && (!SDL_GetWindowFromID(windowId) || sdlWindowIdLost(windowId));
}

// A key's repeats and release are the window's its press went to, and no other's: a key held into a
// box (or a dialog, or a window that came after the one it was pressed in) does not answer it, and
// one pressed in a box that has gone does not reach the window under it. Such a key is only held (or
// let go) for getAsyncKeyState. Its text goes with it.
void translateKeyEvent(SDL_Event& e) {
  PumpState& s = pump();
  const KeyJudgement judged = judgeKeyEvent(e.key);
  noteAltTapKey(e.key, judged);
  applyKeyChanges();
  const bool down = e.type == SDL_KEYDOWN;
  const uint32_t window = e.key.windowID;
  const bool others = judged.step == KeyStep::Away || windowGone(window) ||
                      (judged.pressedIn != 0 && judged.pressedIn != window);
  s.textOfOtherKey = down && others;
  if (others) {
    setKeyState(e.key.keysym, down && judged.step != KeyStep::Away);
    return;
  }
  if (s.rawHook && s.rawHook(e)) {
    releaseClaimedInput(e);
    return;
  }
  translateKey(e.key, judged.step == KeyStep::Repeat);
}

void translateEvent(SDL_Event& e) {
  PumpState& s = pump();
  if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
    translateKeyEvent(e);
    return;
  }
  noteAltTapEvent(e);
  if (e.type == SDL_SYSWMEVENT) {
    noteKeyWindowEvent(e);
    applyKeyChanges();
    if (const unsigned long destroyed = destroyedXWindow(e)) s.destroyedXWindows.push_back(destroyed);
    return;
  }
  if (std::exchange(s.textOfOtherKey, false) && e.type == SDL_TEXTINPUT) return;
  if (s.rawHook && s.rawHook(e)) {
    if (e.type == SDL_DROPFILE || e.type == SDL_DROPTEXT) SDL_free(e.drop.file);
    releaseClaimedInput(e);
    return;
  }
  switch (e.type) {
    case SDL_QUIT:
      // The quit SDL adds after a window's close button is not a second request to end.
      if (s.closeSeen)
        s.closeSeen = false;
      else
        pushMessage(nullptr, WM_QUIT, 0, 0);
      break;
    case SDL_WINDOWEVENT:
      translateWindowEvent(e.window);
      break;
    case SDL_MOUSEMOTION: {
      WindowHandle w = targetWindow(e.motion.windowID);
      if (!w) break;
      const Point client = surfaceToClient(w, e.motion.x, e.motion.y);
      const Point p = clientToScreen(w, client);
      setTrackedCursor(p.x, p.y);
      // As on Windows, the window under the pointer is asked for its cursor before the move; over
      // the menu strip it is told the pointer is on the menu, and no client move follows.
      const bool inStrip = e.motion.y < menuStripHeight(w);
      pushMessage(w, WM_SETCURSOR, 0, makeLParam(inStrip ? HTMENU : HTCLIENT, static_cast<int>(WM_MOUSEMOVE)));
      if (!inStrip) pushMessage(w, WM_MOUSEMOVE, mouseKeyFlags(), makeLParam(client.x, client.y));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      translateButton(e.button);
      break;
    case SDL_MOUSEWHEEL:
      translateWheel(e.wheel);
      break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPCOMPLETE:
      translateDrop(e.drop);
      break;
    case SDL_DROPTEXT:
      SDL_free(e.drop.file);
      break;
    case SDL_DISPLAYEVENT:
      for (WindowHandle w : listTopLevelWindows()) pushMessage(w, WM_DISPLAYCHANGE, 0, 0);
      break;
    default:
      break;
  }
}

// True when SDL had an event, whether or not it became a message.
bool takeSdlEvents() {
  PumpState& s = pump();
  applyPendingCursorMove();
  serviceRegistry();
  s.closeSeen = false;  // SDL adds its quit in the same batch as the close
  listenToXKeys();
  SDL_Event e;
  bool took = false;
  while (SDL_PollEvent(&e)) {
    translateEvent(e);
    took = true;
  }
  endKeyEventBatch();
  applyKeyChanges();
  // Windows another program destroyed go after the batch, before any of its messages is read: the
  // events about them that came first are dropped with their other messages.
  for (const unsigned long destroyed : std::exchange(s.destroyedXWindows, {})) loseXWindow(destroyed);
  noteDisplaysLeft();
  logDroppedXErrors();
  if (s.dropImplicit) finishBuildingDrop();
  repeatHeldControl();
  return took;
}

// A signal asks the program to end: the main thread reads a WM_QUIT whenever none waits for it, so a
// loop that takes one for its own end (a dialog's) leaves one for the loop around it. No event
// queue is needed for it (a script before its window).
void queueQuitForEndSignal() {
  if (endSignal() == 0) return;
  const std::deque<Message>& queue = pump().queue;
  if (std::none_of(queue.begin(), queue.end(), [](const Message& m) { return m.message == WM_QUIT; }))
    pushMessage(nullptr, WM_QUIT, 0, 0);
}

}  // namespace

std::string sjisFromUtf8Lossy(std::string_view utf8) {
  std::string out;
  for (unsigned char c : utf8) {
    if (c < 0x80) out.push_back(static_cast<char>(c));
    else if ((c & 0xC0) != 0x80) out.push_back('?');
  }
  return out;
}

bool peekMessage(Message& out, bool remove) {
  PumpState& s = pump();
  if (SDL_WasInit(SDL_INIT_EVENTS)) takeSdlEvents();
  queueQuitForEndSignal();
  if (s.queue.empty()) return false;
  out = s.queue.front();
  s.lastTime = out.time;
  if (remove) s.queue.pop_front();
  return true;
}

namespace {

// The two ways of taking around held messages: handOut gives each held one out once (kept set) and
// marks the queued copy; otherwise held ones are passed over untouched.
bool takeAroundHeld(Message& out, const MessageFilter& held, bool handOut, bool* kept) {
  PumpState& s = pump();
  if (SDL_WasInit(SDL_INIT_EVENTS)) takeSdlEvents();
  queueQuitForEndSignal();
  if (kept) *kept = false;
  auto waiting = [&held, handOut](const Message& m) { return (m.dispatched || !handOut) && held && held(m); };
  auto it = std::find_if_not(s.queue.begin(), s.queue.end(), waiting);
  const bool full = static_cast<size_t>(it - s.queue.begin()) >= kMaxHeldMessages;
  if (full) it = s.queue.begin();
  else if (it == s.queue.end()) return false;
  out = *it;
  s.lastTime = out.time;
  if (!full && held && held(*it)) {
    it->dispatched = true;
    if (kept) *kept = true;
    return true;
  }
  s.queue.erase(it);
  return true;
}

}  // namespace

bool takeMessageExcept(Message& out, const MessageFilter& held) { return takeAroundHeld(out, held, false, nullptr); }

bool takeMessageHandingOutHeld(Message& out, const MessageFilter& held, bool& kept) {
  return takeAroundHeld(out, held, true, &kept);
}

uint64_t markMessageQueue() {
  if (SDL_WasInit(SDL_INIT_EVENTS)) takeSdlEvents();
  return pump().nextSerial;
}

void waitForEvents(int timeoutMs) {
  if (!waitForXInput(timeoutMs)) SDL_WaitEventTimeout(nullptr, timeoutMs);
}

bool waitMessage(Message& out, int timeoutMs) {
  const uint32_t start = now();
  for (;;) {
    if (peekMessage(out, true)) return true;
    if (static_cast<int32_t>(now() - start) >= timeoutMs) return false;
    if (SDL_WasInit(SDL_INIT_EVENTS)) waitForEvents(1);
    else SDL_Delay(1);
  }
}

bool waitForInput(int timeoutMs) {
  const uint32_t start = now();
  for (;;) {
    const bool took = SDL_WasInit(SDL_INIT_EVENTS) && takeSdlEvents();
    queueQuitForEndSignal();
    if (took || !pump().queue.empty()) return true;
    int slice = kRestSliceMs;
    if (timeoutMs >= 0) {
      const int32_t left = timeoutMs - static_cast<int32_t>(now() - start);
      if (left <= 0) return false;
      slice = std::min(slice, static_cast<int>(left));
    }
    // A held Ctrl repeats by the pump's own clock.
    PumpState& s = pump();
    if (s.ctrlRepeatAt != 0 && !s.ctrlRepeatedBySdl && s.keys[VK_CONTROL])
      slice = std::clamp(static_cast<int>(static_cast<int32_t>(s.ctrlRepeatAt - now())), 1, slice);
    if (SDL_WasInit(SDL_INIT_EVENTS)) waitForEvents(slice);
    else sleepUnlessEnding(static_cast<uint32_t>(slice));
  }
}

void translateMessage(const Message&) {
  // Character messages are not used by the engine; keys carry virtual-key codes.
}

intptr_t dispatchMessage(const Message& msg) {
  if (msg.dispatched) return 0;
  return sendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

intptr_t sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!isWindow(window)) return 0;
  WindowProc proc = windowProcOf(window);
  if (!proc) return defWindowProc(window, message, wParam, lParam);
  return proc(window, message, wParam, lParam);
}

bool postMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (window && !isWindow(window)) return false;
  pushMessage(window, message, wParam, lParam);
  return true;
}

void postQuitMessage(int exitCode) { pushMessage(nullptr, WM_QUIT, static_cast<uintptr_t>(exitCode), 0); }

intptr_t defWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t) {
  switch (message) {
    case WM_CLOSE:
      destroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: showWindow(window, SW_MINIMIZE); break;
        case SC_MAXIMIZE: showWindow(window, SW_MAXIMIZE); break;
        case SC_RESTORE: showWindow(window, SW_RESTORE); break;
        case SC_CLOSE: postMessage(window, WM_CLOSE, 0, 0); break;
        default: break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == static_cast<uintptr_t>(VK_F1 + 3)) postMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);  // Alt+F4
      if (wParam == static_cast<uintptr_t>(VK_SPACE) && pump().systemMenuOpener) pump().systemMenuOpener(window);
      return 0;
    default:
      return 0;
  }
}

void setSystemMenuOpener(SystemMenuOpener opener) { pump().systemMenuOpener = opener; }

uint32_t registerWindowMessage(std::string_view name) {
  PumpState& s = pump();
  auto it = s.registered.find(name);
  if (it != s.registered.end()) return it->second;
  const uint32_t id = WM_REGISTERED_FIRST + static_cast<uint32_t>(s.registered.size());
  s.registered.emplace(std::string(name), id);
  return id;
}

void resetMessageQueue() {
  PumpState& s = pump();
  s.queue.clear();
  for (bool& k : s.keys) k = false;
  s.drops.clear();
  s.building = Drop{};
  s.dropOpen = s.dropImplicit = s.closeSeen = false;
  for (bool& b : s.pressedInStrip) b = false;
  s.ctrlRepeatAt = 0;
  s.ctrlWindow = nullptr;
  s.ctrlRepeatedBySdl = false;
  s.textOfOtherKey = false;
  forgetHeldKeys();
  forgetAltTap();
}

uint32_t getMessageTime() { return pump().lastTime; }

uint32_t getTickCount() { return now(); }

static_assert(HeldKeys().size() == SDL_NUM_SCANCODES);
HeldKeys heldKeys() { return heldKeyCodes(); }

bool keyHeldIn(WindowHandle window, const HeldKeys& except) {
  SDL_Window* sdl = getSdlWindow(window);
  return sdl && keyHeldInWindow(SDL_GetWindowID(sdl), except);
}

int16_t getAsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  return pump().keys[virtualKey] ? static_cast<int16_t>(0x8000) : 0;
}

void dragAcceptFiles(WindowHandle window, bool accept) {
  if (isWindow(window)) window->acceptDrops = accept;
}

int dragQueryFileCount(uintptr_t drop) {
  auto it = pump().drops.find(drop);
  return it == pump().drops.end() ? 0 : static_cast<int>(it->second.files.size());
}

std::optional<std::string> dragQueryFile(uintptr_t drop, int index) {
  auto it = pump().drops.find(drop);
  if (it == pump().drops.end() || index < 0 || index >= static_cast<int>(it->second.files.size()))
    return std::nullopt;
  return it->second.files[static_cast<size_t>(index)];
}

void dragFinish(uintptr_t drop) { pump().drops.erase(drop); }

void setWindowReport(ReportFunction report) { pump().report = report; }
void setWindowLog(ReportFunction log) { pump().log = log; }
bool windowLogSet() { return pump().log != nullptr; }

void logWindowError(const std::string& sjisText) {
  if (pump().log) pump().log(sjisText);
  else reportWindowError(sjisText);
}

void tellWindowEnd(const std::string& sjisText) {
  std::fprintf(stderr, "%s\n", sjisToUtf8(sjisText).c_str());
  std::fflush(stderr);
  if (pump().log) pump().log(sjisText);
}

void reportWindowError(const std::string& sjisText) {
  if (pump().report) {
    pump().report(sjisText);
    return;
  }
  std::fprintf(stderr, "%s\n", sjisToUtf8(sjisText).c_str());
}

void keepDisplayAwake() {
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_IsScreenSaverEnabled()) SDL_DisableScreenSaver();
}

int getWheelScrollLines() { return 3; }

// Inside the layer.

void setRawEventHook(RawEventHook hook) { pump().rawHook = hook; }

void forgetWindowMessages(WindowHandle window) {
  auto& q = pump().queue;
  for (auto it = q.begin(); it != q.end();)
    it = it->hwnd == window ? q.erase(it) : it + 1;
  for (auto it = pump().drops.begin(); it != pump().drops.end();)
    it = it->second.window == window ? pump().drops.erase(it) : std::next(it);
  if (pump().ctrlWindow == window) {
    pump().ctrlRepeatAt = 0;
    pump().ctrlWindow = nullptr;
  }
}

}  // namespace platform
