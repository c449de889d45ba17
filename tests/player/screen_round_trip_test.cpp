// Screen modes and sizes as a player goes back and forth between them: 4:3 and back to 16:9 ends at
// the size it left, centred under 画面の中央 (chosen, it moves the window at once) and at its place
// under 座標を保持; the window menu greys what the window cannot do; Alt+Enter switches after the
// menus were left with Escape; and a resolution the start-up dialog starts is the one the settings
// tool shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/demo_folder.h"
#include "support/script_games.h"
#include "window_menu_player.h"

namespace {

// 画面's submenus and their items by Down presses from the first (the keys skip separators).
constexpr int kModeRow = 0, kSizeRow = 1, kPlaceRow = 2;
constexpr int k169 = 2, k43 = 3;          // ウィンドウ, フルスクリーン, (separator), 16:9, 4:3
constexpr int kSmallest = 1;              // サイズ固定, (separator), the first size (480x270)
constexpr int kCentre = 0, kKeepPlace = 1;  // 画面の中央, 座標を保持

class PlayerScreenRoundTrip : public PlayerWindowMenus {
 protected:
  // Waits until the surface is exactly that box.
  void expectBox(const Box& wanted) const {
    Box now;
    EXPECT_TRUE(waitForBox([&](const Box& b) { return b == wanted; }, now))
        << "the window is " << now << ", expected " << wanted;
  }
};

struct TripStep {
  const char* what;
  int row, downs;
  int width, height;  // the surface (strip and client area) after it, centred on the screen
};

// Two round trips under 画面の中央 (the setting the demo starts with). 4:3 of the 1280 window is made
// as large as the screen holds with the classic frame the engine reckons with (caption, borders and
// the strip in 1000 rows: a 1264x948 client area), and the way back is 1280x720 again, not 1264 wide.
TEST_F(PlayerScreenRoundTrip, FourToThreeAndBackEndsCentredAtTheSizeItLeft) {
  Box start;
  expectCentred(kGameWidth, kGameHeight + kStrip, start);
  const TripStep steps[] = {
      {"4:3 from 1280x720", kModeRow, k43, 1264, 948 + kStrip},
      {"16:9 back", kModeRow, k169, kGameWidth, kGameHeight + kStrip},
      {"480x270", kSizeRow, kSmallest, 480, 270 + kStrip},
      {"4:3 from 480x270", kModeRow, k43, 480, 360 + kStrip},
      {"16:9 back to 480x270", kModeRow, k169, 480, 270 + kStrip},
  };
  for (const TripStep& step : steps) {
    SCOPED_TRACE(step.what);
    pick(step.row, step.downs);
    if (HasFatalFailure()) return;
    Box now;
    expectCentred(step.width, step.height, now);
    if (HasFailure()) return;
  }
}

// Under 座標を保持 the window keeps its top-left corner through 4:3 and back; choosing 画面の中央 then
// puts it in the middle at once.
TEST_F(PlayerScreenRoundTrip, KeptPlaceStaysThroughTheRoundTripAndTheCentreMovesTheWindowAtOnce) {
  Box now;
  expectCentred(kGameWidth, kGameHeight + kStrip, now);
  pick(kPlaceRow, kKeepPlace);
  pick(kSizeRow, kSmallest);
  ASSERT_TRUE(waitForBox([](const Box& b) { return b.width == 480 && b.height == 270 + kStrip; }, now)) << now;
  // The player drags the window to the screen's top-left part.
  ASSERT_TRUE(x().xdotool({"windowmove", std::to_string(window_), "100", "80"}));
  expectBox(Box{100, 80, 480, 270 + kStrip});
  pick(kModeRow, k43);
  expectBox(Box{100, 80, 480, 360 + kStrip});
  pick(kModeRow, k169);
  expectBox(Box{100, 80, 480, 270 + kStrip});
  pick(kPlaceRow, kCentre);
  expectCentred(480, 270 + kStrip, now);
}

// The window menu's rows (Alt+Space opens it at the top left, on its first row): a row's text, lit,
// is white when the row can be chosen and grey when not.
int whiteTextPixels(const Shot& s, const Box& b, int row) {
  int count = 0;
  const int top = b.y + kStrip + 4 + 18 * row;
  for (int y = top + 2; y < top + 16; ++y)
    for (int x = b.x + 24; x < b.x + 140; ++x) count += nearColour(s.at(x, y), 255, 255, 255, 40);
  return count;
}

bool rowLit(const Shot& s, const Box& b, int row) {
  return share(s, b.x + 6, b.y + kStrip + 5 + 18 * row, 14, 12, isHighlight) > 0.9;
}

// 元のサイズに戻す is grey on a normal window (lit first, as the keyboard opens the menu, but Enter
// does nothing there), 最小化 is not; after Escape twice in a submenu, with 画面 still lit on the
// bar, Alt+Enter switches to full screen and back.
TEST_F(PlayerScreenRoundTrip, TheWindowMenuGreysRestoreAndAltEnterSwitchesAfterEscape) {
  Box start;
  expectCentred(kGameWidth, kGameHeight + kStrip, start);
  park();
  x().keys({"alt+space"});
  Shot s;
  ASSERT_TRUE(waitForScreen([](const Shot& s, const Box& b) { return rowLit(s, b, 0); }, s))
      << "the window menu does not open on its first row";
  EXPECT_EQ(whiteTextPixels(s, start, 0), 0) << "元のサイズに戻す can be chosen";
  // Enter on the grey row leaves the menu open: the keys still walk it, down to 最小化.
  x().keys({"Return", "Down", "Down", "Down"});
  ASSERT_TRUE(waitForScreen([](const Shot& s, const Box& b) { return rowLit(s, b, 3); }, s))
      << "Enter on 元のサイズに戻す closed the menu";
  EXPECT_GT(whiteTextPixels(s, start, 3), 8) << "最小化 is grey";
  if (HasFailure()) keepPicture(s, "window-menu");
  EXPECT_EQ(box(), start);
  x().keys({"Escape"});

  openScreenMenu();
  if (HasFatalFailure()) return;
  x().keys({"Down", "Right", "Escape", "Escape"});
  const bool barLeftLit = waitForScreen(
      [](const Shot& s, const Box& b) {
        // The bar's item framed as the one the keys are on.
        auto frame = [](uint32_t c) { return nearColour(c, 153, 209, 255, 8); };
        const bool lit = share(s, b.x, b.y, 40, kStrip, frame) > 0.05;
        return lit && share(s, b.x + 4, b.y + rowTop(0), 14, 100, isMenuFace) < 0.1;
      },
      s);
  if (!barLeftLit) keepPicture(s, "bar");
  ASSERT_TRUE(barLeftLit) << "画面 is not left lit on the bar";
  x().keys({"alt+Return"});
  expectBox(Box{0, 0, kScreenWidth, kScreenHeight});
  park();
  x().keys({"alt+Return"});
  Box now;
  expectCentred(kGameWidth, kGameHeight + kStrip, now);
}

// A game of our own that shows the start-up dialog (the game's window stays hidden until it is
// closed), with the programs but those named left out.
class PlayerStartupDialog : public testing::Test {
 protected:
  void SetUp() override {
    if (!kPlayable) GTEST_SKIP() << "played in the normal build";
    ASSERT_TRUE(display_.ok());
  }
  // Starts the game and waits for the dialog drawn; its place in d. Null when it does not come.
  std::unique_ptr<GameScreen> openDialog(const std::vector<const char*>& leftOut, Box& d) {
    packScripts(game_, {{"script/0.txt",
                         "loadSetting 'Amberwick', 'dialog'\n"
                         "setWindowText 'Dialog Trial'\n"
                         "screen 1280, 720, 1920, 1\n"
                         "print '<played>'\n"
                         "end\n"}});
    game_.write("save.dat", "");
    installPrograms(game_);
    for (const char* program : leftOut) std::filesystem::remove(game_.path() / program);
    engine_ = std::make_unique<RunningProgram>((game_.path() / "Release").string(), std::vector<std::string>{},
                                               display_.environment());
    // Its name reaches X's plain name property mangled, so the window is found by being there.
    const unsigned long dialog = x_.waitForWindow(".");
    if (dialog == 0 || !x_.geometry(dialog, d.x, d.y, d.width, d.height) || d.width != 560) return nullptr;
    auto form = std::make_unique<GameScreen>(x_, dialog, d.width, d.height);
    Shot shown;
    if (!form->waitForFirstPicture([](const Shot& s) { return s.mean(270, 175, 80, 20) != s.mean(0, 0, 4, 4); },
                                   shown))
      return nullptr;
    // Where it stands once drawn (it may be shown first where a classic frame would put it).
    if (!x_.geometry(dialog, d.x, d.y, d.width, d.height)) return nullptr;
    return form;
  }

  TempDir game_;
  VirtualDisplay display_;
  const XSession x_{display_};
  std::unique_ptr<RunningProgram> engine_;
};

// The dialog stands centred: ４：３比率 there keeps the chosen 1440 (the first run's choice on this
// 1600x1000 screen), grey as 1440x1080 does not fit; 詳細設定 starts the settings tool, centred
// too, whose スクリーン解像度 box shows that size instead of standing empty.
TEST_F(PlayerStartupDialog, TheSettingsToolShowsTheResolutionTheDialogChose) {
  Box d;
  const std::unique_ptr<GameScreen> form = openDialog({}, d);
  ASSERT_NE(form, nullptr) << "no start-up dialog\n" << engine_->output();
  // Both windows centred to the pixel, as the desktop centres them: (screen - size) / 2.
  EXPECT_EQ(d.x, (kScreenWidth - d.width) / 2);
  EXPECT_EQ(d.y, (kScreenHeight - d.height) / 2);
  // Its client area: ４：３比率 in the スクリーンモード group, 詳細設定 below (the group boxes are 30
  // pixels wider than 510 for the resolution labels).
  form->clickAt(426, 36);
  form->clickAt(310, 185);
  const unsigned long tool = x_.waitForWindow("^Engine Setting$");
  ASSERT_NE(tool, 0u) << engine_->output();
  Box t;
  ASSERT_TRUE(x_.geometry(tool, t.x, t.y, t.width, t.height));
  EXPECT_EQ(t.x, (kScreenWidth - t.width) / 2);
  EXPECT_EQ(t.y, (kScreenHeight - t.height) / 2);
  const GameScreen page(x_, tool, t.width, t.height);
  // The box (right of its label in the スクリーンモード group) once the page is drawn: its text is
  // dark pixels on the box's white face.
  auto boxText = [](const Shot& s) {
    int dark = 0;
    for (int y = 48; y < 60; ++y)
      for (int px = 124; px < 220; ++px) dark += (s.at(px, y) & 0xFF) < 100;
    return dark;
  };
  Shot shown;
  EXPECT_TRUE(page.waitForPicture([&](const Shot& s) { return s.mean(275, 338, 80, 20) != s.mean(0, 0, 4, 4) && boxText(s) > 30; },
                                  shown))
      << "the スクリーン解像度 box stands empty";
  if (HasFailure()) keepPicture(shown, "tool");
}

// Without the settings tool, 詳細設定 says so in a box, answered by Return; the game still ends,
// as the press asked.
TEST_F(PlayerStartupDialog, DetailsWithoutTheToolAreAnsweredByABox) {
  Box d;
  const std::unique_ptr<GameScreen> form = openDialog({"Setting"}, d);
  ASSERT_NE(form, nullptr) << "no start-up dialog\n" << engine_->output();
  form->clickAt(310, 185);
  const unsigned long box = x_.waitForWindow("^Error$");
  ASSERT_NE(box, 0u) << "no box\n" << engine_->output();
  x_.xdotool({"windowfocus", "--sync", std::to_string(box)});
  waitForBoxFace(x_, box);
  x_.xdotool({"key", "Return"});
  EXPECT_EQ(engine_->waitForEnd(), 0) << engine_->output();
  EXPECT_EQ(engine_->output().find("<played>"), std::string::npos) << engine_->output();
  const std::string log = TempDir::read(game_.file("Information.txt"));
  EXPECT_NE(log.find("Setting.exe を開けませんでした"), std::string::npos) << log;
}

}  // namespace
