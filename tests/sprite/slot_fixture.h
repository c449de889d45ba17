// Sprite slot tests: a started renderer on a hidden GL window shared by a suite, a scratch game
// folder for pictures, a settable clock, the reports seen, and clean sprite tables per test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sprite/sprite_slots.h"
#include "support/temp_dir.h"

class SlotTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // A w x h PNG in the game folder; pixel (x, y) is colour, or colour + x + y * w when ramp is set.
  void writePicture(const std::string& name, int w, int h, uint32_t colour, bool ramp = false);
  // The reports seen since the test began.
  static std::vector<std::string>& reports();
  bool sawReport(const std::string& text) const;

  static SpriteSlot& slot(int n) { return g_aSpriteSlot[n]; }
  static Sprite* front(int n) { return *frontSprite(n); }
  static Sprite* back(int n) { return *backSprite(n); }
  // The 64 x 48 screen as the renderer draws the sprites now, read back (top-down ARGB rows).
  static std::vector<uint32_t> drawnFrame();
  // The sp command's engine work: the clip reset and loadSprite.
  static int sp(int n, const char* path, int kind = 0, int cellCode = 0);

  // The clock every sprite update reads.
  static uint32_t s_now;

  std::unique_ptr<TempDir> dir_;
};
