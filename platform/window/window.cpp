// Top-level windows on SDL2 with Windows' classes, styles, placement and show states.
#include "platform/window/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "platform/os/library.h"
#include "platform/os/text_encoding.h"
#include "platform/window/frame_placement.h"
#include "platform/window/gl_driver_threads.h"
#include "platform/window/instance_registry.h"
#include "platform/window/message_pump.h"
#include "platform/window/program_icon.h"
#include "platform/window/window_sdl.h"
#include "platform/window/x11_errors.h"
#include "platform/window/x11_gone_windows.h"
#include "platform/window/x11_windows.h"

namespace platform {
namespace {

// The frame sizes of a classic Windows desktop at 96 dpi; the layer reports them so that frame
// arithmetic above it comes out the same everywhere (the real decoration belongs to the desktop).
constexpr int kCaptionHeight = 23;
constexpr int kFixedFrame = 3;
constexpr int kSizeFrame = 4;
constexpr int kMenuHeight = 20;
// How long a switch of the display mode may take to show before the program goes on.
constexpr int kDisplaySwitchWaitMs = 1000;
// How long a window manager may take to draw a frame asked for, or to take it away.
constexpr int kFrameWaitMs = 1000;

struct WindowState {
  bool videoStarted = false;
  bool videoFailed = false;
  std::map<std::string, WindowProc, std::less<>> classes;
  std::vector<std::unique_ptr<NativeWindow>> windows;
  std::optional<MonitorInfo> testMonitor;
  // The stand-in's display mode: asked for by changeDisplayMode, in force (the monitor as it was kept
  // beside) from the exclusive full screen on, as a real display switches only there.
  std::optional<Point> testModeAsked;
  std::optional<MonitorInfo> monitorBeforeModeChange;
  WindowHandle active = nullptr;
  SDL_Window* glStandIn = nullptr;  // see makeGLCurrentAside
  FrameOverlay overlay = nullptr;
  FrameOverlayContextEnd overlayContextEnd = nullptr;
};

WindowState& state() {
  static WindowState s;
  return s;
}

bool isTopLevel(WindowHandle w) { return w->owner == nullptr; }

// A window the layer still has a record of: live, or gone (see NativeWindow::gone).
bool known(WindowHandle w) {
  if (!w) return false;
  for (auto& k : state().windows)
    if (k.get() == w) return true;
  return false;
}

// A window that may be used: not gone, on a display still there.
bool live(const NativeWindow& w) { return !w.gone && !xConnectionLost(); }

// Its procedure's answer to a message, whether or not the window may still be used (WM_DESTROY of a
// window that is gone).
intptr_t callProcedure(WindowHandle w, uint32_t message) {
  auto it = state().classes.find(w->className);
  return it == state().classes.end() ? defWindowProc(w, message, 0, 0) : it->second(w, message, 0, 0);
}

// A style the desktop draws a frame for.
bool framed(const NativeWindow* w) { return (w->style & WS_POPUP) == 0 && (w->style & WS_CAPTION) != 0; }

// Where the client area lies in the outer rectangle (frame_placement.h): the outer rectangle is
// reckoned with the classic frame; the desktop may draw another one, or none.
Point clientOffset(WindowHandle w) {
  FramePlacement p;
  p.outer = w->outer;
  p.classicFrame = getFrameExtents(w->style, w->menuHeight);
  p.strip = std::max(0, w->menuHeight);  // the frame's part of the menu, drawn in the surface
  if (w->drawnFrameKnown && framed(w)) p.drawnFrame = w->drawnFrame;
  p.shift = w->centringShift;
  if (w->centredOn && w->outer == w->centredAt) {
    p.centredOn = w->centredOn;
    w->centringShift = centringShift(p);
  }
  return clientOffsetIn(p);
}

Rect clientRectOnScreen(WindowHandle w) {
  const Rect f = getFrameExtents(w->style, w->menuHeight);
  const Point o = clientOffset(w);
  const int width = w->outer.width() - f.left - f.right, height = w->outer.height() - f.top - f.bottom;
  return Rect{w->outer.left + o.x, w->outer.top + o.y, w->outer.left + o.x + width, w->outer.top + o.y + height};
}

// The limits of the surface's size by the window's WM_GETMINMAXINFO answer; false when the procedure
// destroyed the window.
bool askSurfaceLimits(WindowHandle w, SurfaceLimits& out) {
  MinMaxInfo info;
  sendMessage(w, WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info));
  if (!isWindow(w) || !w->sdl) return false;
  const Rect f = getFrameExtents(w->style, w->menuHeight);
  const int extraW = f.left + f.right, extraH = f.top + f.bottom - std::max(0, w->menuHeight);
  if (info.minTrackSize.x > 0) out.min.x = std::max(1, info.minTrackSize.x - extraW);
  if (info.minTrackSize.y > 0) out.min.y = std::max(1, info.minTrackSize.y - extraH);
  if (info.maxTrackSize.x > 0) out.max.x = std::max(out.min.x, info.maxTrackSize.x - extraW);
  if (info.maxTrackSize.y > 0) out.max.y = std::max(out.min.y, info.maxTrackSize.y - extraH);
  return true;
}

void setSurfaceLimits(WindowHandle w, const SurfaceLimits& l) {
  // SDL refuses a maximum below the minimum in force: lower the minimum first.
  SDL_SetWindowMinimumSize(w->sdl, 1, 1);
  SDL_SetWindowMaximumSize(w->sdl, l.max.x, l.max.y);
  SDL_SetWindowMinimumSize(w->sdl, l.min.x, l.min.y);
}

// Gives the desktop the limits of a user's resize from the window's WM_GETMINMAXINFO answer,
// widened to hold the surface's current and coming size so that SDL never clamps a size the
// program sets (a clamped size would come back as if the user had made it).
void applySizeLimits(WindowHandle w, int width, int height) {
  SurfaceLimits l;
  if (!askSurfaceLimits(w, l)) return;
  int nowW = width, nowH = height;
  SDL_GetWindowSize(w->sdl, &nowW, &nowH);
  l.min = Point{std::max(1, std::min({l.min.x, width, nowW})), std::max(1, std::min({l.min.y, height, nowH}))};
  l.max = Point{std::max({l.max.x, width, nowW, l.min.x}), std::max({l.max.y, height, nowH, l.min.y})};
  setSurfaceLimits(w, l);
}

// SDL takes a size it asked the desktop for as the window's, also when a window manager refused it
// (a maximised window keeps its size): it then draws and maps the pointer for a surface that is not
// there. The size the X server has is given to SDL, as a resize by the desktop.
void followRealSize(WindowHandle w) {
  OwnWindowState real;
  if (!w->sdl || !readOwnWindow(xWindowOf(w->sdl), real) || real.width <= 0 || real.height <= 0) return;
  int sdlW = 0, sdlH = 0;
  SDL_GetWindowSize(w->sdl, &sdlW, &sdlH);
  if (sdlW == real.width && sdlH == real.height) return;
  applySizeLimits(w, real.width, real.height);
  if (isWindow(w)) SDL_SetWindowSize(w->sdl, real.width, real.height);
}

// The window with the frame drawn around it is larger than the work area of its monitor.
bool overrunsWorkArea(WindowHandle w, const OwnWindowState& real) {
  SDL_Rect usable;
  const int display = std::max(0, SDL_GetWindowDisplayIndex(w->sdl));
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) return false;
  const Rect& f = real.frame;
  return f.left + real.width + f.right > usable.w || f.top + real.height + f.bottom > usable.h;
}

// Maximised by the window manager, which places and sizes it. Once it has left the full screen with
// its frame back: maximised again when the manager forgot it (no window manager maximises a popup of
// a fixed size), or anew when it does not fit the work area with that frame (fluxbox kept the size it
// had without one). Judged once the manager has taken the full screen off: a busy manager still
// showed the full screen's size, and the window was un-maximised and maximised again, fluxbox
// doing each one way and then the other, before it came back.
void keepMaximised(WindowHandle w) {
  // Otherwise the window manager keeps it so, or is restoring it: nothing is asked.
  if (!std::exchange(w->maximizeAfterFullScreen, false)) return;
  const unsigned long x = xWindowOf(w->sdl);
  waitForOwnWindow(x, OwnWindowStateKind::FullScreen, false, kFrameWaitMs);
  OwnWindowState now;
  if (!readOwnWindow(x, now)) {
    SDL_MaximizeWindow(w->sdl);  // SDL asks nothing while it still thinks it maximised
    return;
  }
  if (now.maximized && !overrunsWorkArea(w, now)) return;
  if (now.maximized) {
    askOwnWindowState(x, OwnWindowStateKind::Maximized, false);
    waitForOwnWindow(x, OwnWindowStateKind::Maximized, false, kFrameWaitMs);
  }
  // Maximised within the limits it was maximised with.
  SurfaceLimits limits;
  if (!askSurfaceLimits(w, limits)) return;
  setSurfaceLimits(w, limits);
  if (!isWindow(w)) return;
  askOwnWindowState(x, OwnWindowStateKind::Maximized, true);
  waitForOwnWindow(x, OwnWindowStateKind::Maximized, true, kFrameWaitMs);
  followRealSize(w);
}

// Puts the SDL window where the outer rectangle says. SDL places and sizes the window's surface:
// the menu strip (when there is one) and below it the client area.
void placeSdlWindow(WindowHandle w) {
  if (!w->sdl || w->fullScreen != FullScreen::Off) return;
  const Rect c = clientRectOnScreen(w);
  const int strip = std::max(0, w->menuHeight);
  const int width = std::max(1, c.width()), height = std::max(1, c.height() + strip);
  // A maximised window is the window manager's to place and size.
  if (w->maximized && !w->minimized && w->visible && windowManagerRuns()) {
    if (framed(w)) keepMaximised(w);
    return;
  }
  applySizeLimits(w, width, height);
  if (!isWindow(w)) return;
  SDL_SetWindowSize(w->sdl, width, height);
  SDL_SetWindowPosition(w->sdl, c.left, c.top - strip);
}

// The frame the desktop draws around the window's surface as SDL last heard of it; false when SDL
// does not say.
bool readDrawnFrame(WindowHandle w) {
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(w->sdl, &top, &left, &bottom, &right) != 0) return false;  // not told here
  const Rect drawn{left, top, right, bottom};
  if (w->drawnFrameKnown && w->drawnFrame == drawn) return false;
  w->drawnFrameKnown = true;
  w->drawnFrame = drawn;
  return true;
}

// After the window asked the desktop for a frame or for none: until a window manager has drawn it so
// and SDL has heard of it. SDL places a window by the frame it last heard of, and a window manager
// takes a place asked for as the place of the frame's corner: placed with the frame of the full
// screen (none), the window would land off by its frame.
void followDrawnFrame(WindowHandle w, bool withFrame) {
  if (!w->visible || w->drawnOverOwner || w->minimized) return;
  Rect told;
  if (!waitForDrawnFrame(xWindowOf(w->sdl), withFrame, kFrameWaitMs, told)) return;
  const uint64_t deadline = SDL_GetTicks64() + kFrameWaitMs;
  for (;;) {
    SDL_PumpEvents();  // SDL reads the frame from the window manager's note of it among the events
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(w->sdl, &top, &left, &bottom, &right);
    if (Rect{left, top, right, bottom} == told || SDL_GetTicks64() >= deadline) break;
    SDL_Delay(5);
  }
  readDrawnFrame(w);
}

// A window back from the full screen that the window manager still marks full screen (metacity
// takes a window without a frame whose fixed size is the screen's for one) is asked out of it again,
// now that it has its frame.
void leaveFullScreenState(WindowHandle w) {
  const unsigned long x = xWindowOf(w->sdl);
  OwnWindowState now;
  if (w->fullScreen != FullScreen::Off || !readOwnWindow(x, now) || !now.fullScreen) return;
  askOwnWindowState(x, OwnWindowStateKind::FullScreen, false);
  waitForOwnWindow(x, OwnWindowStateKind::FullScreen, false, kFrameWaitMs);
}

void applyStyleToSdl(WindowHandle w) {
  if (!w->sdl) return;
  const bool frame = framed(w);
  // A maximised window keeps its frame when it takes the full screen's style: a window manager
  // maximises it again with that frame when the full screen ends (one that took it away keeps the
  // size the window had without it, or takes it for a full screen).
  if (!frame && w->maximized && !w->minimized && w->visible && windowManagerRuns()) return;
  const bool wasFramed = (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_BORDERLESS) == 0;
  SDL_SetWindowBordered(w->sdl, frame ? SDL_TRUE : SDL_FALSE);
  if (frame && !wasFramed && w->visible) leaveFullScreenState(w);
  // Before anything more moves it (a change of the resizable frame moves it again).
  if (frame != wasFramed) followDrawnFrame(w, frame);
  SDL_SetWindowResizable(w->sdl, (w->style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
}

void raiseLocalCopy(const std::string& className) {
  if (WindowHandle w = findWindow(className)) {
    if (isIconic(w)) showWindow(w, SW_RESTORE);
    setForegroundWindow(w);
  }
}

bool classStillUsed(const std::string& className, WindowHandle except) {
  for (auto& w : state().windows)
    if (w.get() != except && !w->gone && isTopLevel(w.get()) && w->className == className) return true;
  return false;
}

bool getDisplayInfo(int display, MonitorInfo& out) {
  SDL_Rect bounds, usable;
  if (SDL_GetDisplayBounds(display, &bounds) != 0) return false;
  // The work area is a window manager's note on the root, which one that has gone leaves as it was.
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || !windowManagerRuns()) usable = bounds;
  out.monitor = Rect{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
  out.work = Rect{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
  SDL_DisplayMode mode{};
  out.refreshRate = SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
  out.primary = display == 0;
  out.display = display;
  return true;
}

constexpr int kDisplayAttempts = 5;

// A value of the environment as it may be shown on a console: printable ASCII only, kept short.
std::string shownValue(const char* value) {
  std::string out;
  for (const char* c = value; *c && out.size() < 64; ++c) out += (*c >= 0x20 && *c < 0x7F) ? *c : '?';
  return out;
}

// Why no window can be opened, naming the displays the environment asked for (UTF-8).
std::string noDisplayText() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool hasX11 = x11 && *x11, hasWayland = wayland && *wayland;
  std::string text = sjisToUtf8("ディスプレイを開けません: ");
  if (!hasX11 && !hasWayland) return text + sjisToUtf8("DISPLAY も WAYLAND_DISPLAY も設定されていません");
  if (hasX11 && hasWayland)
    return text + "DISPLAY=" + shownValue(x11) + sjisToUtf8(" にも ") + "WAYLAND_DISPLAY=" + shownValue(wayland) +
           sjisToUtf8(" にも接続できません");
  if (hasX11) return text + "DISPLAY=" + shownValue(x11) + sjisToUtf8(" の X サーバーに接続できません");
  return text + "WAYLAND_DISPLAY=" + shownValue(wayland) + sjisToUtf8(" に接続できません");
}

// No display: said once, on the console, where the user who started the program looks (a box
// cannot open without a display, and its fallbacks would only add warnings of their own).
bool failVideo() {
  std::fprintf(stderr, "%s\n", noDisplayText().c_str());
  std::fflush(stderr);
  state().videoFailed = true;
  return false;
}

// SDL falls back to drivers that show nothing: without a display a window must not open unseen.
// A driver asked for by name (headless runs, tests) is taken as it is.
bool onADisplay() {
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (asked && *asked) return true;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  for (const char* unseen : {"offscreen", "dummy", "evdev"})
    if (std::strcmp(driver, unseen) == 0) return false;
  return true;
}

// The stand-in monitor switched to the mode asked for, the monitor as it was kept to give back.
void applyTestMode() {
  WindowState& s = state();
  if (!s.testMonitor || !s.testModeAsked) return;
  if (!s.monitorBeforeModeChange) s.monitorBeforeModeChange = s.testMonitor;
  s.testMonitor->monitor.right = s.testMonitor->monitor.left + s.testModeAsked->x;
  s.testMonitor->monitor.bottom = s.testMonitor->monitor.top + s.testModeAsked->y;
  s.testMonitor->work = s.testMonitor->monitor;
}

void restoreTestMode() {
  WindowState& s = state();
  if (!s.testMonitor || !s.monitorBeforeModeChange) return;
  s.testMonitor = s.monitorBeforeModeChange;
  s.monitorBeforeModeChange.reset();
}

// After SDL switched the display (on its own connection), until the X server and a window manager
// show the display's new size, so that what is placed next is placed on the new display (or at
// most a second). The stand-in switches at once.
void waitForDisplaySwitch(WindowHandle w) {
  if (state().testMonitor || !w->sdl) return;
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(w->sdl)), &bounds) != 0) return;
  waitForScreenSize(bounds.w, bounds.h, SDL_GetNumVideoDisplays() == 1, kDisplaySwitchWaitMs);
}

// SDL switches the display to a window's mode while the window is shown in exclusive full screen,
// and gives the desktop its mode back when it leaves that, hides or is minimised.
void followDisplayMode(WindowHandle w) {
  const bool holds = w->fullScreen == FullScreen::Exclusive && w->visible && !w->minimized;
  if (holds == w->holdsDisplayMode) return;
  w->holdsDisplayMode = holds;
  w->displayLeftTold = false;
  if (holds)
    applyTestMode();
  else
    restoreTestMode();
  waitForDisplaySwitch(w);
}

// A window that held the display's mode has gone without SDL hearing that it left it (under a window
// manager's frame SDL takes no word of its unmap): the desktop gets its mode back now, before the
// windows the mode moved are put back on it. What SDL asks the server about the window meanwhile is
// refused, and the refusals are left out of the log.
void giveDisplayModeBack(WindowHandle w) {
  if (!w->holdsDisplayMode || !w->sdl) return;
  SDL_SetWindowFullscreen(w->sdl, 0);
  w->fullScreen = FullScreen::Off;
  followDisplayMode(w);
}

// SDL has one text input for the whole program: on unless the window with the focus closed its
// input method's status.
void followTextInput() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  const WindowHandle focused = state().active;
  const bool wanted = !(isWindow(focused) && focused->inputMethodClosed);
  if (wanted == (SDL_IsTextInputActive() == SDL_TRUE)) return;
  if (wanted)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

}  // namespace

bool initVideo() {
  WindowState& s = state();
  if (s.videoStarted) return true;
  if (s.videoFailed) return false;  // the display does not come later; the reason was given
  // The close button is the script's business (a close request); SDL must not add a quit of its own.
  SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // A click that gives a window the focus also acts, as on Windows: SDL drops a press read within
  // 10 ms of the focus coming, and a busy program reads the two together (a box clicked at once).
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  guardXErrorsBeforeVideo();
  // A display that is there may still refuse a connection now and then (a busy X server), and SDL
  // then falls back as if there were none: a few more tries before giving up.
  for (int attempt = 1;; ++attempt) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return failVideo();
    if (onADisplay()) break;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (attempt == kDisplayAttempts) return failVideo();
    SDL_Delay(100);
  }
  // SDL has put its X error handler in, which lets Xlib end the process: ours replace it.
  guardXErrors();
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
  SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
  setRaiseHandler(&raiseLocalCopy);
  s.videoStarted = true;
  return true;
}

bool videoStarted() { return state().videoStarted; }

bool videoFailed() { return state().videoFailed; }

void shutdownVideo() {
  WindowState& s = state();
  for (;;) {
    auto last = std::find_if(s.windows.rbegin(), s.windows.rend(), [](const auto& w) { return !w->gone; });
    if (last == s.windows.rend()) break;
    destroyWindow(last->get());
  }
  // What is left are the SDL windows of windows gone, kept for whoever still named them. SDL asks the
  // server to destroy each again: refused, and dropped without a note, once the server has answered.
  if (!xConnectionLost()) {
    for (auto& w : s.windows)
      if (w->sdl) destroyGoneSdlWindow(w->sdl);
    if (s.glStandIn) SDL_DestroyWindow(s.glStandIn);
  }
  s.glStandIn = nullptr;
  s.windows.clear();
  settleXRequests();
  s.classes.clear();
  s.active = nullptr;
  resetMessageQueue();
  closeOtherProgramWindows();
  forgetXConnection();
  // After a lost display SDL's close would ask the dead server once more on a connection of its
  // own, which Xlib answers by ending the process: the process's end closes them instead.
  if (s.videoStarted && !xConnectionLost()) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  s.videoStarted = false;
}

bool registerWindowClass(std::string_view className, WindowProc proc) {
  if (!proc) return false;
  auto [it, added] = state().classes.emplace(std::string(className), proc);
  return added;
}

bool unregisterWindowClass(std::string_view className) {
  auto& classes = state().classes;
  auto it = classes.find(className);
  if (it == classes.end()) return false;
  classes.erase(it);
  return true;
}

WindowHandle createWindow(const WindowDesc& desc) {
  WindowState& s = state();
  if (!initVideo()) return nullptr;
  if (s.classes.find(desc.className) == s.classes.end()) return nullptr;
  if (desc.owner && !isWindow(desc.owner)) return nullptr;

  auto w = std::make_unique<NativeWindow>();
  w->className = desc.className;
  w->title = desc.title;
  w->style = desc.style;
  w->owner = desc.owner;
  w->outer = Rect{desc.x, desc.y, desc.x + std::max(0, desc.width), desc.y + std::max(0, desc.height)};

  uint32_t flags = SDL_WINDOW_HIDDEN;
  if (desc.openGL) {
    keepGLLibraryLoaded();
    flags |= SDL_WINDOW_OPENGL;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, desc.alphaBits);
  }
  if (desc.owner) flags |= SDL_WINDOW_SKIP_TASKBAR;
  const Rect c = clientRectOnScreen(w.get());
  const std::string utf8Title = sjisToUtf8(desc.title);
  w->sdl = SDL_CreateWindow(utf8Title.c_str(), c.left, c.top, std::max(1, c.width()),
                            std::max(1, c.height()), flags);
  if (!w->sdl) {
    // Each caller tells the failure in the program's own words (or shows its box another way): the
    // library's English text is for the log.
    logWindowError(std::string("SDL_CreateWindow ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetWindowData(w->sdl, "engine.window", w.get());
  w->answeredWhenGone = desc.answeredWhenGone;
  giveProgramIcon(w->sdl);
  noteXConnection(w->sdl);
  applyStyleToSdl(w.get());
  WindowHandle handle = w.get();
  s.windows.push_back(std::move(w));
  if (isTopLevel(handle)) claimClass(handle->className);
  if (desc.style & WS_VISIBLE) showWindow(handle, SW_SHOW);
  sendMessage(handle, WM_CREATE, 0, 0);
  return handle;
}

namespace {

// Destroys the windows the window owns, as on Windows (before the window).
void destroyOwnedWindows(WindowHandle window) {
  WindowState& s = state();
  for (;;) {
    auto it = std::find_if(s.windows.begin(), s.windows.end(),
                           [&](const auto& w) { return w->owner == window && !w->gone; });
    if (it == s.windows.end()) break;
    destroyWindow(it->get());
  }
}

// What a window's end leaves the layer to forget: the keyboard, its messages, its class's claim.
void forgetWindow(WindowHandle window) {
  WindowState& s = state();
  if (s.active == window) {
    s.active = nullptr;
    followTextInput();
  }
  // SDL gives the desktop its mode back with the window.
  if (window->holdsDisplayMode) restoreTestMode();
  forgetWindowMessages(window);
  if (isTopLevel(window) && !classStillUsed(window->className, window)) releaseClass(window->className);
}

bool present(WindowHandle w) { return known(w) && !w->gone; }

// SDL's destruction waits for the server's word that the window was unmapped, which never comes of a
// window another program destroyed before SDL looks at it: one found gone is destroyed as such.
void destroySdlWindow(SDL_Window* sdl) {
  if (!xWindowDestroyedNow(sdl)) {
    SDL_DestroyWindow(sdl);
    return;
  }
  noteXWindowGone(xWindowOf(sdl));
  destroyGoneSdlWindow(sdl);
}

}  // namespace

void destroyWindow(WindowHandle window) {
  WindowState& s = state();
  if (!known(window)) return;
  // Also those of a window another program took away, kept until the program's own end.
  destroyOwnedWindows(window);
  // Also after a lost display, when no window may be used: the program's own end still runs.
  if (!present(window)) return;
  callProcedure(window, WM_DESTROY);
  if (!present(window)) return;  // the procedure destroyed it already
  forgetWindow(window);
  // SDL's destruction would wait for the server's answer to its unmap, which a lost server never
  // gives: the process's end takes the window with it.
  if (window->sdl && !xConnectionLost()) destroySdlWindow(window->sdl);
  s.windows.erase(std::find_if(s.windows.begin(), s.windows.end(),
                               [&](const auto& w) { return w.get() == window; }));
}

bool isWindow(WindowHandle window) { return known(window) && live(*window); }

namespace {

// The hidden window makeGLCurrentAside makes contexts current on, made at its first need; null when
// it cannot be made.
SDL_Window* glStandIn() {
  WindowState& s = state();
  if (!s.glStandIn) s.glStandIn = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  return s.glStandIn;
}

}  // namespace

void makeGLCurrentAside(SDL_GLContext context) {
  // Without the display nothing is asked of the driver any more: whatever is current stays.
  if (xConnectionLost()) return;
  SDL_Window* standIn = context ? glStandIn() : nullptr;
  if (!standIn || SDL_GL_MakeCurrent(standIn, context) != 0) SDL_GL_MakeCurrent(nullptr, nullptr);
}

// Another program destroyed it: as destroyWindow, but nothing is asked of the server about it, nor
// drawn into it, any more.
void loseXWindow(unsigned long xWindow) {
  WindowState& s = state();
  // A look that failed with the connection tells of the display's loss, which ends the program anyway.
  if (xConnectionLost()) return;
  auto it = std::find_if(s.windows.begin(), s.windows.end(),
                         [&](const auto& w) { return !w->gone && w->sdl && xWindowOf(w->sdl) == xWindow; });
  if (it == s.windows.end()) return;  // one of ours destroyed by us
  WindowHandle window = it->get();
  noteXWindowGone(xWindow);
  giveDisplayModeBack(window);
  // No GL context may stay current on the drawable: the next draw would ask the server for its size.
  if (SDL_GL_GetCurrentWindow() == window->sdl) makeGLCurrentAside(SDL_GL_GetCurrentContext());
  const bool endsProgram = isTopLevel(window) && !window->answeredWhenGone;
  window->gone = true;
  forgetWindow(window);
  if (endsProgram) {
    tellWindowEnd("ウィンドウが他のプログラムに閉じられました (" + window->title + "): 終了します");
    endForLostWindow();
  } else {
    // As at any destruction, the windows it owns go first. Those of a program that ends stay until
    // its own end, which writes what the run keeps before any window is torn down.
    destroyOwnedWindows(window);
  }
  callProcedure(window, WM_DESTROY);
}

bool sdlWindowStillThere(SDL_Window* window) {
  if (sdlWindowGone(window)) return false;
  if (!xWindowDestroyedNow(window)) return true;
  loseXWindow(xWindowOf(window));
  return false;
}

SDL_GLContext createSdlGLContext(SDL_Window* window) {
  if (sdlWindowGone(window)) return nullptr;
  bool gone = false;
  SDL_GLContext context = createGLContextHoldingWindow(window, gone);
  if (gone) loseXWindow(xWindowOf(window));
  return context;
}

bool sdlWindowIdLost(uint32_t windowId) {
  for (auto& w : state().windows)
    if (w->gone && w->sdl && SDL_GetWindowID(w->sdl) == windowId) return true;
  return false;
}

bool sdlWindowGone(SDL_Window* window) {
  if (xConnectionLost()) return true;
  for (auto& w : state().windows)
    if (w->sdl == window) return w->gone;
  return false;
}

void restoreGLCurrent(SDL_Window* window, SDL_GLContext context) {
  if (context && window && sdlWindowGone(window)) makeGLCurrentAside(context);
  else SDL_GL_MakeCurrent(window, context);
}

WindowHandle findWindow(std::string_view className) {
  for (auto& w : state().windows)
    if (live(*w) && isTopLevel(w.get()) && w->className == className) return w.get();
  for (auto& w : state().windows)
    if (live(*w) && w->className == className) return w.get();
  return nullptr;
}

bool bringClassToFront(std::string_view className) {
  if (findWindow(className)) {
    raiseLocalCopy(std::string(className));
    return true;
  }
  return contactOtherCopy(className, true);
}

std::string getClassName(WindowHandle window) { return isWindow(window) ? window->className : ""; }

std::vector<WindowHandle> listAllWindows() {
  std::vector<WindowHandle> out;
  for (auto& w : state().windows)
    if (live(*w)) out.push_back(w.get());
  return out;
}

std::vector<WindowHandle> listTopLevelWindows() {
  std::vector<WindowHandle> out;
  for (auto& w : state().windows)
    if (live(*w) && isTopLevel(w.get())) out.push_back(w.get());
  return out;
}

WindowHandle getOwner(WindowHandle window) { return isWindow(window) ? window->owner : nullptr; }

bool setWindowTitle(WindowHandle window, std::string_view sjisTitle) {
  if (!isWindow(window)) return false;
  window->title = std::string(sjisTitle);
  SDL_SetWindowTitle(window->sdl, sjisToUtf8(sjisTitle).c_str());
  return true;
}

std::string getWindowTitle(WindowHandle window) { return isWindow(window) ? window->title : ""; }

void setWindowStyle(WindowHandle window, uint32_t style) {
  if (!isWindow(window)) return;
  // The outer rectangle stays; the client area changes with the frame, as on Windows.
  window->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  applyStyleToSdl(window);
  placeSdlWindow(window);
}

uint32_t getWindowStyle(WindowHandle window) {
  if (!isWindow(window)) return 0;
  uint32_t style = window->style;
  if (window->visible) style |= WS_VISIBLE;
  if (window->minimized) style |= WS_MINIMIZE;
  if (window->maximized) style |= WS_MAXIMIZE;
  return style;
}

void setWindowMenuHeight(WindowHandle window, int height) {
  if (!isWindow(window)) return;
  window->menuHeight = std::max(0, height);
  placeSdlWindow(window);
}

int getWindowMenuHeight(WindowHandle window) { return isWindow(window) ? window->menuHeight : 0; }

void setWindowPos(WindowHandle window, ZOrder z, int x, int y, int width, int height, uint32_t flags) {
  if (!isWindow(window)) return;
  if (!(flags & SWP_NOSENDCHANGING) && (flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
    WindowPos pos{window, x, y, width, height, flags};
    if (flags & SWP_NOMOVE) {
      pos.x = window->outer.left;
      pos.y = window->outer.top;
    }
    if (flags & SWP_NOSIZE) {
      pos.cx = window->outer.width();
      pos.cy = window->outer.height();
    }
    sendMessage(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<intptr_t>(&pos));
    if (!isWindow(window)) return;
    x = pos.x;
    y = pos.y;
    width = pos.cx;
    height = pos.cy;
  }
  Rect r = window->outer;
  if (!(flags & SWP_NOMOVE)) {
    r.right = x + r.width();
    r.bottom = y + r.height();
    r.left = x;
    r.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(0, width);
    r.bottom = r.top + std::max(0, height);
  }
  window->outer = r;
  if (!(flags & SWP_NOZORDER)) {
    if (z == ZOrder::TopMost) window->topMost = true;
    if (z == ZOrder::NoTopMost) window->topMost = false;
    if (window->sdl && z != ZOrder::Keep) {
      SDL_SetWindowAlwaysOnTop(window->sdl, window->topMost ? SDL_TRUE : SDL_FALSE);
      if (!(flags & SWP_NOACTIVATE)) SDL_RaiseWindow(window->sdl);
    }
  }
  placeSdlWindow(window);
  if (flags & SWP_SHOWWINDOW) showWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNOACTIVATE : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) showWindow(window, SW_HIDE);
}

Rect getWindowRect(WindowHandle window) { return isWindow(window) ? window->outer : Rect{}; }

void keepWindowCentred(WindowHandle window, const Rect& area) {
  if (!isWindow(window)) return;
  const Rect& r = window->outer;
  window->centredOn.reset();
  if (r == centredOuter(area, r.width(), r.height())) {
    window->centredOn = area;
    window->centredAt = r;
  }
  placeSdlWindow(window);
}

Rect getClientRect(WindowHandle window) {
  if (!isWindow(window)) return Rect{};
  const Rect c = clientRectOnScreen(window);
  return Rect{0, 0, std::max(0, c.width()), std::max(0, c.height())};
}

Point clientToScreen(WindowHandle window, Point p) {
  if (!isWindow(window)) return p;
  const Rect c = clientRectOnScreen(window);
  return Point{p.x + c.left, p.y + c.top};
}

Point screenToClient(WindowHandle window, Point p) {
  if (!isWindow(window)) return p;
  const Rect c = clientRectOnScreen(window);
  return Point{p.x - c.left, p.y - c.top};
}

Rect getFrameExtents(uint32_t style, int menuHeight) {
  Rect f;
  if (!(style & WS_POPUP)) {
    int side = 0;
    if (style & WS_THICKFRAME) side = kSizeFrame;
    else if ((style & WS_CAPTION) != 0) side = kFixedFrame;
    f = Rect{side, side, side, side};
    if ((style & WS_CAPTION) == WS_CAPTION) f.top += kCaptionHeight;
  }
  f.top += std::max(0, menuHeight);
  return f;
}

int getSystemMetric(int id) {
  switch (id) {
    case SM_CXSCREEN: return getPrimaryScreenSize().x;
    case SM_CYSCREEN: return getPrimaryScreenSize().y;
    case SM_CYCAPTION: return kCaptionHeight;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME: return kFixedFrame;
    case SM_CXSIZEFRAME:
    case SM_CYSIZEFRAME: return kSizeFrame;
    case SM_CYMENU: return kMenuHeight;
    default: return 0;
  }
}

namespace {

// SDL's show and restore wait for the server's word that the window was mapped, which never comes of a
// window destroyed meanwhile (nor of one a window manager was asked to map and never could): the
// window is mapped first by a wait that looks for its loss, and SDL finds that word waiting.
void showSdlWindowAs(SDL_Window* sdl, void (*call)(SDL_Window*)) {
  if (!mapXWindow(sdl)) {
    loseXWindow(xWindowOf(sdl));
    return;
  }
  callWithMapNoticeQueued(sdl, call);
}

void showSdlWindow(SDL_Window* sdl) {
  // SDL leaves a window it takes for shown as it is.
  if (!(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN)) showSdlWindowAs(sdl, &SDL_ShowWindow);
}

void restoreSdlWindow(SDL_Window* sdl) {
  if (!sdlWindowGone(sdl)) showSdlWindowAs(sdl, &SDL_RestoreWindow);
}

void applyShowCommand(WindowHandle window, int command) {
  if (!isWindow(window)) return;
  if (window->drawnOverOwner) {
    const bool show = command != SW_HIDE;  // minimising or maximising a drawn strip means nothing
    if (window->visible != show && window->owner) invalidateWindow(window->owner, false);
    window->visible = show;
    return;
  }
  SDL_Window* sdl = window->sdl;
  // SDL waits for the server to tell that a window was shown or hidden, which it never tells of a
  // window destroyed meanwhile: a loss not read yet is asked for first.
  if (!sdlWindowStillThere(sdl)) return;
  switch (command) {
    case SW_HIDE:
      window->visible = false;
      SDL_HideWindow(sdl);
      if (state().active == window) noteWindowActivated(window, false);
      return;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      window->visible = true;
      showSdlWindow(sdl);
      SDL_MinimizeWindow(sdl);
      noteWindowShowState(window, true, false);
      if (state().active == window) noteWindowActivated(window, false);
      return;
    case SW_MAXIMIZE:
      window->visible = true;
      showSdlWindow(sdl);
      SDL_MaximizeWindow(sdl);
      noteWindowShowState(window, false, true);
      noteWindowActivated(window, true);
      return;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      window->visible = true;
      showSdlWindow(sdl);
      if (window->minimized || window->maximized) restoreSdlWindow(sdl);
      // A window minimised from maximised comes back maximised, as on Windows.
      if (window->minimized && command == SW_RESTORE && window->maximized)
        noteWindowShowState(window, false, true);
      else
        noteWindowShowState(window, false, false);
      noteWindowActivated(window, true);
      return;
    case SW_SHOWNOACTIVATE:
      window->visible = true;
      showSdlWindow(sdl);
      noteDrawnFrame(window);
      return;
    case SW_SHOW:
    default:
      window->visible = true;
      showSdlWindow(sdl);
      noteDrawnFrame(window);
      if (!window->minimized) noteWindowActivated(window, true);
      return;
  }
}

}  // namespace

void showWindow(WindowHandle window, int command) {
  applyShowCommand(window, command);
  if (isWindow(window)) followDisplayMode(window);
}

bool isIconic(WindowHandle window) { return isWindow(window) && window->minimized; }
bool isZoomed(WindowHandle window) { return isWindow(window) && window->maximized && !window->minimized; }
bool isWindowVisible(WindowHandle window) { return isWindow(window) && window->visible; }
bool isTopMost(WindowHandle window) { return isWindow(window) && window->topMost; }

void setWindowDrawnOverOwner(WindowHandle window, bool on) {
  if (!isWindow(window) || window->drawnOverOwner == on) return;
  // SDL's hide waits for the server's word of the unmap, never sent for a window destroyed before.
  if (on && window->sdl && sdlWindowStillThere(window->sdl)) SDL_HideWindow(window->sdl);
  window->drawnOverOwner = on;
}

void setForegroundWindow(WindowHandle window) {
  if (!isWindow(window)) return;
  if (window->sdl) SDL_RaiseWindow(window->sdl);
  noteWindowActivated(window, true);
}

WindowHandle getActiveWindow() {
  WindowHandle a = state().active;
  return isWindow(a) ? a : nullptr;
}

void invalidateWindow(WindowHandle window, bool erase) {
  if (!isWindow(window)) return;
  if (erase) postMessage(window, WM_ERASEBKGND, 0, 0);
  postMessage(window, WM_PAINT, 0, 0);
}

namespace {

// Leaving the full screen, a maximised window asks the window manager to maximise it again with it
// (SDL asks so for a window it takes for maximised), within the limits it was maximised with: SDL
// keeps them without sending them while the window is in full screen.
void askToStayMaximised(WindowHandle w) {
  if (!windowManagerRuns()) return;
  const SurfaceLimits& kept = w->limitsBeforeFullScreen;
  setSurfaceLimits(w, kept);
  limitOwnWindowSize(xWindowOf(w->sdl), kept.min, kept.max);
  SDL_MaximizeWindow(w->sdl);
}

}  // namespace

bool setWindowFullScreen(WindowHandle window, FullScreen mode) {
  if (!isWindow(window)) return false;
  uint32_t flags = 0;
  if (mode == FullScreen::Desktop) flags = SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (mode == FullScreen::Exclusive) flags = SDL_WINDOW_FULLSCREEN;
  if (mode != FullScreen::Off && window->fullScreen == FullScreen::Off) {
    // A full screen is the monitor's size, whatever the window's limits say.
    SurfaceLimits& kept = window->limitsBeforeFullScreen;
    SDL_GetWindowMinimumSize(window->sdl, &kept.min.x, &kept.min.y);
    SDL_GetWindowMaximumSize(window->sdl, &kept.max.x, &kept.max.y);
    setSurfaceLimits(window, SurfaceLimits{});
  }
  if (mode == FullScreen::Off && window->fullScreen != FullScreen::Off && window->maximized) askToStayMaximised(window);
  if (SDL_SetWindowFullscreen(window->sdl, flags) != 0) {
    reportWindowError(std::string("SDL_SetWindowFullscreen ") + SDL_GetError());
    return false;
  }
  if (mode == FullScreen::Off && window->fullScreen != FullScreen::Off) {
    window->maximizeAfterFullScreen = window->maximized;
    dropOwnFullScreenMark(xWindowOf(window->sdl));
  }
  window->fullScreen = mode;
  followDisplayMode(window);
  if (mode == FullScreen::Off) placeSdlWindow(window);
  return true;
}

FullScreen getWindowFullScreen(WindowHandle window) {
  return isWindow(window) ? window->fullScreen : FullScreen::Off;
}

bool changeDisplayMode(WindowHandle window, int width, int height, bool testOnly) {
  WindowState& s = state();
  if (s.testMonitor) {
    if (testOnly) return true;
    s.testModeAsked = Point{width, height};
    // A window that holds the display's mode takes its new one at once; with no window of ours the
    // display stands for one another program switched.
    if (!isWindow(window) || window->holdsDisplayMode) applyTestMode();
    return true;
  }
  int display = (isWindow(window) && window->sdl) ? SDL_GetWindowDisplayIndex(window->sdl) : 0;
  if (display < 0) display = 0;
  SDL_DisplayMode want{};
  want.w = width;
  want.h = height;
  SDL_DisplayMode got{};
  if (!SDL_GetClosestDisplayMode(display, &want, &got)) return false;
  // Only the size asked for is a change of the display; a larger mode would leave the window in its
  // corner all the same.
  if (got.w != width || got.h != height) return false;
  if (testOnly) return true;
  if (!isWindow(window) || !window->sdl) return false;
  // SDL keeps the mode with the window and switches the display at its exclusive full screen.
  return SDL_SetWindowDisplayMode(window->sdl, &got) == 0;
}

void setInputMethodStatus(WindowHandle window, bool open) {
  if (!isWindow(window)) return;
  window->inputMethodClosed = !open;
  followTextInput();
}

void restoreDisplayMode(WindowHandle window) {
  // SDL gives the desktop its mode back as soon as no window is in exclusive full screen.
  if (isWindow(window) && window->fullScreen == FullScreen::Exclusive) setWindowFullScreen(window, FullScreen::Off);
  restoreTestMode();  // also when no window of ours held it
}

// A test's stand-in monitor, when one is set: every window and rectangle is on it.
static bool takeTestMonitor(MonitorInfo& out) {
  if (!state().testMonitor) return false;
  out = *state().testMonitor;
  return true;
}

bool getMonitorInfo(WindowHandle window, MonitorInfo& out) {
  if (takeTestMonitor(out)) return true;
  if (!initVideo()) return false;
  int display = 0;
  if (isWindow(window) && window->sdl) display = std::max(0, SDL_GetWindowDisplayIndex(window->sdl));
  return getDisplayInfo(display, out);
}

bool getMonitorInfoNear(const Rect& rect, MonitorInfo& out) {
  if (takeTestMonitor(out)) return true;
  if (!initVideo()) return false;
  int best = 0;
  long long bestOverlap = -1, bestDistance = -1;
  for (int display = 0; display < SDL_GetNumVideoDisplays(); ++display) {
    SDL_Rect b;
    if (SDL_GetDisplayBounds(display, &b) != 0) continue;
    const long long w = std::min(rect.right, b.x + b.w) - std::max(rect.left, b.x);
    const long long h = std::min(rect.bottom, b.y + b.h) - std::max(rect.top, b.y);
    const long long overlap = w > 0 && h > 0 ? w * h : 0;
    const long long dx = std::max({0LL, -w}), dy = std::max({0LL, -h});  // the gap, where there is one
    const long long distance = dx * dx + dy * dy;
    if (overlap > bestOverlap || (overlap == bestOverlap && overlap == 0 && distance < bestDistance)) {
      best = display;
      bestOverlap = overlap;
      bestDistance = distance;
    }
  }
  return getDisplayInfo(best, out);
}

bool getMonitorInfoOf(int display, MonitorInfo& out) {
  if (takeTestMonitor(out)) return true;
  return initVideo() && getDisplayInfo(display, out);
}

Point getPrimaryScreenSize() {
  MonitorInfo m;
  WindowState& s = state();
  if (s.testMonitor) return Point{s.testMonitor->monitor.width(), s.testMonitor->monitor.height()};
  if (!getMonitorInfo(nullptr, m)) return Point{};
  return Point{m.monitor.width(), m.monitor.height()};
}

void overrideMonitorForTest(std::optional<MonitorInfo> monitor) {
  state().testMonitor = monitor;
  state().testModeAsked.reset();
  state().monitorBeforeModeChange.reset();
}

void keepGLLibraryLoaded() {
  // The GL library and the driver it brings in (a DRI module of Mesa's, through EGL) stay in the
  // process until it ends, whoever unloads them: objects the driver made never outlive its code,
  // and memory that only the driver's globals point to is not taken for a leak after an unload
  // (LeakSanitizer could not even name the module then). Every module the first load brought in
  // is pinned, whichever driver the machine has. SDL's own count is given back, so the window
  // loads the library again with its attributes and SDL frees what its load allocated.
  // The driver reads its thread count as it is loaded.
  keepGLDriverOnCallingThreadWhenRefused();
  static bool pinned = false;
  if (pinned) return;
  const std::vector<std::string> before = loadedLibraryPaths();
  if (SDL_GL_LoadLibrary(nullptr) != 0) return;
  for (const std::string& path : loadedLibraryPaths())
    if (std::find(before.begin(), before.end(), path) == before.end()) keepLibraryLoaded(path);
  SDL_GL_UnloadLibrary();
  pinned = true;
}

GLContextHandle createGLContext(WindowHandle window) {
  if (!isWindow(window) || !window->sdl) return nullptr;
  SDL_GLContext context = createSdlGLContext(window->sdl);
  if (!context && isWindow(window)) reportWindowError(std::string("SDL_GL_CreateContext ") + SDL_GetError());
  return context;
}

bool makeGLCurrent(WindowHandle window, GLContextHandle context) {
  if (!isWindow(window)) return false;
  return SDL_GL_MakeCurrent(window->sdl, context) == 0;
}

void deleteGLContext(GLContextHandle context) {
  if (context) SDL_GL_DeleteContext(context);
}

void swapGLWindow(WindowHandle window) {
  if (isWindow(window)) SDL_GL_SwapWindow(window->sdl);
}

bool setSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

Point getDrawableSize(WindowHandle window) {
  Point p;
  if (isWindow(window)) SDL_GL_GetDrawableSize(window->sdl, &p.x, &p.y);
  return p;
}

// Inside the layer.

WindowProc windowProcOf(WindowHandle window) {
  if (!isWindow(window)) return nullptr;
  auto it = state().classes.find(window->className);
  return it == state().classes.end() ? nullptr : it->second;
}

SDL_Window* getSdlWindow(WindowHandle window) { return isWindow(window) ? window->sdl : nullptr; }

WindowHandle windowFromSdlId(uint32_t windowId) {
  for (auto& w : state().windows)
    if (live(*w) && w->sdl && SDL_GetWindowID(w->sdl) == windowId) return w.get();
  return nullptr;
}

void noteWindowActivated(WindowHandle window, bool active) {
  WindowState& s = state();
  if (!isWindow(window)) return;
  if (active) {
    if (s.active == window) return;
    WindowHandle old = isWindow(s.active) ? s.active : nullptr;
    s.active = window;
    if (old) postMessage(old, WM_ACTIVATE, WA_INACTIVE, 0);
    postMessage(window, WM_ACTIVATE, WA_ACTIVE, 0);
  } else if (s.active == window) {
    s.active = nullptr;
    postMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
  }
  followTextInput();
}

namespace {

// The place a window in its normal state has, kept when it is about to be maximised.
void keepNormalPlace(WindowHandle w) {
  if (!w->maximized && !w->minimized && w->fullScreen == FullScreen::Off && !w->normalOuter)
    w->normalOuter = w->outer;
}

// The window manager maximised the window (its state says so, one way at least), whether or not SDL
// has told yet.
bool maximisedByDesktop(WindowHandle w) {
  OwnWindowState real;
  return w->sdl && readOwnWindow(xWindowOf(w->sdl), real) && real.maximizedOneWay;
}

// A move or a size the desktop gives a window not known to be maximised: when the window manager has
// maximised it (SDL may tell of its new place and size before its state), its place is kept before
// they change it. True while so.
bool noteMaximiseComing(WindowHandle w) {
  if (w->maximized) return false;
  if (!maximisedByDesktop(w)) {
    w->normalOuter.reset();  // a maximise that never came
    return false;
  }
  keepNormalPlace(w);
  return true;
}

}  // namespace

void noteWindowShowState(WindowHandle window, bool minimized, bool maximized) {
  if (!isWindow(window)) return;
  const bool wasMin = window->minimized, wasMax = window->maximized;
  // A full screen covers the monitor whatever the window manager says of the window meanwhile: the
  // window is maximised or not as it was, and comes back so.
  if (window->fullScreen != FullScreen::Off) maximized = wasMax;
  if (minimized) {
    if (wasMin) return;
    window->minimized = true;  // the maximised flag is kept for the restore
    postMessage(window, WM_SIZE, SIZE_MINIMIZED, 0);
    return;
  }
  if (!wasMin && wasMax == maximized) return;
  if (maximized && !wasMax) keepNormalPlace(window);
  window->minimized = false;
  window->maximized = maximized;
  const Rect c = getClientRect(window);
  postMessage(window, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, makeLParam(c.width(), c.height()));
  // Restored from maximised: back where it stood, at the size it had, as Windows gives a window its
  // normal placement back.
  const std::optional<Rect> normal = wasMax && !maximized ? std::exchange(window->normalOuter, std::nullopt)
                                                         : std::nullopt;
  if (normal && !wasMin && window->fullScreen == FullScreen::Off)
    setWindowPos(window, ZOrder::Keep, normal->left, normal->top, normal->width(), normal->height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void noteWindowMoved(WindowHandle window, int surfaceX, int surfaceY) {
  if (!isWindow(window) || window->fullScreen != FullScreen::Off || window->minimized) return;
  int nowX = surfaceX, nowY = surfaceY;
  if (window->sdl) SDL_GetWindowPosition(window->sdl, &nowX, &nowY);
  if (nowX != surfaceX || nowY != surfaceY) return;  // a later move is on its way
  const Point o = clientOffset(window);
  const int left = surfaceX - o.x, top = surfaceY + std::max(0, window->menuHeight) - o.y;
  if (left == window->outer.left && top == window->outer.top) return;  // where the program put it
  noteMaximiseComing(window);
  // The user moved it: the procedure hears of it as of any move.
  const int w = window->outer.width(), h = window->outer.height();
  WindowPos pos{window, left, top, w, h, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE};
  sendMessage(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<intptr_t>(&pos));
  if (!isWindow(window)) return;
  window->outer = Rect{pos.x, pos.y, pos.x + w, pos.y + h};
  if (pos.x != left || pos.y != top) placeSdlWindow(window);
}

void noteDrawnFrame(WindowHandle window) {
  if (!isWindow(window) || !window->sdl || window->drawnOverOwner || !window->visible) return;
  if (readDrawnFrame(window)) placeSdlWindow(window);
}

void noteDisplaysLeft() {
  for (auto& w : state().windows) {
    if (!live(*w) || !w->sdl || !w->holdsDisplayMode || w->displayLeftTold) continue;
    SDL_DisplayMode asked{}, shown{};
    const int display = SDL_GetWindowDisplayIndex(w->sdl);
    if (display < 0 || SDL_GetWindowDisplayMode(w->sdl, &asked) != 0 ||
        SDL_GetCurrentDisplayMode(display, &shown) != 0 || (asked.w == shown.w && asked.h == shown.h))
      continue;
    // A window manager minimises the window SDL gave the mode up for: it holds the mode again when
    // it comes back.
    if (windowManagerRuns()) continue;
    w->displayLeftTold = true;
    postMessage(w.get(), WM_DISPLAYCHANGE, 32, makeLParam(shown.w, shown.h));
  }
}

void noteWindowResized(WindowHandle window, int surfaceWidth, int surfaceHeight) {
  if (!isWindow(window) || window->fullScreen != FullScreen::Off || window->minimized) return;
  int nowW = surfaceWidth, nowH = surfaceHeight;
  if (window->sdl) SDL_GetWindowSize(window->sdl, &nowW, &nowH);
  if (nowW != surfaceWidth || nowH != surfaceHeight) return;  // a later size is on its way
  const Rect c = clientRectOnScreen(window);
  const int cw = surfaceWidth, ch = surfaceHeight - std::max(0, window->menuHeight);
  if (cw == c.width() && ch == c.height()) {  // the size the program set
    window->userSize = Point{-1, -1};
    return;
  }
  const Rect f = getFrameExtents(window->style, window->menuHeight);
  Rect actual = window->outer;
  actual.right = actual.left + f.left + cw + f.right;
  actual.bottom = actual.top + f.top + ch + f.bottom;
  // A desktop that keeps the size we answered a resize with must not start a tug of war: the
  // second time the same size comes, it stays. The size of a maximise SDL has not told of yet is
  // the desktop's too, not a user's resize.
  const Point size{surfaceWidth, surfaceHeight};
  const bool imposed = window->maximized || noteMaximiseComing(window) || window->userSize == size;
  window->userSize = size;
  Rect r = actual;
  if (!imposed && (window->style & WS_THICKFRAME)) {
    const bool wider = cw != c.width(), taller = ch != c.height();
    const int edge = wider && taller ? WMSZ_BOTTOMRIGHT : (wider ? WMSZ_RIGHT : WMSZ_BOTTOM);
    sendMessage(window, WM_SIZING, static_cast<uintptr_t>(edge), reinterpret_cast<intptr_t>(&r));
    if (!isWindow(window)) return;
  }
  WindowPos pos{window, r.left, r.top, r.width(), r.height(), SWP_NOZORDER | SWP_NOACTIVATE};
  sendMessage(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<intptr_t>(&pos));
  if (!isWindow(window)) return;
  if (imposed) {
    // The desktop decides the size of a maximised window; the client area keeps the size the
    // procedure answered within it (the aspect), and the rest of the surface is letterbox.
    window->outer = actual;
    window->outer.right = actual.left + std::clamp(pos.cx, 1, actual.width());
    window->outer.bottom = actual.top + std::clamp(pos.cy, 1, actual.height());
    return;
  }
  window->outer = Rect{pos.x, pos.y, pos.x + std::max(0, pos.cx), pos.y + std::max(0, pos.cy)};
  if (window->outer != actual) placeSdlWindow(window);
}

int menuStripHeight(WindowHandle window) {
  if (!isWindow(window) || window->fullScreen != FullScreen::Off) return 0;
  return std::max(0, window->menuHeight);
}

Rect clientAreaInSurface(WindowHandle window) {
  int w = 0, h = 0;
  if (isWindow(window) && window->sdl) SDL_GetWindowSize(window->sdl, &w, &h);
  if (!isWindow(window) || window->fullScreen != FullScreen::Off) return Rect{0, 0, w, h};
  const int strip = std::min(menuStripHeight(window), h);
  const Rect c = getClientRect(window);
  // Not placed yet: the surface SDL made.
  if (c.width() <= 0 || c.height() <= 0) return Rect{0, strip, w, h};
  const int left = std::max(0, (w - c.width()) / 2), top = strip + std::max(0, (h - strip - c.height()) / 2);
  return Rect{left, top, std::min(w, left + c.width()), std::min(h, top + c.height())};
}

Rect clientAreaPixels(SDL_Window* sdl, Point* surface) {
  int w = 0, h = 0, pw = 0, ph = 0;
  if (sdl) {
    SDL_GetWindowSize(sdl, &w, &h);
    SDL_GL_GetDrawableSize(sdl, &pw, &ph);
  }
  if (surface) *surface = Point{pw, ph};
  auto* window = sdl ? static_cast<WindowHandle>(SDL_GetWindowData(sdl, "engine.window")) : nullptr;
  if (!isWindow(window) || w <= 0 || h <= 0) return Rect{0, 0, pw, ph};
  const Rect a = clientAreaInSurface(window);
  // A high-density surface has more pixels than window coordinates.
  auto scale = [](int v, int pixels, int size) { return static_cast<int>((static_cast<long long>(v) * pixels + size / 2) / size); };
  return Rect{scale(a.left, pw, w), scale(a.top, ph, h), scale(a.right, pw, w), scale(a.bottom, ph, h)};
}

Point surfaceToClient(WindowHandle window, int x, int y) {
  const Rect a = clientAreaInSurface(window);
  return Point{x - a.left, y - a.top};
}

void setFrameOverlay(FrameOverlay overlay, FrameOverlayContextEnd contextEnd) {
  state().overlay = overlay;
  state().overlayContextEnd = contextEnd;
}

void endFrameOverlayContext() {
  if (state().overlayContextEnd) state().overlayContextEnd();
}

void drawFrameOverlay(SDL_Window* sdl) {
  if (!sdl || !state().overlay) return;
  auto* window = static_cast<WindowHandle>(SDL_GetWindowData(sdl, "engine.window"));
  if (isWindow(window)) state().overlay(window);
}

}  // namespace platform
