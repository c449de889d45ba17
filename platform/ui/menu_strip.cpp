// The ImGui overlay of one window, drawn over the frame the GL device presents: the menu bar in the
// window's menu strip (or floating over the picture), the window menu and the tool tip.
#include "platform/ui/menu_strip.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "platform/os/text_encoding.h"
#include "platform/ui/ui_glyphs.h"
#include "platform/ui/ui_host.h"
#include "platform/window/cursor.h"
#include "platform/window/message_pump.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_sdl.h"

namespace platform {
namespace {

constexpr int kSystemMenuIndex = -1;  // the window menu's number in item labels and rectangles

struct OverlayState {
  WindowHandle window = nullptr;
  // The bar.
  WindowHandle floating = nullptr;
  const Menu* menus = nullptr;
  int count = 0;
  UiHost* host = nullptr;
  bool attachFailed = false;  // reported once; the game runs on without its overlay
  bool open = false;          // a drop-down or the window menu was open in the last frame drawn
  bool claimed[3] = {};       // a button pressed on an open menu: its release is the menu's too
  std::map<std::pair<int, int>, Rect> drawn;  // (menu, position) -> rectangle in the last frame
  // The window menu.
  Menu systemMenu;
  bool systemMenuRequested = false;
  ImVec2 systemMenuAt;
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

// Restores the GL context that was current when it was made (the device's, when drawing a frame).
class KeepGlContext {
 public:
  KeepGlContext() : window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext()) {}
  ~KeepGlContext() {
    if (context_) SDL_GL_MakeCurrent(window_, context_);
  }
  KeepGlContext(const KeepGlContext&) = delete;
  KeepGlContext& operator=(const KeepGlContext&) = delete;

 private:
  SDL_Window* window_;
  SDL_GLContext context_;
};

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

void drawOverlay(WindowHandle window);

void resetOverlay() {
  OverlayState& s = overlay();
  if (s.host) {
    KeepGlContext keep;
    detachUi(s.host);
  }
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
  setFrameOverlay(&drawOverlay);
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

int buttonIndex(uint8_t button) {
  return button == SDL_BUTTON_LEFT ? 0 : (button == SDL_BUTTON_RIGHT ? 1 : (button == SDL_BUTTON_MIDDLE ? 2 : -1));
}

// Mouse input on an open menu or on the floating bar is the menu's, not the game's (the fixed
// strip is not client area, the window layer keeps it from the game already), and so are keys while
// a menu is open; input on the bar or an open menu asks for a frame, so the menu answers while the
// game idles.
bool claimEvent(const SDL_Event& e) {
  OverlayState& s = overlay();
  if (!isWindow(s.window)) return false;
  bool floating = false;
  const int bar = barHeight(s, floating);
  int y = 0;
  bool claim = false;
  switch (e.type) {
    case SDL_MOUSEMOTION:
      y = e.motion.y;
      claim = s.open || (floating && y < bar);
      break;
    case SDL_MOUSEWHEEL:
      y = bar;
      claim = s.open;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      y = bar;
      claim = s.open;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      y = e.button.y;
      const int i = buttonIndex(e.button.button);
      const bool mine = s.open || (floating && y < bar);
      if (i < 0) return mine;
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        s.claimed[i] = mine;
        claim = mine;
      } else {
        claim = s.claimed[i];
        s.claimed[i] = false;
      }
      break;
    }
    default:
      return false;
  }
  if (claim || y < bar) invalidateWindow(s.window, false);
  return claim;
}

std::string labelOf(const MenuItem& item, int menu, int position) {
  return uiText(item.text) + "##" + std::to_string(menu) + "." + std::to_string(position);
}

void post(uint32_t message, int id) {
  postMessage(overlay().window, message, static_cast<uintptr_t>(id & 0xFFFF), 0);
}

void noteDrawn(int menu, int position) {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  overlay().drawn[{menu, position}] = Rect{int(a.x), int(a.y), int(b.x), int(b.y)};
}

void drawMenuItems(int menu, int depth) {
  const OverlayState& s = overlay();
  if (menu < 0 || menu >= s.count || depth > s.count) return;  // a loop of submenus ends here
  const std::vector<MenuItem>& items = s.menus[menu].items;
  for (int i = 0; i < int(items.size()); ++i) {
    const MenuItem& item = items[i];
    if (item.separator) {
      ImGui::Separator();
    } else if (item.submenu >= 0) {
      const bool open = ImGui::BeginMenu(labelOf(item, menu, i).c_str(), item.enabled);
      noteDrawn(menu, i);
      if (open) {
        drawMenuItems(item.submenu, depth + 1);
        ImGui::EndMenu();
      }
    } else {
      if (ImGui::MenuItem(labelOf(item, menu, i).c_str(), nullptr, item.checked, item.enabled)) post(WM_COMMAND, item.id);
      noteDrawn(menu, i);
    }
  }
}

void drawBar(float width, float height) {
  OverlayState& s = overlay();
  // Drop-downs are ordinary windows: some room around their items.
  ImGui::GetStyle().WindowPadding = ImVec2(4, 4);
  const float font = ImGui::GetFontSize();
  // The bar is exactly the strip's height: the frame padding centres the text in it (the bar's
  // height is taken from it when the window begins, its items' places while they are laid out).
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, std::max(0.0f, (height - font) / 2)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollWithMouse |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_MenuBar;
  ImGui::Begin("##menustrip", nullptr, flags);
  ImGui::PopStyleVar(3);  // the drop-downs keep the usual window style
  if (ImGui::BeginMenuBar()) {
    const std::vector<MenuItem>& bar = s.menus[0].items;
    for (int i = 0; i < int(bar.size()); ++i) {
      const MenuItem& item = bar[i];
      const std::string label = labelOf(item, 0, i);
      if (item.rightJustify) {
        const float w = ImGui::CalcTextSize(label.c_str(), nullptr, true).x + ImGui::GetStyle().ItemSpacing.x * 2;
        ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), width - w));
      }
      if (item.submenu >= 0) {
        const bool open = ImGui::BeginMenu(label.c_str(), item.enabled);
        noteDrawn(0, i);
        if (open) {
          drawMenuItems(item.submenu, 1);
          ImGui::EndMenu();
        }
      } else if (!item.separator) {
        if (ImGui::MenuItem(label.c_str(), nullptr, item.checked, item.enabled)) post(WM_COMMAND, item.id);
        noteDrawn(0, i);
      }
    }
    ImGui::EndMenuBar();
  }
  // A right click on the bar opens the window menu there, as on a caption.
  if (ImGui::IsWindowHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) {
    s.systemMenuRequested = true;
    s.systemMenuAt = ImGui::GetIO().MousePos;
  }
  ImGui::End();
  ImGui::PopStyleVar();
}

void drawSystemMenu() {
  OverlayState& s = overlay();
  if (s.systemMenuRequested) {
    s.systemMenuRequested = false;
    ImGui::OpenPopup("##windowmenu");
    ImGui::SetNextWindowPos(s.systemMenuAt);
  }
  ImGui::GetStyle().WindowPadding = ImVec2(4, 4);
  if (!ImGui::BeginPopup("##windowmenu")) return;
  const std::vector<MenuItem>& items = s.systemMenu.items;
  for (int i = 0; i < int(items.size()); ++i) {
    const MenuItem& item = items[i];
    if (item.separator) {
      ImGui::Separator();
      continue;
    }
    if (ImGui::MenuItem(labelOf(item, kSystemMenuIndex, i).c_str(), nullptr, item.checked, item.enabled))
      post(WM_SYSCOMMAND, item.id);
    noteDrawn(kSystemMenuIndex, i);
  }
  ImGui::EndPopup();
}

// The tip sits below its anchor (the cursor when it entered the rectangle), kept inside the window.
void drawToolTip(float width, float height, int strip) {
  OverlayState& s = overlay();
  const std::string text = uiText(s.tipText);
  const ImVec2 padding(4, 2);
  const ImVec2 size = ImGui::CalcTextSize(text.c_str());
  const float w = size.x + padding.x * 2 + 2, h = size.y + padding.y * 2 + 2;
  float x = static_cast<float>(s.tipAnchor.x), y = static_cast<float>(s.tipAnchor.y + strip + 20);
  if (x + w > width) x = width - w;
  if (y + h > height) y = static_cast<float>(s.tipAnchor.y + strip) - h - 4;
  ImGui::SetNextWindowPos(ImVec2(std::max(0.0f, x), std::max(0.0f, y)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(255, 255, 225, 255));  // the usual pale yellow
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                 ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoMove;
  ImGui::Begin("##tooltip", nullptr, flags);
  ImGui::TextUnformatted(text.c_str());
  const ImVec2 a = ImGui::GetWindowPos(), b(a.x + ImGui::GetWindowSize().x, a.y + ImGui::GetWindowSize().y);
  s.tipDrawnRect = Rect{int(a.x), int(a.y), int(b.x), int(b.y)};
  s.tipDrawn = true;
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
}

void drawOverlay(WindowHandle window) {
  OverlayState& s = overlay();
  if (window != s.window || s.attachFailed) return;
  bool floating = false;
  const int bar = barHeight(s, floating);
  const bool tip = s.tipShown && !s.tipText.empty();
  s.drawn.clear();
  s.tipDrawn = false;
  if (bar <= 0 && !tip && !s.systemMenuRequested && !s.open) return;
  KeepGlContext keep;
  if (!s.host) {
    s.host = attachUi(window, 12.0f);
    if (!s.host) {
      s.attachFailed = true;
      return;
    }
    setUiEventClaim(s.host, &claimEvent);
  }
  const Rect client = getClientRect(window);
  const int strip = menuStripHeight(window);
  const float width = static_cast<float>(client.width());
  const float height = static_cast<float>(client.height() + strip);
  renderUiOverlay(s.host, [&] {
    if (bar > 0) drawBar(width, static_cast<float>(bar));
    drawSystemMenu();
    if (tip) drawToolTip(width, height, strip);
    s.open = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  });
  // Hover and click states settle over the next frames.
  if (uiNeedsRedraw(s.host) || s.systemMenuRequested) invalidateWindow(window, false);
}

}  // namespace

void attachMenuStrip(WindowHandle window, const Menu* menus, int count, WindowHandle floating) {
  OverlayState& s = bindOverlay(window);
  s.floating = floating;
  setWindowDrawnOverOwner(floating, true);
  s.menus = menus;
  s.count = count;
}

void detachMenuStrip() { resetOverlay(); }

UiHost* menuStripHost() { return overlay().host; }
bool menuStripOpen() { return overlay().open; }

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
  s.systemMenuAt = ImVec2(2.0f, static_cast<float>(menuStripHeight(window) + 2));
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
