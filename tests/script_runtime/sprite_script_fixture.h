// Sprite command tests run through the real main loop: a packed start script drives the commands
// on a 64x48 screen with a renderer on a hidden GL window, a clock the script sets (testClock ms),
// and every draw keeps the frame it showed.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "script_runner.h"
#include "support/temp_dir.h"

class SpriteScriptTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  using PixelFn = std::function<uint32_t(int x, int y)>;
  // A w x h PNG in the game folder; a layer name makes it a difference image placed at (left, top).
  void writePicture(const std::string& name, int w, int h, const PixelFn& pixel, const std::string& layerName = "",
                    int left = 0, int top = 0);
  void writePicture(const std::string& name, int w, int h, uint32_t colour);

  // Runs the text as script/0.txt. Test commands: testClock ms (the clock every sprite update and
  // command reads, from a fixed base), testJump mode (the replay word of jump mode), testNote
  // values... (one line of notes(), the values joined by commas), testFront n (a line of sprite
  // n's front-buffer properties: x, y, w, h, rx, ry, rz, a, cell, colour in hex, the two mask
  // values) and testButton b (a line of button b's rectangle: left, top, right, bottom).
  ScriptRunResult run(const std::string& script);

  struct Frame {
    uint32_t time;  // testClock value when drawn
    std::vector<uint32_t> pixels;
    // Opaque ARGB of a pixel; 0 outside the frame.
    uint32_t at(int x, int y) const;
  };
  // Public for the frame-draw hook that fills it.
 public:
  static std::vector<Frame>& frames();
  static std::vector<std::string>& notes();

 protected:
  // Sprite and screen reports seen during the run (Shift-JIS, without the script position).
  static std::vector<std::string>& reports();
  bool sawReport(const std::string& text) const;

  TempDir dir_;
};

// Colours as the frames hold them.
constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu,
                   kWhite = 0xFFFFFFFFu, kYellow = 0xFFFFFF00u;
// Whether two colours differ by at most tolerance in each of red, green and blue.
bool nearColour(uint32_t a, uint32_t b, int tolerance);
