// Windows of a program that another X client destroys, in a forked child with an X server of its own:
// each is gone at once (its procedure hears WM_DESTROY, the handle is no window, no GL context stays
// on its drawable), a box's loss leaves the program running, a main window's loss asks for the end as
// a signal does, and nothing of it reaches the log as an X error or holds the program's end.
#include <gtest/gtest.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/os/text_encoding.h"
#include "platform/window/end_signals.h"
#include "platform/window/message_pump.h"
#include "platform/window/win_ids.h"
#include "platform/window/window.h"
#include "platform/window/window_sdl.h"
#include "platform/window/x11_gone_windows.h"
#include "support/reporting_child.h"
#include "support/x_client.h"

namespace {

using platform::WindowHandle;

// What the child saw, one line each, for the parent to compare.
void say(const std::string& line) { sayToParent(line); }
[[noreturn]] void done(int code) { endReport(code); }

void logged(const std::string& sjis) { say("log " + platform::sjisToUtf8(sjis)); }

WindowHandle g_main = nullptr, g_box = nullptr;

intptr_t sayingProc(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
  if (m == WM_DESTROY)
    say(std::string("WM_DESTROY to ") + (w == g_main ? "main" : w == g_box ? "box" : "another") +
        (platform::isWindow(w) ? "" : " (gone)"));
  return platform::defWindowProc(w, m, wp, lp);
}

WindowHandle makeWindow(const char* title, bool box) {
  platform::WindowDesc desc;
  desc.className = "WindowsGoneTest";
  desc.title = title;
  desc.style = WS_CAPTION | WS_VISIBLE;
  desc.x = box ? 200 : 0;
  desc.width = desc.height = 120;
  desc.openGL = true;
  desc.answeredWhenGone = box;
  return platform::createWindow(desc);
}

// Takes the messages waiting, up to a quit (once the end is asked, one always waits).
void takeMessages(bool& quitRead) {
  platform::Message m;
  while (platform::peekMessage(m, true))
    if (m.message == WM_QUIT) {
      quitRead = true;
      return;
    }
}

// Pumps until the window is no window (or a few seconds passed); whether it went.
bool pumpUntilGone(WindowHandle w, bool& quitRead) {
  for (int pass = 0; pass < 300 && platform::isWindow(w); ++pass) {
    takeMessages(quitRead);
    platform::waitForInput(10);
  }
  takeMessages(quitRead);
  return !platform::isWindow(w);
}

[[noreturn]] void runChild() {
  platform::watchEndSignals();
  if (!startChildDisplay()) done(90);
  platform::setWindowLog(&logged);
  platform::registerWindowClass("WindowsGoneTest", &sayingProc);
  WindowHandle main = g_main = makeWindow("main", false);
  WindowHandle box = g_box = makeWindow("box", true);
  if (!main || !box) done(91);
  SDL_Window* boxSdl = platform::getSdlWindow(box);
  XTestClient other(childDisplayName());
  if (!other.ok()) done(92);

  // The box draws with its own context, current on it, as a box of the programs does.
  platform::GLContextHandle gl = platform::createGLContext(box);
  if (!gl || !platform::makeGLCurrent(box, gl)) done(93);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  platform::swapGLWindow(box);
  // As in a program, what the server says of the new windows is read before anything else happens.
  bool quitRead = false;
  for (int pass = 0; pass < 100 && platform::waitForInput(200); ++pass) takeMessages(quitRead);
  other.destroy(platform::xWindowOf(boxSdl));
  say(pumpUntilGone(box, quitRead) ? "box gone" : "box stays");
  say(std::string("main ") + (platform::isWindow(main) ? "is a window" : "gone"));
  say("end " + std::to_string(platform::endSignal()) + (quitRead ? ", quit read" : ""));
  // Its context is still usable, but no more on the box's drawable.
  say(std::string("context ") + (SDL_GL_GetCurrentContext() == gl ? "still current" : "not current") +
      (SDL_GL_GetCurrentWindow() == boxSdl ? " on the box" : ", not on the box"));
  glClear(GL_COLOR_BUFFER_BIT);
  glFinish();
  platform::deleteGLContext(gl);

  // Taken away before the pump has read of it: a context for it is not made on a window gone (SDL
  // would read the visual of a window that is not there), and the window is gone from then on.
  WindowHandle late = g_box = makeWindow("box", true);
  if (!late) done(94);
  for (int pass = 0; pass < 100 && platform::waitForInput(200); ++pass) takeMessages(quitRead);
  other.destroy(platform::xWindowOf(platform::getSdlWindow(late)));
  const bool made = platform::createGLContext(late) != nullptr;
  say(std::string("late context ") + (made ? "made" : "refused") + (platform::isWindow(late) ? "" : ", gone"));

  other.destroy(platform::xWindowOf(platform::getSdlWindow(main)));
  say(pumpUntilGone(main, quitRead) ? "main gone" : "main stays");
  say("end " + std::to_string(platform::endSignal()) + (quitRead ? ", quit read" : ""));
  platform::destroyWindow(main);  // as a program's end does: nothing more to do
  platform::shutdownVideo();
  say("ended its own way");
  done(platform::exitCodeAfterSignals(0));
}

TEST(WindowsGone, AWindowAnotherClientDestroysIsGoneAtOnceAndAMainWindowsLossEndsTheProgram) {
  // A child held somewhere (a wait for the server that never ends) is ended after a minute.
  const std::string report = expectChildEnded(runReportingChild(&runChild), 1);
  EXPECT_EQ(report, "WM_DESTROY to box (gone)\nbox gone\nmain is a window\nend 0\n"
                    "context still current, not on the box\n"
                    "WM_DESTROY to box (gone)\nlate context refused, gone\n" +
                        platform::sjisToUtf8("log ウィンドウが他のプログラムに閉じられました (main): 終了します\n") +
                        "WM_DESTROY to main (gone)\nmain gone\nend " + std::to_string(platform::kLostWindowEnd) +
                        ", quit read\nended its own way\n");
}

}  // namespace
