// The settings tool's controls as a player uses them, on its メッセージ page reached from the
// title's 設定: the 説明 text follows the pointer from control to control, and a slider's thumb
// follows a drag, its value with it. And the tool started by hand where no file can grow: each
// failed write is told, and OK keeps the tool open until its write succeeds.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "core/file_access.h"
#include "player_harness.h"
#include "savedata/data_container.h"
#include "support/demo_folder.h"

namespace {

using namespace demo;

// The tool's window (its client area; the desktop draws no frame): the メッセージ tab, the
// 表示間隔 slider (150 wide, 0 to 100 ms) with its value label beside it, the check box
// 句読点ウェイト, the 説明 text, OK and 適用.
constexpr int kMessageTabX = 268, kTabY = 12;
constexpr int kSliderLeft = 70, kSliderTop = 45, kSliderWidth = 150;
constexpr int kValueLabelX = 220, kValueLabelY = 49;
constexpr int kPointWaitX = 40, kPointWaitY = 76;
constexpr int kHelpX = 20, kHelpY = 280, kHelpWidth = 490, kHelpHeight = 36;
constexpr int kOkX = 315, kOkY = 348, kApplyX = 485;

// The value a settings file holds for the key; -1 when the file cannot be read or lacks the key.
int storedSetting(const std::string& path, const std::string& key) {
  uint8_t* block = nullptr;
  uint32_t length = 0;
  if (loadDataZlib(path.c_str(), 1, &block, &length) != 0) return -1;
  const std::string text(reinterpret_cast<char*>(block), length);
  freeMemory(block);
  const std::string line = key + " = ";
  const size_t at = text.find("\r\n" + line);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 2 + line.size());
}

// The メッセージ page shown: the slider's white track stands where the ウィンドウ page has none.
bool messagePageShown(const Shot& s) {
  return (s.mean(kSliderLeft + 2, kSliderTop + 4, kSliderWidth - 4, 2) & 0xFF) > 250;
}

// The largest difference of a colour channel.
int colourDistance(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
  return most;
}

class PlayerSettingsControls : public DemoTest {
 protected:
  // The title's 設定 ends the game and starts the tool; its メッセージ page is shown.
  void SetUp() override {
    DemoTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    demo->click(kCentreX, kTitleRows[2]);
    screen_ = waitForSettingTool(demo->x());
    ASSERT_NE(screen_, nullptr) << demo->game().output();
    // A click that a busy machine loses on the way (the tool's first frames still to come) is given
    // again: the tab is not what this suite is about.
    Shot page;
    ASSERT_TRUE(waitUntil([&] {
      screen_->clickAt(kMessageTabX, kTabY);
      return screen_->waitForPicture(messagePageShown, page, 5000);
    })) << "the メッセージ page does not show";
  }

  void TearDown() override {
    if (screen_ && HasFailure()) keepPicture(screen_->shot(), "tool");
    DemoTest::TearDown();
  }

  // The centre of the thumb in the slider's middle row: the pixels that differ from the track's
  // colour (which the bar shows most, whether it is still, hovered or dragged); -1 when none do.
  static int thumbCentre(const Shot& s) {
    const int y = kSliderTop + 8;
    std::map<uint32_t, int> colours;
    for (int x = kSliderLeft; x < kSliderLeft + kSliderWidth; ++x) ++colours[s.at(x, y)];
    const uint32_t track =
        std::max_element(colours.begin(), colours.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    int sum = 0, count = 0;
    for (int x = kSliderLeft; x < kSliderLeft + kSliderWidth; ++x)
      if (colourDistance(s.at(x, y), track) > 12) sum += x, ++count;
    return count ? sum / count : -1;
  }

  // The pointer to a point of the tool's window.
  void moveTo(int x, int y) const { screen_->moveTo(x, y); }

  // The 表示間隔 the settings file holds; -1 when it cannot be read.
  int storedTextSpeed() const { return storedSetting(demo->folder().file("save/setting.dat"), "TextSpeed"); }

  std::unique_ptr<GameScreen> screen_;
};

int helpDiffers(const Shot& a, const Shot& b) { return a.differing(b, kHelpX, kHelpY, kHelpWidth, kHelpHeight, 24); }

TEST_F(PlayerSettingsControls, TheHelpTextFollowsThePointerWithoutAClick) {
  struct Hover {
    const char* control;
    int x, y;
  } hovers[] = {
      {"表示間隔", kSliderLeft + kSliderWidth - 20, kSliderTop + 10},
      {"句読点ウェイト", kPointWaitX, kPointWaitY},
      {"表示間隔 again", kSliderLeft + kSliderWidth - 20, kSliderTop + 10},
  };
  Shot shown[3];
  const Shot empty = screen_->shot();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(hovers[i].control);
    moveTo(hovers[i].x, hovers[i].y);
    // A new control's text replaces the last one's; the first control's comes back the same.
    const Shot& last = i == 0 ? empty : shown[i - 1];
    EXPECT_TRUE(screen_->waitForPicture(
        [&](const Shot& s) { return helpDiffers(s, last) > 200 && (i < 2 || helpDiffers(s, shown[0]) < 20); },
        shown[i]))
        << "the 説明 text does not follow the pointer";
  }
}

TEST_F(PlayerSettingsControls, ASliderFollowsADragAndItsValueWithIt) {
  // The game wrote its settings before it started the tool, which shows what it read.
  const int before = storedTextSpeed();
  ASSERT_GE(before, 0);
  ASSERT_LE(before, 40);
  const Shot still = screen_->shot();
  const int from = thumbCentre(still);
  ASSERT_GE(from, 0) << "no thumb on the slider";

  // Pressed on the thumb and moved 60 pixels to the right in steps, the thumb under the pointer.
  moveTo(from, kSliderTop + 10);
  demo->x().xdotool({"mousedown", "1"});
  const int travel = 60;
  for (int step = 10; step <= travel; step += 10) moveTo(from + step, kSliderTop + 10);
  Shot held;
  EXPECT_TRUE(screen_->waitForPicture([&](const Shot& s) { return std::abs(thumbCentre(s) - (from + travel)) <= 3; },
                                      held))
      << "during the drag the thumb is at " << thumbCentre(held) << ", the pointer at " << from + travel;
  demo->x().xdotool({"mouseup", "1"});

  // The value shown beside the slider changes, and OK stores it: about 100 ms over the slider's
  // width, so 60 pixels are some 40 ms.
  Shot after;
  EXPECT_TRUE(screen_->waitForPicture(
      [&](const Shot& s) { return s.differing(still, kValueLabelX, kValueLabelY, 36, 12, 24) > 10; }, after))
      << "the value shown does not change";
  EXPECT_NEAR(thumbCentre(after), from + travel, 3) << "the thumb does not stay where the drag left it";
  screen_->clickAt(kOkX, kOkY);
  ASSERT_TRUE(demo->waitMark("title")) << demo->game().output();
  const int stored = storedTextSpeed();
  EXPECT_GE(stored - before, 36) << "stored " << stored << " after " << before;
  EXPECT_LE(stored - before, 48) << "stored " << stored << " after " << before;
}

// Left alone, the page rests between the sample's pictures but never stops them: the sample shows
// whole, goes and begins again, replay after replay, with nobody at the mouse; and a control the
// pointer comes to still shows its help at once.
TEST_F(PlayerSettingsControls, TheSampleMessagePlaysOnWithNobodyAtTheMouse) {
  moveTo(-20, -20);  // off the window: nothing hovered, nothing clicked
  // The last character of the sample ("ジ", its place from 15 + 24 x 8 in the picture at 10, 210):
  // its light text there (white to light yellow: red and green high), or only the window's blue.
  // It is gone for a third of a second of each replay (the reveal up to it and most of its fade):
  // its square alone is read, often enough to catch that on a busy machine.
  constexpr int kLastX = 10 + 15 + 24 * 8, kLastY = 210 + 7, kSide = 24;
  auto lastCharacterInk = [](const Shot& s) {
    return s.count(kLastX, kLastY, kSide, kSide,
                   [](uint32_t c) { return (c >> 16) > 0xC0 && ((c >> 8) & 0xFF) > 0xC0; });
  };
  // The window's blue (#082080 at the page's 不透明度 80% over the grey) around the character: some 250
  // pixels of the square, all of it without the character; none where the window is gone.
  auto windowBlue = [](const Shot& s) {
    return s.count(kLastX, kLastY, kSide, kSide, [](uint32_t c) { return colourDistance(c, 0x344793) <= 12; });
  };
  for (int replay = 0; replay < 3; ++replay) {
    SCOPED_TRACE(replay);
    Shot whole, gone;
    ASSERT_TRUE(screen_->waitForPictureOf(kLastX, kLastY, kSide, kSide,
                                          [&](const Shot& s) { return lastCharacterInk(s) > 20; }, whole))
        << "the sample does not show whole";
    ASSERT_TRUE(screen_->waitForPictureOf(
        kLastX, kLastY, kSide, kSide, [&](const Shot& s) { return lastCharacterInk(s) == 0 && windowBlue(s) > 200; },
        gone))
        << "the sample does not begin again";
  }
  Shot empty = screen_->shot(), helped;
  moveTo(kPointWaitX, kPointWaitY);
  EXPECT_TRUE(screen_->waitForPicture([&](const Shot& s) { return helpDiffers(s, empty) > 200; }, helped))
      << "the 説明 text does not follow the pointer";
}

// The error box that a press raised, answered with Enter; false when none came.
bool answerErrorBox(const XSession& x) {
  const unsigned long box = x.waitForWindow("^Error$", 20000);
  if (box == 0) return false;
  x.xdotool({"windowfocus", "--sync", std::to_string(box)});
  if (!waitForBoxFace(x, box)) return false;
  x.keys({"Return"});
  return waitUntil([&] { return x.windows("^Error$").empty(); });
}

// Started as `sh -c 'ulimit -f 0; exec ./Setting'` starts it (the soft limit only, so that the test
// can lift it as `prlimit --fsize=unlimited` does): 適用, 適用 again and OK each raise a box, the
// tool stays open after that OK, and once the limit is lifted OK writes the choice and ends with 0.
TEST(PlayerSettingsFullDisk, EveryFailedWriteIsToldAndOkEndsOnlyOnceItWrote) {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  VirtualDisplay display;
  ASSERT_TRUE(display.ok());
  const XSession x(display);
  TempDir game;
  installDemo(game);
  RunningProgram tool("/bin/sh", {"-c", "ulimit -S -f 0 && exec \"$0\"", game.file("Setting")},
                      display.environment());
  ASSERT_TRUE(tool.started());
  const std::unique_ptr<GameScreen> shown = waitForSettingTool(x);
  ASSERT_NE(shown, nullptr) << tool.output();
  const GameScreen& screen = *shown;
  Shot page;
  // The choice: 句読点ウェイト off (4 when on, as by default).
  screen.clickAt(kMessageTabX, kTabY);
  ASSERT_TRUE(screen.waitForPicture(messagePageShown, page)) << "the メッセージ page does not show";
  screen.clickAt(kPointWaitX, kPointWaitY);

  const std::string file = game.file("save/setting.dat");
  for (const int buttonX : {kApplyX, kApplyX, kOkX}) {
    SCOPED_TRACE(buttonX == kOkX ? "OK" : "適用");
    screen.clickAt(buttonX, kOkY);
    ASSERT_TRUE(answerErrorBox(x)) << "the failed write was not told\n" << tool.output();
    EXPECT_FALSE(std::filesystem::exists(file));
  }
  if (HasFailure()) keepPicture(screen.shot(), "tool");
  ASSERT_FALSE(x.windows("^Engine Setting$").empty()) << "the tool ended after the failed OK";

  rlimit limit{};
  ASSERT_EQ(prlimit(tool.pid(), RLIMIT_FSIZE, nullptr, &limit), 0);
  limit.rlim_cur = limit.rlim_max;
  ASSERT_EQ(prlimit(tool.pid(), RLIMIT_FSIZE, &limit, nullptr), 0);
  screen.clickAt(kOkX, kOkY);
  EXPECT_EQ(tool.waitForEnd(), 0) << tool.output();
  EXPECT_TRUE(x.windows("^Error$").empty());
  EXPECT_EQ(storedSetting(file, "PointWait"), 0) << "the choice was not written";
}

}  // namespace
