// Buttons as a player meets them: a packed game opens its window and places buttons the way the
// demo's screens do, the mouse is moved and clicked on the window, and the script's event waits
// report the enter, leave and click of each button where it is drawn; a button's help text goes
// with the buttons, and message-window buttons answer only while the window state draws them.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/archive_writer.h"
#include "core/crc.h"
#include "core/error_report.h"
#include "display/input.h"
#include "display/main_window.h"
#include "display/renderer_device.h"
#include "image/image.h"
#include "image/image_files.h"
#include "platform/ui/menu_strip.h"
#include "platform/window/instance_registry.h"
#include "platform/window/window.h"
#include "platform/window/window_sdl.h"
#include "savedata/settings_store.h"
#include "script_runner.h"
#include "script_runtime/script_binding.h"
#include "script_runtime/script_state.h"
#include "support/monitor.h"
#include "support/surface_readback.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr uint32_t kBackground = 0xFF102030u;

std::vector<std::string>& notes() {
  static std::vector<std::string> n;
  return n;
}

// testNote values...: one note of the values joined by commas.
void bodyButtonNote(ScriptContext c) { notes().push_back(joinedArguments(c)); }

void pushToWindow(SDL_Event e) { SDL_PushEvent(&e); }

// testMouse kind, x, y: the player, whose window has the focus, moves the mouse to (x, y) of the
// game screen (kind 0) and there also presses and releases the left button (kind 1).
void bodyTestMouse(ScriptContext c) {
  const int kind = g_scriptBinding.getInt(c, 1);
  const int x = g_scriptBinding.getInt(c, 2), y = g_scriptBinding.getInt(c, 3) + platform::menuStripHeight(g_hWnd);
  const uint32_t id = SDL_GetWindowID(platform::getSdlWindow(g_hWnd));
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = id;
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  pushToWindow(e);
  e = SDL_Event{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = id;
  e.motion.x = x;
  e.motion.y = y;
  pushToWindow(e);
  if (kind != 1) return;
  for (bool down : {true, false}) {
    e = SDL_Event{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = id;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    pushToWindow(e);
  }
}

// testDrawn x, y: notes "x,y:drawn" when the last drawn frame shows something other than the
// background there, else "x,y:clear".
void bodyTestDrawn(ScriptContext c) {
  const int x = g_scriptBinding.getInt(c, 1), y = g_scriptBinding.getInt(c, 2);
  const std::vector<uint32_t> pixels = readRenderSurface(g_pRenderTarget);
  const bool inside = x >= 0 && y >= 0 && x < kWidth && y < kHeight && pixels.size() == size_t(kWidth) * kHeight;
  const bool drawn = inside && (pixels[size_t(y) * kWidth + x] | 0xFF000000u) != kBackground;
  notes().push_back(std::to_string(x) + "," + std::to_string(y) + (drawn ? ":drawn" : ":clear"));
}

// testTip: notes "tip" when the last presented frame shows a button's help text, else "no tip".
void bodyTestTip(ScriptContext) {
  platform::Rect r;
  notes().push_back(platform::toolTipRect(r) ? "tip" : "no tip");
}

// The game's opening, as the demo's start script has it, and the subroutines the tests call.
const char kOpening[] =
    "setWindowText 'ボタン'\n"
    "screen 1280, 720, 1280, 2\n"
    "defsub menu_button\n"
    "sp 200, 'back.png', 0, 0 : sp_ref 200\n";
// *events notes each event the waits report until twenty waits in a row are idle (or twenty
// events came). *menu_button is
// the demo's: button n on sprite 180 + n in the middle of the screen at y, with its help text.
const char kSubroutines[] =
    "end\n"
    "*events\n"
    "cal %3 = 0 : cal %4 = 0\n"
    "*events_wait\n"
    "eventWait %0, %1, %2\n"
    "if (%0 == 256) goto *events_idle\n"
    "testNote %0, %1, %2\n"
    "cal %3 = 0 : cal %4 += 1\n"
    "if (%4 < 20) goto *events_wait\n"
    "return\n"
    "*events_idle\n"
    "cal %3 += 1\n"
    "if (%3 < 20) goto *events_wait\n"
    "return\n"
    "*menu_button\n"
    "getParam %5, %6, $0\n"
    "sp 180 + %5, 'button.png', 0, 0 : sp_ref 180 + %5 : sp_xy 180 + %5, 640, %6 : sp_a 180 + %5, 170\n"
    "sp_o 180 + %5, -1\n"
    "setBtn %5, 180 + %5, 0\n"
    "setBtnTool %5, $0\n"
    "return\n";

std::string event(int b, int c, int k) { return std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(k); }
std::string at(int x, int y, bool drawn) { return std::to_string(x) + "," + std::to_string(y) + (drawn ? ":drawn" : ":clear"); }

class ButtonRun : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    g_szSaveDir.clear();
    g_szSettingPath.clear();
    platform::setRegistryScope("buttonrun." + std::to_string(getpid()));
    ASSERT_TRUE(platform::initVideo());
    pretendMonitor(1920, 1080);
    notes().clear();
    for (const auto& [name, body] : commands()) g_mapCommand[crc32_hash(name)] = body;
    writePicture("back.png", kWidth, kHeight, kBackground);
    writePicture("button.png", 320, 56, 0xFFE0C060u);
    writePicture("thumb.png", 256, 144, 0xFF40A0E0u);
    writePicture("blue.png", 64, 32, 0xFF0000FFu);
  }
  void TearDown() override {
    for (const auto& entry : commands()) g_mapCommand.erase(crc32_hash(entry.first));
    destroyMainWindow();
    platform::shutdownVideo();
    platform::overrideMonitorForTest(std::nullopt);
    resetSettings();
  }
  static std::vector<std::pair<const char*, void (*)(const char*, int)>> commands() {
    return {{"testNote", ownScriptEntry<bodyButtonNote>},
            {"testMouse", ownScriptEntry<bodyTestMouse>},
            {"testDrawn", ownScriptEntry<bodyTestDrawn>},
            {"testTip", ownScriptEntry<bodyTestTip>}};
  }
  void writePicture(const std::string& name, int w, int h, uint32_t colour) {
    Image* image = createImage(w, h, 32);
    ASSERT_NE(image, nullptr);
    for (int i = 0; i < image->count; ++i) image->pixels[i] = colour;
    const int ok = saveImage(dir_.file(name).c_str(), image, IMAGE_FILE_PNG, 32, 1, 0);
    freeImage(&image);
    ASSERT_EQ(ok, 1) << name;
  }
  // Runs the opening, the body and the subroutines as script/0.txt; no box may be shown.
  void play(const std::string& body) {
    // A fresh program: no button hovered, no help text up.
    g_nHoverButton = g_nPressedButton = -1;
    g_tiToolTip = ToolTipInfo{};
    ScriptRunResult r = runScripts(dir_, {{"script/0.txt", kOpening + body + kSubroutines}});
    EXPECT_EQ(r.result, 1);
    EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
  }
  TempDir dir_;
};

struct Placed {
  int button, centreX, centreY, width, height;
};

// Each drawn button: drawn where the rectangle says, entered at its centre, clicked (the release
// ends the hover, so the resting cursor enters it again), left below its bottom edge, entered at its
// top-left corner and left again one pixel to its left.
TEST_F(ButtonRun, EachButtonAnswersWhereItIsDrawn) {
  const struct {
    const char* screen;
    std::string placing;
    std::vector<Placed> buttons;
  } screens[] = {
      {"the title: each button committed with sp_ref, then placed",
       "menu_button 0, 380, 'はじめから'\nmenu_button 1, 452, 'つづきから'\nmenu_button 2, 524, '設定'\n"
       "menu_button 3, 596, '終了'\n",
       {{0, 640, 380, 320, 56}, {1, 640, 452, 320, 56}, {2, 640, 524, 320, 56}, {3, 640, 596, 320, 56}}},
      {"the right-click menu over its sheet",
       "sp 190, 'thumb.png', 0, 0 : sp_ref 190 : sp_xy 190, 1100, 600 : sp_o 190, -1\n"
       "menu_button 0, 190, 'セーブ'\nmenu_button 1, 254, 'ロード'\nmenu_button 2, 318, 'バックログ'\n"
       "menu_button 3, 382, 'オート'\nmenu_button 4, 446, 'タイトルへ'\nmenu_button 5, 510, 'もどる'\n",
       {{0, 640, 190, 320, 56},
        {1, 640, 254, 320, 56},
        {2, 640, 318, 320, 56},
        {3, 640, 382, 320, 56},
        {4, 640, 446, 320, 56},
        {5, 640, 510, 320, 56}}},
      {"the save screen: thumbnails placed before their first draw",
       "for %70, 1, 3\ncal %71 = 40 + %70 * 280\nsp 20 + %70, 'thumb.png', 0, 0\nsp_xy 20 + %70, %71 + 128, 330\n"
       "setBtn %70, 20 + %70, 0\nnext\n",
       {{1, 448, 330, 256, 144}, {2, 728, 330, 256, 144}, {3, 1008, 330, 256, 144}}},
  };
  for (const auto& s : screens) {
    SCOPED_TRACE(s.screen);
    notes().clear();
    std::string body = s.placing + "draw\n";
    std::vector<std::string> want;
    for (const Placed& p : s.buttons) {
      const int left = p.centreX - p.width / 2, top = p.centreY - p.height / 2;
      const int b = p.button;
      for (const auto& [x, y, drawn] : {std::tuple{p.centreX, p.centreY, true}, std::tuple{left, top, true},
                                        std::tuple{left - 1, p.centreY, false},
                                        std::tuple{p.centreX, top + p.height, false}}) {
        body += "testDrawn " + std::to_string(x) + ", " + std::to_string(y) + "\n";
        want.push_back(at(x, y, drawn));
      }
      const struct {
        int kind, x, y;
        std::vector<std::string> events;
      } steps[] = {
          {0, p.centreX, p.centreY, {event(b, 0, 1)}},
          {1, p.centreX, p.centreY, {event(b, 1, 2), event(b, 1, 3), event(b, 0, 1)}},
          {0, p.centreX, top + p.height, {event(b, 0, 0)}},
          {0, left, top, {event(b, 0, 1)}},
          {0, left - 1, p.centreY, {event(b, 0, 0)}},
      };
      for (const auto& step : steps) {
        body += "testMouse " + std::to_string(step.kind) + ", " + std::to_string(step.x) + ", " +
                std::to_string(step.y) + " : gosub *events\n";
        want.insert(want.end(), step.events.begin(), step.events.end());
      }
    }
    play(body);
    EXPECT_EQ(notes(), want);
    destroyMainWindow();
    platform::shutdownVideo();
    ASSERT_TRUE(platform::initVideo());
  }
}

// The help text of the hovered button is on the screen until the buttons it belongs to go: cleared,
// the hovered one erased, its sprite deleted for a new screen, the message window hidden, or the
// title's own way: the click that chooses it, then clearBtn.
TEST_F(ButtonRun, TheHelpTextGoesWithItsButtons) {
  const struct {
    const char* then;
    const char* shown;
  } cases[] = {
      {"clearBtn", "no tip"},
      {"eraseBtn 180", "no tip"},
      {"eraseBtn 181", "tip"},  // another button's: the help stays
      {"sp_dx 180, 181", "no tip"},
      {"setWindowVisible 0", "no tip"},
      {"testMouse 1, 640, 380 : gosub *events\nclearBtn", "no tip"},
      {"sp_a 181, 255", "tip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.then);
    notes().clear();
    play(std::string("menu_button 0, 380, 'はじめから'\nmenu_button 1, 452, 'つづきから'\ndraw\n") +
         "testMouse 0, 640, 380 : gosub *events : draw : testTip\n" + c.then + "\ndraw : testTip\n");
    ASSERT_GE(notes().size(), 3u) << ::testing::PrintToString(notes());
    EXPECT_EQ(notes()[0], event(0, 0, 1));
    EXPECT_EQ(notes()[1], "tip");
    EXPECT_EQ(notes().back(), c.shown);
    destroyMainWindow();
    platform::shutdownVideo();
    ASSERT_TRUE(platform::initVideo());
  }
}

// A button on a message-window sprite answers in the window states whose frame shows the sprite.
TEST_F(ButtonRun, MessageWindowButtonsAnswerInTheStatesThatDrawThem) {
  std::string body = "sp 4, 'blue.png', 1, 0 : sp_xy 4, 300, 200 : setBtn 6, 4, 0\n";
  std::vector<std::string> want;
  for (int state = 0; state < 4; ++state) {
    const bool drawn = (state & 1) != 0;
    body += "setWindowVisible " + std::to_string(state) +
            " : draw : testDrawn 300, 200\n"
            "testMouse 0, 300, 200 : gosub *events : testMouse 0, 900, 600 : gosub *events\n";
    want.push_back(at(300, 200, drawn));
    if (drawn) {
      want.push_back(event(6, 0, 1));
      want.push_back(event(6, 0, 0));
    }
  }
  play(body);
  EXPECT_EQ(notes(), want);
}

// A game whose arc0.dat lost its second half, as a broken download leaves it: the damage is one box
// before the title. The button picture the archive lost is not looked for in the folder, and what
// follows from it (its failed read, the sprites left empty, the buttons never made) goes to
// Information.txt, where the damage report stays after the screen made the file anew. A missing
// file that has nothing to do with the damage is still boxed, and so is what follows from it.
struct DamageCase {
  const char* what;
  std::string body;                // after the title's buttons
  std::vector<std::string> boxes;  // after the damage report's: the beginnings of their texts
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

class DamagedArchiveRun : public ButtonRun, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedArchiveRun, IsOneBoxAndItsReportStaysInTheLog) {
  {
    std::FILE* f = std::fopen(dir_.file("arc0.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string error;
    // The title's pictures with a large file between them.
    ASSERT_TRUE(writeArchive(f,
                             {PackItem("back.png", TempDir::read(dir_.file("back.png"))),
                              PackItem("movie.bin", std::string(1 << 16, 'm')),
                              PackItem("button.png", TempDir::read(dir_.file("button.png")))},
                             &error))
        << error;
    std::fclose(f);
  }
  std::filesystem::resize_file(dir_.file("arc0.dat"), std::filesystem::file_size(dir_.file("arc0.dat")) / 2);
  std::filesystem::remove(dir_.file("button.png"));  // in the archive only
  const std::string damage = dir_.file("arc0.dat") + " アーカイブの項目が壊れています(loadArchiveIndex)";
  const DamageCase& c = GetParam();
  g_nHoverButton = g_nPressedButton = -1;
  g_tiToolTip = ToolTipInfo{};
  ScriptRunResult r = runScripts(
      dir_, {{"script/0.txt", std::string(kOpening) + "menu_button 0, 380, 'はじめから'\nmenu_button 1, 452, '終了'\n" + c.body +
                                  kSubroutines}});
  EXPECT_EQ(r.result, 1);
  std::vector<std::string> expected{damage};
  expected.insert(expected.end(), c.boxes.begin(), c.boxes.end());
  ASSERT_EQ(r.boxes.size(), expected.size()) << r.boxes.back();
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(r.boxes[i].rfind(expected[i], 0), 0u) << r.boxes[i];
  const std::string log = TempDir::read(dir_.file("Information.txt"));
  const size_t machine = log.find("Memoy : "), damaged = log.find(damage);
  EXPECT_NE(machine, std::string::npos) << log;
  EXPECT_NE(damaged, std::string::npos) << log;
  EXPECT_LT(machine, damaged) << "the damage report follows the screen's new log\n" << log;
  for (const char* followed : {"button.png アーカイブの項目が壊れています(loadFile)", "180 画像が読み込まれていません",
                               "181 画像が読み込まれていません", "0 ボタン番号が不正です", "1 ボタン番号が不正です"})
    EXPECT_NE(log.find(followed), std::string::npos) << followed << "\n" << log;
}

INSTANTIATE_TEST_SUITE_P(
    Title, DamagedArchiveRun,
    ::testing::Values(DamageCase{"the title alone", "", {}},
                      DamageCase{"and a picture the folder lacks", "sp 190, 'thumb0.png', 0, 0 : sp_xy 190, 10, 10\n",
                                 {"thumb0.png No such file or directory(loadFile)", "190 画像が読み込まれていません"}}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.index == 0 ? "Alone" : "WithAMissingPicture"; });

}  // namespace
