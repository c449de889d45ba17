// The start-up dialog answered with ImGui clicks, the screen set-up's sizes and report lines, the
// save-folder question and the inheritance dialog, under SDL's offscreen driver.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/file_access.h"
#include "core/system_report.h"
#include "display_fixture.h"
#include "display/startup_dialogs.h"
#include "image/image.h"
#include "image/png.h"
#include "platform/os/path.h"
#include "platform/os/process.h"
#include "platform/os/text_encoding.h"
#include "platform/ui/dialog_kit.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "savedata/settings_store.h"
#include "script_runtime/script_state.h"
#include "support/temp_dir.h"
#include "support/monitor.h"

namespace {

using platform::WindowHandle;

// The steps a test wants done in the open dialog; each runs on its own pass of the dialog loop.
std::vector<std::function<void(WindowHandle)>> g_steps;
// Index of the next step in g_steps. It advances by one for each dialog pass until the list is
// used up, so a test that opens a second dialog either clears the list first or appends to it.
size_t g_step = 0;
int g_passes = 0;
// Starts outside the dialog, so nothing is hovered until a step moves it.
ImVec2 g_mouse(-100, -100);
bool g_down = false;

// Runs once per pass of the dialog loop through g_pfnDialogIdle. It asks for a redraw each time,
// so the next frame is drawn with the mouse state the step has just set.
void driveDialog(WindowHandle dialog) {
  ++g_passes;
  requestUiRedraw(kitDialogHost(dialog));
  // The index moves on before the step runs. A step must not add further steps, because growing
  // the vector would destroy the function being executed.
  if (g_step < g_steps.size()) g_steps[g_step++](dialog);
  else if (g_passes > 400) onDialogExitButton(0);  // a stuck dialog must not hang the test run
}

// Returns the first control whose text matches exactly, or null. Labels change while a dialog is
// open, for example when the aspect ratio is switched, so look a control up at the moment it is
// needed.
ControlWindow findControl(WindowHandle dialog, const char* text) {
  for (ControlWindow c : listKitControls(dialog))
    if (c->text == text) return c;
  return nullptr;
}

// Steps that click a control with the mouse: hover, press, release.
void addClick(const char* text) {
  auto target = std::make_shared<ImVec2>();
  g_steps.push_back([](WindowHandle) {});  // the dialog's first frame has to exist before a hover
  // The control is looked up when the step runs, since it does not exist yet when the test queues
  // its clicks. The text is held as a bare pointer and must outlive the dialog, as a string
  // literal does.
  g_steps.push_back([text, target](WindowHandle dialog) {
    ControlWindow c = findControl(dialog, text);
    // A failed assertion leaves this step alone. The press and release queued after it still run,
    // at the old mouse position.
    ASSERT_NE(c, nullptr) << text;
    // Positions are relative to the parent, so the offsets of all ancestors are added up. The
    // extra 4 pixels put the pointer inside the control and not on its edge.
    float x = float(c->x) + 4, y = float(c->y) + 4;
    for (ControlWindow p = c->parent; p; p = p->parent) x += float(p->x), y += float(p->y);
    *target = ImVec2(x, y);
    g_mouse = *target;
    g_down = false;
  });
  // Press and release need separate passes: ImGui compares the button between frames, and a press
  // undone within one frame would never be seen.
  g_steps.push_back([](WindowHandle) { g_down = true; });
  g_steps.push_back([](WindowHandle) { g_down = false; });
  // A spare pass after the release, so that a step queued next looks at the dialog after the click
  // has had a frame to take effect.
  g_steps.push_back([](WindowHandle) {});
}
void addStep(std::function<void(WindowHandle)> step) { g_steps.push_back(std::move(step)); }

// Texts of the message boxes in the order they were shown; the answers in g_answers are taken from
// the front in the same order.
std::vector<std::string> g_boxes;
std::vector<int> g_answers;

// Gives each test an empty temporary folder as the game folder, a 1920 x 1080 monitor, and hooks
// that replace the mouse, the message boxes and the memory figures. A test queues its steps and
// answers first and then calls the dialog function, which returns only when the dialog has closed.
class StartupTest : public DisplayTest {
 protected:
  void SetUp() override {
    resetSettings();
    DisplayTest::SetUp();
    setMonitor(1920, 1080);
    base = dir.path().string() + "/";
    g_szBaseDir = base;
    g_szSaveDir.clear();
    g_szSettingPath = base + "save/setting.dat";
    g_nDialogResult = 0;
    g_bEndScript = 0;
    g_nResolution = 0;
    // Ample memory by default, so the machine does not hold back the preselected size; a test
    // about weak machines puts in its own figures.
    g_pfnFreeMemoryMB = [] { return 4096; };
    g_pfnVideoMemoryMB = [] { return 1024; };
    g_steps.clear();
    g_step = 0;
    g_passes = 0;
    g_down = false;
    g_mouse = ImVec2(-100, -100);
    g_pfnDialogIdle = &driveDialog;
    // Sets the mouse from the globals whenever the hook runs, so a step only has to change g_mouse
    // or g_down.
    platform::setUiInputHook([](platform::UiHost*) {
      ImGui::GetIO().MousePos = g_mouse;
      ImGui::GetIO().MouseDown[0] = g_down;
    });
    g_boxes.clear();
    g_answers.clear();
    platform::setMessageBoxProvider([](const platform::MessageBoxRequest& r) {
      g_boxes.push_back(r.text);
      // With no answer left the box is cancelled. An unexpected question therefore cannot block
      // the run, and it still shows up in g_boxes.
      if (g_answers.empty()) return int(platform::kBoxCancel);
      int a = g_answers.front();
      g_answers.erase(g_answers.begin());
      return a;
    });
  }
  // Hooks set by a test may hold references to its local variables, so they must be gone before
  // the next test starts.
  void TearDown() override {
    platform::setUiInputHook(nullptr);
    platform::setMessageBoxProvider(nullptr);
    platform::setProgramStartHook(nullptr);
    platform::setUiFrameCapture(false);
    g_pfnDialogIdle = nullptr;
    DisplayTest::TearDown();
  }
  void setMonitor(int w, int h) {
    pretendMonitor(w, h);
  }
  TempDir dir;
  // Ends in a slash, so file names are appended to it directly.
  std::string base;
};

TEST_F(StartupTest, FirstRunPreselectsTheLargestFittingSizeAndStarts) {
  platform::setUiFrameCapture(true);
  std::vector<std::string> labels;
  // Each resolution radio becomes one string: its label, then * if it is chosen and - if it is
  // disabled. "1600x 900*" is thus chosen and enabled.
  addStep([&](WindowHandle dialog) {
    for (ControlWindow c : listKitControls(dialog))
      if (c->kind == ControlKind::RadioButton && c->parent && c->parent->text == "スクリーン解像度")
        labels.push_back(c->text + (c->checked ? "*" : "") + (c->enabled ? "" : "-"));
  });
  addStep([](WindowHandle) {});
  addStep([](WindowHandle dialog) {
    // A screenshot for a person to look at.
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(platform::readUiFrame(kitDialogHost(dialog), rgba, w, h));
    EXPECT_EQ(w, 560) << "530, and the room the longest resolution labels need";
    EXPECT_EQ(h, 200);
    Image* image = createImage(w, h, 32);
    ASSERT_NE(image, nullptr);
    // Packs the bytes R, G, B, A into 0xAARRGGBB: 10 20 30 FF in hex becomes 0xFF102030.
    for (int i = 0; i < w * h; ++i)
      image->pixels[i] = uint32_t(rgba[i * 4 + 3]) << 24 | uint32_t(rgba[i * 4]) << 16 |
                         uint32_t(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
    const auto out = std::filesystem::path(ENGINE_BIN_DIR).parent_path() / "test_output";
    std::filesystem::create_directories(out);
    EXPECT_EQ(savePngImage((out / "startup_dialog.png").c_str(), image, 24, 6, 0), 1);
    // The dialog is not blank: the face colour and darker text pixels both occur.
    int dark = 0;
    // Looks at the lowest byte alone, which is blue after the packing above.
    for (int i = 0; i < w * h; ++i) dark += (image->pixels[i] & 0xFF) < 0x60;
    EXPECT_GT(dark, 500);
    freeImage(&image);
  });
  addClick("起動");
  ASSERT_EQ(setupScreen(1280, 720, 1920, 0), 1);
  EXPECT_EQ(g_nResolution, 1600);
  EXPECT_EQ(g_nWindowWidth, 1600);
  EXPECT_EQ(g_nWindowHeight, 900);
  EXPECT_EQ(g_bEndScript, 0);
  ASSERT_EQ(labels.size(), 10u);
  EXPECT_EQ(labels[5], "1280x 720:DBD");  // the game's own width
  EXPECT_EQ(labels[8], "1600x 900*");
  EXPECT_EQ(labels[9], "1920x1080");      // fits a 1920 x 1080 desktop exactly
  // The three ratios belong together: 1920 / 1280 = 1.5 from screen to image, 1600 / 1280 = 1.25
  // from screen to window, and 1600 / 1920 from image to window.
  EXPECT_FLOAT_EQ(g_fImageScale, 1.5f);
  EXPECT_FLOAT_EQ(g_fResolutionScale, 1.25f);
  EXPECT_FLOAT_EQ(g_fImageResolutionScale, 1600.0f / 1920.0f);
  const std::string info = TempDir::read(base + "Information.txt");
  EXPECT_NE(info.find("Src1 "), std::string::npos) << info;
  EXPECT_NE(info.find("\tDest4 "), std::string::npos) << info;
}

// Each case takes away one condition for the larger window: a picture wider than the screen,
// enough free memory, enough video memory, and a known image width. Any one of them missing keeps
// the screen's own 1280.
TEST_F(StartupTest, FirstRunChoiceDependsOnMachineAndImage) {
  struct Case {
    int imageWidth, freeMB, videoMB;
    int resolution, windowWidth;
  };
  for (const Case& k : {Case{1280, 4096, 1024, 1280, 1280}, Case{1920, 1500, 1024, 1280, 1280},
                        Case{1920, 4096, 128, 1280, 1280}, Case{0, 4096, 1024, 1280, 1280}}) {
    // Clears what the previous case chose; otherwise its resolution would be carried into this
    // one.
    g_nResolution = 0;
    g_nWindowWidth = 0;
    g_nScreenAspect = 0;
    // Static, so that the lambdas below can read them without a capture.
    static int freeMB, videoMB;
    freeMB = k.freeMB;
    videoMB = k.videoMB;
    g_pfnFreeMemoryMB = [] { return freeMB; };
    g_pfnVideoMemoryMB = [] { return videoMB; };
    g_steps.clear();
    g_step = 0;
    g_passes = 0;
    addClick("起動");
    ASSERT_EQ(setupScreen(1280, 720, k.imageWidth, 0), 1) << k.imageWidth;
    EXPECT_EQ(g_nResolution, k.resolution) << k.imageWidth << " " << k.freeMB << " " << k.videoMB;
    EXPECT_EQ(g_nWindowWidth, k.windowWidth);
    EXPECT_TRUE(std::isfinite(g_fImageScaleInv));  // an image width of 0 means the screen width
  }
}

TEST_F(StartupTest, FirstRunChoiceReadsTheMachineReport) {
  g_pfnFreeMemoryMB = &reportedFreeMemoryMB;
  g_pfnVideoMemoryMB = &reportedVideoMemoryMB;
  struct Case {
    int reportedFree, reportedVideo, free, video;
  };
  // Reported figures pass through unchanged, except that a video memory of 0 counts as unknown and
  // gives kUnknownVideoMemoryMB.
  for (const Case& k : {Case{1500, 128, 1500, 128}, Case{8000, 4096, 8000, 4096},
                        Case{8000, 0, 8000, kUnknownVideoMemoryMB}}) {
    g_nFreeMemoryMB = k.reportedFree;
    g_nVideoMemoryMB = k.reportedVideo;
    EXPECT_EQ(g_pfnFreeMemoryMB(), k.free);
    EXPECT_EQ(g_pfnVideoMemoryMB(), k.video);
  }
  g_nFreeMemoryMB = 0;  // no report written: the live figure
  EXPECT_GT(g_pfnFreeMemoryMB(), 0);

  // The report written by the set-up keeps a video memory the driver gave: too little of it keeps
  // the screen width however large the picture is.
  g_nVideoMemoryMB = 128;
  g_nResolution = 0;
  g_nWindowWidth = 0;
  addClick("起動");
  ASSERT_EQ(setupScreen(1280, 720, 1920, 0), 1);
  EXPECT_EQ(g_nWindowWidth, 1280);
  EXPECT_EQ(g_nVideoMemoryMB, 128);
  // This is a global and would otherwise outlast the test.
  g_nVideoMemoryMB = 0;
}

TEST_F(StartupTest, FourToThreeRelabelsAndCarriesTheResolution) {
  struct Case {
    int desktopW, desktopH, expected;
  };
  // 1920 x 1080 becomes 1440 x 1080 on the first desktop. On the larger one the choice is 1600,
  // the widest entry in the 4:3 list.
  for (const Case& k : {Case{1920, 1080, 1440}, Case{2560, 1600, 1600}}) {
    setMonitor(k.desktopW, k.desktopH);
    std::filesystem::create_directories(base + "save");  // not a first run
    // The presence of this file is what makes the set-up keep g_nResolution instead of
    // preselecting a size.
    std::ofstream(g_szSettingPath.c_str()) << "x";
    g_nResolution = 1920;
    g_nScreenAspect = 0;
    g_steps.clear();
    g_step = 0;
    g_passes = 0;
    std::vector<std::string> labels;
    addClick("４：３比率");
    // Queued after the ratio click, so it reads the labels already rewritten for 4:3.
    addStep([&](WindowHandle dialog) {
      for (ControlWindow c : listKitControls(dialog))
        if (c->kind == ControlKind::RadioButton && c->parent && c->parent->text == "スクリーン解像度")
          labels.push_back(c->text);
    });
    addClick("起動");
    ASSERT_EQ(setupScreen(1280, 720, 1280, 0), 1);
    EXPECT_EQ(g_nScreenAspect, 1);
    EXPECT_EQ(g_nResolution, k.expected) << k.desktopW;
    // The window follows the resolution, kept inside the monitor with its frame.
    EXPECT_LE(g_nWindowWidth, k.expected);
    // For 1440 the width has to lie between 1297 and 1440. The exact value depends on the window
    // frame, so only a range is checked; the height may be one pixel off through rounding.
    EXPECT_GT(g_nWindowWidth, k.expected * 9 / 10);
    EXPECT_NEAR(g_nWindowHeight, g_nWindowWidth * 3 / 4, 1);
    ASSERT_EQ(labels.size(), 10u);
    EXPECT_EQ(labels[0], " 400x 300");
    EXPECT_EQ(labels[9], "1600x1200");
  }
}

// Each resolution label has the room it needs: a radio (6 pixels a character and 18) ends well
// before the next one's circle and inside its group. After ４：３比率 on a desktop too small for the
// carried-over 1440 x 1080, that radio is disabled and still shows it is the one chosen.
TEST_F(StartupTest, ResolutionLabelsHaveRoomAndTheCarriedChoiceShowsItsMark) {
  // 1440 fits the width of 1600, but 1080 exceeds the height of 1000, which is what disables the
  // carried-over radio.
  setMonitor(1600, 1000);
  std::filesystem::create_directories(base + "save");  // not a first run
  std::ofstream(g_szSettingPath.c_str()) << "x";
  g_nResolution = 1920;
  g_nScreenAspect = 0;
  platform::setUiFrameCapture(true);
  std::vector<uint32_t> marks;  // the colour at the circle's centre: the chosen radio, then another
  addStep([](WindowHandle dialog) {
    ControlWindow group = findControl(dialog, "スクリーン解像度");
    ASSERT_NE(group, nullptr);
    std::vector<ControlWindow> radios;
    for (ControlWindow c : listKitControls(dialog))
      if (c->kind == ControlKind::RadioButton && c->parent == group) radios.push_back(c);
    ASSERT_EQ(radios.size(), 10u);
    for (size_t i = 0; i < radios.size(); ++i) {
      SCOPED_TRACE(radios[i]->text);
      // A label such as "1280x 720" has nine characters and so needs 6 * 9 + 18 = 72 pixels.
      EXPECT_EQ(radios[i]->width, 6 * int(radios[i]->text.size()) + 18);
      EXPECT_LE(radios[i]->x + radios[i]->width + 10, group->width);
      // The radios stand in rows of five. The last of a row has no neighbour to its right, and
      // skipping it also keeps i + 1 inside the list at index 9.
      if (i % 5 != 4) {
        EXPECT_GE(radios[i + 1]->x - (radios[i]->x + radios[i]->width), 8);
      }
    }
  });
  addClick("４：３比率");
  // One more pass, so that the frame read back below shows the new ratio.
  addStep([](WindowHandle) {});
  addStep([&](WindowHandle dialog) {
    ControlWindow chosen = nullptr, other = nullptr;
    for (ControlWindow c : listKitControls(dialog)) {
      if (c->kind != ControlKind::RadioButton || !c->parent || c->parent->text != "スクリーン解像度") continue;
      // Both radios compared are disabled and so drawn in the same greyed state; the mark is the
      // difference left between them. If several are disabled and not chosen, the last one is
      // used.
      if (c->checked) chosen = c;
      else if (!c->enabled) other = c;
    }
    ASSERT_NE(chosen, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(chosen->text, "1440x1080");
    EXPECT_FALSE(chosen->enabled) << "1440 x 1080 does not fit a 1600 x 1000 desktop";
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(platform::readUiFrame(kitDialogHost(dialog), rgba, w, h));
    for (ControlWindow c : {chosen, other}) {
      const int x = c->x + c->parent->x + 7, y = c->y + c->parent->y + 7;  // the circle's centre
      const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
      marks.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
  });
  addClick("起動");
  ASSERT_EQ(setupScreen(1280, 720, 1920, 1), 1);
  ASSERT_EQ(marks.size(), 2u);
  auto brightness = [](uint32_t c) { return int(c >> 16) + int((c >> 8) & 0xFF) + int(c & 0xFF); };
  // The centre of the chosen circle must be clearly darker. The sum of the three channels runs
  // from 0 to 765, and a gap of more than 150 rules out mere shading.
  EXPECT_LT(brightness(marks[0]) + 150, brightness(marks[1])) << std::hex << marks[0] << " " << marks[1];
}

TEST_F(StartupTest, DetailButtonStartsTheSettingsToolAndEnds) {
  std::string started;
  std::vector<std::string> args;
  // Takes the place of starting a program: the path and arguments are kept for the checks below.
  // The lambda refers to local variables, which is why TearDown removes it.
  platform::setProgramStartHook([&](const std::string& path, const std::vector<std::string>& a) {
    started = path;
    args = a;
    return 42;
  });
  addClick("詳細設定");
  EXPECT_EQ(setupScreen(1280, 720, 1280, 0), 0);
  EXPECT_EQ(g_bEndScript, 1);
  // Compares the file name alone, as the folder in front depends on where the tests run. Without a
  // slash, rfind gives npos, and adding 1 wraps to 0, so the whole string is compared.
  EXPECT_EQ(started.substr(started.rfind('/') + 1), "Setting");
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(args[0], platform::programFileName());
  EXPECT_FALSE(args[0].empty());
  // The system report comes first; the three settings lines end the log.
  const std::string info = TempDir::read(base + "Information.txt");
  // Searches from the end, so that the last settings block in the log is the one checked; exactly
  // three line ends may follow from there.
  const size_t first = info.rfind("FullScreen0 FullMode");
  ASSERT_NE(first, std::string::npos) << info;
  const std::string lines = info.substr(first);
  EXPECT_NE(lines.find("\nResolution1280 ScreenAspect0 CacheMaxSize"), std::string::npos) << info;
  EXPECT_NE(lines.find("\nInterpolation"), std::string::npos) << info;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3);
}

TEST_F(StartupTest, ExitAndCloseEndTheGame) {
  addClick("終了");
  // A return of 0 together with g_bEndScript set tells the caller to stop, the same result as
  // after the detail button.
  EXPECT_EQ(setupScreen(1280, 720, 1280, 0), 0);
  EXPECT_EQ(g_bEndScript, 1);
}

TEST_F(StartupTest, FlagsDecideDialogAndAspectRadios) {
  g_nStartingSetUp = 1;
  EXPECT_EQ(setupScreen(1280, 720, 1280, 2), 1);
  EXPECT_EQ(g_passes, 0);  // flag 2: never shown
  // Starts as true, so the check below also fails if the step never ran.
  bool aspectShown = true;
  addStep([&](WindowHandle dialog) { aspectShown = findControl(dialog, "４：３比率") != nullptr; });
  addClick("起動");
  EXPECT_EQ(setupScreen(1280, 720, 1280, 8), 1);
  EXPECT_GT(g_passes, 0);
  EXPECT_FALSE(aspectShown);
  EXPECT_EQ(g_bAspectSwitch, 0);
  g_nStartingSetUp = 0;
  g_passes = 0;
  // With g_nStartingSetUp at 0 and a resolution already chosen by the calls above, no dialog opens
  // and the call still succeeds.
  EXPECT_EQ(setupScreen(1280, 720, 1280, 0), 1);
  EXPECT_EQ(g_passes, 0);
}

TEST_F(StartupTest, DocumentsFolderRefusesPathTricks) {
  struct Case {
    const char* maker;
    const char* game;
    bool accepted;
  };
  // "表示" must be accepted although the second byte of "表" is 0x5C, the code of a backslash:
  // separators have to be looked for by character, not by byte.
  for (const Case& k : {Case{"Maker", "Game", true}, Case{"表示", "ゲーム", true}, Case{"..", "Game", false},
                        Case{"Maker", "..", false}, Case{"a/b", "Game", false}, Case{"Maker", "a\\b", false},
                        Case{"Maker", "x..y", false}, Case{"", "Game", false}, Case{"Maker", "C:", false}}) {
    g_reports.clear();
    g_szSaveDir.clear();
    EXPECT_EQ(getDocumentsSaveFolder(k.maker, k.game), k.accepted) << k.maker << " " << k.game;
    if (k.accepted) {
      EXPECT_EQ(g_szSaveDir, platform::documentsFolder() + "\\" + k.maker + "\\" + k.game + "\\");
    } else {
      // A refused name does not leave the folder empty; saves fall back to the game folder.
      EXPECT_EQ(g_szSaveDir, g_szBaseDir);
    }
  }
}

TEST_F(StartupTest, SaveFolderQuestion) {
  struct Case {
    std::vector<int> answers;
    bool ends;
    const char* flagContent;  // null: no file
    bool documents;
  };
  using platform::kBoxCancel;
  using platform::kBoxNo;
  using platform::kBoxYes;
  // Each choice is followed by a confirmation, and No there leads back to the first question. In
  // the last case Yes is refused, then No is refused, and Cancel ends the game without a flag
  // file. A flag file of "1" means the Documents folder, an empty one the game folder.
  for (const Case& k : {Case{{kBoxCancel}, true, nullptr, false}, Case{{kBoxYes, kBoxYes}, false, "1", true},
                        Case{{kBoxNo, kBoxYes}, false, "", false},
                        Case{{kBoxYes, kBoxNo, kBoxNo, kBoxNo, kBoxCancel}, true, nullptr, false}}) {
    std::filesystem::remove(base + "save.dat");
    g_bEndScript = 0;
    g_szSaveDir.clear();
    g_answers = k.answers;
    chooseSaveFolder("Maker", "Game");
    EXPECT_EQ(g_bEndScript, k.ends ? 1 : 0);
    // Proves that as many questions were asked as the case has answers; one question too many
    // would have been cancelled and would have ended the game.
    EXPECT_TRUE(g_answers.empty());
    EXPECT_EQ(std::filesystem::exists(base + "save.dat"), k.flagContent != nullptr);
    if (k.flagContent) {
      EXPECT_EQ(TempDir::read(base + "save.dat"), k.flagContent);
      EXPECT_EQ(g_szSaveDir.find("\\Maker\\Game\\") != std::string::npos, k.documents);
    }
  }
  // A flag file that cannot be written is reported, not passed over.
  g_szBaseDir = base + "missing/";
  g_boxes.clear();
  g_answers = {platform::kBoxNo, platform::kBoxYes};
  chooseSaveFolder("Maker", "Game");
  bool reported = false;
  // The questions are recorded in the same list as the error, so the list is searched for part of
  // the message.
  for (const std::string& b : g_boxes) reported |= b.find("の保存に失敗しました") != std::string::npos;
  EXPECT_TRUE(reported);
}

// The question shows the Documents folder as the desktop writes paths ('/' throughout), while the
// folder is kept with the '\' the settings need; a second byte 0x5C of a character ("表", "ソ") stays.
TEST_F(StartupTest, TheDocumentsQuestionShowsThePathWithSlashes) {
  std::filesystem::remove(base + "save.dat");
  g_bEndScript = 0;
  g_szSaveDir.clear();
  g_boxes.clear();
  g_answers = {platform::kBoxYes, platform::kBoxYes};
  chooseSaveFolder("表示", "ソフト");
  const std::string documents = platform::documentsFolder();
  // The stored path keeps its backslashes; only the text of the question is rewritten.
  EXPECT_EQ(g_szSaveDir, documents + "\\表示\\ソフト\\");
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[1], "ドキュメントにセーブデータを作りますか？\n" + documents + "/表示/ソフト/");
}

class InheritTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    maker = base + "Maker\\";
    const std::string m = base + "Maker/";
    // The near misses are a save folder without the file (B), the file one level too high (C) or
    // too deep (D), and a name that merely ends in setting.dat (E).
    dir.write("Maker/GameA/save/setting.dat", "a");
    dir.write("Maker/GameB/save/other.dat", "b");
    dir.write("Maker/GameC/setting.dat", "c");
    dir.write("Maker/GameD/sub/save/setting.dat", "d");
    dir.write("Maker/GameE/save/xsetting.dat", "e");
    dir.write(platform::sjisToUtf8("Maker/ゲームＦ/save/setting.dat"), "f");  // names on disk are UTF-8
  }
  std::string maker;
};

TEST_F(InheritTest, ListsOnlyGamesWithSettingsAndAsksWithoutChoice) {
  std::vector<std::string> rows;
  addStep([&](WindowHandle dialog) {
    for (ControlWindow c : listKitControls(dialog))
      if (c->kind == ControlKind::ListView) rows = c->items;
  });
  addClick("決定");
  // Filled beforehand, so that a write to the buffer would show when nothing is chosen.
  char name[256] = "unchanged";
  g_answers = {platform::kBoxYes};
  showInheritDialog(name, maker.c_str());
  // The name on disk is UTF-8, but the row has to come back in the encoding of the literals here.
  EXPECT_EQ(rows, (std::vector<std::string>{"GameA", "ゲームＦ"}));
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "引き継ぎを行わなくて構いませんか？");
  EXPECT_STREQ(name, "unchanged");
  EXPECT_EQ(g_bEndScript, 0);
}

TEST_F(InheritTest, ChosenGameIsConfirmedOrDeselected) {
  auto select = [](int row) {
    // The row is captured by value, because the step runs long after select has returned.
    addStep([row](WindowHandle dialog) {
      for (ControlWindow c : listKitControls(dialog))
        if (c->kind == ControlKind::ListView) userSelectItem(c, row);
    });
  };
  select(1);
  addClick("決定");  // answered No: the row is deselected and the dialog stays
  std::vector<int> selection;
  addStep([&](WindowHandle dialog) {
    for (ControlWindow c : listKitControls(dialog))
      if (c->kind == ControlKind::ListView) selection.push_back(c->selection);
  });
  select(1);
  addClick("決定");
  char name[256] = "";
  g_answers = {platform::kBoxNo, platform::kBoxYes};
  showInheritDialog(name, maker.c_str());
  // After the No the list has no selection (-1), so the second confirmation can only come from
  // selecting the row again.
  EXPECT_EQ(selection, std::vector<int>{-1});
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0], "「ゲームＦ」の設定を引き継ぎますか？");
  EXPECT_STREQ(name, "ゲームＦ");
}

TEST_F(InheritTest, NoCandidatesShowsNoWindowAndExitEnds) {
  char name[256] = "";
  showInheritDialog(name, (base + "Nobody\\").c_str());
  // No pass means no dialog was opened for a maker folder that does not exist. The step index is
  // still 0, so the click queued next starts from the beginning.
  EXPECT_EQ(g_passes, 0);
  addClick("終了");
  showInheritDialog(name, maker.c_str());
  EXPECT_EQ(g_bEndScript, 1);
  EXPECT_STREQ(name, "");
  EXPECT_TRUE(g_boxes.empty());
}

}  // namespace
