// Where a window's client area lies inside its outer rectangle when the desktop draws a frame of its
// own (or none) instead of the classic frame the outer rectangle is reckoned with.
#pragma once
#include <optional>

#include "platform/window/window.h"

namespace platform {

struct FramePlacement {
  Rect outer;                      // screen coordinates, classic frame included
  Rect classicFrame;               // getFrameExtents of the style and the menu height
  int strip = 0;                   // the menu strip, drawn in the window's surface above the client
  std::optional<Rect> drawnFrame;  // the frame the desktop draws around the surface, once known
  std::optional<Rect> centredOn;   // the area the outer rectangle was centred on, while it is there
  Point shift;                     // moves the box off the outer rectangle's centre (see below)
};

// The client area's top-left corner relative to the outer rectangle's. Until the desktop's frame is
// known it is the classic frame's. Then the box the desktop shows (its frame, the strip, the client
// area) is centred where the outer rectangle is, halves rounded down, and moved by the shift; a
// window centred on an area has that box centred on the area itself, rounded as a desktop centres,
// (area - box) / 2, whatever the shift.
Point clientOffsetIn(const FramePlacement& p);
// The shift that makes a box centred in the outer rectangle stand where p's centring on its area
// puts it: kept by the window for its later places, so that a program moving a centred window
// (the menu strip going, the client area staying) moves its client area by as much.
Point centringShift(const FramePlacement& p);

// The outer rectangle of that size centred on the area, halves rounded toward minus infinity.
Rect centredOuter(const Rect& area, int width, int height);

}  // namespace platform
