// A close request to the minimised game (as a taskbar sends it): the event wait reports it, and the
// window comes back to the front, so that what the script asks then is seen; also while the
// settings stop the game in an inactive window.
#include <SDL.h>

#include <atomic>
#include <thread>

#include "display_fixture.h"

namespace {

class CloseRequest : public DisplayTest {};

TEST_F(CloseRequest, TheMinimisedWindowComesBackWithItsRequest) {
  const struct {
    const char* what;
    bool minimised;
    int stopWhileInactive;  // SystemActive's setting bit
  } cases[] = {
      {"a normal window", false, 0},
      {"a minimised window", true, 0},
      {"a minimised window, the game stopped while inactive", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startNewRun();
    openActiveScreen();
    g_nSystemActive |= c.stopWhileInactive;
    if (c.minimised) platform::showWindow(g_hWnd, SW_MINIMIZE);
    drain();
    ASSERT_EQ(platform::isIconic(g_hWnd), c.minimised);
    // A wait that stays in its loop for an inactive window is let out after the patience of a loaded
    // machine by the window getting the keyboard back, which no fix needs.
    std::atomic<bool> done{false}, refocused{false};
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = windowId();
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    std::thread rescue([&] {
      for (int waited = 0; waited < 20000 && !done; waited += 20) SDL_Delay(20);
      if (done) return;
      refocused = true;
      SDL_PushEvent(&focus);
    });
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    const Event e = next();
    done = true;
    rescue.join();
    EXPECT_EQ(e, (Event{EVENT_CLOSE, EVENT_CLOSE, c.minimised ? 1 : 0}));
    EXPECT_FALSE(refocused) << "the request waited for the window to be active again";
    EXPECT_FALSE(platform::isIconic(g_hWnd)) << "the window stays minimised with the request";
    EXPECT_EQ(platform::getActiveWindow(), g_hWnd);
    EXPECT_TRUE(platform::isWindowVisible(g_hWnd));
  }
}

}  // namespace
