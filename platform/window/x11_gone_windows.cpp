// Our X windows, which another client may destroy at any moment: their destruction read out of SDL's
// window-system events, and the SDL calls that would crash or wait for good on one destroyed made
// safe. Xlib's header defines plain names (None, Status, DestroyNotify...) as macros: this file is
// built on its own, outside unity batches.
#include "platform/window/x11_gone_windows.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <dlfcn.h>
#include <poll.h>
#include <time.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace platform {

#if defined(SDL_VIDEO_DRIVER_X11)

unsigned long destroyedXWindow(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return 0;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  return x.type == DestroyNotify ? static_cast<unsigned long>(x.xdestroywindow.window) : 0;
}

namespace {

// SDL's X11 facts of the window; false on another video driver (which is not asked, so that it sets
// no error text of its own).
bool x11Facts(SDL_Window* window, SDL_SysWMinfo& info) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!window || !driver || std::strcmp(driver, "x11") != 0) return false;
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

unsigned long xWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  return x11Facts(window, info) ? static_cast<unsigned long>(info.info.x11.window) : 0;
}

void destroyGoneSdlWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (x11Facts(window, info)) {
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.display = info.info.x11.display;
    unmapped.xunmap.event = unmapped.xunmap.window = info.info.x11.window;
    XPutBackEvent(info.info.x11.display, &unmapped);
  }
  SDL_DestroyWindow(window);
}

bool xWindowDestroyedNow(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!x11Facts(window, info)) return false;
  XWindowAttributes attributes;
  // A window gone is refused; the note of it is left out of the log once its loss is read.
  return XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0;
}

namespace {

// How long a window manager may take to map a window before SDL is left to wait for it.
constexpr int kMapWaitMs = 10000;
constexpr int kMapLookMs = 5;
// Marks the map notice queued for SDL (callWithMapNoticeQueued), so only that one is taken back.
constexpr unsigned long kQueuedNoticeSerial = 0;

Bool isMapNoticeOf(Display*, XEvent* event, XPointer window) {
  return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window*>(window);
}

Bool isQueuedMapNoticeOf(Display* display, XEvent* event, XPointer window) {
  return isMapNoticeOf(display, event, window) && event->xmap.send_event && event->xmap.serial == kQueuedNoticeSerial;
}

int64_t monotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

bool mapXWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!x11Facts(window, info)) return true;
  Display* display = info.info.x11.display;
  Window x = info.info.x11.window;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, x, &attributes) == 0) return false;
  if (attributes.map_state != IsUnmapped) return true;
  XMapRaised(display, x);
  XFlush(display);
  const int64_t deadline = monotonicMs() + kMapWaitMs;
  for (;;) {
    // Taken, as SDL takes it: the notice must not reach SDL's event handling afterwards.
    XEvent mapped;
    if (XCheckIfEvent(display, &mapped, &isMapNoticeOf, reinterpret_cast<XPointer>(&x))) return true;
    if (XGetWindowAttributes(display, x, &attributes) == 0) return false;
    if (monotonicMs() >= deadline) return true;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, kMapLookMs);
  }
}

void callWithMapNoticeQueued(SDL_Window* window, void (*call)(SDL_Window*)) {
  SDL_SysWMinfo info;
  if (!x11Facts(window, info)) {
    call(window);
    return;
  }
  Display* display = info.info.x11.display;
  Window x = info.info.x11.window;
  XEvent notice{};
  notice.xmap.type = MapNotify;
  notice.xmap.serial = kQueuedNoticeSerial;
  notice.xmap.send_event = True;
  notice.xmap.display = display;
  notice.xmap.event = notice.xmap.window = x;
  XPutBackEvent(display, &notice);
  call(window);
  XEvent unused;
  XCheckIfEvent(display, &unused, &isQueuedMapNoticeOf, reinterpret_cast<XPointer>(&x));
}

void* createGLContextHoldingWindow(SDL_Window* window, bool& gone) {
  gone = false;
  SDL_SysWMinfo info;
  if (!x11Facts(window, info)) return SDL_GL_CreateContext(window);
  // Held only this long: the context is made on this connection alone, and waits for nobody else.
  Display* display = info.info.x11.display;
  XGrabServer(display);
  XWindowAttributes attributes;
  gone = XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0;
  void* context = gone ? nullptr : SDL_GL_CreateContext(window);
  XUngrabServer(display);
  XFlush(display);
  return context;
}

}  // namespace platform

namespace {

// A drawable's geometry as the server last gave it.
struct KnownGeometry {
  Display* display = nullptr;
  Drawable drawable = 0;
  Window root = 0;
  int x = 0, y = 0;
  unsigned width = 1, height = 1, border = 0, depth = 0;
};

struct KnownGeometries {
  std::mutex mutex;
  std::array<KnownGeometry, 32> entries;  // newest at next - 1; the oldest makes room
  size_t next = 0;
};

KnownGeometries& knownGeometries() {
  static KnownGeometries known;
  return known;
}

KnownGeometry* findGeometry(KnownGeometries& known, Display* display, Drawable drawable) {
  for (KnownGeometry& g : known.entries)
    if (g.drawable == drawable && g.display == display) return &g;
  return nullptr;
}

}  // namespace

// Mesa's software GL reads the size of a window's picture with XGetGeometry after each swap and
// takes a refused look's outputs as they stand: a window another client destroyed meanwhile gave it
// stack left-overs, a picture of tens of thousands of pixels a side cleared byte by byte, the program
// stalled for up to a minute. The programs' own XGetGeometry stands before Xlib's for the libraries
// they load (each program exports it): a refused look answers what the server said of the drawable
// last (1x1 when it never said), so the driver goes on at the size it had.
extern "C" Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y, unsigned* width,
                               unsigned* height, unsigned* border, unsigned* depth) {
  using Get = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
  static const Get get = reinterpret_cast<Get>(dlsym(RTLD_NEXT, "XGetGeometry"));
  KnownGeometry answer;
  const Status status = get ? get(display, drawable, &answer.root, &answer.x, &answer.y, &answer.width,
                                  &answer.height, &answer.border, &answer.depth)
                            : 0;
  KnownGeometries& known = knownGeometries();
  {
    std::lock_guard lock(known.mutex);
    KnownGeometry* last = findGeometry(known, display, drawable);
    if (status != 0) {
      if (!last) last = &known.entries[known.next++ % known.entries.size()];
      answer.display = display;
      answer.drawable = drawable;
      *last = answer;
    } else if (last) {
      answer = *last;
    } else {
      answer = KnownGeometry{};
    }
  }
  *root = answer.root;
  *x = answer.x;
  *y = answer.y;
  *width = answer.width;
  *height = answer.height;
  *border = answer.border;
  *depth = answer.depth;
  return status;
}

namespace platform {

#else

unsigned long destroyedXWindow(const SDL_Event&) { return 0; }
unsigned long xWindowOf(SDL_Window*) { return 0; }
bool xWindowDestroyedNow(SDL_Window*) { return false; }
bool mapXWindow(SDL_Window*) { return true; }
void callWithMapNoticeQueued(SDL_Window* window, void (*call)(SDL_Window*)) { call(window); }
void destroyGoneSdlWindow(SDL_Window* window) { SDL_DestroyWindow(window); }
void* createGLContextHoldingWindow(SDL_Window* window, bool& gone) {
  gone = false;
  return SDL_GL_CreateContext(window);
}

#endif

}  // namespace platform
