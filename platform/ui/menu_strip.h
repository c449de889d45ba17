// What ImGui draws over a window's GL frame: the menu bar (in the menu strip the window layer keeps
// above the client area, from menus the program holds as plain data), the window menu that the
// system menu of a Windows window is, and the tool tip over a client rectangle.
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
  std::string toolTip;  // Shift-JIS; shown while the pointer is over an item of the bar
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
// Open menus follow the pointer (the row under it lights, a submenu opens on hover) and the keys:
// Up and Down move, Right and Enter open a submenu, Left and Escape close one, Enter chooses, and
// the letter an item marks as "(R)" chooses it; Alt alone gives the keyboard to a bar in the strip.
void attachMenuStrip(WindowHandle window, const Menu* menus, int count, WindowHandle floating = nullptr);
// Removes the bar, the window menu, the tool tip and their UI (before the window is destroyed).
void detachMenuStrip();
// The UI host drawing the overlay (null until the first frame drew it); tests read its frames.
UiHost* menuStripHost();
// True while one of the bar's drop-down menus or the window menu is open.
bool menuStripOpen();
// The highlighted position of menu `menu` (-1 for the window menu) while it is open (the bar's
// while it has the keyboard or a drop-down of it is open); -1 otherwise.
int menuStripHighlight(int menu);
// Where the last frame drew item `position` of menu `menu` (window-surface coordinates, the strip
// at the top); false when it was not drawn. Tests point the mouse with it.
bool menuStripItemRect(int menu, int position, Rect& out);

// The window menu of the window: the standard items (restore, move, size, minimise, maximise, a
// separator, close: positions 0 to 6) and what the program adds after them. Opened by Alt+Space or
// a right click on the menu bar; choosing an item posts WM_SYSCOMMAND with its id.
Menu& getSystemMenu(WindowHandle window);
void openSystemMenu(WindowHandle window);
// Where the last frame drew item `position` of the window menu; false when it was not open.
bool systemMenuItemRect(int position, Rect& out);

// The help text shown over a client rectangle of the window (near the cursor while it is inside),
// drawn with every frame until hidden; an empty text shows nothing. Both repaint the window.
void showToolTip(WindowHandle window, const Rect& clientRect, const std::string& sjisText);
void hideToolTip(WindowHandle window);
// Where the last frame drew the tool tip (window-surface coordinates); false when none was drawn.
bool toolTipRect(Rect& out);

}  // namespace platform
