// The client area's place in a window's outer rectangle (see frame_placement.h).
#include "platform/window/frame_placement.h"

namespace platform {

Point clientOffsetIn(const FramePlacement& p) {
  const Rect& f = p.classicFrame;
  if (!p.drawnFrame) return Point{f.left, f.top};
  const Rect& d = *p.drawnFrame;
  // The classic frame's top includes the menu height, so the client size excludes it and the box
  // adds the strip separately.
  const int clientW = p.outer.width() - f.left - f.right, clientH = p.outer.height() - f.top - f.bottom;
  const int boxW = d.left + clientW + d.right, boxH = d.top + p.strip + clientH + d.bottom;
  // The box's corner relative to the outer one.
  Point box{((p.outer.width() - boxW) >> 1) + p.shift.x, ((p.outer.height() - boxH) >> 1) + p.shift.y};
  if (p.centredOn) {
    const Rect& a = *p.centredOn;
    // Replaces the shifted box; subtracting outer's corner makes screen coordinates relative.
    // Division truncates toward zero: a box 5 wider than the area starts 2 left of it, where >> 1
    // would give 3.
    box = Point{a.left + (a.width() - boxW) / 2 - p.outer.left, a.top + (a.height() - boxH) / 2 - p.outer.top};
  }
  return Point{box.x + d.left, box.y + d.top + p.strip};
}

Point centringShift(const FramePlacement& p) {
  if (!p.centredOn || !p.drawnFrame) return Point{};
  // The copy drops the old shift too; left in, it would be subtracted from the result.
  FramePlacement plain = p;
  plain.centredOn.reset();
  plain.shift = Point{};
  const Point centred = clientOffsetIn(p), inOuter = clientOffsetIn(plain);
  return Point{centred.x - inOuter.x, centred.y - inOuter.y};
}

Rect centredOuter(const Rect& area, int width, int height) {
  // Width 803 on an 800 area gives -3 >> 1 = -2: 2 over on the left, 1 on the right.
  const int x = area.left + ((area.width() - width) >> 1), y = area.top + ((area.height() - height) >> 1);
  return Rect{x, y, x + width, y + height};
}

}  // namespace platform
