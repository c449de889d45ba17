// The game window's place after the full screen on a desktop with a window manager (openbox, fluxbox
// and metacity, each its own way) and another program's window: Alt+Enter twice gives it back where
// it stood, in the middle (画面の中央), at the place the player dragged it to (座標を保持, round trip
// after round trip and in the next run, which starts from the place saved), and maximised, its
// picture's buttons answering the pointer where they are drawn.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "player_harness.h"
#include "support/process.h"
#include "support/setting_lines.h"
#include "support/x_client.h"
#include "window_rest.h"

namespace {

using platform::Rect;

// Off the game's window, at the screen's bottom right.
constexpr Rect kNoteAt{1380, 880, 1580, 980};
constexpr Rect kFullScreen{0, 0, 1600, 1000};
constexpr int kNear = 2;  // pixels a place may be off

bool near(const Rect& a, const Rect& b) {
  return std::abs(a.left - b.left) <= kNear && std::abs(a.top - b.top) <= kNear &&
         std::abs(a.right - b.right) <= kNear && std::abs(a.bottom - b.bottom) <= kNear;
}

// The window has the first run's picture aspect at its height (a strip of the same height above it):
// the resizable frame gives a size a window manager imposed that aspect.
bool atAspectOf(const Rect& r, const Rect& first) {
  const int strip = first.height() - first.width() * 9 / 16;
  const int width = (r.height() - strip) * first.width() / (first.height() - strip);
  return std::abs(r.width() - width) <= kNear;
}

std::string shown(const std::vector<platform::Point>& sizes) {
  std::string out;
  for (const platform::Point& p : sizes) out += (out.empty() ? "" : ", ") + std::to_string(p.x) + "x" + std::to_string(p.y);
  return out;
}

class PlayerWindowPlace : public testing::TestWithParam<WindowManagerKind> {
 protected:
  // The demo under the window manager with these settings ("Key = value" lines), another program's window on
  // the screen, the game's window holding the keyboard.
  void start(const std::string& settings, const DemoGame::Environment& more = nullptr) {
    if (!kPlayable) GTEST_SKIP() << "played in the normal build";
    demo_ = std::make_unique<DemoGame>(demoWithSettings(settings), "title", "^Amberwick", 1280, 720, more,
                                       DemoGame::under(GetParam()));
    ASSERT_EQ(demo_->failure(), "");
    client_ = std::make_unique<XTestClient>(demo_->display().name());
    ASSERT_TRUE(client_->ok());
    note_ = client_->makeWindow("Note", kNoteAt, true, 0, 1);
    ASSERT_NE(note_, 0u);
    ASSERT_TRUE(waitUntil([&] { return client_->items(note_, "_NET_FRAME_EXTENTS").size() == 4; }));
    client_->moveTo(note_, kNoteAt);
    ASSERT_TRUE(settle(note_, noteAt_));
    findGame();
  }
  void TearDown() override {
    if (demo_) demo_->keepPictureOnFailure();
  }

  // The game's window, framed and at rest, with the keyboard.
  void findGame() {
    window_ = demo_->x().waitForWindow("^Amberwick");
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(waitUntil([&] { return client_->items(window_, "_NET_FRAME_EXTENTS").size() == 4; }));
    ASSERT_TRUE(demo_->x().xdotool({"windowactivate", "--sync", std::to_string(window_)}));
    ASSERT_TRUE(settle(window_, place_));
  }

  bool settle(unsigned long window, Rect& at) const { return waitUntilStill(*client_, window, at); }

  // Alt+Enter with the pointer on the game, and the window over the whole screen or back in a frame.
  void altEnter(bool toFullScreen) {
    Rect now;
    ASSERT_TRUE(client_->place(window_, now));
    demo_->x().moveTo((now.left + now.right) / 2, (now.top + now.bottom) / 2);
    demo_->x().keys({"alt+Return"});
    ASSERT_TRUE(waitUntil([&] { return client_->place(window_, now) && (now == kFullScreen) == toFullScreen; }))
        << (toFullScreen ? "no full screen: " : "still full screen: ") << testing::PrintToString(now);
  }

  // Alt+Enter twice: the window stands where it stood before, and the other window has not moved.
  // The sizes the window took on its way back from the full screen go to sizesBack when asked for.
  void roundTrip(const Rect& before, std::vector<platform::Point>* sizesBack = nullptr) {
    altEnter(true);
    if (HasFatalFailure()) return;
    Rect after;
    if (sizesBack) {
      ASSERT_TRUE(settle(window_, after));
      client_->takeSizes(window_);
    }
    altEnter(false);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(settle(window_, after));
    if (sizesBack) {
      // A window manager may tell the full screen's size once more as it leaves it.
      *sizesBack = client_->takeSizes(window_);
      const platform::Point full{kFullScreen.width(), kFullScreen.height()};
      if (!sizesBack->empty() && sizesBack->front() == full) sizesBack->erase(sizesBack->begin());
    }
    EXPECT_TRUE(near(after, before)) << "the window came back at " << testing::PrintToString(after) << ", it was at "
                                     << testing::PrintToString(before);
    Rect note;
    EXPECT_TRUE(client_->place(note_, note) && note == noteAt_) << testing::PrintToString(note);
  }

  std::vector<unsigned long> netState(unsigned long window) const { return client_->items(window, "_NET_WM_STATE"); }
  bool maximised() const {
    const std::vector<unsigned long> state = netState(window_);
    auto has = [&](const char* name) {
      for (unsigned long a : state)
        if (a == client_->atom(name)) return true;
      return false;
    };
    return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
  }
  // wmctrl as a taskbar asks the window manager.
  bool wmctrl(const std::vector<std::string>& args) const {
    std::vector<std::string> env = demo_->display().environment();
    return runProcess(findOnPath("wmctrl"), args, kPatience, &env).exitCode == 0;
  }

  // A click at a point of the game's picture, which a maximised window shows in the middle of what
  // its surface holds below the menu bar, at the picture's aspect.
  void clickPicture(int x, int y) const {
    Rect surface;
    ASSERT_TRUE(client_->place(window_, surface));
    constexpr int kBar = 20, kGameW = 1280, kGameH = 720;
    const int w = surface.width(), h = surface.height() - kBar;
    int cw = w, ch = h;
    if (w * kGameH > h * kGameW) cw = (h * kGameW + kGameH / 2) / kGameH;
    else if (w * kGameH < h * kGameW) ch = (w * kGameH + kGameW / 2) / kGameW;
    const int left = surface.left + (w - cw) / 2, top = surface.top + kBar + (h - ch) / 2;
    demo_->x().clickAt(left + x * cw / kGameW, top + y * ch / kGameH);
  }

  std::unique_ptr<DemoGame> demo_;
  std::unique_ptr<XTestClient> client_;
  unsigned long note_ = 0, window_ = 0;
  Rect noteAt_, place_;
};

// 画面の中央, as the demo starts: back in the middle, where it was (it came back 1 pixel right and
// 20 down, by the frame).
TEST_P(PlayerWindowPlace, AltEnterTwiceGivesTheCentredWindowBack) {
  start("WindowPos = 0\r\n");
  if (HasFatalFailure() || IsSkipped()) return;
  for (int trip = 1; trip <= 2; ++trip) {
    SCOPED_TRACE("round trip " + std::to_string(trip));
    roundTrip(place_);
    if (HasFailure()) return;
  }
}

// 座標を保持: the window starts where the last run left it and comes back there; the player drags it
// (by the window manager, as a drag of its frame does) to a place of its own; it stands there after
// each of three round trips, and the next run starts there from the place the game saved (it crept
// by the frame each trip, and the place saved with it), at the size its settings give. fluxbox sizes
// the window anew at a move that leaves its size out: the resizable frame takes that size as the
// player's (at the picture's aspect), which the round trips give back too.
TEST_P(PlayerWindowPlace, AKeptPlaceHoldsOverRoundTripsAndIntoTheNextRun) {
  start("WindowPos = 1\r\nClientLeft = 202\r\nClientTop = 190\r\n");
  if (HasFatalFailure() || IsSkipped()) return;
  const Rect firstRun = place_;
  {
    SCOPED_TRACE("from the place the last run saved");
    roundTrip(place_);
    if (HasFailure()) return;
  }
  ASSERT_TRUE(wmctrl({"-i", "-r", std::to_string(window_), "-e", "0,140,100,-1,-1"}));
  Rect dragged;
  ASSERT_TRUE(waitUntil([&] { return client_->place(window_, dragged) && dragged != place_; }));
  // fluxbox's new size is answered by the game's own, some time later on a busy machine.
  ASSERT_TRUE(waitUntil([&] { return settle(window_, dragged) && atAspectOf(dragged, firstRun); }))
      << "dragged to " << testing::PrintToString(dragged);
  for (int trip = 1; trip <= 3; ++trip) {
    SCOPED_TRACE("round trip " + std::to_string(trip));
    roundTrip(dragged);
    if (HasFailure()) return;
  }
  kill(demo_->game().pid(), SIGTERM);  // a log-out: the game ends writing its settings
  ASSERT_TRUE(demo_->restart()) << demo_->failure();
  findGame();
  const Rect expected{dragged.left, dragged.top, dragged.left + firstRun.width(), dragged.top + firstRun.height()};
  EXPECT_TRUE(near(place_, expected)) << "the next run starts at " << testing::PrintToString(place_)
                                      << ", the window was at " << testing::PrintToString(dragged) << "; saved "
                                     << settingInFile(demo_->folder().file("save/setting.dat"), "ClientLeft") << ", "
                                     << settingInFile(demo_->folder().file("save/setting.dat"), "ClientTop");
}

// A maximised window (the resizable frame, which the window manager maximises) comes back maximised,
// at the place and size it had, and not marked full screen (metacity kept the mark, fluxbox the size
// it had without a frame, for over a second, openbox its limits); un-maximised, the window stands
// where it stood before, at its size, and comes back there from the full screen; maximised again,
// the quit question's はい answers a click where it is drawn. The maximised window leaves the full
// screen each time with the window manager slow to answer, as on a busy machine: stopped until the
// game first reads the window's state after its request (the game judged the full screen's size
// then, and un-maximised and maximised the window again).
TEST_P(PlayerWindowPlace, AMaximisedWindowComesBackMaximised) {
  start("WindowChange = 0\r\n", [](const TempDir& folder) {
    return std::vector<std::string>{"LD_PRELOAD=" + std::string(ENGINE_TEST_PLUGIN_DIR) + "/slow_manager.so",
                                    "SLOW_MANAGER_PID_FILE=" + folder.file("manager.pid")};
  });
  if (HasFatalFailure() || IsSkipped()) return;
  // One way, then the other, as fluxbox does it: the game hears of the first size before it hears
  // that the window is maximised.
  ASSERT_TRUE(wmctrl({"-i", "-r", std::to_string(window_), "-b", "add,maximized_vert"}));
  Rect half;
  ASSERT_TRUE(waitUntil([&] { return client_->place(window_, half) && half.height() != place_.height(); }));
  ASSERT_TRUE(wmctrl({"-i", "-r", std::to_string(window_), "-b", "add,maximized_horz"}));
  ASSERT_TRUE(waitUntil([&] { return maximised(); })) << "the window manager does not maximise the window";
  Rect before;
  ASSERT_TRUE(settle(window_, before));
  client_->watchSizes(window_);
  const std::string managerId = demo_->folder().write("manager.pid", std::to_string(demo_->windowManager()->pid()));
  for (int trip = 1; trip <= 2; ++trip) {
    SCOPED_TRACE("round trip " + std::to_string(trip));
    std::vector<platform::Point> sizesBack;
    roundTrip(before, &sizesBack);
    // In one step: not without its frame first, nor un-maximised and maximised again.
    const std::vector<platform::Point> oneStep{{before.width(), before.height()}};
    EXPECT_EQ(sizesBack, oneStep) << "came back by the sizes " << shown(sizesBack);
    EXPECT_TRUE(maximised()) << "no longer maximised";
    for (unsigned long a : netState(window_))
      EXPECT_NE(a, client_->atom("_NET_WM_STATE_FULLSCREEN")) << "still marked full screen";
    if (HasFailure()) return;
  }
  std::filesystem::remove(managerId);
  ASSERT_TRUE(wmctrl({"-i", "-r", std::to_string(window_), "-b", "remove,maximized_vert,maximized_horz"}));
  Rect restored;
  EXPECT_TRUE(waitUntil([&] { return !maximised() && settle(window_, restored) && near(restored, place_); }))
      << "un-maximised at " << testing::PrintToString(restored) << ", it stood at " << testing::PrintToString(place_);
  {
    SCOPED_TRACE("un-maximised");
    roundTrip(place_);
    if (HasFailure()) return;
  }
  ASSERT_TRUE(wmctrl({"-i", "-r", std::to_string(window_), "-b", "add,maximized_vert,maximized_horz"}));
  ASSERT_TRUE(waitUntil([&] { return maximised() && settle(window_, restored) && restored != place_; }));
  clickPicture(demo::kCentreX, demo::kTitleRows[3]);  // 終了
  ASSERT_TRUE(demo_->waitMark("quit?")) << demo_->game().output();
  clickPicture(demo::kCentreX, demo::questionRows(demo::kCentreX, demo::kTitleRows[3]).yes);
  EXPECT_EQ(demo_->game().waitForEnd(), 0) << "はい does not answer a click where it is drawn\n"
                                           << demo_->game().output();
}

INSTANTIATE_TEST_SUITE_P(UnderEachWindowManager, PlayerWindowPlace,
                         testing::Values(WindowManagerKind::Openbox, WindowManagerKind::Fluxbox,
                                         WindowManagerKind::Metacity),
                         [](const testing::TestParamInfo<WindowManagerKind>& info) {
                           return std::string(windowManagerName(info.param));
                         });

}  // namespace
