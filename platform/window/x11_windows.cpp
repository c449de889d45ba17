// Other programs' top-level windows on X11, read and moved through a connection of our own, so that
// an error about a window that has just gone is never mixed with SDL's. Xlib's header defines plain
// names (None, Status, Bool...) as macros: this file is built on its own, outside unity batches.
#include "platform/window/x11_windows.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/os/text_encoding.h"
#include "platform/window/window_sdl.h"
#include "platform/window/x11_errors.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#endif

namespace platform {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// Another program's window may go at any moment, and a request about it then fails (BadWindow,
// BadDrawable, BadMatch); Xlib's default handler would end the process. While our requests run,
// every error on our connection is noted here instead; errors of other connections go to the handler
// that was in force, which is put back afterwards.
Display* s_trappedDisplay = nullptr;
bool s_trappedError = false;
XErrorHandler s_previousHandler = nullptr;

int onTrappedError(Display* display, XErrorEvent* event) {
  if (display == s_trappedDisplay) {
    s_trappedError = true;
    return 0;
  }
  return s_previousHandler ? s_previousHandler(display, event) : 0;
}

class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    s_trappedDisplay = display_;
    s_trappedError = false;
    s_previousHandler = XSetErrorHandler(&onTrappedError);
  }
  ~ErrorTrap() {
    XSync(display_, False);  // the errors of requests without a reply arrive only now
    XSetErrorHandler(s_previousHandler);
    s_trappedDisplay = nullptr;
    s_previousHandler = nullptr;
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  bool failed() const {
    XSync(display_, False);
    return s_trappedError;
  }

 private:
  Display* display_;
};

struct Atoms {
  Atom clientList, supported, supportingCheck, wmState, netWmState, hidden, maxVert, maxHorz, windowType,
      typeDesktop, typeDock, netWmName, utf8String, frameExtents, moveResize, desktopGeometry, fullScreen;
};

struct Connection {
  Display* display = nullptr;
  Atoms atoms{};
};

Connection& connectionState() {
  static Connection c;
  return c;
}

// The display SDL drew our windows on (the one DISPLAY names when no window of ours says).
std::string sdlDisplayName() {
  for (WindowHandle w : listAllWindows()) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (getSdlWindow(w) && SDL_GetWindowWMInfo(getSdlWindow(w), &info) && info.subsystem == SDL_SYSWM_X11)
      return XDisplayString(info.info.x11.display);
  }
  const char* name = std::getenv("DISPLAY");
  return name ? name : "";
}

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

// Our connection, opened at the first use; null unless SDL's video runs on X11.
Connection* connection() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return nullptr;
  Connection& c = connectionState();
  if (c.display) return &c;
  const std::string name = sdlDisplayName();
  c.display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (!c.display) return nullptr;
  guardOwnXConnection(c.display);
  Display* d = c.display;
  c.atoms = Atoms{atom(d, "_NET_CLIENT_LIST"),
                  atom(d, "_NET_SUPPORTED"),
                  atom(d, "_NET_SUPPORTING_WM_CHECK"),
                  atom(d, "WM_STATE"),
                  atom(d, "_NET_WM_STATE"),
                  atom(d, "_NET_WM_STATE_HIDDEN"),
                  atom(d, "_NET_WM_STATE_MAXIMIZED_VERT"),
                  atom(d, "_NET_WM_STATE_MAXIMIZED_HORZ"),
                  atom(d, "_NET_WM_WINDOW_TYPE"),
                  atom(d, "_NET_WM_WINDOW_TYPE_DESKTOP"),
                  atom(d, "_NET_WM_WINDOW_TYPE_DOCK"),
                  atom(d, "_NET_WM_NAME"),
                  atom(d, "UTF8_STRING"),
                  atom(d, "_NET_FRAME_EXTENTS"),
                  atom(d, "_NET_MOVERESIZE_WINDOW"),
                  atom(d, "_NET_DESKTOP_GEOMETRY"),
                  atom(d, "_NET_WM_STATE_FULLSCREEN")};
  return &c;
}

// A property of 32-bit items of that type; nullopt when the window has none of it.
std::optional<std::vector<unsigned long>> readItems(Display* d, Window w, Atom property, Atom type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, 1L << 16, False, type, &actualType, &format, &count, &after, &data) !=
      Success)
    return std::nullopt;
  std::optional<std::vector<unsigned long>> out;
  if (actualType == type && format == 32) {
    // Xlib hands 32-bit items as longs, sign-extended.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    out.emplace();
    for (unsigned long i = 0; i < count; ++i) out->push_back(items[i] & 0xFFFFFFFFUL);
  }
  if (data) XFree(data);
  return out;
}

std::vector<unsigned long> items(Display* d, Window w, Atom property, Atom type) {
  return readItems(d, w, property, type).value_or(std::vector<unsigned long>{});
}

bool holds(const std::vector<unsigned long>& list, unsigned long item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::string readText(Display* d, Window w, Atom property, Atom type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(d, w, property, 0, 1024, False, type, &actualType, &format, &count, &after, &data) ==
          Success &&
      data && format == 8)
    out.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return out;
}

// The title as the window manager shows it: the UTF-8 name, else the older Latin-1 one.
std::string titleOf(const Connection& c, Window w) {
  std::string name = readText(c.display, w, c.atoms.netWmName, c.atoms.utf8String);
  if (name.empty()) name = readText(c.display, w, XA_WM_NAME, AnyPropertyType);
  return utf8ToSjis(name).value_or(sjisFromUtf8Lossy(name));
}

std::string classOf(Display* d, Window w) {
  XClassHint hint{};
  std::string out;
  if (XGetClassHint(d, w, &hint)) {
    if (hint.res_class) out = hint.res_class;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
  }
  return out;
}

// The frame a window manager drew around the window: left, right, top, bottom (0 without one).
std::vector<unsigned long> frameOf(const Connection& c, Window w) {
  std::vector<unsigned long> f = items(c.display, w, c.atoms.frameExtents, XA_CARDINAL);
  f.resize(4, 0);
  for (unsigned long& side : f) side = std::min(side, 4096UL);
  return f;
}

std::vector<unsigned long> ourWindowIds() {
  std::vector<unsigned long> ids;
  for (WindowHandle w : listAllWindows()) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (getSdlWindow(w) && SDL_GetWindowWMInfo(getSdlWindow(w), &info) && info.subsystem == SDL_SYSWM_X11)
      ids.push_back(info.info.x11.window);
  }
  return ids;
}

std::vector<unsigned long> mappedRootChildren(Display* d, Window root) {
  std::vector<unsigned long> out;
  Window rootBack = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, root, &rootBack, &parent, &children, &count)) return out;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && !a.override_redirect)
      out.push_back(children[i]);
  }
  if (children) XFree(children);
  return out;
}

// A window manager runs that keeps the promise of the EWMH: its check window names itself (a manager
// gone leaves the root's note of it behind).
bool managerRuns(const Connection& c) {
  Display* d = c.display;
  const std::vector<unsigned long> check = items(d, DefaultRootWindow(d), c.atoms.supportingCheck, XA_WINDOW);
  return !check.empty() && items(d, check[0], c.atoms.supportingCheck, XA_WINDOW) == check;
}

// The window manager that runs has this in its list of what it supports.
bool managerSupports(const Connection& c, Atom what) {
  return managerRuns(c) && holds(items(c.display, DefaultRootWindow(c.display), c.atoms.supported, XA_ATOM), what);
}

void sendToManager(const Connection& c, Window w, Atom message, const long (&data)[5]) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = message;
  e.xclient.format = 32;
  for (int i = 0; i < 5; ++i) e.xclient.data.l[i] = data[i];
  XSendEvent(c.display, DefaultRootWindow(c.display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

// The X server's screen is that size (asked only when the display is the whole screen), and a
// window manager that says the desktop's size has seen the screen as it is now.
bool screenIs(const Connection& c, int width, int height, bool wholeScreen) {
  Display* d = c.display;
  const Window root = DefaultRootWindow(d);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, root, &a)) return false;
  if (wholeScreen && (a.width != width || a.height != height)) return false;
  if (!managerSupports(c, c.atoms.desktopGeometry)) return true;
  const std::vector<unsigned long> size = items(d, root, c.atoms.desktopGeometry, XA_CARDINAL);
  return size.size() == 2 && size[0] == static_cast<unsigned long>(a.width) &&
         size[1] == static_cast<unsigned long>(a.height);
}

constexpr long kAddState = 1;
constexpr long kFromPager = 2;  // asked for by a program that arranges windows, not by the window's own

}  // namespace

std::vector<unsigned long> listOtherProgramWindows() {
  Connection* c = connection();
  if (!c) return {};
  ErrorTrap trap(c->display);
  const Window root = DefaultRootWindow(c->display);
  std::optional<std::vector<unsigned long>> managed = readItems(c->display, root, c->atoms.clientList, XA_WINDOW);
  std::vector<unsigned long> found = managed ? std::move(*managed) : mappedRootChildren(c->display, root);
  const std::vector<unsigned long> ours = ourWindowIds();
  std::erase_if(found, [&](unsigned long w) { return w == 0 || holds(ours, w); });
  return found;
}

bool readOtherProgramWindow(unsigned long window, DesktopWindowState& out) {
  Connection* c = connection();
  if (!c || window == 0) return false;
  Display* d = c->display;
  ErrorTrap trap(d);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, window, &a)) return false;
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(d, window, a.root, 0, 0, &x, &y, &child)) return false;
  const std::vector<unsigned long> wmState = items(d, window, c->atoms.wmState, c->atoms.wmState);
  const std::vector<unsigned long> netState = items(d, window, c->atoms.netWmState, XA_ATOM);
  out.minimized = (!wmState.empty() && wmState[0] == IconicState) || holds(netState, c->atoms.hidden);
  out.maximized = holds(netState, c->atoms.maxVert) && holds(netState, c->atoms.maxHorz);
  out.visible = a.map_state == IsViewable || out.minimized;
  Window owner = 0;
  out.owned = XGetTransientForHint(d, window, &owner) && owner != 0;
  const std::vector<unsigned long> types = items(d, window, c->atoms.windowType, XA_ATOM);
  out.shell = holds(types, c->atoms.typeDesktop) || holds(types, c->atoms.typeDock);
  out.title = titleOf(*c, window);
  out.className = classOf(d, window);
  const std::vector<unsigned long> f = frameOf(*c, window);
  const int border = a.border_width;
  out.rect = Rect{x - border - int(f[0]), y - border - int(f[2]), x + a.width + border + int(f[1]),
                  y + a.height + border + int(f[3])};
  return !trap.failed();
}

void placeOtherProgramWindow(unsigned long window, const Rect& rect, bool maximized) {
  Connection* c = connection();
  if (!c || window == 0) return;
  Display* d = c->display;
  ErrorTrap trap(d);
  if (maximized) {
    // Its manager keeps the place it restores it to, and fits it to the display as it is now.
    if (managerSupports(*c, c->atoms.netWmState))
      sendToManager(*c, window, c->atoms.netWmState,
                    {kAddState, long(c->atoms.maxVert), long(c->atoms.maxHorz), kFromPager, 0});
    return;
  }
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, window, &a)) return;
  const std::vector<unsigned long> f = frameOf(*c, window);
  const int border = a.border_width;
  const int width = std::max(1, rect.width() - int(f[0] + f[1]) - 2 * border);
  const int height = std::max(1, rect.height() - int(f[2] + f[3]) - 2 * border);
  if (managerSupports(*c, c->atoms.moveResize)) {
    // NorthWestGravity: the position is the corner of the frame the manager draws. The window's own
    // place would be taken with the border the manager took off it when it framed it (a pixel a
    // trip for the X toolkit's programs).
    constexpr long kPositionAndSize = 0xF00;
    sendToManager(*c, window, c->atoms.moveResize,
                  {NorthWestGravity | kPositionAndSize | kFromPager << 12, rect.left, rect.top, width, height});
    return;
  }
  // A manager places the frame's corner where a plain request asks (the usual north-west gravity).
  // Without one there is no frame: the window goes where it stood inside the frame it was read with
  // (one a manager that has gone left noted), so that it comes back to the pixel.
  const bool managed = managerRuns(*c);
  XMoveResizeWindow(d, window, rect.left + (managed ? 0 : int(f[0])), rect.top + (managed ? 0 : int(f[2])),
                    unsigned(width), unsigned(height));
}

bool waitForScreenSize(int width, int height, bool wholeScreen, int timeoutMs) {
  Connection* c = connection();
  if (!c) return true;
  const uint64_t deadline = SDL_GetTicks64() + static_cast<uint64_t>(std::max(0, timeoutMs));
  for (;;) {
    {
      ErrorTrap trap(c->display);
      if (screenIs(*c, width, height, wholeScreen)) return true;
    }
    if (SDL_GetTicks64() >= deadline) return false;
    SDL_Delay(10);
  }
}

bool waitForDrawnFrame(unsigned long window, bool framed, int timeoutMs, Rect& out) {
  Connection* c = connection();
  if (!c || window == 0) return false;
  {
    ErrorTrap trap(c->display);
    if (!managerSupports(*c, c->atoms.frameExtents)) return false;
  }
  const uint64_t deadline = SDL_GetTicks64() + static_cast<uint64_t>(std::max(0, timeoutMs));
  for (;;) {
    {
      ErrorTrap trap(c->display);
      const std::vector<unsigned long> f = frameOf(*c, window);
      if (trap.failed()) return false;
      const bool drawn = f[0] || f[1] || f[2] || f[3];
      if (drawn == framed) {
        out = Rect{int(f[0]), int(f[2]), int(f[1]), int(f[3])};
        return true;
      }
    }
    if (SDL_GetTicks64() >= deadline) return false;
    SDL_Delay(10);
  }
}

bool readOwnWindow(unsigned long window, OwnWindowState& out) {
  Connection* c = connection();
  if (!c || window == 0) return false;
  ErrorTrap trap(c->display);
  XWindowAttributes a;
  if (!XGetWindowAttributes(c->display, window, &a)) return false;
  const std::vector<unsigned long> state = items(c->display, window, c->atoms.netWmState, XA_ATOM);
  const std::vector<unsigned long> f = frameOf(*c, window);
  out.width = a.width;
  out.height = a.height;
  out.frame = Rect{int(f[0]), int(f[2]), int(f[1]), int(f[3])};
  out.maximized = holds(state, c->atoms.maxVert) && holds(state, c->atoms.maxHorz);
  out.maximizedOneWay = holds(state, c->atoms.maxVert) || holds(state, c->atoms.maxHorz);
  out.fullScreen = holds(state, c->atoms.fullScreen);
  return !trap.failed();
}

void askOwnWindowState(unsigned long window, OwnWindowStateKind kind, bool on) {
  Connection* c = connection();
  if (!c || window == 0) return;
  ErrorTrap trap(c->display);
  if (!managerSupports(*c, c->atoms.netWmState)) return;
  constexpr long kRemoveState = 0, kFromProgram = 1;
  const bool max = kind == OwnWindowStateKind::Maximized;
  sendToManager(*c, window, c->atoms.netWmState,
                {on ? kAddState : kRemoveState, long(max ? c->atoms.maxVert : c->atoms.fullScreen),
                 max ? long(c->atoms.maxHorz) : 0L, kFromProgram, 0});
}

bool waitForOwnWindow(unsigned long window, OwnWindowStateKind kind, bool on, int timeoutMs) {
  const uint64_t deadline = SDL_GetTicks64() + static_cast<uint64_t>(std::max(0, timeoutMs));
  for (;;) {
    OwnWindowState now;
    if (!readOwnWindow(window, now)) return false;
    if ((kind == OwnWindowStateKind::Maximized ? now.maximized : now.fullScreen) == on) return true;
    if (SDL_GetTicks64() >= deadline) return false;
    SDL_Delay(10);
  }
}

void dropOwnFullScreenMark(unsigned long window) {
  Connection* c = connection();
  if (!c || window == 0 || managerRuns(*c)) return;
  ErrorTrap trap(c->display);
  std::vector<unsigned long> state = items(c->display, window, c->atoms.netWmState, XA_ATOM);
  if (std::erase(state, c->atoms.fullScreen) == 0) return;
  std::vector<long> data(state.begin(), state.end());  // Xlib takes 32-bit items as longs
  XChangeProperty(c->display, window, c->atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
}

void limitOwnWindowSize(unsigned long window, Point min, Point max) {
  Connection* c = connection();
  if (!c || window == 0) return;
  ErrorTrap trap(c->display);
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  long given = 0;
  if (!XGetWMNormalHints(c->display, window, hints, &given)) hints->flags = 0;
  hints->flags |= PMinSize | PMaxSize;
  hints->min_width = min.x;
  hints->min_height = min.y;
  hints->max_width = max.x;
  hints->max_height = max.y;
  XSetWMNormalHints(c->display, window, hints);
  XFree(hints);
}

bool windowManagerRuns() {
  Connection* c = connection();
  if (!c) return true;
  ErrorTrap trap(c->display);
  return managerRuns(*c);
}

void closeOtherProgramWindows() {
  Connection& c = connectionState();
  // A lost server is not asked for a proper close: the process's end closes the socket.
  if (c.display && !xConnectionLost()) XCloseDisplay(c.display);
  c = Connection{};
}

#else

std::vector<unsigned long> listOtherProgramWindows() { return {}; }
bool readOtherProgramWindow(unsigned long, DesktopWindowState&) { return false; }
void placeOtherProgramWindow(unsigned long, const Rect&, bool) {}
bool waitForScreenSize(int, int, bool, int) { return true; }
bool waitForDrawnFrame(unsigned long, bool, int, Rect&) { return false; }
bool readOwnWindow(unsigned long, OwnWindowState&) { return false; }
void askOwnWindowState(unsigned long, OwnWindowStateKind, bool) {}
bool waitForOwnWindow(unsigned long, OwnWindowStateKind, bool, int) { return false; }
void dropOwnFullScreenMark(unsigned long) {}
void limitOwnWindowSize(unsigned long, Point, Point) {}
bool windowManagerRuns() { return true; }
void closeOtherProgramWindows() {}

#endif

}  // namespace platform
