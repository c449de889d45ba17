// Other programs' windows around the 800x600 full screen (Full1), on an X server of the test's own:
// this process makes them as another program would, and a second copy of the test program runs the
// game's side on X11, with the stand-in monitor of 1920x1200 standing for the display and its switch
// to 800x600, which comes where a real display's does: at the window's exclusive full screen. Windows
// the smaller display cuts are moved into it once it has switched, and all come back where they were;
// so does the game's own window.
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "display_fixture.h"
#include "support/child_programs.h"
#include "support/process.h"
#include "support/x_client.h"

namespace {

using platform::Rect;

constexpr const char* kWindowsVariable = "ENGINE_TEST_OTHER_WINDOWS";  // the windows' ids, in table order
constexpr const char* kListVariable = "ENGINE_TEST_CLIENT_LIST";       // "1": a window manager's list is kept
constexpr const char* kStartVariable = "ENGINE_TEST_STARTS_FULL";      // "1": the game starts in the mode

enum class Kind { Plain, Dialog, Unmapped, Minimised, Gone, Unlisted };

struct OtherWindow {
  const char* title;
  Rect at;
  Kind kind;
  Rect during[2];  // while in 800x600: without, with a window manager's list
};

// The 1920x1200 display becomes 800x600: a window keeps its distance to the right and bottom edges,
// one wider than the new display is made the display.
const OtherWindow kWindows[] = {
    {"Cut", {1200, 700, 1500, 900}, Kind::Plain, {{80, 100, 380, 300}, {80, 100, 380, 300}}},
    {"Wide", {100, 50, 1100, 350}, Kind::Plain, {{0, 0, 800, 600}, {0, 0, 800, 600}}},
    {"", {1250, 720, 1450, 860}, Kind::Plain, {{1250, 720, 1450, 860}, {1250, 720, 1450, 860}}},
    {"Dialog", {1260, 730, 1400, 850}, Kind::Dialog, {{1260, 730, 1400, 850}, {1260, 730, 1400, 850}}},
    {"Hidden", {1300, 750, 1500, 950}, Kind::Unmapped, {{1300, 750, 1500, 950}, {1300, 750, 1500, 950}}},
    // Left alone in 800x600, and put back after: the test moves it away meanwhile. Without a window
    // manager nothing is minimised: it is only an unmapped window, which nobody keeps.
    {"Minimised", {1320, 760, 1480, 940}, Kind::Minimised, {{1320, 760, 1480, 940}, {1320, 760, 1480, 940}}},
    // Destroyed in 800x600; a manager's list that still names it makes the way back ask about it.
    {"Gone", {1100, 600, 1300, 800}, Kind::Gone, {{-20, 0, 180, 200}, {-20, 0, 180, 200}}},
    // Not in the manager's list (a panel of its own, say), only among the root's children.
    {"Unlisted", {1200, 900, 1600, 1000}, Kind::Unlisted, {{80, 300, 480, 400}, {1200, 900, 1600, 1000}}},
};
constexpr Rect kMovedAway{10, 10, 170, 190};

std::vector<unsigned long> idsFromEnvironment() {
  std::vector<unsigned long> ids;
  std::stringstream list(std::getenv(kWindowsVariable));
  for (std::string id; std::getline(list, id, ',');) ids.push_back(std::stoul(id));
  return ids;
}

// The game's side, run by the test below in a process of its own on the X server.
TEST_F(DisplayTest, OtherProgramsWindowsRole) {
  if (!std::getenv(kWindowsVariable)) GTEST_SKIP() << "runs only as the game's side of the test below";
  const std::vector<unsigned long> ids = idsFromEnvironment();
  ASSERT_EQ(ids.size(), std::size(kWindows));
  const bool listed = std::getenv(kListVariable) != nullptr;
  XTestClient x(std::getenv("DISPLAY"));
  ASSERT_TRUE(x.ok());
  g_nFullMode = FULLMODE_FULL1;
  std::optional<Rect> ours;
  if (std::getenv(kStartVariable)) {
    g_nFullScreen = 1;  // the window is shown first in the mode
    openScreen();
  } else {
    openScreen();
    ours = platform::getWindowRect(g_hWnd);
    applyFullScreen(1);
  }
  ASSERT_EQ(g_nFullScreen, 1);
  EXPECT_EQ(platform::getWindowRect(g_hWnd), (Rect{0, 0, 800, 600}));
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(std::string("in 800x600: ") + kWindows[i].title);
    Rect now;
    ASSERT_TRUE(x.place(ids[i], now));
    EXPECT_EQ(now, kWindows[i].during[listed]);
    if (kWindows[i].kind == Kind::Minimised) x.moveTo(ids[i], kMovedAway);
    if (kWindows[i].kind == Kind::Gone) x.destroy(ids[i]);
  }
  // The mode applied again inside it (an aspect switch there and back) keeps the places it saved.
  applyScreenAspect(1 - g_nScreenAspect);
  applyScreenAspect(1 - g_nScreenAspect);
  ASSERT_EQ(g_nFullScreen, 1);
  applyFullScreen(0);
  // Centred on the display it is back on, not on the 800x600 one it left.
  if (ours) {
    EXPECT_EQ(platform::getWindowRect(g_hWnd), *ours);
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(std::string("back: ") + kWindows[i].title);
    if (kWindows[i].kind == Kind::Gone) continue;
    Rect now;
    ASSERT_TRUE(x.place(ids[i], now));
    const bool left = kWindows[i].kind == Kind::Minimised && !listed;
    EXPECT_EQ(now, left ? kMovedAway : kWindows[i].at);
  }
}

TEST(Full1OtherPrograms, TheirWindowsAreMovedIntoTheSmallerDisplayAndComeBackWhereTheyWere) {
  if (std::getenv(kWindowsVariable)) GTEST_SKIP() << "the game's side runs only the role";
  VirtualDisplay display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  XTestClient other(display.name());
  ASSERT_TRUE(other.ok());
  struct Run {
    bool listed, startsFull;
  };
  for (const Run run : {Run{false, false}, Run{false, true}, Run{true, false}, Run{true, true}}) {
    const bool listed = run.listed, startsFull = run.startsFull;
    SCOPED_TRACE(listed ? "a window manager's client list" : "the root's mapped children");
    SCOPED_TRACE(startsFull ? "started in the mode" : "switched to from the window");
    std::vector<unsigned long> ids, managed;
    for (const OtherWindow& w : kWindows) {
      const unsigned long owner = w.kind == Kind::Dialog ? ids.front() : 0;
      const unsigned long id = other.makeWindow(w.title, w.at, w.kind != Kind::Unmapped, owner);
      ASSERT_NE(id, 0u);
      if (w.kind == Kind::Minimised) other.minimise(id);
      ids.push_back(id);
      if (w.kind != Kind::Unlisted) managed.push_back(id);
    }
    other.setClientList(listed ? &managed : nullptr);
    std::string list;
    for (unsigned long id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
    std::vector<std::string> env = display.environment();
    env.push_back("ENGINE_HEADLESS=1");
    env.push_back(std::string(kWindowsVariable) + "=" + list);
    if (listed) env.push_back(std::string(kListVariable) + "=1");
    if (startsFull) env.push_back(std::string(kStartVariable) + "=1");
    const ProcessResult run =
        runProcess("/proc/self/exe", {"--gtest_filter=DisplayTest.OtherProgramsWindowsRole"}, 120000, &env);
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("SKIPPED"), std::string::npos) << run.output;
    for (size_t i = 0; i < ids.size(); ++i)
      if (kWindows[i].kind != Kind::Gone) other.destroy(ids[i]);
  }
}

}  // namespace
