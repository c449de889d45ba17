// The launcher's window built from its layout table: size and place, a screenshot against the
// table's pictures and buttons, every button mode with the starts caught, the rows it refuses, the
// header's system-file check, and a second start.
#include <gtest/gtest.h>
#include <SDL.h>
#include <imgui.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "core/convert.h"
#include "core/crc.h"
#include "image/image_files.h"
#include "image/image_test_util.h"
#include "image/png.h"
#include "launcher/launcher_startup.h"
#include "launcher/launcher_state.h"
#include "launcher/launcher_window.h"
#include "launcher_fixture.h"
#include "platform/os/clock.h"
#include "platform/os/process.h"
#include "platform/ui/dialog_kit.h"
#include "platform/ui/ui_host.h"
#include "platform/window/message_pump.h"
#include "platform/window/window_sdl.h"
#include "support/late_quit.h"
#include "support/monitor.h"

namespace {

using ImagePtr = std::unique_ptr<Image, ImageDeleter>;
using launcher::g_aLauncherButtons;
using launcher::g_aLauncherImages;
using launcher::g_hLauncherWnd;

class LauncherWindowTest : public LauncherTest {
 protected:
  void SetUp() override {
    LauncherTest::SetUp();
    pretendMonitor(1920, 1200);
  }
  void TearDown() override {
    platform::setUiInputHook(nullptr);
    platform::setUiFrameCapture(false);
    LauncherTest::TearDown();
    platform::overrideMonitorForTest(std::nullopt);
  }
  PushButton* button(const std::string& caption) {
    for (PushButton& b : g_aLauncherButtons)
      if (b.hWnd && b.hWnd->text == caption) return &b;
    return nullptr;
  }
  int usedButtons() const {
    int n = 0;
    for (const PushButton& b : g_aLauncherButtons) n += b.hWnd != nullptr;
    return n;
  }
  int usedImages() const {
    int n = 0;
    for (const ImageControl& i : g_aLauncherImages) n += i.hWnd != nullptr;
    return n;
  }
};

TEST_F(LauncherWindowTest, TheWindowShowsTheTablesPicturesBehindItsButtons) {
  ImagePtr background(makeLauncherPicture(200, 120, 1));
  // Half-transparent in the file, shown opaque by the picture control.
  ImagePtr logo(makeLauncherPicture(40, 30, 2, 0x40));
  packArchive({PackItem("Launcher/bg.bmp", pictureBytes(background.get(), 0))});
  dir.write("Launcher/logo.png", pictureBytes(logo.get(), 1));
  writeLayout("d3d9.dll,240,160\r\nimg,Launcher/bg.bmp,0,0\r\nimg,Launcher/logo.png, 150, 10\r\n"
              "btn,開始,20,90,Release.exe,1\r\n");
  ASSERT_TRUE(launcher::startLauncher());
  EXPECT_TRUE(reports().empty()) << reports()[0];
  ASSERT_NE(g_hLauncherWnd, nullptr);
  EXPECT_EQ(platform::getClassName(g_hLauncherWnd), "Launcher");
  EXPECT_EQ(platform::getWindowTitle(g_hLauncherWnd), "Launcher");
  EXPECT_EQ(platform::getWindowStyle(g_hLauncherWnd) & ~WS_VISIBLE, launcher::kLauncherStyle);
  EXPECT_TRUE(platform::isWindowVisible(g_hLauncherWnd));
  EXPECT_EQ(platform::getClientRect(g_hLauncherWnd), (platform::Rect{0, 0, 240, 160}));
  // The fixed frame around the client area, centred on the monitor (halves rounded down).
  const platform::Rect outer = platform::getWindowRect(g_hLauncherWnd);
  const int frameX = platform::getSystemMetric(SM_CXFIXEDFRAME);
  const int frameY = platform::getSystemMetric(SM_CYFIXEDFRAME);
  const int outerW = 240 + 2 * frameX, outerH = 160 + 2 * frameY + platform::getSystemMetric(SM_CYCAPTION);
  EXPECT_EQ(outer, (platform::Rect{(1920 - outerW) / 2, (1200 - outerH) / 2, (1920 - outerW) / 2 + outerW,
                                   (1200 - outerH) / 2 + outerH}));
  EXPECT_FALSE(platform::isTopMost(g_hLauncherWnd));
  ASSERT_EQ(usedImages(), 2);
  EXPECT_EQ(g_aLauncherImages[1].rect, (platform::Rect{150, 10, 190, 40}));
  ASSERT_EQ(usedButtons(), 1);
  EXPECT_EQ(g_aLauncherButtons[0].hWnd->width, 80);
  EXPECT_EQ(g_aLauncherButtons[0].hWnd->height, 20);

  platform::setUiFrameCapture(true);
  for (int i = 0; i < 3; ++i) drawKitDialog(g_hLauncherWnd, true);
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(platform::readUiFrame(kitDialogHost(g_hLauncherWnd), rgba, w, h));
  ASSERT_EQ(w, 240);
  ASSERT_EQ(h, 160);
  ImagePtr shot(createImage(w, h, 24));
  for (int i = 0; i < w * h; ++i)
    shot->pixels[i] = 0xFF000000u | uint32_t(rgba[i * 4]) << 16 | uint32_t(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
  const auto out = std::filesystem::path(ENGINE_BIN_DIR).parent_path() / "test_output";
  std::filesystem::create_directories(out);
  EXPECT_EQ(savePngImage((out / "launcher_window.png").c_str(), shot.get(), 24, 6, 0), 1);

  auto at = [&](int x, int y) { return shot->pixels[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF; };
  auto inside = [](int x, int y, int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; };
  int backgroundWrong = 0, logoWrong = 0, faceWrong = 0, buttonShowsPicture = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (inside(x, y, 20, 90, 100, 110)) {
        // The button lies over the background picture.
        buttonShowsPicture += at(x, y) == (background->pixels[y * 200 + x] & 0xFFFFFF);
      } else if (inside(x, y, 150, 10, 190, 40)) {
        logoWrong += at(x, y) != (logo->pixels[(y - 10) * 40 + (x - 150)] & 0xFFFFFF);
      } else if (inside(x, y, 0, 0, 200, 120)) {
        backgroundWrong += at(x, y) != (background->pixels[y * 200 + x] & 0xFFFFFF);
      } else {
        faceWrong += at(x, y) != at(239, 159);  // the window face around the pictures is one colour
      }
    }
  EXPECT_EQ(backgroundWrong, 0);
  EXPECT_EQ(logoWrong, 0);
  EXPECT_EQ(faceWrong, 0);
  EXPECT_LT(buttonShowsPicture, 80 * 20 / 10);
}

TEST_F(LauncherWindowTest, ButtonsOpenTheirTargetsByMode) {
  dir.write("Release", "#!/bin/sh\n");
  std::filesystem::permissions(folder + "Release", std::filesystem::perms::owner_all);
  dir.write("Setting", "not started for real");
  dir.write("docs/manual.html", "<p>manual</p>");
  writeLayout(",320,200\n"
              "btn,stay,0,0,Release.exe,0\n"
              "btn,play,0,20,Release.exe,1\n"
              "btn,settings,0,40,Setting.exe,2\n"
              "btn,settings and quit,0,60,SETTING.EXE,3\n"
              "btn,exit,0,80,,1\n"
              "btn,manual,0,100,docs/manual.html,0\n"
              "btn,missing,0,120,Other.exe,1\n"
              "btn,program,0,140,Release,0\n"
              "btn,nothing,0,160,,0\n");
  ASSERT_TRUE(launcher::startLauncher());
  struct Case {
    const char* caption;
    const char* started;  // end of the started path; null when nothing starts
    std::vector<std::string> args;
    bool quits;
    const char* report;
    int startResult = 42;
  };
  const Case cases[] = {
      {"stay", "/Release", {}, false, nullptr},
      {"play", "/Release", {}, true, nullptr},
      {"settings", "/Setting", {"Launcher.exe"}, false, nullptr},
      {"settings and quit", "/Setting", {"Launcher.exe"}, true, nullptr},
      {"exit", nullptr, {}, true, nullptr},
      {"manual", "/xdg-open", {folder + "docs/manual.html"}, false, nullptr},
      // Where no desktop opener is installed, or a start fails, the player is told which file.
      {"manual", "/xdg-open", {folder + "docs/manual.html"}, false,
       "docs/manual.html を開くプログラムがありません (xdg-open が見つかりません)", platform::kNoOpener},
      {"play", "/Release", {}, true, "Release.exe を開けませんでした", 5},
      {"missing", nullptr, {}, true, "Other.exe が存在しません"},
      {"program", "/Release", {}, false, nullptr},
      {"nothing", nullptr, {}, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    starts.clear();
    startResult = c.startResult;
    const size_t reportsBefore = reports().size();
    PushButton* b = button(c.caption);
    ASSERT_NE(b, nullptr);
    userClickControl(b->hWnd);
    if (c.started) {
      ASSERT_EQ(starts.size(), 1u);
      const std::string& path = starts[0].path;
      ASSERT_GE(path.size(), std::strlen(c.started));
      EXPECT_EQ(path.substr(path.size() - std::strlen(c.started)), c.started);
      if (std::string(c.caption) == "manual") {
        ASSERT_EQ(starts[0].args.size(), 1u);
        EXPECT_EQ(std::filesystem::canonical(starts[0].args[0]), std::filesystem::canonical(c.args[0]));
      } else {
        EXPECT_EQ(starts[0].args, c.args);
      }
    } else {
      EXPECT_TRUE(starts.empty());
    }
    int code = -1;
    EXPECT_EQ(quitPosted(&code), c.quits);
    if (c.quits) {
      EXPECT_EQ(code, 0);
    }
    if (c.report) {
      ASSERT_EQ(reports().size(), reportsBefore + 1);
      EXPECT_EQ(reports().back(), c.report);
    } else {
      EXPECT_EQ(reports().size(), reportsBefore);
    }
  }
}

// A button the player presses again after a failed launch answers each press: every report is
// boxed, repeats too (the once-a-run rule of reports would fold the second and third into the log).
TEST_F(LauncherWindowTest, EveryPressOfAButtonThatCannotLaunchIsAnsweredByABox) {
  dir.write("docs/manual.html", "<p>manual</p>");
  writeLayout(",320,200\nbtn,説明書,0,0,docs/manual.html,0\nbtn,missing,0,20,Other.exe,0\n");
  ASSERT_TRUE(launcher::startLauncher());
  struct Box {
    std::string text;
    bool shown;  // on the desktop: an error report shown even as a repeat
  };
  auto shown = std::make_shared<std::vector<Box>>();
  platform::setMessageBoxProvider([shown](const platform::MessageBoxRequest& r) {
    shown->push_back({r.text, r.errorReport && r.shownEachTime});
    return int(platform::kBoxOk);
  });
  startResult = platform::kNoOpener;
  const struct {
    const char* caption;
    const char* report;
  } cases[] = {
      {"説明書", "docs/manual.html を開くプログラムがありません (xdg-open が見つかりません)"},
      {"missing", "Other.exe が存在しません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    shown->clear();
    PushButton* b = button(c.caption);
    ASSERT_NE(b, nullptr);
    for (int press = 0; press < 3; ++press) userClickControl(b->hWnd);
    ASSERT_EQ(shown->size(), 3u);
    for (const Box& box : *shown) {
      EXPECT_EQ(box.text, c.report);
      EXPECT_TRUE(box.shown) << "a repeat would not be boxed";
    }
  }
  EXPECT_FALSE(quitPosted());
}

TEST_F(LauncherWindowTest, AMouseClickOnAButtonEndsTheLoopWithItsMode) {
  writeLayout(",200,100\nbtn,  終了,60,40,,1\n");
  ASSERT_TRUE(launcher::startLauncher());
  EXPECT_EQ(g_aLauncherButtons[0].hWnd->text, "  終了");  // the caption keeps its blanks
  static ImVec2 mouse(-100, -100);
  static bool down = false;
  platform::setUiInputHook([](platform::UiHost*) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = mouse;
    io.MouseDown[0] = down;
  });
  mouse = ImVec2(100, 50);
  for (bool press : {false, false, true, true, false, false}) {
    down = press;
    drawKitDialog(g_hLauncherWnd, true);
  }
  // The click posted the quit message: the loop ends at once with its code.
  EXPECT_EQ(launcher::runLauncherLoop(), 0);
  EXPECT_EQ(launcher::g_bLauncherIndex, 0);
}

// Between passes the loop rests until the player acts (or the next look for ended programs), not at
// all while a frame is owed: the hover a mouse move gives is drawn at once, then it rests again.
TEST_F(LauncherWindowTest, TheLoopRestsUntilThePlayerActs) {
  writeLayout(",200,100\nbtn,開始,60,40,,1\n");
  ASSERT_TRUE(launcher::startLauncher());
  // Passes of the loop (messages taken, the window drawn) until no frame is owed; how many it took.
  auto settle = [] {
    platform::Message msg;
    int frames = 0;
    for (; frames < 10; ++frames) {
      while (platform::peekMessage(msg, true)) platform::dispatchMessage(msg);
      if (launcher::launcherRestMs() != 0) break;
      drawKitDialog(g_hLauncherWnd);
    }
    return frames;
  };
  EXPECT_LT(settle(), 10);
  EXPECT_GE(launcher::launcherRestMs(), 250);
  // Nothing comes: the rest runs its time out.
  const uint32_t from = platform::timeMs();
  EXPECT_FALSE(platform::waitForInput(60));
  EXPECT_GE(platform::timeMs() - from, 50u);

  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(platform::getSdlWindow(g_hLauncherWnd));
  e.motion.x = 100;
  e.motion.y = 50;
  SDL_PushEvent(&e);
  EXPECT_TRUE(platform::waitForInput(5000));
  const int frames = settle();
  EXPECT_GE(frames, 1);
  EXPECT_LE(frames, 3);
  EXPECT_GE(launcher::launcherRestMs(), 250);
}

// The real loop left alone for a second and a half until the desktop's quit: it rests for the
// player, looking for ended programs twice a second, so it turns a handful of times, not once every
// millisecond.
TEST_F(LauncherWindowTest, TheLoopLeftAloneTurnsAHandfulOfTimes) {
  writeLayout(",200,100\nbtn,開始,60,40,,1\n");
  ASSERT_TRUE(launcher::startLauncher());
  const uint64_t before = launcher::launcherLoopTurns();
  const uint32_t from = platform::timeMs();
  {
    LateQuit quit(1500);
    EXPECT_EQ(launcher::runLauncherLoop(), 0);
  }
  ASSERT_GE(platform::timeMs() - from, 1400u) << "the loop ended before the quit";
  EXPECT_LE(launcher::launcherLoopTurns() - before, 20u);
}

TEST_F(LauncherWindowTest, RowsBeyondTheRecordsAndUnknownKindsAreReported) {
  dir.write("Launcher/dot.png", pictureBytes(ImagePtr(makeLauncherPicture(2, 2, 5)).get(), 1));
  std::string table = ",300,300\n\n   \ntxt,a,0,0\nBTN,b,0,0\n";
  for (int i = 0; i < 17; ++i) table += "btn,b" + std::to_string(i) + "," + std::to_string(i * 4) + ",0,,0\n";
  for (int i = 0; i < 9; ++i) table += "img,Launcher/dot.png," + std::to_string(i * 3) + ",200\n";
  writeLayout(table);
  ASSERT_TRUE(launcher::startLauncher());
  EXPECT_EQ(usedButtons(), 16);
  EXPECT_EQ(usedImages(), 8);
  EXPECT_EQ(reports(), (std::vector<std::string>{"txt 対応していない形式です", "BTN 対応していない形式です",
                                                 "b16 ボタンは16個までです", "Launcher/dot.png 画像は8個までです"}));
  EXPECT_EQ(listKitControls(g_hLauncherWnd).size(), 24u);
}

TEST_F(LauncherWindowTest, TheHeaderNamesASystemLibraryToCheck) {
  const std::string warning =
      "DirectX9.0c がインストールされていないので起動出来ません。\nインストーラーから「DirectXのインストール」を行って下さい。";
  struct Case {
    const char* name;
    bool warned;
  };
  const Case cases[] = {{"d3d9.dll", false}, {"D3DX9_43.DLL", false}, {"", false},
                        {"libc.so.6", false}, {"libnot-installed-anywhere.so.7", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeLayout(std::string(c.name) + ",120, 80\nbtn,x,0,0,,1\n");
    boxes->texts.clear();
    // The check only warns: the launcher opens either way.
    ASSERT_TRUE(launcher::startLauncher());
    EXPECT_EQ(reports(), c.warned ? std::vector<std::string>{warning} : std::vector<std::string>{});
    EXPECT_EQ(platform::getClientRect(g_hLauncherWnd), (platform::Rect{0, 0, 120, 80}));
    launcher::endLauncher();
  }
}

TEST_F(LauncherWindowTest, AnEmptyFirstLineGivesNoCheckAndAnEmptyClientArea) {
  writeLayout("\nbtn,x,0,0,,1\n");
  ASSERT_TRUE(launcher::startLauncher());
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(launcher::g_nLauncherWidth, 0);
  EXPECT_EQ(launcher::g_nLauncherHeight, 0);
  EXPECT_EQ(platform::getClientRect(g_hLauncherWnd), (platform::Rect{0, 0, 0, 0}));
}

TEST_F(LauncherWindowTest, StartUpStopsWithoutATableOrAPicture) {
  struct Case {
    const char* name;
    std::optional<std::string> table;
    const char* report;
  };
  const Case cases[] = {
      {"missing table", std::nullopt, "(loadFile0)"},
      {"empty table", "", "Launcher/Launcher.csv が空です"},
      {"missing picture", ",100,100\nimg,Launcher/none.png,0,0\n", "(loadFile0)"},
      {"unreadable picture", ",100,100\nimg,Launcher/bad.png,0,0\n", "Launcher/bad.png を読み込めませんでした"},
  };
  dir.write("Launcher/bad.png", "\x89PNG broken");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folder + "Launcher/Launcher.csv");
    if (c.table) writeLayout(*c.table);
    boxes->texts.clear();
    EXPECT_FALSE(launcher::startLauncher());
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_NE(reports()[0].find(c.report), std::string::npos) << reports()[0];
    launcher::endLauncher();
  }
}

// One fault is one box: a "Launcher.dat" cut short is told once, and what it holds or would have
// held is not then reported again as missing from the folder (where the program file "Launcher"
// stands in the way); a window the desktop cannot give is the launcher's "CreateWindow" alone, the
// window library's own English text going to the log.
TEST_F(LauncherWindowTest, ADamagedArchiveOrAWindowTooLargeIsOneBox) {
  ImagePtr picture(makeLauncherPicture(64, 64, 5));
  const std::string back = pictureBytes(picture.get(), 0);
  const std::string table = ",200,100\nimg,Launcher/back.png,0,0\n";
  const std::string backKey = "Launcher/back.png:" + lltos32(crc64String("Launcher/back.png"));
  struct Case {
    const char* what;
    int64_t keptOfBack;  // bytes of the picture left in the archive; -1: no archive, a loose table
    int64_t cutIndexTo;  // > 0: the archive cut to this many bytes
    std::string table;
    std::string box;
    std::string logged;  // a line of the log besides the box's
  };
  const Case cases[] = {
      {"cut far into the picture", 16, 0, table, folder + "Launcher.dat アーカイブの項目が壊れています(readLauncherIndex)",
       backKey + " アーカイブの項目が壊れています(loadFile1)"},
      {"cut inside its index", 0, 10, table, folder + "Launcher.dat アーカイブが壊れています(readLauncherIndex)",
       "Launcher/Launcher.csv:"},
      {"the picture's last bytes missing", int64_t(back.size()) - 8, 0, table,
       backKey + " アーカイブの項目が壊れています(loadFile1)", ""},
      {"a window too large for any desktop", -1, 0, ",100000,100000\n", "CreateWindow", "SDL_CreateWindow "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(folder + "Launcher");
    std::filesystem::remove(folder + "Launcher.dat");
    std::filesystem::remove(folder + "Information.txt");
    if (c.keptOfBack < 0) {
      writeLayout(c.table);
    } else {
      dir.write("Launcher", "the program");  // as in a game's folder
      packArchive({PackItem("Launcher/Launcher.csv", c.table), PackItem("Launcher/back.png", back)});
      const std::string archive = folder + "Launcher.dat";
      const auto size = int64_t(std::filesystem::file_size(archive));
      std::filesystem::resize_file(archive, uintmax_t(c.cutIndexTo > 0 ? c.cutIndexTo
                                                                       : size - int64_t(back.size()) + c.keptOfBack));
    }
    boxes->texts.clear();
    EXPECT_FALSE(launcher::startLauncher());
    EXPECT_EQ(reports(), std::vector<std::string>{c.box});
    const std::string log = TempDir::read(folder + "Information.txt");
    EXPECT_NE(log.find(c.box), std::string::npos) << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    launcher::endLauncher();
  }
}

TEST_F(LauncherWindowTest, ASecondLauncherBringsTheFirstToTheFront) {
  writeLayout(",100,60\n");
  ASSERT_TRUE(launcher::startLauncher());
  platform::showWindow(g_hLauncherWnd, SW_MINIMIZE);
  ASSERT_TRUE(platform::isIconic(g_hLauncherWnd));
  platform::WindowHandle first = g_hLauncherWnd;
  EXPECT_EQ(launcher::createLauncherWindow(), nullptr);
  EXPECT_FALSE(platform::isIconic(first));
  EXPECT_EQ(g_hLauncherWnd, first);
  EXPECT_TRUE(reports().empty());
}

TEST_F(LauncherWindowTest, ClosingTheWindowEndsTheLoop) {
  writeLayout(",100,60\n");
  ASSERT_TRUE(launcher::startLauncher());
  platform::postMessage(g_hLauncherWnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(launcher::runLauncherLoop(), 0);
  EXPECT_FALSE(platform::isWindow(g_hLauncherWnd));
}

}  // namespace

namespace {

TEST_F(LauncherWindowTest, APictureControlThatCannotBeMadeGetsNoPixels) {
  dir.write("Launcher/dot.png", pictureBytes(ImagePtr(makeLauncherPicture(2, 2, 5)).get(), 1));
  writeLayout(",100,60\n");
  ASSERT_TRUE(launcher::startLauncher());
  // Without its drawing the window takes no more controls: creating one fails.
  closeKitDialog(g_hLauncherWnd);
  launcher::g_aLayoutRows.push_back({"img", "Launcher/dot.png", "0", "0", "", ""});
  EXPECT_TRUE(launcher::buildLauncherControls());
  EXPECT_EQ(g_aLauncherImages[0].hWnd, nullptr);
  EXPECT_EQ(g_aLauncherImages[0].bits, nullptr);
  EXPECT_EQ(reports(), std::vector<std::string>{"WC_STATIC"});
}

}  // namespace
