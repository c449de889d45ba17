// Waiting for a window to come to rest (see window_rest.h).
#include "window_rest.h"

#include "player_harness.h"

bool waitUntilStill(const XTestClient& client, unsigned long window, platform::Rect& at) {
  platform::Rect before{-1, -1, -1, -1};
  int same = 0;
  return waitUntil([&] {
    platform::Rect now;
    same = client.place(window, now) && now == before ? same + 1 : 0;
    before = at = now;
    return same >= 4;
  });
}
