/* Preloaded into a program to make its window manager slow at the moment the program leaves the full
   screen, as a busy machine makes it: the manager is stopped before the request goes, and goes on
   once the program, on a connection of its own, first reads the window's _NET_WM_STATE after it
   (what it reads then still says full screen), or after 3 s when it never does.
     SLOW_MANAGER_PID_FILE  a file holding the window manager's process id; while it is missing, or
                            holds none, the manager is left alone */
#define _GNU_SOURCE
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static atomic_int g_stopped; /* the manager's id while it is stopped, else 0 */
static Display* g_sdlDisplay;

static void* real(const char* name) { return dlsym(RTLD_NEXT, name); }

static int managerId(void) {
  const char* path = getenv("SLOW_MANAGER_PID_FILE");
  FILE* f = path ? fopen(path, "r") : NULL;
  if (!f) return 0;
  int pid = 0;
  if (fscanf(f, "%d", &pid) != 1) pid = 0;
  fclose(f);
  return pid;
}

static void goOn(void) {
  const int pid = atomic_exchange(&g_stopped, 0);
  if (pid > 0) kill(pid, SIGCONT);
}

/* Stopped for the kernel: it reads no request any more. */
static int isStopped(int pid) {
  char path[64], line[512];
  snprintf(path, sizeof path, "/proc/%d/stat", pid);
  FILE* f = fopen(path, "r");
  if (!f) return 1;
  const int read = fgets(line, sizeof line, f) != NULL;
  fclose(f);
  const char* state = read ? strrchr(line, ')') : NULL;
  return !state || state[2] == 'T' || state[2] == 't';
}

static void* safetyNet(void* unused) {
  (void)unused;
  sleep(3);
  goOn();
  return NULL;
}

static void stopManager(SDL_Window* window) {
  const int pid = managerId();
  if (pid <= 0 || kill(pid, SIGSTOP) != 0) return;
  while (!isStopped(pid)) usleep(1000);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) g_sdlDisplay = info.info.x11.display;
  atomic_store(&g_stopped, pid);
  pthread_t thread;
  if (pthread_create(&thread, NULL, safetyNet, NULL) == 0) pthread_detach(thread);
}

int SDL_SetWindowFullscreen(SDL_Window* window, Uint32 flags) {
  static int (*set)(SDL_Window*, Uint32);
  if (!set) set = (int (*)(SDL_Window*, Uint32))real("SDL_SetWindowFullscreen");
  if (flags == 0 && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) stopManager(window);
  return set(window, flags);
}

int XGetWindowProperty(Display* display, Window window, Atom property, long offset, long length, Bool del,
                       Atom type, Atom* actualType, int* format, unsigned long* count, unsigned long* after,
                       unsigned char** data) {
  static int (*get)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*,
                    unsigned char**);
  if (!get)
    get = (int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*, unsigned long*,
                   unsigned char**))real("XGetWindowProperty");
  const int status = get(display, window, property, offset, length, del, type, actualType, format, count, after, data);
  if (atomic_load(&g_stopped) && display != g_sdlDisplay && property == XInternAtom(display, "_NET_WM_STATE", True))
    goOn();
  return status;
}
