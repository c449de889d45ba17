// The Full1 game and what a player sees of it (see full1_game.h).
#include "full1_game.h"

#include <cstdlib>
#include <filesystem>

#include "savedata/data_container.h"
#include "support/demo_folder.h"
#include "support/process.h"
#include "support/script_games.h"
#include "window_rest.h"

namespace {

namespace fs = std::filesystem;
using platform::Point;
using platform::Rect;

// Shows one colour over its screen, says when the window switches and when a click comes; q ends
// it.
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
    "if (%1 == 1 && %2 == 3) print '<click>'\n"
    "if (%0 == 261) end\n"
    "if (%1 == 81 && %2 == 3) end\n"
    "draw2 : sleep 16\n"
    "goto *wait\n";

// One 32-bit value per pixel, all the same, with the top byte forced to FF so that the picture is
// opaque. Widening width before the multiplication keeps the count out of int arithmetic.
Shot colourPicture(int width, int height, uint32_t colour) {
  Shot s;
  s.width = width;
  s.height = height;
  s.pixels.assign(size_t(width) * height, 0xFF000000u | colour);
  return s;
}

// Each of the three low bytes may differ by up to 8 and the top byte is ignored. Against 0x2080A0,
// 0x2888A8 passes, but 0x2980A0 fails, as 0x29 is 9 away from 0x20.
bool nearColour(uint32_t c, uint32_t wanted) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((c >> shift) & 0xFF) - int((wanted >> shift) & 0xFF)) > 8) return false;
  return true;
}

Rect shifted(const Rect& r, int dx, int dy) { return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

}  // namespace

// The order matters: the window manager runs before the other window is made, and that window has
// come to rest before its place is recorded, since each later check compares with that place. The
// game is only prepared here; startGame runs it.
void Full1Game::SetUp() {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  if (!display_.ok()) GTEST_SKIP() << "no display that can change its mode here: " << display_.failure();
  if (desktop_ != DemoGame::Desktop::Bare) {
    manager_ = std::make_unique<WindowManager>(display_, managerOf(desktop_));
    ASSERT_TRUE(manager_->ok()) << manager_->failure();
  }
  other_ = std::make_unique<XTestClient>(display_.name());
  ASSERT_TRUE(other_->ok());
  note_ = other_->makeWindow("Note", kNoteAsked, true, 0, 1);
  ASSERT_NE(note_, 0u);
  if (manager_) {
    // A window manager places a new window where it likes: once it has framed it, the window is
    // asked to its place again, as a program that keeps its place does.
    ASSERT_TRUE(waitUntil([&] { return other_->items(note_, "_NET_FRAME_EXTENTS").size() == 4; }))
        << "the window manager does not frame the other program's window";
    other_->moveTo(note_, kNoteAsked);
  }
  ASSERT_TRUE(waitUntilStill(*other_, note_, noteAt_));
  // Both offsets are negative: 800 - 1600 = -800 and 600 - 1200 = -600. A window at 1200,700 to
  // 1500,900 is therefore expected at 400,100 to 700,300, its size unchanged.
  noteInMode_ = shifted(noteAt_, kModeSize.x - kFullSize.x, kModeSize.y - kFullSize.y);
  ASSERT_TRUE(colourPicture(kGameWidth, kGameHeight, kGameColour).savePng(game_.file("colour.png")));
  packScripts(game_, {{"script/0.txt", kScript}});
  game_.write("save.dat", "");
  installPrograms(game_);
  // The settings file goes into this folder, so it must exist before the save. FullScreen = 1 is
  // what makes startGame's game come up in the mode.
  fs::create_directories(game_.path() / "save");
  ASSERT_EQ(saveDataZlib(game_.file("save/setting.dat").c_str(), 1, "FullScreen = 1\r\nFullMode = 0\r\n"), 0);
}

void Full1Game::TearDown() {
  if (HasFailure() && display_.ok()) keepPicture(x_.screen(), "screen");
}

std::unique_ptr<RunningProgram> Full1Game::startGame(unsigned long& window) {
  auto game =
      std::make_unique<RunningProgram>(game_.file("Release"), std::vector<std::string>{}, display_.environment());
  // Cleared first, so that a number left by an earlier run can't pass for success below.
  window = 0;
  if (game->waitFor("<shown>")) window = x_.waitForWindow("^Full1 Trial$");
  // Where a busy machine held it: its output and, while it runs, its threads' stacks.
  if (window == 0)
    ADD_FAILURE() << "the game's output:\n"
                  << game->output() << (game->waitForEnd(-1) < 0 ? threadStacks(game->pid()) : std::string());
  // The move has to be written out: a conditional expression gets no implicit move, and a
  // unique_ptr can't be copied.
  return window ? std::move(game) : nullptr;
}

void Full1Game::expectScreen(const Point& size, const Rect& note) {
  Point nowSize;
  Rect nowNote;
  // Size and place must match in the same poll. The last readings stay outside the lambda for the
  // failure message.
  const bool reached = waitUntil([&] {
    nowSize = other_->screenSize();
    return other_->place(note_, nowNote) && nowSize == size && nowNote == note;
  });
  EXPECT_TRUE(reached) << "the screen is " << nowSize.x << "x" << nowSize.y << " (wanted " << size.x << "x" << size.y
                       << "), the other window at " << testing::PrintToString(nowNote) << " (wanted "
                       << testing::PrintToString(note) << ")";
}

void Full1Game::expectInMode(unsigned long window) {
  expectScreen(kModeSize, noteInMode_);
  Rect r;
  EXPECT_TRUE(waitUntil([&] { return place(window, r) && r == Rect{0, 0, 800, 600}; }))
      << "the game's window is at " << testing::PrintToString(r);
  Shot shot;
  EXPECT_TRUE(waitUntil([&] {
    shot = x_.screen();
    // The size is tested before the mean, so the averaged area lies within the picture.
    return shot.width == 800 && shot.height == 600 && nearColour(shot.mean(0, 0, 800, 600), kGameColour);
  })) << "the game's picture does not fill the 800x600 display";
  if (HasFailure()) keepPicture(shot, "in-mode");
}

// Relies on the place recorded in SetUp, then works out the game's centred place from its own
// current size.
void Full1Game::expectInWindow(unsigned long window) {
  expectScreen(kFullSize, noteAt_);
  // Centred as the desktop centres: the frame a window manager draws and the surface as one box.
  Rect r, wanted;
  EXPECT_TRUE(waitUntil([&] {
    std::vector<unsigned long> frame = other_->items(window, "_NET_FRAME_EXTENTS");
    // Without a frame the list is empty and becomes four zeros; otherwise it holds left, right,
    // top, bottom. With a frame of 1, 1, 20, 5 around 640x480, the box is 642x505, so left is 479
    // + 1 = 480 and top is 347 + 20 = 367.
    frame.resize(4, 0);
    if (!place(window, r)) return false;
    const int boxW = int(frame[0] + frame[1]) + r.width(), boxH = int(frame[2] + frame[3]) + r.height();
    const int left = (kFullSize.x - boxW) / 2 + int(frame[0]), top = (kFullSize.y - boxH) / 2 + int(frame[2]);
    wanted = Rect{left, top, left + r.width(), top + r.height()};
    // The wanted place is built from the window's own size, so a centred window of the wrong width
    // would match it; the width check rules that out.
    return r == wanted && r.width() == kGameWidth;
  })) << "the game's window is at " << testing::PrintToString(r) << ", wanted " << testing::PrintToString(wanted);
  Shot shot;
  EXPECT_TRUE(waitUntil([&] {
    // Only the bottom 480 rows of the surface are averaged, so anything above them in a taller
    // surface doesn't affect the colour.
    shot = x_.screen();
    return shot.width == kFullSize.x &&
           nearColour(shot.mean(r.left, r.bottom - kGameHeight, r.width(), kGameHeight), kGameColour);
  })) << "the game's picture is not in its window";
  if (HasFailure()) keepPicture(shot, "window");
}
