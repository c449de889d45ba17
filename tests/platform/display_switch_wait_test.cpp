// The wait after a switch of the display mode, on an X server of the test's own: the program goes on
// once the server's screen has the display's new size and a window manager that says the desktop's
// size has taken it too, or after the time it is given.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/window.h"
#include "platform/window/x11_windows.h"
#include "support/child_programs.h"
#include "support/scoped_variable.h"
#include "support/x_client.h"

namespace {

constexpr int kScreenWidth = 1600, kScreenHeight = 1000;  // VirtualDisplay's screen
constexpr int kBoundMs = 300;

struct WaitCase {
  const char* what;
  int managerWidth, managerHeight;  // the desktop's size a window manager says; 0: no manager
  int width, height;                // the display's size after the switch
  bool wholeScreen;
  bool settles;
};

TEST(DisplaySwitchWait, GoesOnOnceTheServerAndTheWindowManagerShowTheNewSize) {
  VirtualDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  ScopedVariable shown{"DISPLAY", display.name()};
  ScopedVariable x11{"SDL_VIDEODRIVER", "x11"};
  platform::shutdownVideo();  // whatever video ran before in this process
  ASSERT_TRUE(platform::initVideo());
  XTestClient manager(display.name());
  ASSERT_TRUE(manager.ok());
  const unsigned long check = manager.makeWindow("", platform::Rect{0, 0, 1, 1}, false);
  const WaitCase cases[] = {
      {"no window manager, the screen at the size", 0, 0, kScreenWidth, kScreenHeight, true, true},
      {"no window manager, the screen not yet at the size", 0, 0, 800, 600, true, false},
      {"the display a part of the screen", 0, 0, 800, 600, false, true},
      {"the window manager still at the old size", 800, 600, kScreenWidth, kScreenHeight, true, false},
      {"the window manager at the screen's size", kScreenWidth, kScreenHeight, kScreenWidth, kScreenHeight, true,
       true},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<unsigned long> self{check}, supported{manager.atom("_NET_DESKTOP_GEOMETRY")},
        size{unsigned(c.managerWidth), unsigned(c.managerHeight)};
    const bool managed = c.managerWidth > 0;
    manager.setItems(check, "_NET_SUPPORTING_WM_CHECK", "WINDOW", &self);
    manager.setItems(manager.root(), "_NET_SUPPORTING_WM_CHECK", "WINDOW", managed ? &self : nullptr);
    manager.setItems(manager.root(), "_NET_SUPPORTED", "ATOM", &supported);
    manager.setItems(manager.root(), "_NET_DESKTOP_GEOMETRY", "CARDINAL", &size);
    const uint64_t start = SDL_GetTicks64();
    EXPECT_EQ(platform::waitForScreenSize(c.width, c.height, c.wholeScreen, kBoundMs), c.settles);
    if (!c.settles) {
      EXPECT_GE(SDL_GetTicks64() - start, uint64_t(kBoundMs)) << "it did not wait";
    }
  }
  platform::shutdownVideo();
}

}  // namespace
