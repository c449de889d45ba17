// A main window on SDL's offscreen driver over a pretended 1920 x 1200 monitor, with helpers that
// push SDL events and read the event wait's results.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "display/display_settings.h"
#include "display/engine_hooks.h"
#include "display/input.h"
#include "display/main_window.h"
#include "display/menu_hooks.h"
#include "display/renderer_hooks.h"
#include "display/screen_modes.h"
#include "display/sprite_drawing.h"
#include "platform/window/cursor.h"
#include "platform/window/message_pump.h"
#include "platform/window/window_sdl.h"

struct Event {
  int button, code, kind;
  bool operator==(const Event&) const = default;
};
// What a wait reads when nothing happened.
inline constexpr Event kIdle{EVENT_IDLE, EVENT_IDLE, EVENT_IDLE};
inline std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "(" << e.button << ", " << e.code << ", " << e.kind << ")";
}

extern std::vector<std::string> g_reports;
void resetDisplayState();

class DisplayTest : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // A new run in the same test: no window, video started again, the state a start has.
  void startNewRun();
  // Sets up the window for a 1280 x 720 game as the screen command would.
  void openScreen(int width = 1280, int height = 720);
  // The same, the window active and nothing left pending.
  void openActiveScreen();
  uint32_t windowId() const;
  void pushKey(SDL_Keycode key, bool down, uint16_t mod = 0);
  // Mouse events at client coordinates (SDL's are below the menu strip of the window's surface).
  void pushButton(uint8_t button, bool down, int x, int y);
  void pushMotion(int x, int y);
  void pushWheel(int notches);
  void pushWindowEvent(uint8_t event);
  // The user drags the window to (x, y); the move is handled.
  void moveWindowAsUser(int x, int y);
  void pushDrop(std::initializer_list<const char*> files);
  // Handles every pending message (as a wait loop would).
  void drain();
  Event poll(int extended = 0, std::string* text = nullptr);
  // Polls until the result is not the idle one (at most 20 calls).
  Event next(int extended = 0, std::string* text = nullptr);
};
