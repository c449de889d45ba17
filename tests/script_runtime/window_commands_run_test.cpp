// A packed game's start script names and opens its window with setWindowText and screen, under
// SDL's offscreen driver; the start-up dialog it shows is answered with an ImGui click.
#include <gtest/gtest.h>
#include <imgui.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/error_report.h"
#include "display/main_window.h"
#include "display/screen_modes.h"
#include "display/startup_dialogs.h"
#include "image/image.h"
#include "image/image_files.h"
#include "platform/gfx/gfx_device.h"
#include "platform/ui/dialog_kit.h"
#include "platform/ui/ui_host.h"
#include "platform/window/instance_registry.h"
#include "platform/window/window.h"
#include "savedata/settings_store.h"
#include "script_runner.h"
#include "script_runtime/program_entry.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"
#include "support/setting_lines.h"
#include "support/temp_dir.h"

namespace {

using platform::WindowHandle;

int g_pass = 0;
ImVec2 g_mouse(-100, -100);
bool g_down = false;

// Presses "起動": hover on the second pass, press on the third, release on the fourth.
void pressStart(WindowHandle dialog) {
  ++g_pass;
  platform::requestUiRedraw(kitDialogHost(dialog));
  for (ControlWindow c : listKitControls(dialog))
    if (c->text == "起動") g_mouse = ImVec2(float(c->x + 10), float(c->y + 10));
  g_down = g_pass == 3;
  if (g_pass > 200) onDialogExitButton(0);
}

class WindowCommands : public ::testing::Test {
 protected:
  static platform::MonitorInfo monitor() {
    platform::MonitorInfo m;
    m.monitor = platform::Rect{0, 0, 1920, 1080};
    m.work = m.monitor;
    m.primary = true;
    m.refreshRate = 60;
    return m;
  }
  void SetUp() override {
    resetSettings();
    g_szSaveDir.clear();
    g_szSettingPath.clear();
    platform::setRegistryScope("wintest." + std::to_string(getpid()));
    ASSERT_TRUE(platform::initVideo());
    platform::overrideMonitorForTest(monitor());
    g_pass = 0;
    g_pfnDialogIdle = &pressStart;
    platform::setUiInputHook([](platform::UiHost*) {
      ImGui::GetIO().MousePos = g_mouse;
      ImGui::GetIO().MouseDown[0] = g_down;
    });
  }
  void TearDown() override {
    g_pfnDialogIdle = nullptr;
    platform::setUiInputHook(nullptr);
    destroyMainWindow();
    platform::shutdownVideo();
    platform::overrideMonitorForTest(std::nullopt);
    resetSettings();
  }
};

TEST_F(WindowCommands, StartScriptOpensTheWindowWithTitleAndSize) {
  struct Case {
    int flags;
    bool dialog;
  };
  for (const Case& k : {Case{2, false}, Case{0, true}}) {
    resetSettings();
    g_pass = 0;
    TempDir dir;
    ScriptRunResult r = runScripts(
        dir, {{"script/0.txt", "setWindowText \"窓の題\"\nsetWindowText \"新しい題\"\nscreen 1280, 720, 1280, " +
                                   std::to_string(k.flags) + "\nint s_after=1\n"}});
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : r.boxes[0]);
    EXPECT_EQ(g_pass > 0, k.dialog) << k.flags;
    EXPECT_EQ(g_bEndScript, 0);
    ASSERT_NE(g_hWnd, nullptr);
    EXPECT_STREQ(g_szClassName, "窓の題");  // the first call names the class
    EXPECT_EQ(platform::getWindowTitle(g_hWnd), "新しい題");
    const platform::Rect client = platform::getClientRect(g_hWnd);
    EXPECT_EQ(client.width(), 1280);
    EXPECT_EQ(client.height(), 720);
    // The next case is a new process: its window class is registered afresh.
    destroyMainWindow();
    platform::shutdownVideo();
    ASSERT_TRUE(platform::initVideo());
  }
}

TEST_F(WindowCommands, ExitInTheStartupDialogEndsTheScript) {
  g_pfnDialogIdle = [](WindowHandle) { onDialogExitButton(0); };
  TempDir dir;
  ScriptRunResult r = runScripts(dir, {{"script/0.txt", "setWindowText \"題\"\nscreen 1280, 720, 1280, 0\n"}});
  EXPECT_EQ(g_bEndScript, 1);
  EXPECT_TRUE(r.boxes.empty());
}

// The screen mode is the last step of `screen`, and its failure ends the run like the others: a
// display left in another mode (800x600) makes the mode's device reset, which fails in the first
// row. The run stops after `screen`, as a failed start (exit code 1).
TEST_F(WindowCommands, AFailedScreenModeEndsTheRun) {
  struct Case {
    int failedResets;
    bool goesOn;
    int exitCode;
    std::vector<std::string> boxes;
  } cases[] = {
      {1, false, 1, {"Screen Change D3DERR_DRIVERINTERNALERROR"}},
      {0, true, 0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.failedResets);
    resetSettings();
    g_nFullScreen = 1;
    g_nFullMode = FULLMODE_NORMAL;
    g_nInterpolation = 1;  // a back buffer of the display's size
    ASSERT_TRUE(platform::changeDisplayMode(nullptr, 800, 600, false));
    gfx::adapterHooks().failResetAttempts = k.failedResets;
    g_nExitCode = 0;
    TempDir dir;
    ScriptRunResult r =
        runScripts(dir, {{"script/0.txt", "setWindowText \"題\"\nscreen 1280, 720, 1280, 2\nprint 'on'\n"}});
    gfx::adapterHooks() = gfx::AdapterHooks{};
    EXPECT_EQ(r.output.find("on") != std::string::npos, k.goesOn) << r.output;
    EXPECT_EQ(g_bEndScript, k.goesOn ? 0 : 1);
    EXPECT_EQ(g_nExitCode, k.exitCode);
    EXPECT_EQ(r.boxes, k.boxes);
    destroyMainWindow();
    platform::shutdownVideo();
    ASSERT_TRUE(platform::initVideo());
    platform::overrideMonitorForTest(monitor());
  }
  g_nExitCode = 0;
}

// The screen settings' setters switch the open window, and their getters and the settings file
// show the stored 0 or 1 (an integer argument: 0.5 counts as 0).
TEST_F(WindowCommands, ScreenSettersStoreZeroOrOne) {
  struct Case {
    const char* statement;
    const char* getter;
    const char* key;
    int shown;
    bool fullScreen;
    int screenHeight;
  } cases[] = {
      {"setFullScreen 2", "getFullScreen", "FullScreen", 1, true, 720},
      {"setFullScreen 0.5", "getFullScreen", "FullScreen", 0, false, 720},
      {"setScreenAspect 3", "getScreenAspect", "ScreenAspect", 1, false, 960},
      {"setScreenAspect 0.5", "getScreenAspect", "ScreenAspect", 0, false, 720},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.statement);
    resetSettings();
    TempDir dir;
    dir.write("save.dat", "");
    ScriptRunResult r = runScripts(
        dir, {{"script/0.txt", std::string("setWindowText \"題\"\nloadSetting \"maker\", \"game\"\n"
                                           "screen 1280, 720, 1280, 2\n") +
                                   k.statement + "\n" + k.getter + " %0\ngetScreenHeight %1\nsaveSetting\n"}});
    EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
    EXPECT_EQ(g_aIntVar[0], k.shown);
    EXPECT_EQ(g_aIntVar[1], k.screenHeight);
    EXPECT_EQ(platform::getWindowFullScreen(g_hWnd) != platform::FullScreen::Off, k.fullScreen);
    EXPECT_EQ(settingInFile(dir.file("save/setting.dat"), k.key), std::to_string(k.shown));
    destroyMainWindow();
    platform::shutdownVideo();
    ASSERT_TRUE(platform::initVideo());
  }
  resetSettings();
  g_szSaveDir.clear();
  g_szSaveFolder.clear();
  g_szSettingPath.clear();
}

// A screenshot of a game whose own screen is 4:3 is the whole screen, a band keeping its row; the cut
// to 16:9 is for a 16:9 game on the 4:3 screen (ScreenAspect 1), whose picture is the screen's top:
// a shot of the cut's size keeps the band's row there too (the whole screen squeezed would not).
TEST_F(WindowCommands, ScreenshotsAreCutOnlyForGamesWiderThanFourByThree) {
  constexpr uint32_t kBand = 0xFFFF0000u, kGround = 0xFF0000FFu;
  struct Case {
    const char* screen;
    int width, height;  // of the screen shown: a 16:9 game on the 4:3 screen is as tall as 4:3
    const char* shot;
    int shotWidth, shotHeight;
  } cases[] = {
      {"800, 600, 800, 2", 800, 600, "800, 600", 800, 600},
      {"1280, 720, 1280, 2", 1280, 960, "1280, 720", 1280, 720},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.screen);
    resetSettings();
    g_nScreenAspect = 1;
    TempDir dir;
    Image* picture = createImage(k.width, k.height, 32);
    ASSERT_NE(picture, nullptr);
    for (int y = 0; y < k.height; ++y)
      for (int x = 0; x < k.width; ++x) picture->pixels[y * k.width + x] = y >= 330 && y < 370 ? kBand : kGround;
    ASSERT_EQ(saveImage(dir.file("band.png").c_str(), picture, IMAGE_FILE_PNG, 32, 1, 0), 1);
    freeImage(&picture);
    const ScriptRunResult r = runScripts(
        dir, {{"script/0.txt", std::string("setWindowText \"題\"\nscreen ") + k.screen +
                                   "\nsp 1, 'band.png', 0, 0 : draw\nsetScreenShot " + k.shot +
                                   "\nsaveScreenShot '" + dir.file("shot.png") + "', 1, 32, 1, 0\n"}});
    EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
    const std::string png = TempDir::read(dir.file("shot.png"));
    Image* shot = loadImage(png.data(), int(png.size()));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width, k.shotWidth);
    EXPECT_EQ(shot->height, k.shotHeight);
    for (const auto& [row, colour] : {std::pair{350, kBand}, {300, kGround}, {400, kGround}})
      EXPECT_EQ(shot->pixels[row * shot->width + shot->width / 2] | 0xFF000000u, colour) << "row " << row;
    freeImage(&shot);
    destroyMainWindow();
    platform::shutdownVideo();
    ASSERT_TRUE(platform::initVideo());
    platform::overrideMonitorForTest(monitor());
  }
}

}  // namespace
