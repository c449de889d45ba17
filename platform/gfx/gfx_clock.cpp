// The millisecond clock the device's raster status and the frame pacing read, replaceable by tests.
#include <SDL.h>

#include "platform/gfx/gfx_device.h"

namespace gfx {

Clock& deviceClock() {
  static Clock c{[] { return static_cast<uint32_t>(SDL_GetTicks()); },
                 [](uint32_t ms) { SDL_Delay(ms); }};
  return c;
}

uint32_t clockNow() { return deviceClock().now(); }
void clockSleep(uint32_t ms) { deviceClock().sleep(ms); }

void resetClock() {
  deviceClock() = Clock{[] { return static_cast<uint32_t>(SDL_GetTicks()); },
                  [](uint32_t ms) { SDL_Delay(ms); }};
}

}  // namespace gfx
