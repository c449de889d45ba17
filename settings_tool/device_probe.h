// The device capability probe: what the graphics device can do for a game of the given screen size,
// as flags that enable the Graphics page's controls, and the corrections of settings it implies.
#pragma once

namespace setting {

// 1 when the probe ran to its end, 0 when it stopped early (reported; the tool goes on).
int probeDeviceCaps(int width, int height);
// 1 when width x height reduces to 16:9 (sizes without a common divisor are not wide).
int isWideScreen(int width, int height);

}  // namespace setting
