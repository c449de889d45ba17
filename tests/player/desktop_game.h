// The demo played on a desktop with a window manager (openbox) and another program's window beside
// it, for the tests of what the desktop sends the game: its own keys, its close requests.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "player_harness.h"
#include "support/driven_clock.h"
#include "support/x_client.h"

class DesktopGameTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The window that has the keyboard (0 when none).
  unsigned long activeWindow() const;
  // The window manager gives the window the keyboard, as a click on its frame would; false when it
  // does not come.
  bool activate(unsigned long w) const;

  // The game's clock, which a test may slow while its input comes (at first as the real one).
  DrivenClock clock;
  std::unique_ptr<DemoGame> game;
  std::unique_ptr<XTestClient> client;
  unsigned long window = 0;  // the game's
  unsigned long other = 0;   // the other program's
};
