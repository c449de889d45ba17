// The tool's window driven headless: its place and controls, pages turned by tab and by wheel, the
// description box following the mouse, the four buttons, the restart at the end, and the refusal
// while the game runs.
#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>

#include "platform/os/clock.h"
#include "platform/window/message_pump.h"
#include "platform/window/window.h"
#include "platform/window/window_sdl.h"
#include "savedata/settings_store.h"
#include "setting_fixture.h"
#include "settings_tool/help_texts.h"
#include "settings_tool/message_preview.h"
#include "settings_tool/setting_startup.h"
#include "settings_tool/setting_state.h"
#include "settings_tool/setting_window.h"
#include "settings_tool/settings_pages.h"
#include "support/late_quit.h"

namespace {

using namespace setting;

constexpr char kWindowGame[] = "setWindowText \"TestGame\"\nloadSetting \"maker\", \"game\"\nscreen 1280, 720, 1920, 1\n";

class SettingWindowTest : public SettingTest {
 protected:
  uint32_t windowId() const { return SDL_GetWindowID(platform::getSdlWindow(g_hWnd)); }
  void pushWheel(float notches) const {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = windowId();
    e.wheel.preciseY = notches;
    e.wheel.y = int(notches);
    SDL_PushEvent(&e);
  }
  void pushMotion(int x, int y) const {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowId();
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
  }
  void pushClick(int x, int y) const {
    pushMotion(x, y);
    for (bool down : {true, false}) {
      SDL_Event e{};
      e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = windowId();
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = x;
      e.button.y = y;
      SDL_PushEvent(&e);
    }
  }
  void dispatchWaiting() const {
    platform::Message msg;
    while (platform::peekMessage(msg, true)) {
      platform::translateMessage(msg);
      platform::dispatchMessage(msg);
    }
  }
  bool pass() {
    int code = 0;
    return runSettingPass(code);
  }
  bool shown(ControlKind kind, const char* text) const { return isControlShown(control(kind, text)); }
  // A point just inside the control's top left corner, in the client area.
  static std::pair<float, float> insideOf(ControlWindow c) {
    float x = float(c->x) + 4, y = float(c->y) + 4;
    for (ControlWindow p = c->parent; p; p = p->parent) x += float(p->x), y += float(p->y);
    return {x, y};
  }
};

TEST_F(SettingWindowTest, OpensCentredWithItsTabsDescriptionAndButtons) {
  writeGame(kWindowGame);
  ASSERT_TRUE(start());
  EXPECT_TRUE(boxes.empty()) << boxes[0];
  EXPECT_EQ(platform::getClassName(g_hWnd), "Engine Setting");
  EXPECT_EQ(platform::getWindowTitle(g_hWnd), "Engine Setting");
  EXPECT_EQ(platform::getWindowStyle(g_hWnd) & ~WS_VISIBLE, kSettingStyle);
  EXPECT_TRUE(platform::isWindowVisible(g_hWnd));
  EXPECT_EQ(platform::getClientRect(g_hWnd), (platform::Rect{0, 0, 530, 360}));
  const int outerW = 530 + 2 * platform::getSystemMetric(SM_CXFIXEDFRAME);
  const int outerH = 360 + 2 * platform::getSystemMetric(SM_CYFIXEDFRAME) + platform::getSystemMetric(SM_CYCAPTION);
  const platform::Rect outer = platform::getWindowRect(g_hWnd);
  EXPECT_EQ(outer.left, (1920 - outerW) / 2);
  EXPECT_EQ(outer.top, (1080 - outerH) / 2);
  EXPECT_EQ(outer.width(), outerW);
  EXPECT_EQ(outer.height(), outerH);
  ASSERT_NE(g_hTab, nullptr);
  EXPECT_EQ(g_hTab->items, (std::vector<std::string>{"ウィンドウ", "グラフィック", "システム", "メッセージ", "サウンド"}));
  EXPECT_EQ((platform::Rect{g_hTab->x, g_hTab->y, g_hTab->x + g_hTab->width, g_hTab->y + g_hTab->height}),
            (platform::Rect{5, 5, 525, 335}));
  ControlWindow description = control(ControlKind::GroupBox, "説明");
  EXPECT_EQ((std::vector<int>{description->x, description->y, description->width, description->height}),
            (std::vector<int>{10, 260, 510, 70}));
  EXPECT_EQ(g_hHelpText->parent, description);
  EXPECT_EQ((std::vector<int>{g_hHelpText->x, g_hHelpText->y, g_hHelpText->width, g_hHelpText->height}),
            (std::vector<int>{10, 20, 490, 36}));
  struct Button {
    const char* caption;
    int x;
  };
  for (const Button& b : {Button{"初期化", 5}, Button{"OK", 275}, Button{"キャンセル", 360}, Button{"適用", 445}}) {
    ControlWindow c = control(ControlKind::PushButton, b.caption);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ((std::vector<int>{c->x, c->y, c->width, c->height}), (std::vector<int>{b.x, 338, 80, 20})) << b.caption;
  }
  // Page 0 only: the others' groups are hidden.
  EXPECT_TRUE(shown(ControlKind::GroupBox, "スクリーンモード"));
  for (const char* other : {"グラフィック設定", "ＣＰＵ設定", "メッセージ設定", "サウンド設定"})
    EXPECT_FALSE(shown(ControlKind::GroupBox, other)) << other;
  showPage(2);
  EXPECT_EQ(g_nCurrentPage, 2);
  EXPECT_TRUE(shown(ControlKind::CheckBox, "MMX"));
  EXPECT_FALSE(shown(ControlKind::GroupBox, "スクリーンモード"));
  EXPECT_FALSE(shown(ControlKind::CheckBox, "次回起動時に起動設定画面を表示する"));
}

TEST_F(SettingWindowTest, TheWheelTurnsPagesBothWays) {
  writeGame(kWindowGame);
  ASSERT_TRUE(start());
  ASSERT_EQ(g_nWheelStep, 40);  // three lines a notch
  struct Step {
    float notches;
    int page;
  };
  // Away from the user the previous page (0 wraps to 4), towards the user the next; small steps add up.
  for (const Step& s : {Step{1, 4}, Step{-1, 0}, Step{-1, 1}, Step{-0.2f, 1}, Step{-0.2f, 2}, Step{0.2f, 2},
                        Step{-0.2f, 2}, Step{-1, 3}}) {
    pushWheel(s.notches);
    EXPECT_TRUE(pass());
    EXPECT_EQ(g_nCurrentPage, s.page) << s.notches;
    EXPECT_EQ(getTabSelection(g_hTab), s.page);
  }
  EXPECT_TRUE(shown(ControlKind::GroupBox, "メッセージ設定"));
  // While the tab control is disabled (the reset question is open) the wheel turns nothing.
  enableControl(g_hTab, false);
  pushWheel(-1);
  EXPECT_TRUE(pass());
  EXPECT_EQ(g_nCurrentPage, 3);
}

TEST_F(SettingWindowTest, WheelStepFromTheLinesPerNotch) {
  struct Case {
    unsigned lines;
    int step;
    bool reported;
  };
  for (const Case& k : {Case{3, 40, false}, Case{1, 120, false}, Case{7, 17, false}, Case{0, 0, true},
                        Case{200, 0, true}, Case{UINT_MAX, 0, true}}) {
    boxes.clear();
    initWheelDelta(k.lines);
    EXPECT_EQ(g_nWheelStep, k.step) << k.lines;
    EXPECT_EQ(boxes.size(), k.reported ? 1u : 0u);
    if (k.reported) {
      EXPECT_EQ(boxes[0], "WHEEL DELTA の初期化に失敗しました");
    }
  }
}

TEST_F(SettingWindowTest, TheDescriptionShowsTheHelpOfTheControlUnderTheMouse) {
  writeGame(kWindowGame);
  ASSERT_TRUE(start());
  auto at = &SettingWindowTest::insideOf;
  auto moveTo = [&](float x, float y) {
    pushMotion(int(x), int(y));
    dispatchWaiting();
    hoverAt(x, y);
  };
  EXPECT_EQ(g_hHelpText->text, "");
  const auto [mx, my] = at(control(ControlKind::CheckBox, "常に最前面で表示"));
  moveTo(mx, my);
  EXPECT_EQ(g_hHelpText->text, "ゲームが非アクティブな状態になっても常に最前面で表示させます。");
  moveTo(mx + 150, my + 30);  // between controls: the move clears the box, nothing sets it
  EXPECT_EQ(g_hHelpText->text, "");
  Trackbar* width = trackbarFor(&g_nWindowWidth);
  ASSERT_NE(width, nullptr);
  const auto [tx, ty] = at(width->hWnd);
  moveTo(tx + 20, ty);
  EXPECT_EQ(g_hHelpText->text, "ゲームを指定のウィンドウサイズで起動します。");
  const auto [cx, cy] = at(g_resolutionCombo.hWnd);
  moveTo(cx, cy);
  EXPECT_EQ(g_hHelpText->text.rfind("ゲーム画面内部の解像度設定です。", 0), 0u);
  // Buttons and labels carry none: the box stays empty over them.
  const auto [bx, by] = at(control(ControlKind::PushButton, "OK"));
  moveTo(bx, by);
  EXPECT_EQ(g_hHelpText->text, "");
}

uint32_t g_restClock = 0;
uint32_t restClock() { return g_restClock; }

// Between passes the loop rests: until the player acts on a page where nothing moves, until the
// preview's next change on the Message page, not at all while a frame is owed.
TEST_F(SettingWindowTest, TheLoopRestsUntilThePlayerActsOrThePreviewMoves) {
  writeGame(kWindowGame);
  ASSERT_TRUE(start());
  // Passes until every frame owed is drawn; how many it took.
  auto settle = [&] {
    int n = 0;
    for (; n < 10 && settingRestMs() == 0; ++n) EXPECT_TRUE(pass());
    return n;
  };
  settle();
  EXPECT_EQ(settingRestMs(), -1);
  // The mouse over a control: the rest ends at its event, and the frames it owes come at once.
  const auto [x, y] = insideOf(control(ControlKind::CheckBox, "常に最前面で表示"));
  pushMotion(int(x), int(y));
  EXPECT_TRUE(platform::waitForInput(5000));
  const int frames = settle();
  EXPECT_GE(frames, 1);
  EXPECT_LE(frames, 3);
  EXPECT_EQ(settingRestMs(), -1);

  // The Message page at a clock of the test's: the first character is due 20 ms after the reveal
  // begins; in the wait after the reveal, the next one begins after AutoWait + 9 x AutoChar.
  platform::setClockSource(&restClock);
  struct ClockBack {
    ~ClockBack() { platform::setClockSource(nullptr); }
  } clockBack;
  g_nTextSpeed = 20;
  g_restClock = 100000;
  showPage(kMessagePage);
  settle();
  ASSERT_EQ(g_preview.start, 100000u);
  EXPECT_EQ(settingRestMs(), 20);
  // The reveal runs to its end, its last picture shown within a frame of the display.
  for (g_restClock = 100001; g_preview.start != 0 && g_restClock < 103000; ++g_restClock) pass();
  ASSERT_EQ(g_preview.start, 0u);
  const uint32_t ended = g_restClock;
  for (; g_restClock < ended + 20; ++g_restClock) pass();
  settle();
  EXPECT_EQ(settingRestMs(), int(g_preview.restartBase + g_nAutoWait + 9 * g_nAutoChar + 1 - g_restClock));
  EXPECT_GT(settingRestMs(), 500);
}

// The real loop on a page where nothing moves, left alone for a second and a half until the
// desktop's quit: it turns for the frames the start owes and for the quit, a handful of times, not
// once every millisecond.
TEST_F(SettingWindowTest, TheLoopLeftAloneTurnsAHandfulOfTimes) {
  writeGame(kWindowGame);
  ASSERT_TRUE(start());
  const uint64_t before = settingLoopTurns();
  const uint32_t from = platform::timeMs();
  {
    LateQuit quit(1500);
    EXPECT_EQ(runSettingLoop(), 0);
  }
  ASSERT_GE(platform::timeMs() - from, 1400u) << "the loop ended before the quit";
  EXPECT_LE(settingLoopTurns() - before, 20u);
}

// A page turned while the mouse rests (Ctrl+Tab, the wheel, a tab): at once the description box
// shows the help of the new page's control under the mouse, or nothing, never the text of a control
// of the page left behind.
TEST_F(SettingWindowTest, TurningThePageTakesTheHelpOfThePageLeftBehind) {
  writeGame(kWindowGame);
  ASSERT_TRUE(start());
  const struct {
    ControlKind kind;
    const char* left;  // a control of the first page, under the mouse
    const char* leftHelp;
    const char* shownAfter;  // the description once the next page is shown
  } cases[] = {
      {ControlKind::RadioButton, "画面の中央", kHelpPosCentre, kHelpColorBlend},  // "テクスチャーカラーブレンド" there
      {ControlKind::CheckBox, "常に最前面で表示", kHelpTopMost, ""},  // nothing with a help text there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    showPage(0);
    const auto [x, y] = insideOf(control(c.kind, c.left));
    hoverAt(x, y);
    ASSERT_EQ(g_hHelpText->text, c.leftHelp);
    showPage(1);  // the page turn and one frame
    EXPECT_EQ(g_hHelpText->text, c.shownAfter);
  }
}

TEST_F(SettingWindowTest, ButtonsWriteAndEndAsTheySay) {
  struct Case {
    const char* button;  // null: the window's close box
    bool writes, ends;
  };
  for (const Case& k : {Case{"OK", true, true}, Case{"適用", true, false}, Case{"キャンセル", false, true},
                        Case{nullptr, false, true}}) {
    SCOPED_TRACE(k.button ? k.button : "close");
    std::filesystem::remove_all(dir.path() / "save");
    resetInterpreter();
    resetToolState();
    writeGame(kWindowGame);
    ASSERT_TRUE(start({"Release"}));
    showPage(2);
    userClickControl(control(ControlKind::CheckBox, "MMX"));
    if (k.button) {
      clickControl(control(ControlKind::PushButton, k.button));
    } else {
      platform::postMessage(g_hWnd, WM_CLOSE, 0, 0);
    }
    bool running = true;
    for (int i = 0; i < 3 && running; ++i) running = pass();
    EXPECT_EQ(!running, k.ends);
    const std::string written = readSettings();
    EXPECT_EQ(!written.empty(), k.writes);
    if (k.writes) {
      EXPECT_NE(written.find("\r\nMMX = 0\r\n"), std::string::npos);
    }
    // Whatever way the loop ends, the program of the argument is started again.
    starts.clear();
    endSetting();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].path, folder + "Release");
    EXPECT_TRUE(starts[0].args.empty());
    quitPosted();
  }
}

// A write that fails every time (the file's name is held by a folder, so no rename can take it) is
// boxed at each press, the same report again too; OK then leaves the tool open with the choice made,
// and once the write can succeed OK writes it and ends with 0. キャンセル still ends without writing.
TEST_F(SettingWindowTest, EveryFailedWriteIsToldAndOkEndsOnlyOnceWritten) {
  auto eachTime = std::make_shared<std::vector<bool>>();  // per box: shown even as a repeat
  platform::setMessageBoxProvider([this, eachTime](const platform::MessageBoxRequest& r) {
    boxes.push_back(r.text);
    eachTime->push_back(r.errorReport && r.shownEachTime);
    return int(platform::kBoxOk);
  });
  auto passes = [this](int& code) {
    bool running = true;
    for (int i = 0; i < 3 && running; ++i) running = runSettingPass(code);
    return running;
  };
  for (const bool lifted : {true, false}) {
    SCOPED_TRACE(lifted ? "write made possible, then OK" : "キャンセル");
    std::filesystem::remove_all(dir.path() / "save");
    resetInterpreter();
    resetToolState();
    boxes.clear();
    eachTime->clear();
    writeGame(kWindowGame);
    ASSERT_TRUE(start());
    const std::filesystem::path file = dir.path() / "save" / "setting.dat";
    std::filesystem::create_directories(file / "held");
    showPage(2);
    userClickControl(control(ControlKind::CheckBox, "MMX"));
    ASSERT_EQ(g_nMMX, 0);
    int code = -1;
    for (const char* button : {"適用", "適用", "OK"}) {
      clickControl(control(ControlKind::PushButton, button));
      EXPECT_TRUE(passes(code)) << button << " ended the tool";
    }
    const std::string report = folder + "save/setting.dat の保存に失敗しました";
    EXPECT_EQ(boxes, std::vector<std::string>(3, report));
    EXPECT_EQ(*eachTime, std::vector<bool>(3, true));
    EXPECT_EQ(g_nMMX, 0) << "the choice was lost";
    if (lifted) {
      std::filesystem::remove_all(file);
      clickControl(control(ControlKind::PushButton, "OK"));
      EXPECT_FALSE(passes(code));
      EXPECT_EQ(code, 0);
      EXPECT_NE(readSettings().find("\r\nMMX = 0\r\n"), std::string::npos);
    } else {
      clickControl(control(ControlKind::PushButton, "キャンセル"));
      EXPECT_FALSE(passes(code));
      EXPECT_TRUE(std::filesystem::is_directory(file));
    }
    EXPECT_EQ(boxes.size(), 3u);
    // Nothing but the file's place is left in the folder (no temporary of the failed writes).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "save"),
                            std::filesystem::directory_iterator()),
              1);
    endSetting();
    quitPosted();
  }
}

// The argument names a program of the tool's folder, started without a shell (a name with blanks and
// a semicolon is just a name); nothing else starts.
TEST_F(SettingWindowTest, TheRestartStartsOnlyAProgramOfTheFolder) {
  struct Case {
    const char* argument;
    const char* program;  // null: nothing started
  };
  for (const Case& k : {Case{"Launcher.exe", "Launcher"}, Case{"Release", "Release"}, Case{"../Release", nullptr},
                        Case{"/bin/sh", nullptr}, Case{"..\\Release", nullptr},
                        Case{"a b; rm -rf x", "a b; rm -rf x"}}) {
    resetInterpreter();
    resetToolState();
    writeGame(kWindowGame);
    if (k.program) dir.write(k.program, "");
    starts.clear();
    ASSERT_TRUE(start({k.argument})) << k.argument;
    endSetting();
    quitPosted();
    ASSERT_EQ(starts.size(), k.program ? 1u : 0u) << k.argument;
    if (k.program) {
      EXPECT_EQ(starts[0].path, folder + k.program);
    }
  }
  // Two arguments count as none: started by hand, nothing to return to.
  resetInterpreter();
  resetToolState();
  starts.clear();
  ASSERT_TRUE(start({"Release", "x"}));
  EXPECT_TRUE(g_szRestartPath.empty());
  endSetting();
  EXPECT_TRUE(starts.empty());
}

TEST_F(SettingWindowTest, RefusesWhileTheGameRunsUnlessStartedByIt) {
  writeGame(kWindowGame);
  ASSERT_TRUE(platform::initVideo());
  ASSERT_TRUE(platform::registerWindowClass("TestGame", [](platform::WindowHandle w, uint32_t m, uintptr_t wp,
                                                           intptr_t lp) { return platform::defWindowProc(w, m, wp, lp); }));
  platform::WindowDesc d;
  d.className = "TestGame";
  d.title = "game";
  d.width = 100;
  d.height = 80;
  platform::WindowHandle game = platform::createWindow(d);
  ASSERT_NE(game, nullptr);
  platform::showWindow(game, SW_MINIMIZE);
  EXPECT_FALSE(start());
  EXPECT_EQ(boxes, std::vector<std::string>{"ゲームの起動中は実行出来ません"});
  EXPECT_FALSE(platform::isIconic(game)) << "the game comes to the front";
  EXPECT_EQ(g_hWnd, nullptr);
  // The engine starts the tool with its name while it is still closing: no refusal.
  resetInterpreter();
  resetToolState();
  boxes.clear();
  EXPECT_TRUE(start({"Release"}));
  EXPECT_TRUE(boxes.empty());
  endSetting();
  platform::destroyWindow(game);
  platform::unregisterWindowClass("TestGame");
}

// Clicks on the Message page that no control takes are the preview's.
TEST_F(SettingWindowTest, ClicksBesideTheControlsGoToThePreview) {
  writeGame(kWindowGame);
  ASSERT_TRUE(start());
  struct Case {
    int page;
    int x, y;
    int clicks;
  };
  // The preview picture, the page between groups, and a check box of the page (the box's own).
  ControlWindow fade = control(ControlKind::CheckBox, "フェード表示");
  const int fx = fade->parent->x + fade->x + 4, fy = fade->parent->y + fade->y + 4;
  for (const Case& k : {Case{0, 100, 230, 0}, Case{3, 100, 230, 1}, Case{3, 200, 24 + 180, 1}, Case{3, fx, fy, 0}}) {
    showPage(k.page);
    g_nPreviewClicks = 0;
    pushClick(k.x, k.y);
    dispatchWaiting();
    EXPECT_EQ(g_nPreviewClicks, k.clicks) << k.page << " " << k.x << "," << k.y;
  }
}

}  // namespace
