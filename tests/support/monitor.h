// A pretended primary monitor of the given size at (0, 0), 60 Hz, for tests that place windows.
#pragma once
#include "platform/window/window.h"

inline void pretendMonitor(int width, int height) {
  platform::MonitorInfo m;
  m.monitor = platform::Rect{0, 0, width, height};
  m.work = m.monitor;
  m.refreshRate = 60;
  m.primary = true;
  platform::overrideMonitorForTest(m);
}
