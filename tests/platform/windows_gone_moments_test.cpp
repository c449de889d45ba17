// Windows of ours another X client destroys at the moment the program shows, hides or destroys them,
// in a forked child with an X server of its own: the call comes back at once and the window is gone
// from then on, also when the loss was not read yet and when a window manager took the request to map
// it and destroyed it instead. (SDL would wait for good for the word that such a window was mapped or
// unmapped.)
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/os/text_encoding.h"
#include "platform/window/end_signals.h"
#include "platform/window/message_pump.h"
#include "platform/window/win_ids.h"
#include "platform/window/window.h"
#include "platform/window/window_sdl.h"
#include "platform/window/x11_errors.h"
#include "platform/window/x11_gone_windows.h"
#include "support/destroying_window_manager.h"
#include "support/reporting_child.h"
#include "support/x_client.h"

namespace {

using platform::WindowHandle;

intptr_t momentsProc(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m == WM_DESTROY) sayToParent("WM_DESTROY");
  return platform::defWindowProc(w, m, wp, lp);
}

// A box: its loss leaves the program running.
WindowHandle makeBox(bool shown) {
  platform::WindowDesc desc;
  desc.className = "WindowsGoneMoments";
  desc.style = WS_CAPTION | (shown ? WS_VISIBLE : 0);
  desc.width = desc.height = 120;
  desc.openGL = true;
  desc.answeredWhenGone = true;
  return platform::createWindow(desc);
}

// What the server says of the windows so far is read, as a program's pump reads it between its steps.
void readServer() {
  platform::Message m;
  for (int pass = 0; pass < 20 && platform::waitForInput(100); ++pass)
    while (platform::peekMessage(m, true)) {
    }
}

void sayWhatIsLeft(const char* what, WindowHandle w) {
  sayToParent(std::string(what) + (platform::isWindow(w) ? ": still a window" : ": gone"));
}

void startChild() {
  platform::watchEndSignals();
  if (!startChildDisplay()) endReport(90);
  platform::registerWindowClass("WindowsGoneMoments", &momentsProc);
}

[[noreturn]] void showAndHideDestroyedWindows() {
  startChild();
  XTestClient other(childDisplayName());
  if (!other.ok()) endReport(91);
  // Destroyed while hidden, then shown before the pump read of it.
  WindowHandle hidden = makeBox(false);
  if (!hidden) endReport(92);
  readServer();
  other.destroy(platform::xWindowOf(platform::getSdlWindow(hidden)));
  platform::showWindow(hidden, SW_SHOW);
  sayWhatIsLeft("shown", hidden);
  // Destroyed while shown, then hidden before the pump read of it.
  WindowHandle shown = makeBox(true);
  if (!shown) endReport(93);
  readServer();
  other.destroy(platform::xWindowOf(platform::getSdlWindow(shown)));
  platform::showWindow(shown, SW_HIDE);
  sayWhatIsLeft("hidden", shown);
  platform::shutdownVideo();
  endReport(0);
}

void logMoment(const std::string& sjis) { sayToParent("log " + platform::sjisToUtf8(sjis)); }

// SDL read the server's word of the loss (its event queue holds it), the window layer has not yet, and
// the program destroys the window itself: SDL would wait for good for the word that it was unmapped,
// long read, and the server's refusal of the window's destruction is no news to log.
[[noreturn]] void destroyAWindowSdlKnowsGone() {
  startChild();
  platform::setWindowLog(&logMoment);
  XTestClient other(childDisplayName());
  if (!other.ok()) endReport(91);
  WindowHandle box = makeBox(true);
  if (!box) endReport(92);
  readServer();
  other.destroy(platform::xWindowOf(platform::getSdlWindow(box)));
  SDL_PumpEvents();
  platform::destroyWindow(box);
  sayToParent("destroyed");
  platform::settleXRequests();
  readServer();
  platform::shutdownVideo();
  endReport(0);
}

[[noreturn]] void showUnderAWindowManagerThatDestroysIt() {
  startChild();
  WindowHandle box = makeBox(false);
  if (!box) endReport(92);
  // Gone before the child's end, which stops the server under it and skips destructors.
  auto manager = std::make_unique<DestroyingWindowManager>(childDisplayName());
  if (!manager->ok()) endReport(91);
  readServer();
  platform::showWindow(box, SW_SHOW);
  sayWhatIsLeft("shown", box);
  sayToParent("destroyed by the window manager: " + std::to_string(manager->destroyed()));
  manager.reset();
  platform::shutdownVideo();
  endReport(0);
}

TEST(WindowsGoneMoments, AWindowDestroyedBeforeItIsShownOrHiddenIsGoneAtOnce) {
  const std::string report = expectChildEnded(runReportingChild(&showAndHideDestroyedWindows), 0);
  EXPECT_EQ(report, "WM_DESTROY\nshown: gone\nWM_DESTROY\nhidden: gone\n");
}

TEST(WindowsGoneMoments, AWindowDestroyedAfterSdlReadOfItIsDestroyedWithoutAWait) {
  const std::string report = expectChildEnded(runReportingChild(&destroyAWindowSdlKnowsGone), 0);
  EXPECT_EQ(report, "WM_DESTROY\ndestroyed\n");
}

TEST(WindowsGoneMoments, AWindowAWindowManagerDestroysInsteadOfMappingIsGoneWhenShown) {
  const std::string report = expectChildEnded(runReportingChild(&showUnderAWindowManagerThatDestroysIt), 0);
  EXPECT_EQ(report, "WM_DESTROY\nshown: gone\ndestroyed by the window manager: 1\n");
}

}  // namespace
