/* Preloaded into a program to have another X client destroy its windows at an exact moment: just
   before the program's Nth call to SDL about one of its windows (just after, for the call that makes
   it; the GL driver's making of a graphics context for one counts too), as xdotool's windowclose or
   a desktop tool may do at any moment. The server carries out the destruction at once, unless the
   program holds it (XGrabServer): then it comes as the program lets go, as it would for any other
   client's.
     TAKEN_WINDOWS_AT      N, the call (from 1); unset or 0: nothing is destroyed, the calls are counted
     TAKEN_WINDOWS_ALL     when set, every window of the program goes at that call, in the order they
                           were made ("newest" first when it says so), and each one it makes
                           afterwards as soon as it is made (as a tool that closes all of a program's
                           windows as they come does); else the window the call is about
     TAKEN_WINDOWS_MARKER  a file (as the system names it); the calls are counted once it exists
     TAKEN_WINDOWS_CALL    a call's name: only calls of that name are counted, SDL_GL_GetDrawableSize
                           among them (a frame's first look at its window, counted only when named)
     TAKEN_WINDOWS_HANG_AT N: the Nth counted call never comes back, as a driver stuck in a window
                           that went (a signal's handler still runs); after the windows went, when AT
                           is N too
     TAKEN_WINDOWS_LOG     a file that gets a line for each call, "N name title" (the window's title,
                           UTF-8), ending in " taken" for the call the windows went at, and a line
                           ending in " hung" when a call starts hanging
   What a program reads of a window already destroyed (XGetWindowAttributes, refused) is left undefined
   by Xlib; here it reads as a mapped window with no visual, so that a program (or SDL) that uses it
   anyway fails the same way every time. So is the size of one (XGetGeometry, refused, as the GL driver
   reads it after each frame shown): 8192x8192, so that a driver that takes it as it stands clears a
   picture of that size, for seconds, every time. */
#define _GNU_SOURCE
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kMaxWindows = 64 };

static int g_calls;
static int g_took;        /* the windows went at the call */
static int g_held;        /* the program's XGrabServer calls not yet let go */
static Display* g_other;  /* the other client's connection */
static SDL_Window* g_windows[kMaxWindows];  /* the program's windows, in the order made */
static int g_windowCount;

static const char* setting(const char* name) {
  const char* value = getenv(name);
  return value && *value ? value : NULL;
}

static int allWindows(void) { return setting("TAKEN_WINDOWS_ALL") != NULL; }

static void note(int call, const char* name, const char* title, const char* what) {
  const char* log = setting("TAKEN_WINDOWS_LOG");
  if (!log) return;
  const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[512];
  const int n = snprintf(line, sizeof line, "%d %s %s%s\n", call, name, title, what);
  if (n > 0 && write(fd, line, (size_t)n) < 0) {
    /* the log is only a witness */
  }
  close(fd);
}

static Window xWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

static void forget(SDL_Window* window) {
  for (int i = 0; i < g_windowCount; ++i)
    if (g_windows[i] == window) {
      memmove(g_windows + i, g_windows + i + 1, sizeof g_windows[0] * (size_t)(g_windowCount - i - 1));
      --g_windowCount;
      return;
    }
}

/* The other client destroys the window (or all the program's); its requests wait while the program
   holds the server. */
static void takeAway(SDL_Window* window, int all) {
  g_took = 1;
  if (!g_other) return;
  if (all) {
    const char* order = setting("TAKEN_WINDOWS_ALL");
    const int newestFirst = order && strcmp(order, "newest") == 0;
    for (int n = 0; n < g_windowCount; ++n) {
      const int i = newestFirst ? g_windowCount - 1 - n : n;
      if (xWindowOf(g_windows[i])) XDestroyWindow(g_other, xWindowOf(g_windows[i]));
    }
  } else if (xWindowOf(window)) {
    XDestroyWindow(g_other, xWindowOf(window));
  }
  if (g_held > 0)
    XFlush(g_other);
  else
    XSync(g_other, False);
}

static void* real(const char* name) { return dlsym(RTLD_NEXT, name); }

static int g_hangingCall; /* the counted call that is to hang once the windows went at it; 0 none */

/* The call never comes back: the program's other threads and its signal handlers go on. */
static void hang(int call, const char* name, SDL_Window* window) {
  note(call, name, SDL_GetWindowTitle(window), " hung");
  for (;;) pause();
}

/* Counts a call about the window; true when the windows go at it. */
static int counted(SDL_Window* window, const char* name) {
  if (!window) return 0;
  /* Connected before the program can hold the server, which would keep a new client waiting. */
  if (!g_other) g_other = XOpenDisplay(NULL);
  const char* marker = setting("TAKEN_WINDOWS_MARKER");
  if (marker && access(marker, F_OK) != 0) return 0;
  const char* only = setting("TAKEN_WINDOWS_CALL");
  if (only ? strcmp(only, name) != 0 : strcmp(name, "SDL_GL_GetDrawableSize") == 0) return 0;
  const int call = ++g_calls;
  const char* at = setting("TAKEN_WINDOWS_AT");
  const int taken = at && atoi(at) == call;
  note(call, name, SDL_GetWindowTitle(window), taken ? " taken" : "");
  const char* hangAt = setting("TAKEN_WINDOWS_HANG_AT");
  if (hangAt && atoi(hangAt) == call) {
    if (!taken) hang(call, name, window);
    g_hangingCall = call;
  }
  return taken;
}

/* The call the windows just went at hangs now, when it is the one. */
static void hangIfDue(SDL_Window* window, const char* name) {
  if (g_hangingCall != 0) hang(g_hangingCall, name, window);
}

Status XGetGeometry(Display* display, Drawable drawable, Window* root, int* x, int* y, unsigned* width,
                    unsigned* height, unsigned* border, unsigned* depth) {
  static Status (*get)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
  if (!get)
    get = (Status(*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*))real(
        "XGetGeometry");
  const Status status = get(display, drawable, root, x, y, width, height, border, depth);
  if (status == 0) {
    *root = 0;
    *x = *y = 0;
    *width = *height = 8192;
    *border = 0;
    *depth = 24;
  }
  return status;
}

Status XGetWindowAttributes(Display* display, Window window, XWindowAttributes* attributes) {
  static Status (*get)(Display*, Window, XWindowAttributes*);
  if (!get) get = (Status(*)(Display*, Window, XWindowAttributes*))real("XGetWindowAttributes");
  const Status status = get(display, window, attributes);
  if (status == 0 && attributes) {
    memset(attributes, 0, sizeof *attributes);
    attributes->width = attributes->height = 1;
    attributes->map_state = IsViewable;
  }
  return status;
}

/* The GL driver's graphics context for a window's picture is a moment of its own, inside the SDL call
   that makes a GL context current there. */
GC XCreateGC(Display* display, Drawable drawable, unsigned long mask, XGCValues* values) {
  static GC (*create)(Display*, Drawable, unsigned long, XGCValues*);
  if (!create) create = (GC(*)(Display*, Drawable, unsigned long, XGCValues*))real("XCreateGC");
  for (int i = 0; i < g_windowCount; ++i)
    if (xWindowOf(g_windows[i]) == drawable) {
      if (counted(g_windows[i], "XCreateGC")) takeAway(g_windows[i], allWindows());
      break;
    }
  return create(display, drawable, mask, values);
}

int XGrabServer(Display* display) {
  static int (*grab)(Display*);
  if (!grab) grab = (int (*)(Display*))real("XGrabServer");
  ++g_held;
  return grab(display);
}

int XUngrabServer(Display* display) {
  static int (*ungrab)(Display*);
  if (!ungrab) ungrab = (int (*)(Display*))real("XUngrabServer");
  if (g_held > 0) --g_held;
  return ungrab(display);
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  static SDL_Window* (*create)(const char*, int, int, int, int, Uint32);
  if (!create) create = (SDL_Window * (*)(const char*, int, int, int, int, Uint32)) real("SDL_CreateWindow");
  SDL_Window* window = create(title, x, y, w, h, flags);
  if (window && g_windowCount < kMaxWindows) g_windows[g_windowCount++] = window;
  if (counted(window, "SDL_CreateWindow"))
    takeAway(window, allWindows());
  else if (g_took && allWindows())
    takeAway(window, 0);
  return window;
}

/* A call about a window: the window goes first when it is the one. */
#define ABOUT_WINDOW(result, name, params, args)                \
  result name params {                                          \
    static result(*call) params;                                \
    if (!call) call = (result(*) params)real(#name);            \
    if (counted(window, #name)) takeAway(window, allWindows()); \
    hangIfDue(window, #name);                                   \
    return call args;                                           \
  }
#define ABOUT_WINDOW_VOID(name, params, args)                   \
  void name params {                                            \
    static void(*call) params;                                  \
    if (!call) call = (void(*) params)real(#name);              \
    if (counted(window, #name)) takeAway(window, allWindows()); \
    hangIfDue(window, #name);                                   \
    call args;                                                  \
  }

ABOUT_WINDOW(SDL_GLContext, SDL_GL_CreateContext, (SDL_Window * window), (window))
ABOUT_WINDOW(int, SDL_GL_MakeCurrent, (SDL_Window * window, SDL_GLContext context), (window, context))
ABOUT_WINDOW_VOID(SDL_GL_SwapWindow, (SDL_Window * window), (window))
ABOUT_WINDOW_VOID(SDL_GL_GetDrawableSize, (SDL_Window * window, int* w, int* h), (window, w, h))
ABOUT_WINDOW_VOID(SDL_ShowWindow, (SDL_Window * window), (window))
ABOUT_WINDOW_VOID(SDL_HideWindow, (SDL_Window * window), (window))
ABOUT_WINDOW_VOID(SDL_RaiseWindow, (SDL_Window * window), (window))
ABOUT_WINDOW_VOID(SDL_MinimizeWindow, (SDL_Window * window), (window))
ABOUT_WINDOW_VOID(SDL_MaximizeWindow, (SDL_Window * window), (window))
ABOUT_WINDOW_VOID(SDL_RestoreWindow, (SDL_Window * window), (window))
ABOUT_WINDOW(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags))
ABOUT_WINDOW_VOID(SDL_SetWindowPosition, (SDL_Window * window, int x, int y), (window, x, y))
ABOUT_WINDOW_VOID(SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
ABOUT_WINDOW_VOID(SDL_SetWindowMinimumSize, (SDL_Window * window, int w, int h), (window, w, h))
ABOUT_WINDOW_VOID(SDL_SetWindowMaximumSize, (SDL_Window * window, int w, int h), (window, w, h))
ABOUT_WINDOW_VOID(SDL_SetWindowBordered, (SDL_Window * window, SDL_bool on), (window, on))
ABOUT_WINDOW_VOID(SDL_SetWindowResizable, (SDL_Window * window, SDL_bool on), (window, on))
ABOUT_WINDOW_VOID(SDL_SetWindowAlwaysOnTop, (SDL_Window * window, SDL_bool on), (window, on))
ABOUT_WINDOW_VOID(SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title))
ABOUT_WINDOW_VOID(SDL_SetWindowIcon, (SDL_Window * window, SDL_Surface* icon), (window, icon))
ABOUT_WINDOW(int, SDL_SetWindowInputFocus, (SDL_Window * window), (window))
ABOUT_WINDOW(int, SDL_GetWindowBordersSize, (SDL_Window * window, int* top, int* left, int* bottom, int* right),
             (window, top, left, bottom, right))
void SDL_DestroyWindow(SDL_Window* window) {
  static void (*destroy)(SDL_Window*);
  if (!destroy) destroy = (void (*)(SDL_Window*))real("SDL_DestroyWindow");
  if (counted(window, "SDL_DestroyWindow")) takeAway(window, allWindows());
  forget(window);
  destroy(window);
}
