// The overlay of one window, drawn over the frame the GL device presents: the menu bar in the
// window's menu strip (or floating over the picture), its drop-down menus and the window menu, which
// follow the pointer and the keyboard as desktop menus do, and the tool tip.
#include "platform/ui/menu_strip.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/os/text_encoding.h"
#include "platform/ui/ui_glyphs.h"
#include "platform/ui/ui_host.h"
#include "platform/window/alt_tap.h"
#include "platform/window/cursor.h"
#include "platform/window/message_pump.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_sdl.h"

namespace platform {
namespace {

constexpr int kSystemMenuIndex = -1;  // the window menu's number in item labels and rectangles
constexpr int kBarPadding = 6;        // each side of a bar item's text
constexpr int kRowHeight = 18;
constexpr int kSeparatorHeight = 7;
constexpr int kGutter = 20;  // left of a row's text (its check) and right of it (a submenu's arrow)

// One open menu: the bar itself, a drop-down or a submenu, or the window menu. Its rectangles are
// those of the last frame drawn, in window-surface coordinates (the strip at the top).
struct Level {
  int menu = 0;
  int highlight = -1;
  bool placed = false;  // the rectangles below come from a frame
  Rect panel;
  std::vector<Rect> rows;
};

struct OverlayState {
  WindowHandle window = nullptr;
  WindowHandle floating = nullptr;
  const Menu* menus = nullptr;
  int count = 0;
  UiHost* host = nullptr;
  bool attachFailed = false;  // reported once; the game runs on without its overlay
  // The menus open now, outermost first: path[0] is the bar while it takes part (a drop-down of it
  // is open, or Alt gave it the keyboard), else the window menu.
  std::vector<Level> path;
  Level bar;         // the bar's own layout, kept while no menu is open (hot tracking, clicks)
  int hotBar = -1;   // bar item under the pointer
  Point hotBarEntry;  // where the pointer entered it (window-surface coordinates)
  bool claimed[3] = {};  // a button pressed on the menus: its release is theirs too
  std::set<int> claimedKeys;  // keys pressed on the menus (scancodes): their releases are theirs too
  bool altAlone = false;  // Alt is held and nothing else was pressed since
  std::map<std::pair<int, int>, Rect> drawn;  // (menu, position) -> rectangle in the last frame
  Menu systemMenu;
  bool systemMenuRequested = false;
  bool systemMenuByKey = false;
  Point systemMenuAt;
  // The tool tip: its rectangle and anchor in client coordinates.
  bool tipShown = false;
  Rect tipRect;
  Point tipAnchor;
  std::string tipText;
  bool tipDrawn = false;
  Rect tipDrawnRect;
};

OverlayState& overlay() {
  static OverlayState s;
  return s;
}

MenuItem standardItem(uintptr_t command, const char* text, bool enabled = true) {
  MenuItem m;
  m.id = static_cast<int>(command);
  m.text = text;
  m.enabled = enabled;
  return m;
}

// Moving and sizing belong to the desktop's window manager here: those two items stay grey.
Menu standardSystemMenu() {
  Menu m;
  MenuItem separator;
  separator.separator = true;
  m.items = {standardItem(SC_RESTORE, "元のサイズに戻す(R)"), standardItem(SC_MOVE, "移動(M)", false),
             standardItem(SC_SIZE, "サイズ変更(S)", false),   standardItem(SC_MINIMIZE, "最小化(N)"),
             standardItem(SC_MAXIMIZE, "最大化(X)"),           separator,
             standardItem(SC_CLOSE, "閉じる(C)")};
  return m;
}

// As a desktop greys them when the menu opens: 元のサイズに戻す only for a minimised or maximised
// window, 最小化 and 最大化 only where the frame has that box and the window is not so already.
void updateStandardItems(Menu& menu, WindowHandle window) {
  const uint32_t style = getWindowStyle(window);
  const bool minimised = isIconic(window), maximised = isZoomed(window);
  for (MenuItem& item : menu.items) {
    const uintptr_t command = static_cast<uintptr_t>(item.id);
    if (item.separator) continue;
    if (command == SC_RESTORE) item.enabled = minimised || maximised;
    if (command == SC_MINIMIZE) item.enabled = (style & WS_MINIMIZEBOX) != 0 && !minimised;
    if (command == SC_MAXIMIZE) item.enabled = (style & WS_MAXIMIZEBOX) != 0 && !maximised;
  }
}

void drawOverlay(WindowHandle window);

// The context the bar drew with ends (its device goes): what the bar made there goes with it, and
// the next frame's context gets its own.
void endOverlayContext() {
  OverlayState& s = overlay();
  if (!s.host) return;
  KeepGlContext keep;
  detachUi(s.host);
  s.host = nullptr;
}

void resetOverlay() {
  endOverlayContext();
  OverlayState& s = overlay();
  s = OverlayState{};
  setFrameOverlay(nullptr);
  setSystemMenuOpener(nullptr);
}

// The overlay follows one window; another window starts it afresh.
OverlayState& bindOverlay(WindowHandle window) {
  OverlayState& s = overlay();
  if (s.window != window) {
    resetOverlay();
    s.window = window;
    s.systemMenu = standardSystemMenu();
  }
  setFrameOverlay(&drawOverlay, &endOverlayContext);
  setSystemMenuOpener(&openSystemMenu);
  return s;
}

// Height of the bar on the window's surface: its strip, else the floating bar while it is shown.
int barHeight(const OverlayState& s, bool& floating) {
  floating = false;
  if (!s.menus || s.count <= 0) return 0;
  const int strip = menuStripHeight(s.window);
  floating = strip == 0 && isWindowVisible(s.floating);
  return floating ? getSystemMetric(SM_CYMENU) : strip;
}

const Menu* menuOf(int index) {
  const OverlayState& s = overlay();
  if (index == kSystemMenuIndex) return &s.systemMenu;
  return index >= 0 && index < s.count ? &s.menus[index] : nullptr;
}

const MenuItem* itemOf(const Level& level, int position) {
  const Menu* m = menuOf(level.menu);
  return m && position >= 0 && position < int(m->items.size()) ? &m->items[position] : nullptr;
}

bool isOpen() { return !overlay().path.empty(); }
bool barTakesPart() { return isOpen() && overlay().path[0].menu == 0; }

bool inside(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void repaint() { invalidateWindow(overlay().window, false); }

void closeMenus() {
  OverlayState& s = overlay();
  s.path.clear();
  repaint();
}

void post(uint32_t message, int id) {
  postMessage(overlay().window, message, static_cast<uintptr_t>(id & 0xFFFF), 0);
}

// The choice of a plain item: its command goes to the window and every menu closes.
void choose(const Level& level, int position) {
  const MenuItem* item = itemOf(level, position);
  if (!item || !item->enabled || item->separator || item->submenu >= 0) return;
  const uint32_t message = level.menu == kSystemMenuIndex ? WM_SYSCOMMAND : WM_COMMAND;
  const int id = item->id;
  closeMenus();
  post(message, id);
}

int firstSelectable(int menu, int from, int step) {
  const Menu* m = menuOf(menu);
  if (!m || m->items.empty()) return -1;
  const int n = int(m->items.size());
  for (int k = 0, i = (from % n + n) % n; k < n; ++k, i = ((i + step) % n + n) % n)
    if (!m->items[i].separator) return i;
  return -1;
}

// Opens what the item at `position` of path level k leads to; with `select`, its first row is
// highlighted (as the keyboard opens menus).
void openSubmenu(size_t k, int position, bool select) {
  OverlayState& s = overlay();
  s.path.resize(k + 1);
  s.path[k].highlight = position;
  const MenuItem* item = itemOf(s.path[k], position);
  if (item && item->enabled && item->submenu >= 0 && menuOf(item->submenu)) {
    Level next;
    next.menu = item->submenu;
    next.highlight = select ? firstSelectable(next.menu, 0, 1) : -1;
    s.path.push_back(next);
  }
  repaint();
}

// The bar's drop-down of item i opens (the bar taking part in the path).
void openFromBar(int i, bool select) {
  OverlayState& s = overlay();
  Level bar = s.bar;
  bar.menu = 0;
  s.path.assign(1, bar);
  openSubmenu(0, i, select);
}

// The letter a menu text marks for the keyboard: "(R)" or "&R"; 0 when none.
int mnemonicOf(const std::string& text) {
  for (size_t i = 0; i + 2 < text.size(); ++i)
    if (text[i] == '(' && text[i + 2] == ')' && std::isalnum(static_cast<unsigned char>(text[i + 1])))
      return std::toupper(static_cast<unsigned char>(text[i + 1]));
  const size_t amp = text.find('&');
  if (amp != std::string::npos && amp + 1 < text.size() && std::isalnum(static_cast<unsigned char>(text[amp + 1])))
    return std::toupper(static_cast<unsigned char>(text[amp + 1]));
  return 0;
}

// What Enter (or a mnemonic) does to an item of the deepest open level.
void activate(size_t k, int position) {
  OverlayState& s = overlay();
  const MenuItem* item = itemOf(s.path[k], position);
  if (!item || item->separator) return;
  if (item->submenu >= 0)
    openSubmenu(k, position, true);
  else
    choose(s.path[k], position);
}

// The next bar item that opens a menu, in direction step from i (wrapping).
int nextBarMenu(int i, int step) {
  const Menu* bar = menuOf(0);
  if (!bar || bar->items.empty()) return -1;
  const int n = int(bar->items.size());
  for (int k = 1; k <= n; ++k) {
    const int j = ((i + step * k) % n + n) % n;
    if (bar->items[j].submenu >= 0 && bar->items[j].enabled) return j;
  }
  return -1;
}

// Left and Right along the bar: the next menu of the bar is lit, or opened when one was open.
void stepAlongBar(int step, bool onBar) {
  OverlayState& s = overlay();
  const int next = nextBarMenu(s.path[0].highlight, step);
  if (next < 0) return;
  if (!onBar) {
    openFromBar(next, true);
    return;
  }
  s.path[0].highlight = next;
  repaint();
}

void onKey(SDL_Keycode key) {
  OverlayState& s = overlay();
  size_t deepest = s.path.size() - 1;
  // A submenu the pointer opened has no lit row yet: the keys still walk the menu that opened it
  // (Right or Enter go into the submenu). A drop-down opened from the bar keeps its own keys.
  if (deepest > (barTakesPart() ? 1u : 0u) && s.path[deepest].highlight < 0) --deepest;
  Level& level = s.path[deepest];
  const bool onBar = barTakesPart() && deepest == 0;
  switch (key) {
    case SDLK_ESCAPE:
      if (s.path.size() == 1) {
        closeMenus();
      } else {
        s.path.pop_back();  // back to the menu it came from; from a drop-down, to the bar
        repaint();
      }
      return;
    case SDLK_UP:
    case SDLK_DOWN: {
      if (onBar) {
        openSubmenu(0, level.highlight, true);
        return;
      }
      const int step = key == SDLK_DOWN ? 1 : -1;
      const int from = level.highlight < 0 ? (step > 0 ? 0 : -1) : level.highlight + step;
      s.path.resize(deepest + 1);
      s.path[deepest].highlight = firstSelectable(level.menu, from, step);
      repaint();
      return;
    }
    case SDLK_RIGHT: {
      const MenuItem* item = itemOf(level, level.highlight);
      if (!onBar && item && item->enabled && item->submenu >= 0) {
        openSubmenu(deepest, level.highlight, true);
      } else if (barTakesPart()) {
        stepAlongBar(1, onBar);
      }
      return;
    }
    case SDLK_LEFT:
      if (barTakesPart() && deepest <= 1) {
        stepAlongBar(-1, onBar);
      } else if (deepest > 0) {
        s.path.pop_back();
        repaint();
      }
      return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_SPACE:
      activate(deepest, level.highlight);
      return;
    default:
      break;
  }
  if (key > 0 && key < 128 && std::isalnum(int(key))) {
    const Menu* m = menuOf(level.menu);
    if (!m) return;
    const int letter = std::toupper(int(key));
    for (int i = 0; i < int(m->items.size()); ++i)
      if (!m->items[i].separator && m->items[i].enabled && mnemonicOf(m->items[i].text) == letter) {
        activate(deepest, i);
        return;
      }
  }
}

// Where a point lies among the open menus: the deepest level and row under it (row -1 between
// rows or on a separator); false when it is on none of them.
bool hitPath(int x, int y, size_t& level, int& row) {
  const OverlayState& s = overlay();
  for (size_t k = s.path.size(); k-- > 0;) {
    const Level& l = s.path[k];
    if (!l.placed || !inside(l.panel, x, y)) continue;
    level = k;
    row = -1;
    for (int i = 0; i < int(l.rows.size()); ++i) {
      const MenuItem* item = itemOf(l, i);
      if (item && !item->separator && inside(l.rows[i], x, y)) row = i;
    }
    return true;
  }
  return false;
}

int barItemAt(int x, int y) {
  const Level& bar = overlay().bar;
  if (!bar.placed || !inside(bar.panel, x, y)) return -1;
  for (int i = 0; i < int(bar.rows.size()); ++i)
    if (inside(bar.rows[i], x, y)) return i;
  return -1;
}

void onMotion(int x, int y) {
  OverlayState& s = overlay();
  const int hot = barItemAt(x, y);
  if (hot != s.hotBar) {
    s.hotBar = hot;
    s.hotBarEntry = Point{x, y};
    repaint();
  }
  if (!isOpen()) return;
  size_t k = 0;
  int row = -1;
  if (!hitPath(x, y, k, row)) {
    // Off the menus: the deepest menu loses its highlight unless it leads to an open submenu.
    Level& deepest = s.path.back();
    if (deepest.highlight >= 0 && !(s.path.size() == 1 && barTakesPart())) {
      deepest.highlight = -1;
      repaint();
    }
    return;
  }
  if (barTakesPart() && k == 0) {
    // Along the bar an open drop-down follows the pointer to the item it is over.
    if (row >= 0 && row != s.path[0].highlight && s.path.size() > 1) {
      const MenuItem* item = itemOf(s.path[0], row);
      if (item && item->submenu >= 0 && item->enabled) openFromBar(row, false);
    }
    return;
  }
  // Over the row already highlighted nothing changes, unless its submenu was closed meanwhile.
  const MenuItem* item = itemOf(s.path[k], row);
  const bool childOpen = s.path.size() > k + 1;
  if (row == s.path[k].highlight && (childOpen || !item || item->submenu < 0)) return;
  openSubmenu(k, row, false);
}

void onButton(bool down, int button, int x, int y) {
  OverlayState& s = overlay();
  size_t k = 0;
  int row = -1;
  const bool onMenus = isOpen() && hitPath(x, y, k, row);
  const bool onBarItem = (onMenus && barTakesPart() && k == 0) || (!isOpen() && barItemAt(x, y) >= 0);
  const int barItem = onMenus && barTakesPart() && k == 0 ? row : barItemAt(x, y);
  if (down) {
    if (button == SDL_BUTTON_RIGHT && barItemAt(x, y) >= 0 && !isOpen()) {
      // A right click on the bar opens the window menu there, as on a caption.
      s.systemMenuRequested = true;
      s.systemMenuByKey = false;
      s.systemMenuAt = Point{x, y};
      repaint();
      return;
    }
    if (button != SDL_BUTTON_LEFT) {
      if (isOpen() && !onMenus) closeMenus();
      return;
    }
    if (onBarItem && barItem >= 0) {
      const MenuItem* item = itemOf(s.bar, barItem);
      const bool thisOpen = barTakesPart() && s.path.size() > 1 && s.path[0].highlight == barItem;
      if (thisOpen)
        closeMenus();
      else if (item && item->submenu >= 0 && item->enabled)
        openFromBar(barItem, false);
      return;
    }
    if (isOpen() && !onMenus) closeMenus();  // a click away from the menus closes them and is theirs
    return;
  }
  if (button != SDL_BUTTON_LEFT) return;
  // Items act on release, wherever the press began (a drag from the bar onto an item chooses it).
  if (onMenus && row >= 0 && !(barTakesPart() && k == 0)) {
    choose(s.path[k], row);
  } else if (!isOpen() && barItem >= 0) {
    const MenuItem* item = itemOf(s.bar, barItem);
    if (item && item->submenu < 0 && item->enabled) {
      Level bar = s.bar;
      bar.menu = 0;
      choose(bar, barItem);
    }
  }
}

int buttonIndex(uint8_t button) {
  return button == SDL_BUTTON_LEFT ? 0 : (button == SDL_BUTTON_RIGHT ? 1 : (button == SDL_BUTTON_MIDDLE ? 2 : -1));
}

bool isAltKey(SDL_Keycode k) { return k == SDLK_LALT || k == SDLK_RALT; }

// Alt pressed and released alone gives the keyboard to the bar in the window's strip, as the
// desktop's menus take it; pressed again it leaves. The key itself still goes on to the window.
void trackAlt(const SDL_Event& e) {
  OverlayState& s = overlay();
  if (e.type == SDL_KEYDOWN) {
    if (!isAltKey(e.key.keysym.sym)) {
      s.altAlone = false;
    } else if (!e.key.repeat) {
      // Alt pressed while the menus have the keyboard ends their turn at once, as a desktop's menu
      // mode ends: the keys held with it (Alt+Enter) are the window's, and its release opens nothing.
      s.altAlone = !isOpen();
      if (isOpen()) closeMenus();
    }
    return;
  }
  if (e.type == SDL_MOUSEBUTTONDOWN) s.altAlone = false;
  if (e.type != SDL_KEYUP || !isAltKey(e.key.keysym.sym)) return;
  // The window layer saw what the bar does not: the keyboard leaving the window (Alt+Tab), the
  // window manager taking it (Alt+F4, Alt+drag), a key SDL made up as the keyboard came.
  const bool alone = s.altAlone && altTapEndedAlone();
  s.altAlone = false;
  if (!alone) return;
  if (menuStripHeight(s.window) > 0 && s.bar.placed && nextBarMenu(-1, 1) >= 0) {
    Level bar = s.bar;
    bar.menu = 0;
    bar.highlight = nextBarMenu(-1, 1);
    s.path.assign(1, bar);
    repaint();
  }
}

// Input on an open menu or on the floating bar is the menus', not the game's (the fixed strip is
// not client area, the window layer keeps it from the game already), and so are keys while a menu
// is open (Alt excepted, which closes them and still reaches the window).
bool claimEvent(const SDL_Event& e) {
  OverlayState& s = overlay();
  if (!isWindow(s.window)) return false;
  bool floating = false;
  const int bar = barHeight(s, floating);
  if (bar <= 0) {  // the bar went away, and the menus it had open
    s.bar.placed = false;
    s.hotBar = -1;
    if (barTakesPart()) s.path.clear();
  }
  trackAlt(e);
  switch (e.type) {
    case SDL_MOUSEMOTION: {
      const bool open = isOpen();
      onMotion(e.motion.x, e.motion.y);
      return open || (floating && e.motion.y < bar);
    }
    case SDL_MOUSEWHEEL:
      return isOpen();
    case SDL_WINDOWEVENT:
      // SDL moves the pointer to where it left the window, pulled inside it: a pointer gone up to
      // the frame's close box was last seen on the bar's top row, over "×".
      if (e.window.event == SDL_WINDOWEVENT_LEAVE && windowFromSdlId(e.window.windowID) == s.window &&
          s.hotBar >= 0) {
        s.hotBar = -1;
        repaint();
      }
      return false;
    case SDL_KEYDOWN:
      if (!isOpen() || isAltKey(e.key.keysym.sym)) return false;
      s.claimedKeys.insert(e.key.keysym.scancode);
      onKey(e.key.keysym.sym);
      return true;
    case SDL_KEYUP:
      // The release of Enter that chose an item is the menu's, though the menu has closed.
      return s.claimedKeys.erase(e.key.keysym.scancode) > 0 || (isOpen() && !isAltKey(e.key.keysym.sym));
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int y = e.button.y;
      const int i = buttonIndex(e.button.button);
      const bool mine = isOpen() || y < bar;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      bool claim = mine;
      if (i >= 0) {
        if (down) s.claimed[i] = mine;
        claim = down ? mine : s.claimed[i];
        if (!down) s.claimed[i] = false;
      }
      if (claim) onButton(down, e.button.button, e.button.x, e.button.y);
      return claim;
    }
    default:
      return false;
  }
}

// ---- Drawing ----

constexpr ImU32 kBarFace = IM_COL32(240, 240, 240, 255);
constexpr ImU32 kPanelFace = IM_COL32(249, 249, 249, 255);
constexpr ImU32 kPanelBorder = IM_COL32(151, 151, 151, 255);
constexpr ImU32 kText = IM_COL32(0, 0, 0, 255);
constexpr ImU32 kGreyText = IM_COL32(128, 128, 128, 255);
constexpr ImU32 kRowHighlight = IM_COL32(0, 120, 215, 255);
constexpr ImU32 kRowHighlightText = IM_COL32(255, 255, 255, 255);
constexpr ImU32 kBarHot = IM_COL32(229, 243, 255, 255);
constexpr ImU32 kBarOpen = IM_COL32(204, 232, 255, 255);
constexpr ImU32 kBarOpenBorder = IM_COL32(153, 209, 255, 255);

std::string shownText(const MenuItem& item) { return uiText(item.text); }

float textWidth(const std::string& utf8) { return ImGui::CalcTextSize(utf8.c_str()).x; }

void noteDrawn(int menu, int position, const Rect& r) { overlay().drawn[{menu, position}] = r; }

ImVec2 corner(int x, int y) { return ImVec2(float(x), float(y)); }

void placeBar(int width, int height) {
  OverlayState& s = overlay();
  s.bar.menu = 0;
  s.bar.placed = true;
  s.bar.panel = Rect{0, 0, width, height};
  s.bar.rows.clear();
  const Menu* m = menuOf(0);
  int x = 0;
  for (const MenuItem& item : m->items) {
    const int w = int(textWidth(shownText(item))) + 2 * kBarPadding;
    Rect r{x, 0, x + w, height};
    if (item.rightJustify) r = Rect{std::max(x, width - w), 0, std::max(x, width - w) + w, height};
    if (item.separator) r = Rect{x, 0, x, height};
    s.bar.rows.push_back(r);
    x = r.right;
  }
  if (barTakesPart()) {
    s.path[0].placed = true;
    s.path[0].panel = s.bar.panel;
    s.path[0].rows = s.bar.rows;
  }
}

void drawBar(ImDrawList* draw) {
  OverlayState& s = overlay();
  const Level& bar = s.bar;
  draw->AddRectFilled(corner(bar.panel.left, bar.panel.top), corner(bar.panel.right, bar.panel.bottom), kBarFace);
  const float font = ImGui::GetFontSize();
  const int selected = barTakesPart() ? s.path[0].highlight : -1;
  const bool dropped = barTakesPart() && s.path.size() > 1;
  const Menu* m = menuOf(0);
  for (int i = 0; i < int(bar.rows.size()); ++i) {
    const MenuItem& item = m->items[i];
    if (item.separator) continue;
    const Rect& r = bar.rows[i];
    if (i == selected || (!isOpen() && i == s.hotBar && item.enabled)) {
      draw->AddRectFilled(corner(r.left, r.top), corner(r.right, r.bottom), dropped || i != s.hotBar ? kBarOpen : kBarHot);
      if (i == selected) draw->AddRect(corner(r.left, r.top), corner(r.right, r.bottom), kBarOpenBorder);
    }
    const float y = float(r.top) + (float(r.height()) - font) / 2;
    draw->AddText(ImVec2(float(r.left + kBarPadding), y), item.enabled ? kText : kGreyText, shownText(item).c_str());
    noteDrawn(0, i, r);
  }
}

// Places a menu's panel next to its anchor (below a bar item, or beside the row that opens it),
// kept on the window's surface.
void placePanel(Level& level, const Rect& anchor, bool beside, int surfaceW, int surfaceH) {
  const Menu* m = menuOf(level.menu);
  int width = 0, height = 4;
  for (const MenuItem& item : m->items) {
    width = std::max(width, int(textWidth(shownText(item))));
    height += item.separator ? kSeparatorHeight : kRowHeight;
  }
  width += 2 * kGutter + 8;
  int x = beside ? anchor.right - 2 : anchor.left;
  int y = beside ? anchor.top - 2 : anchor.bottom;
  if (x + width > surfaceW) x = beside ? anchor.left - width + 2 : surfaceW - width;
  if (y + height > surfaceH) y = surfaceH - height;
  x = std::max(0, x);
  y = std::max(0, y);
  level.panel = Rect{x, y, x + width, y + height};
  level.rows.clear();
  int top = y + 2;
  for (const MenuItem& item : m->items) {
    const int h = item.separator ? kSeparatorHeight : kRowHeight;
    level.rows.push_back(Rect{x + 2, top, x + width - 2, top + h});
    top += h;
  }
  level.placed = true;
}

void drawCheck(ImDrawList* draw, const Rect& row, bool radio, ImU32 colour) {
  const float cx = float(row.left) + kGutter / 2.0f, cy = float(row.top) + row.height() / 2.0f;
  if (radio) {
    draw->AddCircleFilled(ImVec2(cx, cy), 3.5f, colour);
    return;
  }
  draw->AddLine(ImVec2(cx - 4, cy), ImVec2(cx - 1, cy + 3), colour, 1.6f);
  draw->AddLine(ImVec2(cx - 1, cy + 3), ImVec2(cx + 4, cy - 3), colour, 1.6f);
}

void drawPanel(ImDrawList* draw, const Level& level) {
  const Menu* m = menuOf(level.menu);
  const Rect& p = level.panel;
  draw->AddRectFilled(corner(p.left, p.top), corner(p.right, p.bottom), kPanelFace);
  draw->AddRect(corner(p.left, p.top), corner(p.right, p.bottom), kPanelBorder);
  const float font = ImGui::GetFontSize();
  for (int i = 0; i < int(m->items.size()); ++i) {
    const MenuItem& item = m->items[i];
    const Rect& r = level.rows[i];
    if (item.separator) {
      const float y = float(r.top) + kSeparatorHeight / 2.0f;
      draw->AddLine(ImVec2(float(r.left + 2), y), ImVec2(float(r.right - 2), y), IM_COL32(215, 215, 215, 255));
      continue;
    }
    const bool lit = i == level.highlight;
    if (lit) draw->AddRectFilled(corner(r.left, r.top), corner(r.right, r.bottom), kRowHighlight);
    const ImU32 colour = !item.enabled ? kGreyText : (lit ? kRowHighlightText : kText);
    draw->AddText(ImVec2(float(r.left + kGutter), float(r.top) + (float(r.height()) - font) / 2), colour,
                  shownText(item).c_str());
    if (item.checked) drawCheck(draw, r, item.radio, colour);
    if (item.submenu >= 0) {
      const float ax = float(r.right) - 10, ay = float(r.top) + r.height() / 2.0f;
      draw->AddTriangleFilled(ImVec2(ax - 2, ay - 4), ImVec2(ax - 2, ay + 4), ImVec2(ax + 2, ay), colour);
    }
    noteDrawn(level.menu, i, r);
  }
}

// Lays out and draws the open menus, the outermost first.
void drawMenus(ImDrawList* draw, int surfaceW, int surfaceH) {
  OverlayState& s = overlay();
  for (size_t k = 0; k < s.path.size(); ++k) {
    Level& level = s.path[k];
    if (k == 0 && level.menu == 0) continue;  // the bar, drawn with the strip
    if (k == 0) {
      const Rect at{s.systemMenuAt.x, s.systemMenuAt.y, s.systemMenuAt.x, s.systemMenuAt.y};
      placePanel(level, at, false, surfaceW, surfaceH);
    } else {
      const Level& parent = s.path[k - 1];
      if (parent.highlight < 0 || parent.highlight >= int(parent.rows.size())) {
        s.path.resize(k);
        break;
      }
      placePanel(level, parent.rows[parent.highlight], parent.menu != 0, surfaceW, surfaceH);
    }
    drawPanel(draw, level);
  }
}

// A pale yellow box of text at (x, y) of the window's surface, kept inside it; above the line
// `above` instead when it does not fit below. Its place and size, or an empty rectangle.
Rect drawTipBox(const char* id, const std::string& sjisText, float x, float y, float above, float width, float height) {
  const std::string text = uiText(sjisText);
  const ImVec2 padding(4, 2);
  const ImVec2 size = ImGui::CalcTextSize(text.c_str());
  const float w = size.x + padding.x * 2 + 2, h = size.y + padding.y * 2 + 2;
  if (x + w > width) x = width - w;
  if (y + h > height) y = above - h - 4;
  ImGui::SetNextWindowPos(ImVec2(std::max(0.0f, x), std::max(0.0f, y)));
  // Sized here, not by ImGui's auto-fit, which measures the last frame's text: a tip shown once
  // would keep the width of the tip before it.
  ImGui::SetNextWindowSize(ImVec2(w, h));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  // ImGui's least window size (32 px) would leave a one-line tip twice as tall as its text.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(255, 255, 225, 255));  // the usual pale yellow
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoMove;
  ImGui::Begin(id, nullptr, flags);
  ImGui::TextUnformatted(text.c_str());
  const ImVec2 a = ImGui::GetWindowPos(), b(a.x + ImGui::GetWindowSize().x, a.y + ImGui::GetWindowSize().y);
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
  return Rect{int(a.x), int(a.y), int(b.x), int(b.y)};
}

// The first row below both the pointer's picture at the anchor and the rectangle it points into.
int rowBelow(const Point& anchor, const Rect& over) {
  return std::max(over.bottom + 2, anchor.y + cursorReachBelowHotSpot() + 1);
}

// The tip sits at its anchor's column (the cursor when it entered the rectangle) below the
// pointer's picture, as a desktop's does, and below the button too, so it covers neither the spot
// the pointer shows nor the button's caption; above the button when there is no room below; in
// the menu's text; kept inside the window.
void drawToolTip(float width, float height, int strip) {
  OverlayState& s = overlay();
  const int below = rowBelow(s.tipAnchor, s.tipRect) + strip;
  s.tipDrawnRect = drawTipBox("##tooltip", s.tipText, float(s.tipAnchor.x), float(below),
                              float(std::min(s.tipRect.top, s.tipAnchor.y) + strip), width, height);
  s.tipDrawn = true;
}

// The bar item under the pointer that carries a tool tip, while no menu is open; null otherwise.
const MenuItem* hotBarItemWithTip() {
  const OverlayState& s = overlay();
  if (isOpen() || s.hotBar < 0 || s.hotBar >= int(s.bar.rows.size())) return nullptr;
  const Menu* m = menuOf(0);
  if (!m || s.hotBar >= int(m->items.size())) return nullptr;
  const MenuItem& item = m->items[size_t(s.hotBar)];
  return item.toolTip.empty() ? nullptr : &item;
}

void drawOverlay(WindowHandle window) {
  OverlayState& s = overlay();
  if (window != s.window || s.attachFailed) return;
  bool floating = false;
  const int bar = barHeight(s, floating);
  if (bar <= 0) {
    s.bar.placed = false;
    s.hotBar = -1;
    if (barTakesPart()) s.path.clear();
  }
  const bool tip = s.tipShown && !s.tipText.empty();
  s.drawn.clear();
  s.tipDrawn = false;
  if (bar <= 0 && !tip && !s.systemMenuRequested && !isOpen()) return;
  KeepGlContext keep;
  if (!s.host) {
    // The bar draws with the frame's own context: a second one would cost its memory, its start
    // and a switch and a flush in every frame.
    s.host = attachUi(window, 12.0f, false);
    if (!s.host) {
      s.attachFailed = true;
      return;
    }
    setUiEventClaim(s.host, &claimEvent);
  }
  if (s.systemMenuRequested) {
    s.systemMenuRequested = false;
    updateStandardItems(s.systemMenu, window);
    Level menu;
    menu.menu = kSystemMenuIndex;
    menu.highlight = s.systemMenuByKey ? firstSelectable(kSystemMenuIndex, 0, 1) : -1;
    s.path.assign(1, menu);
  }
  const Rect client = getClientRect(window);
  const int strip = menuStripHeight(window);
  const int surfaceW = client.width(), surfaceH = client.height() + strip;
  renderUiOverlay(s.host, [&] {
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    if (bar > 0) {
      placeBar(surfaceW, bar);
      drawBar(draw);
    }
    drawMenus(draw, surfaceW, surfaceH);
    if (tip) drawToolTip(float(surfaceW), float(surfaceH), strip);
    if (const MenuItem* item = bar > 0 ? hotBarItemWithTip() : nullptr) {
      // Below the item and below the pointer's picture, where the pointer entered it.
      const Rect& r = s.bar.rows[size_t(s.hotBar)];
      const int below = rowBelow(s.hotBarEntry, r);
      drawTipBox("##bartip", item->toolTip, float(s.hotBarEntry.x), float(below), float(r.top), float(surfaceW),
                 float(surfaceH));
    }
  });
  // The tip's size settles over the next frame.
  if (uiNeedsRedraw(s.host)) invalidateWindow(window, false);
}

}  // namespace

void attachMenuStrip(WindowHandle window, const Menu* menus, int count, WindowHandle floating) {
  OverlayState& s = bindOverlay(window);
  s.floating = floating;
  setWindowDrawnOverOwner(floating, true);
  s.menus = menus;
  s.count = count;
  // A rebuilt menu may have other items: what was open closes.
  if (barTakesPart()) s.path.clear();
}

void detachMenuStrip() { resetOverlay(); }

UiHost* menuStripHost() { return overlay().host; }
bool menuStripOpen() { return isOpen() && !(barTakesPart() && overlay().path.size() == 1); }

int menuStripHighlight(int menu) {
  for (const Level& level : overlay().path)
    if (level.menu == menu) return level.highlight;
  return -1;
}

bool menuStripItemRect(int menu, int position, Rect& out) {
  auto it = overlay().drawn.find({menu, position});
  if (it == overlay().drawn.end()) return false;
  out = it->second;
  return true;
}

Menu& getSystemMenu(WindowHandle window) { return bindOverlay(window).systemMenu; }

void openSystemMenu(WindowHandle window) {
  if (!isWindow(window)) return;
  OverlayState& s = bindOverlay(window);
  s.systemMenuRequested = true;
  s.systemMenuByKey = true;
  s.systemMenuAt = Point{2, menuStripHeight(window) + 2};
  invalidateWindow(window, false);
}

bool systemMenuItemRect(int position, Rect& out) { return menuStripItemRect(kSystemMenuIndex, position, out); }

void showToolTip(WindowHandle window, const Rect& clientRect, const std::string& sjisText) {
  if (!isWindow(window)) return;
  OverlayState& s = bindOverlay(window);
  s.tipShown = true;
  s.tipRect = clientRect;
  s.tipText = sjisText;
  const Point cursor = screenToClient(window, getCursorPos());
  const bool inside = cursor.x >= clientRect.left && cursor.x < clientRect.right && cursor.y >= clientRect.top &&
                      cursor.y < clientRect.bottom;
  s.tipAnchor = inside ? cursor : Point{clientRect.left, clientRect.bottom - 20};
  invalidateWindow(window, false);
}

void hideToolTip(WindowHandle window) {
  OverlayState& s = overlay();
  if (s.window != window || !s.tipShown) return;
  s.tipShown = false;
  if (isWindow(window)) invalidateWindow(window, false);
}

bool toolTipRect(Rect& out) {
  if (!overlay().tipDrawn) return false;
  out = overlay().tipDrawnRect;
  return true;
}

}  // namespace platform
