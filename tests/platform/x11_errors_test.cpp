// The X error handlers: every refused request is dropped (the first of its kind written to the log,
// none flooding it), a scoped trap still catches its own errors, and only a lost connection ends
// the program, through its normal end with exit code 1, never Xlib's exit. Xlib's header makes plain
// names macros: this file is built outside unity batches.
#include "platform/window/x11_errors.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/os/text_encoding.h"
#include "platform/window/end_signals.h"
#include "platform/window/instance_registry.h"
#include "platform/window/message_pump.h"
#include "platform/window/win_ids.h"
#include "platform/window/window.h"
#include "platform/window/window_sdl.h"
#include "support/reporting_child.h"
// Last: Xlib's macros would break the headers above.
#include <SDL_syswm.h>

namespace {

using platform::XErrorAction;
using platform::XErrorFacts;

// Core protocol numbers: the errors, and the requests that meet them.
constexpr int kBadWindow = 3, kBadMatch = 8, kBadAlloc = 11;
constexpr int kMapWindowRequest = 8, kSendEventRequest = 25, kSetInputFocusRequest = 42;

TEST(XErrorRules, EveryRefusedRequestIsDroppedAndEachKindLoggedOnce) {
  platform::XErrorRules rules;
  struct Case {
    const char* what;
    XErrorFacts facts;
    XErrorAction action;
  };
  const Case cases[] = {
      {"a wake-up sent to a box already gone", {kBadWindow, kSendEventRequest, 0, 0x2400007}, XErrorAction::DropAndLog},
      {"the same again, to another window", {kBadWindow, kSendEventRequest, 0, 0x2400011}, XErrorAction::Drop},
      {"the same window's map", {kBadWindow, kMapWindowRequest, 0, 0x2400007}, XErrorAction::DropAndLog},
      {"the keyboard given to a window not shown", {kBadMatch, kSetInputFocusRequest, 0, 0x2400002},
       XErrorAction::DropAndLog},
      {"a server out of memory", {kBadAlloc, 53, 0, 0}, XErrorAction::DropAndLog},
      {"an extension's error", {160, 149, 3, 0}, XErrorAction::DropAndLog},
      {"that again", {160, 149, 4, 1}, XErrorAction::Drop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rules.judge(c.facts), c.action);
  }
  // A run that meets error after error of new kinds stops writing them after a bound.
  int logged = 0;
  for (int request = 60; request < 200; ++request)
    logged += rules.judge({kBadWindow, request, 0, 0}) == XErrorAction::DropAndLog;
  EXPECT_EQ(logged, int(platform::XErrorRules::kKinds) - 5);
  EXPECT_EQ(rules.judge({kBadWindow, 201, 0, 0}), XErrorAction::Drop);
  // Only the lost connection ends the program.
  EXPECT_EQ(platform::XErrorRules::judgeLostConnection(), XErrorAction::End);
}

TEST(XErrorRules, TheLogLineNamesTheErrorTheRequestAndTheWindow) {
  EXPECT_EQ(platform::describeXError({kBadWindow, kSendEventRequest, 0, 0x2400007}),
            "X サーバーが要求を拒みました (BadWindow, 要求 25.0, 対象 0x2400007): 無視して続けます");
  EXPECT_EQ(platform::describeXError({160, 149, 3, 0}),
            "X サーバーが要求を拒みました (エラー 160, 要求 149.3, 対象 0x0): 無視して続けます");
}

TEST(XErrorRules, TheLostDisplaysLineNamesTheDisplayAsTheEnvironmentGaveIt) {
  const struct {
    const char* display;
    const char* shown;
  } cases[] = {
      {":0", ":0"}, {"localhost:10.0", "localhost:10.0"}, {nullptr, ""}, {"", ""}, {":1\n\x1b[2J", ":1??[2J"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(platform::describeLostDisplay(c.display),
              std::string("X サーバーとの接続が切れました (DISPLAY=") + c.shown + "): 終了します");
  }
  // Kept short, whatever the environment holds.
  EXPECT_EQ(platform::describeLostDisplay(std::string(500, 'x').c_str()).size(),
            platform::describeLostDisplay(std::string(64, 'x').c_str()).size());
}

// ---- The handlers in a program: a forked child with an X server of its own ----

std::vector<std::string>* g_logged = nullptr;
void recordLog(const std::string& sjis) { g_logged->push_back(sjis); }

int g_trapped = 0;
int trap(Display*, XErrorEvent*) {
  ++g_trapped;
  return 0;
}

intptr_t plainProc(platform::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
  return platform::defWindowProc(w, m, wp, lp);
}

// What the child saw, one line each, for the parent to compare.
void say(const std::string& line) { sayToParent(line); }
[[noreturn]] void done(int code) { endReport(code); }

[[noreturn]] void runChild() {
  platform::watchEndSignals();
  if (!startChildDisplay()) done(90);
  std::vector<std::string> logged;
  g_logged = &logged;
  platform::setWindowLog(&recordLog);
  platform::registerWindowClass("X11ErrorsTest", &plainProc);
  platform::WindowDesc desc;
  desc.className = "X11ErrorsTest";
  desc.width = desc.height = 64;
  platform::WindowHandle window = platform::createWindow(desc);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(platform::getSdlWindow(window), &info) || info.subsystem != SDL_SYSWM_X11)
    done(91);
  Display* d = info.info.x11.display;
  const Window root = DefaultRootWindow(d);

  // A window of ours already gone, sent an event twice (as SDL's wake-up met the box), and the
  // keyboard given to a window never shown.
  const Window gone = XCreateSimpleWindow(d, root, 0, 0, 8, 8, 0, 0, 0);
  XDestroyWindow(d, gone);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.format = 8;
  XSendEvent(d, gone, False, NoEventMask, &event);
  XSendEvent(d, gone, False, NoEventMask, &event);
  const Window unshown = XCreateSimpleWindow(d, root, 0, 0, 8, 8, 0, 0, 0);
  XSetInputFocus(d, unshown, RevertToNone, CurrentTime);
  XSync(d, False);
  // A scoped trap catches its own error; ours takes the same kind again once it is put back.
  XErrorHandler before = XSetErrorHandler(&trap);
  XMapWindow(d, gone);
  XSync(d, False);
  XSetErrorHandler(before);
  XMapWindow(d, gone);
  XSync(d, False);
  // The pump writes the notes (a window keeps giving it messages: a few passes).
  platform::Message m;
  for (int pass = 0; pass < 20; ++pass) platform::peekMessage(m, true);
  for (const std::string& line : logged) say("log " + platform::sjisToUtf8(line));
  say("trapped " + std::to_string(g_trapped));
  say("end " + std::to_string(platform::endSignal()));

  // The server goes: the next request meets the lost connection.
  stopChildDisplay();
  XSync(d, False);
  say("lost, end " + std::to_string(platform::endSignal()));
  bool quit = false;
  for (int pass = 0; pass < 20; ++pass) quit = quit || (platform::peekMessage(m, true) && m.message == WM_QUIT);
  say(quit ? "quit read" : "no quit");
  platform::destroyWindow(window);
  platform::shutdownVideo();
  say("ended its own way");
  done(platform::exitCodeAfterSignals(0));
}

TEST(XErrorHandlers, RefusedRequestsAreDroppedAndALostServerEndsTheProgramItsOwnWay) {
  const std::string report = expectChildEnded(runReportingChild(&runChild), 1);
  const std::string prefix = platform::sjisToUtf8("log X サーバーが要求を拒みました (");
  const std::string rest = platform::sjisToUtf8("): 無視して続けます\n");
  auto line = [&](const char* what) { return prefix + platform::sjisToUtf8(what) + rest; };
  // The window ids are the server's: compare the lines without them.
  std::string shown;
  for (size_t at = 0; at < report.size();) {
    const size_t end = report.find('\n', at);
    std::string l = report.substr(at, end - at);
    const size_t id = l.find("0x");
    if (id != std::string::npos) l.erase(id + 2, l.find(')', id) - id - 2);
    shown += l + "\n";
    at = end + 1;
  }
  EXPECT_EQ(shown, line("BadWindow, 要求 25.0, 対象 0x") + line("BadMatch, 要求 42.0, 対象 0x") +
                       line("BadWindow, 要求 8.0, 対象 0x") + "trapped 1\nend 0\nlost, end " +
                       std::to_string(platform::kLostDisplayEnd) + "\nquit read\nended its own way\n");
}

}  // namespace
