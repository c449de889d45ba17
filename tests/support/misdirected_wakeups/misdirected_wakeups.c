/* Preloaded into a program to send each of SDL's wake-ups (the event SDL's own wait sends to its newest
   window over a second connection when an event comes during the wait) to a window that is not there,
   as happens when that window was destroyed just before: the X server refuses every one.
     MISDIRECTED_WAKEUPS_LOG  a file that gets a line "wake-up" for each one sent */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* The last ids of the last client slot: no window of the tests has that id. */
static const Window kNoWindow = 0x1FFFFFF0;

static void note(void) {
  const char* log = getenv("MISDIRECTED_WAKEUPS_LOG");
  if (!log || !*log) return;
  const int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  static const char line[] = "wake-up\n";
  if (write(fd, line, sizeof line - 1) < 0) {
    /* the log is only a witness */
  }
  close(fd);
}

static int isWakeUp(Display* display, const XEvent* event) {
  if (event->type != ClientMessage) return 0;
  const Atom wakeUp = XInternAtom(display, "_SDL_WAKEUP", True);
  return wakeUp != None && event->xclient.message_type == wakeUp;
}

Status XSendEvent(Display* display, Window window, Bool propagate, long mask, XEvent* event) {
  static Status (*send)(Display*, Window, Bool, long, XEvent*);
  if (!send) send = (Status(*)(Display*, Window, Bool, long, XEvent*))dlsym(RTLD_NEXT, "XSendEvent");
  if (event && isWakeUp(display, event)) {
    note();
    XEvent misdirected = *event;
    misdirected.xclient.window = kNoWindow;
    return send(display, kNoWindow, propagate, mask, &misdirected);
  }
  return send(display, window, propagate, mask, event);
}
