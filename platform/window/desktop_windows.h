// Every top-level window on the desktop, this program's and other programs', read and placed for
// the code that keeps their places across a change of the display mode. Other programs' windows are
// within reach where the window system lets a program see and move them (X11); elsewhere (Wayland,
// the offscreen driver) only this program's own are listed.
#pragma once
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace platform {

struct DesktopWindow {
  WindowHandle own = nullptr;  // one of this program's windows
  unsigned long other = 0;     // another program's window: its X11 id
  bool operator==(const DesktopWindow&) const = default;
};

struct DesktopWindowState {
  bool visible = false;    // shown, or minimised (a minimised window still counts as shown)
  bool owned = false;      // a dialog or other window that belongs to another window
  bool shell = false;      // the desktop's own background or a panel, which nobody moves
  bool minimized = false;
  bool maximized = false;
  std::string title;       // Shift-JIS (characters it cannot hold as '?')
  std::string className;
  Rect rect;               // outer rectangle (the frame the desktop draws included), screen coordinates
};

// The top-level windows, this program's first; none that went away while they were listed.
std::vector<DesktopWindow> listDesktopWindows();
// False when the window is gone.
bool readDesktopWindow(const DesktopWindow& window, DesktopWindowState& out);
// Moves and sizes the window to the outer rectangle without activating it; a maximised one is then
// maximised again, which fits it to the display it is on now (another program's is only maximised
// again: its window manager keeps the place it restores it to). A window that is gone is left.
void placeDesktopWindow(const DesktopWindow& window, const Rect& rect, bool maximized);

}  // namespace platform
