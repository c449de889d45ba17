// The mouse cursor: Windows' show counter, colour cursors made from pixels, the pointer position.
#pragma once
#include <cstdint>

#include "platform/window/window.h"

namespace platform {

struct NativeCursor;
using CursorHandle = NativeCursor*;

// Adds one (show) or subtracts one (hide) and returns the new count; shown while it is >= 0.
int showCursor(bool show);
// A colour cursor from 0xAARRGGBB pixels, rows top-down; null on failure.
CursorHandle createColorCursor(const uint32_t* argb, int width, int height, int hotX, int hotY);
void destroyCursor(CursorHandle cursor);
// Null selects the standard arrow.
void setCursor(CursorHandle cursor);
CursorHandle getCursor();
// How far the cursor's picture reaches below its hot spot (pixels): of the program's cursor, its
// lowest row that shows; of the desktop's arrow, the size the desktop gives it.
int cursorReachBelowHotSpot();

// Screen coordinates. setCursorPos may be called from any thread; the pointer moves on the main
// thread at the next message pump, while getCursorPos reports the new place at once.
Point getCursorPos();
void setCursorPos(int x, int y);

}  // namespace platform
