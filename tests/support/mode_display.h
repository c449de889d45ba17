// An X server whose display really changes its mode, as a desktop's monitor does (Xvfb's cannot):
// Xorg with its dummy video driver, a 1600x1200 screen that can switch to 800x600.
#pragma once
#include <string>

#include "support/child_programs.h"
#include "support/temp_dir.h"

class ModeSwitchingDisplay : public VirtualDisplay {
 public:
  static constexpr int kWidth = 1600, kHeight = 1200;  // the screen as it starts

  ModeSwitchingDisplay();
  ~ModeSwitchingDisplay();
  // When the server did not start: why, from its log.
  std::string failure() const;

 private:
  TempDir folder_;  // its configuration and its log
};
