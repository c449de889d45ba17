// The window manager that destroys what it is asked to map (see destroying_window_manager.h). Xlib's
// header defines plain names as macros: this file is built outside unity batches.
#include "support/destroying_window_manager.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

Display* asDisplay(void* d) { return static_cast<Display*>(d); }

bool g_refused = false;
int noteRefusal(Display*, XErrorEvent*) {
  g_refused = true;
  return 0;
}

}  // namespace

DestroyingWindowManager::DestroyingWindowManager(const std::string& display) {
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return;
  // Only one client may take the requests: a refusal says another window manager has them.
  g_refused = false;
  XErrorHandler before = XSetErrorHandler(&noteRefusal);
  XSelectInput(d, DefaultRootWindow(d), SubstructureRedirectMask | SubstructureNotifyMask);
  XSync(d, False);
  XSetErrorHandler(before);
  if (g_refused || pipe2(stop_, O_CLOEXEC) != 0) {
    XCloseDisplay(d);
    return;
  }
  display_ = d;
  thread_ = std::thread(&DestroyingWindowManager::run, this);
}

DestroyingWindowManager::~DestroyingWindowManager() {
  if (thread_.joinable()) {
    const char stop = 0;
    if (write(stop_[1], &stop, 1) == 1) thread_.join();
    else thread_.detach();
  }
  for (int fd : stop_)
    if (fd >= 0) close(fd);
  if (display_) XCloseDisplay(asDisplay(display_));
}

void DestroyingWindowManager::run() {
  Display* d = asDisplay(display_);
  for (;;) {
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == MapRequest) {
        // Counted first: the program may find the window gone before this thread hears back.
        ++destroyed_;
        XDestroyWindow(d, event.xmaprequest.window);
        XSync(d, False);
      } else if (event.type == ConfigureRequest) {
        // Places and sizes are granted as asked, as a window manager without frames does.
        const XConfigureRequestEvent& r = event.xconfigurerequest;
        XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
        XConfigureWindow(d, r.window, static_cast<unsigned>(r.value_mask), &changes);
        XSync(d, False);
      }
    }
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
  }
}
