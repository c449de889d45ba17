// The X library's error handlers of the three programs and the wait on the X connection. Xlib's
// header defines plain names (None, Status...) as macros: this file is built on its own, outside
// unity batches.
#include "platform/window/x11_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/window/end_signals.h"
#include "platform/window/message_pump.h"

namespace platform {

XErrorAction XErrorRules::judge(const XErrorFacts& facts) {
  const std::pair<int, int> kind{facts.errorCode, facts.requestCode};
  if (std::find(logged_.begin(), logged_.end(), kind) != logged_.end() || logged_.size() >= kKinds)
    return XErrorAction::Drop;
  logged_.push_back(kind);
  return XErrorAction::DropAndLog;
}

std::string describeXError(const XErrorFacts& facts) {
  // The core protocol's errors, by code; an extension's have codes above these.
  static const char* const kNames[] = {"",          "BadRequest", "BadValue", "BadWindow",   "BadPixmap", "BadAtom",
                                       "BadCursor", "BadFont",    "BadMatch", "BadDrawable", "BadAccess", "BadAlloc",
                                       "BadColor",  "BadGC",      "BadIDChoice", "BadName", "BadLength",
                                       "BadImplementation"};
  char text[160];
  const int count = int(sizeof kNames / sizeof kNames[0]);
  const std::string name = facts.errorCode > 0 && facts.errorCode < count ? kNames[facts.errorCode]
                                                                          : "エラー " + std::to_string(facts.errorCode);
  std::snprintf(text, sizeof text, "X サーバーが要求を拒みました (%s, 要求 %d.%d, 対象 0x%lx): 無視して続けます", name.c_str(),
                facts.requestCode, facts.minorCode, facts.resource);
  return text;
}

std::string describeLostDisplay(const char* display) {
  // Shown as it may be on a console: printable ASCII only, kept short.
  std::string shown;
  for (const char* c = display; c && *c && shown.size() < 64; ++c) shown += (*c >= 0x20 && *c < 0x7F) ? *c : '?';
  return "X サーバーとの接続が切れました (DISPLAY=" + shown + "): 終了します";
}

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

struct XErrorState {
  std::mutex mutex;
  XErrorRules rules;
  // Refusals not judged yet: judged and written by the main thread, once it knows which windows were
  // gone when they were sent.
  std::vector<XErrorFacts> unjudged;
  std::vector<unsigned long> goneWindows;  // newest last
};
// Bounds of what is kept: a flood of refusals between two passes of the pump is judged by its start.
constexpr size_t kUnjudgedKept = 256;
constexpr size_t kGoneWindowsKept = 256;

bool goneWindow(const XErrorState& s, unsigned long resource) {
  return resource != 0 && std::find(s.goneWindows.begin(), s.goneWindows.end(), resource) != s.goneWindows.end();
}

XErrorState& errorState() {
  static XErrorState s;
  return s;
}

std::atomic<bool> g_notesWaiting{false};
std::atomic<Display*> g_display{nullptr};
std::atomic<bool> g_lost{false};

// Xlib calls it for every refused request not caught by a scoped trap, on the thread that reads the
// reply. It must not call Xlib: it only notes. A refusal may come before the event that tells its
// window is gone (the window's own events, read in the same batch, made SDL send it): the note waits
// for the main thread's pass that reads them all.
int onXError(Display*, XErrorEvent* event) {
  const XErrorFacts facts{int(event->error_code), int(event->request_code), int(event->minor_code),
                          static_cast<unsigned long>(event->resourceid)};
  XErrorState& s = errorState();
  std::lock_guard lock(s.mutex);
  if (goneWindow(s, facts.resource) || s.unjudged.size() >= kUnjudgedKept) return 0;
  s.unjudged.push_back(facts);
  g_notesWaiting = true;
  return 0;
}

// The connection broke (the X server ended, the network went): says so once and asks for the
// program's end. Xlib then calls the connection's exit handler, which for ours does nothing, so the
// program goes on to its end with every later call on the connection doing nothing.
int onXIOError(Display*) {
  if (XErrorRules::judgeLostConnection() == XErrorAction::End && !g_lost.exchange(true)) {
    tellWindowEnd(describeLostDisplay(std::getenv("DISPLAY")));
    endForLostDisplay();
  }
  return 0;
}

void stayAfterLostConnection(Display*, void*) {}

}  // namespace

void guardXErrors() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  XSetErrorHandler(&onXError);
  XSetIOErrorHandler(&onXIOError);
}

void guardXErrorsBeforeVideo() { XSetErrorHandler(&onXError); }

void noteXConnection(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  if (!display || g_display.load() == display) return;
  XSetIOErrorExitHandler(display, &stayAfterLostConnection, nullptr);
  g_display = display;
}

void forgetXConnection() { g_display = nullptr; }

void guardOwnXConnection(Display* display) {
  if (display) XSetIOErrorExitHandler(display, &stayAfterLostConnection, nullptr);
}

bool xConnectionLost() { return g_lost.load(); }

void noteXWindowGone(unsigned long window) {
  if (window == 0) return;
  XErrorState& s = errorState();
  std::lock_guard lock(s.mutex);
  if (s.goneWindows.size() >= kGoneWindowsKept) s.goneWindows.erase(s.goneWindows.begin());
  s.goneWindows.push_back(window);
}

void settleXRequests() {
  Display* display = g_display.load();
  if (display && !g_lost.load()) XSync(display, False);
}

void logDroppedXErrors() {
  if (!g_notesWaiting.exchange(false)) return;
  std::vector<XErrorFacts> notes;
  {
    XErrorState& s = errorState();
    std::lock_guard lock(s.mutex);
    for (const XErrorFacts& facts : s.unjudged)
      if (!goneWindow(s, facts.resource) && s.rules.judge(facts) == XErrorAction::DropAndLog) notes.push_back(facts);
    s.unjudged.clear();
  }
  for (const XErrorFacts& facts : notes) logWindowError(describeXError(facts));
}

bool waitForXInput(int timeoutMs) {
  Display* display = g_display.load();
  if (!display) return false;
  // Gone: the caller reads the end at once.
  if (g_lost.load() || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
  // Sends what is buffered and takes in what came: nothing waits unread when the wait begins.
  if (XPending(display) > 0 || g_lost.load()) return true;
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  poll(&connection, 1, std::max(0, timeoutMs));  // a signal cuts it short
  return true;
}

#else

void guardXErrors() {}
void guardXErrorsBeforeVideo() {}
void noteXConnection(SDL_Window*) {}
void forgetXConnection() {}
void guardOwnXConnection(struct _XDisplay*) {}
bool xConnectionLost() { return false; }
void noteXWindowGone(unsigned long) {}
void settleXRequests() {}
void logDroppedXErrors() {}
bool waitForXInput(int) { return false; }

#endif

}  // namespace platform
