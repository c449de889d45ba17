// A game played in the 800x600 full screen (Full1) on a display that really switches its mode, with
// another program's window on it and, where the desktop has one, a window manager: what the screen,
// the other window and the game's window show, waited for as a player sees them.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "player_harness.h"
#include "support/mode_display.h"
#include "support/window_manager.h"
#include "support/x_client.h"

class Full1Game : public testing::Test {
 protected:
  static constexpr int kGameWidth = 640, kGameHeight = 480;
  static constexpr uint32_t kGameColour = 0x2080A0;
  // Where the other program's window is asked to stand on the 1600x1200 screen.
  static constexpr platform::Rect kNoteAsked{1200, 700, 1500, 900};
  static constexpr platform::Point kFullSize{ModeSwitchingDisplay::kWidth, ModeSwitchingDisplay::kHeight};
  static constexpr platform::Point kModeSize{800, 600};

  explicit Full1Game(DemoGame::Desktop desktop = DemoGame::Desktop::Bare) : desktop_(desktop) {}
  void SetUp() override;
  void TearDown() override;

  // The game started from its folder (in the mode, as its settings say), once it shows; its window in
  // window. Null when it does not come.
  std::unique_ptr<RunningProgram> startGame(unsigned long& window);

  // Waits until the screen has that size and the other program's window is at that place (its
  // client area, inside the frame a window manager draws).
  void expectScreen(const platform::Point& size, const platform::Rect& note);
  // The game in the 800x600 mode: its window over the whole display, its picture stretched there.
  void expectInMode(unsigned long window);
  // The game back in its window: centred on the screen as it is again (its frame, where a window
  // manager draws one, and its surface as one box), the other program's window where it was.
  void expectInWindow(unsigned long window);
  // Where the window's surface is on the screen; false when it is gone.
  bool place(unsigned long window, platform::Rect& r) const { return other_->place(window, r); }

  ModeSwitchingDisplay display_;
  XSession x_{display_};
  std::unique_ptr<WindowManager> manager_;
  std::unique_ptr<XTestClient> other_;
  unsigned long note_ = 0;
  // Where the other program's window stands (where a window manager put it for the place asked), and
  // where the 800x600 mode puts it: the same distance to the right and bottom edges.
  platform::Rect noteAt_, noteInMode_;
  TempDir game_;

 private:
  DemoGame::Desktop desktop_;
};
