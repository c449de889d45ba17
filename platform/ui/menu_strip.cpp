// The menu bar drawn with ImGui in a window's menu strip, over the frame the GL device presents.
#include "platform/ui/menu_strip.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <map>
#include <utility>
#include <string>

#include "platform/os/text_encoding.h"
#include "platform/ui/ui_host.h"
#include "platform/window/message_pump.h"
#include "platform/window/window_sdl.h"

namespace platform {
namespace {

struct StripState {
  WindowHandle window = nullptr;
  WindowHandle floating = nullptr;
  const Menu* menus = nullptr;
  int count = 0;
  UiHost* host = nullptr;
  bool attachFailed = false;  // reported once; the game runs on without its bar
  bool open = false;          // a drop-down was open in the last frame drawn
  bool claimed[3] = {};       // a button pressed on an open menu: its release is the menu's too
  std::map<std::pair<int, int>, Rect> drawn;  // (menu, position) -> rectangle in the last frame
};

StripState& strip() {
  static StripState s;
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

// Height of the bar on the window's surface: its strip, else the floating bar while it is shown.
int barHeight(const StripState& s, bool& floating) {
  const int strip = menuStripHeight(s.window);
  floating = strip == 0 && isWindowVisible(s.floating);
  return floating ? getSystemMetric(SM_CYMENU) : strip;
}

int buttonIndex(uint8_t button) {
  return button == SDL_BUTTON_LEFT ? 0 : (button == SDL_BUTTON_RIGHT ? 1 : (button == SDL_BUTTON_MIDDLE ? 2 : -1));
}

// Mouse input on an open drop-down or on the floating bar is the menu's, not the game's (the
// fixed strip is not client area, the window layer keeps it from the game already); any mouse
// input on the bar or an open menu asks for a frame, so the menu answers while the game idles.
bool claimEvent(const SDL_Event& e) {
  StripState& s = strip();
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
  return sjisToUtf8(item.text) + "##" + std::to_string(menu) + "." + std::to_string(position);
}

void postCommand(int id) { postMessage(strip().window, WM_COMMAND, static_cast<uintptr_t>(id & 0xFFFF), 0); }

void noteDrawn(int menu, int position) {
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  strip().drawn[{menu, position}] = Rect{int(a.x), int(a.y), int(b.x), int(b.y)};
}

void drawMenuItems(int menu, int depth) {
  const StripState& s = strip();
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
      if (ImGui::MenuItem(labelOf(item, menu, i).c_str(), nullptr, item.checked, item.enabled)) postCommand(item.id);
      noteDrawn(menu, i);
    }
  }
}

void drawBar(float width, float height) {
  StripState& s = strip();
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
        if (ImGui::MenuItem(label.c_str(), nullptr, item.checked, item.enabled)) postCommand(item.id);
        noteDrawn(0, i);
      }
    }
    ImGui::EndMenuBar();
  }
  ImGui::End();
  ImGui::PopStyleVar();
  s.open = ImGui::IsPopupOpen(nullptr, ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

void drawStrip(WindowHandle window) {
  StripState& s = strip();
  if (window != s.window || !s.menus || s.count <= 0 || s.attachFailed) return;
  bool floating = false;
  const int height = barHeight(s, floating);
  if (height <= 0) {
    s.open = false;
    return;
  }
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
  s.drawn.clear();
  renderUiOverlay(s.host, [&] { drawBar(static_cast<float>(client.width()), static_cast<float>(height)); });
  // Hover and click states settle over the next frames.
  if (uiNeedsRedraw(s.host)) invalidateWindow(window, false);
}

}  // namespace

void attachMenuStrip(WindowHandle window, const Menu* menus, int count, WindowHandle floating) {
  StripState& s = strip();
  if (s.window != window) detachMenuStrip();
  s.window = window;
  s.floating = floating;
  setWindowDrawnOverOwner(floating, true);
  s.menus = menus;
  s.count = count;
  setFrameOverlay(&drawStrip);
}

void detachMenuStrip() {
  StripState& s = strip();
  if (s.host) {
    KeepGlContext keep;
    detachUi(s.host);
  }
  s = StripState{};
  setFrameOverlay(nullptr);
}

UiHost* menuStripHost() { return strip().host; }
bool menuStripOpen() { return strip().open; }

bool menuStripItemRect(int menu, int position, Rect& out) {
  auto it = strip().drawn.find({menu, position});
  if (it == strip().drawn.end()) return false;
  out = it->second;
  return true;
}

}  // namespace platform
