// The 800x600 full screen (Full1) on a display that really switches its mode, as a desktop's does:
// another program's window that the smaller display would leave outside is moved into it while the
// game is in that mode, and is back where it was once the game leaves it, by Alt+Enter or by its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "player_harness.h"
#include "savedata/data_container.h"
#include "support/demo_folder.h"
#include "support/mode_display.h"
#include "support/script_games.h"
#include "support/x_client.h"

namespace {

namespace fs = std::filesystem;
using platform::Point;
using platform::Rect;

constexpr int kGameWidth = 640, kGameHeight = 480;
constexpr uint32_t kGameColour = 0x2080A0;
// The other program's window on the 1600x1200 screen, and in 800x600: the same distance to the
// right and bottom edges.
constexpr Rect kNoteAt{1200, 700, 1500, 900};
constexpr Rect kNoteInMode{400, 100, 700, 300};
constexpr Point kFullSize{ModeSwitchingDisplay::kWidth, ModeSwitchingDisplay::kHeight};
constexpr Point kModeSize{800, 600};

// Shows one colour over its screen and says when the window switches; q ends it.
const char* const kScript =
    "loadSetting 'Amberwick', 'full1'\n"
    "setWindowText 'Full1 Trial'\n"
    "screen 640, 480, 640, 2\n"
    "sp 1, 'colour.png', 0, 0\n"
    "draw\n"
    "print '<shown>'\n"
    "*wait\n"
    "eventWait %0, %1, %2\n"
    "if (%0 == 258 && %2 == 1) print '<full>'\n"
    "if (%0 == 258 && %2 == 0) print '<window>'\n"
    "if (%0 == 261) end\n"
    "if (%1 == 81 && %2 == 3) end\n"
    "draw2 : sleep 16\n"
    "goto *wait\n";

Shot colourPicture() {
  Shot s;
  s.width = kGameWidth;
  s.height = kGameHeight;
  s.pixels.assign(size_t(kGameWidth) * kGameHeight, 0xFF000000u | kGameColour);
  return s;
}

bool nearColour(uint32_t c, uint32_t wanted) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((c >> shift) & 0xFF) - int((wanted >> shift) & 0xFF)) > 8) return false;
  return true;
}

class PlayerFull1 : public testing::Test {
 protected:
  void SetUp() override {
    if (!kPlayable) GTEST_SKIP() << "played in the normal build";
    if (!display_.ok()) GTEST_SKIP() << "no display that can change its mode here: " << display_.failure();
    other_ = std::make_unique<XTestClient>(display_.name());
    ASSERT_TRUE(other_->ok());
    note_ = other_->makeWindow("Note", kNoteAt);
    ASSERT_NE(note_, 0u);
    ASSERT_TRUE(colourPicture().savePng(game_.file("colour.png")));
    packScripts(game_, {{"script/0.txt", kScript}});
    game_.write("save.dat", "");
    installPrograms(game_);
    fs::create_directories(game_.path() / "save");
    ASSERT_EQ(saveDataZlib(game_.file("save/setting.dat").c_str(), 1, "FullScreen = 1\r\nFullMode = 0\r\n"), 0);
  }
  void TearDown() override {
    if (HasFailure() && display_.ok()) keepPicture(x_.screen(), "screen");
  }

  // Waits until the screen has that size and the other program's window is at that place.
  void expectScreen(const Point& size, const Rect& note) {
    Point nowSize;
    Rect nowNote;
    const bool reached = waitUntil([&] {
      nowSize = other_->screenSize();
      return other_->place(note_, nowNote) && nowSize == size && nowNote == note;
    });
    EXPECT_TRUE(reached) << "the screen is " << nowSize.x << "x" << nowSize.y << " (wanted " << size.x << "x"
                         << size.y << "), the other window at " << testing::PrintToString(nowNote) << " (wanted "
                         << testing::PrintToString(note) << ")";
  }
  // The game in the 800x600 mode: its window over the whole display, its picture stretched there.
  void expectInMode(unsigned long window) {
    expectScreen(kModeSize, kNoteInMode);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(x_.geometry(window, x, y, w, h));
    EXPECT_EQ((Rect{x, y, x + w, y + h}), (Rect{0, 0, 800, 600}));
    Shot shot;
    EXPECT_TRUE(waitUntil([&] {
      shot = x_.screen();
      return shot.width == 800 && shot.height == 600 && nearColour(shot.mean(0, 0, 800, 600), kGameColour);
    })) << "the game's picture does not fill the 800x600 display";
    if (HasFailure()) keepPicture(shot, "in-mode");
  }

  // The game back in its window: centred on the screen as it is again, the other program's window
  // where it was.
  void expectInWindow(unsigned long window) {
    expectScreen(kFullSize, kNoteAt);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(x_.geometry(window, x, y, w, h));
    EXPECT_EQ(x, (kFullSize.x - w) / 2);
    EXPECT_EQ(y, (kFullSize.y - h) / 2);
    EXPECT_EQ(w, kGameWidth);
    Shot shot;
    EXPECT_TRUE(waitUntil([&] {
      shot = x_.screen();
      return shot.width == kFullSize.x && nearColour(shot.mean(x, y + h - kGameHeight, w, kGameHeight), kGameColour);
    })) << "the game's picture is not in its window";
    if (HasFailure()) keepPicture(shot, "window");
  }

  ModeSwitchingDisplay display_;
  XSession x_{display_};
  std::unique_ptr<XTestClient> other_;
  unsigned long note_ = 0;
  TempDir game_;
};

TEST_F(PlayerFull1, AnotherProgramsWindowIsInsideTheModeAndBackAfterIt) {
  RunningProgram game(game_.file("Release"), {}, display_.environment());
  ASSERT_TRUE(game.waitFor("<shown>")) << game.output();
  const unsigned long window = x_.waitForWindow("^Full1 Trial$");
  ASSERT_NE(window, 0u) << game.output();
  {
    SCOPED_TRACE("started in the mode");
    expectInMode(window);
  }
  x_.moveTo(400, 300);
  x_.keys({"alt+Return"});
  ASSERT_TRUE(game.waitFor("<window>")) << game.output();
  {
    SCOPED_TRACE("Alt+Enter to the window");
    expectInWindow(window);
  }
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(x_.geometry(window, x, y, w, h));
  x_.moveTo(x + w / 2, y + h / 2);
  x_.keys({"alt+Return"});
  ASSERT_TRUE(game.waitFor("<full>")) << game.output();
  {
    SCOPED_TRACE("Alt+Enter to the mode again");
    expectInMode(window);
  }
  x_.moveTo(400, 300);
  x_.keys({"q"});
  EXPECT_EQ(game.waitForEnd(), 0) << game.output();
  SCOPED_TRACE("the game's end");
  expectScreen(kFullSize, kNoteAt);
}

}  // namespace
