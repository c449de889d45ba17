// A window's menu bar drawn with ImGui over its GL frame: in the menu strip the window layer keeps
// above the client area, from menus the program holds as plain data.
#pragma once
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace platform {

struct UiHost;

struct MenuItem {
  int id = 0;
  std::string text;  // Shift-JIS
  int submenu = -1;  // index of the menu this item opens, or -1
  bool separator = false;
  bool radio = false;
  bool checked = false;
  bool enabled = true;
  bool rightJustify = false;
};
struct Menu {
  std::vector<MenuItem> items;
};

// Shows menus[0] as the bar of the window whenever the window has a menu strip
// (setWindowMenuHeight, outside full screen); without one, while the floating popup window is
// shown, the bar floats over the top of the window's picture instead (the popup itself is drawn
// over its owner, never as a desktop window). The menus stay the caller's and are read at every
// frame, so a rebuilt menu shows at the next frame. Choosing an item posts WM_COMMAND with its id
// in the low word to the window, the path a menu command takes on Windows. One window at a time.
void attachMenuStrip(WindowHandle window, const Menu* menus, int count, WindowHandle floating = nullptr);
// Removes the bar and its UI (before the window is destroyed).
void detachMenuStrip();
// The UI host drawing the bar (null until the first frame drew it); tests read its frames.
UiHost* menuStripHost();
// True while one of the bar's drop-down menus is open.
bool menuStripOpen();
// Where the last frame drew item `position` of menu `menu` (window-surface coordinates, the strip
// at the top); false when it was not drawn. Tests point the mouse with it.
bool menuStripItemRect(int menu, int position, Rect& out);

}  // namespace platform
