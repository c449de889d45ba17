// The demo on a desktop with a window manager and another program's window (see desktop_game.h).
#include "desktop_game.h"

#include <string>

void DesktopGameTest::SetUp() {
  if (!kPlayable) GTEST_SKIP() << "played in the normal build";
  game = std::make_unique<DemoGame>(DemoGame::Desktop::WithWindowManager,
                                    [this](const TempDir&) { return clock.environment(); });
  ASSERT_EQ(game->failure(), "");
  client = std::make_unique<XTestClient>(game->display().name());
  ASSERT_TRUE(client->ok());
  window = game->x().waitForWindow("^Amberwick");
  ASSERT_NE(window, 0u);
  other = client->makeWindow("Other program", platform::Rect{20, 20, 220, 120});
  ASSERT_NE(other, 0u);
  // The frame extents appear once the window manager has framed the other window; activating the
  // game's window only after that leaves it with the keyboard at the start.
  ASSERT_TRUE(waitUntil([&] { return !client->items(other, "_NET_FRAME_EXTENTS").empty(); }))
      << "the window manager did not take the other window";
  ASSERT_TRUE(activate(window));
}

void DesktopGameTest::TearDown() {
  // Runs after a skipped SetUp too, when no game was made.
  if (game) game->keepPictureOnFailure();
}

unsigned long DesktopGameTest::activeWindow() const {
  std::string out;
  if (!game->x().xdotool({"getactivewindow"}, &out)) return 0;
  // The leading 0 keeps stoul from throwing on empty output: "" gives 0, "123\n" still gives 123.
  return std::stoul("0" + out);
}

bool DesktopGameTest::activate(unsigned long w) const {
  game->x().xdotool({"windowactivate", std::to_string(w)});
  // The command's own result is ignored; what counts is the window becoming active.
  return waitUntil([&] { return activeWindow() == w; });
}
