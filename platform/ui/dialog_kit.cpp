// The dialog control kit: records and their bindings, the controls of each dialog window, and the
// ImGui drawing that turns the user's clicks into the notifications the dialog's procedure routes.
#include "platform/ui/dialog_kit.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "platform/os/text_encoding.h"
#include "platform/ui/ui_glyphs.h"
#include "platform/ui/ui_host.h"
#include "platform/window/message_pump.h"

std::unordered_map<ControlWindow, PushButton*> g_mapPushButton;
std::unordered_map<ControlWindow, CheckBox*> g_mapCheckBox;
std::unordered_map<ControlWindow, RadioButton*> g_mapRadioButton;
std::unordered_map<ControlWindow, ComboBox*> g_mapComboBox;
std::unordered_map<ControlWindow, Trackbar*> g_mapTrackbar;
ThemeLoader g_themeLoader, g_themeMenuBar;

void initThemeLoader(ThemeLoader& loader) { loader = ThemeLoader(); }
int loadThemeLibrary(ThemeLoader& loader) {
  initThemeLoader(loader);
  return 0;
}

namespace {

using platform::WindowHandle;

// A key the dialog takes for itself, as the dialog manager of a desktop does.
struct KitKey {
  SDL_Keycode key = 0;
  bool shift = false, ctrl = false, alt = false;
};

struct KitDialog {
  platform::UiHost* host = nullptr;
  std::vector<std::unique_ptr<KitControl>> controls;
  int nextId = 1000;
  ControlWindow focus = nullptr;          // the control the keys work at
  ControlWindow defaultButton = nullptr;  // pressed by Enter while no push button has the focus
  bool focusShown = false;                // the focus is drawn once the keyboard was used
  // A combo box's open list has the keyboard: the arrows move its lit entry, Enter picks that one,
  // Esc closes only the list. It stays open until a key or a click closes it, drawn or not.
  ControlWindow openList = nullptr;
  int listHot = -1;                        // the lit entry of the open list
  bool scrollToHot = false;                // the lit entry is to be scrolled into view
  ControlWindow listToOpen = nullptr;      // opened by a key: shown open from the next frame
  ControlWindow listToClose = nullptr;     // closed by a key: shown closed from the next frame
  bool listSeenOpen = false;               // a frame being drawn shows a list open
  std::vector<KitKey> keys;               // taken from the window's events, worked at the next pass
  // A control's action runs inside the dialog's frame and may close the dialog meanwhile (a box of its
  // own, the window taken away while the box is up): the close waits for the frame's end.
  int framesDrawing = 0;
  bool closeAfterFrame = false;
};

std::map<WindowHandle, KitDialog>& dialogs() {
  static std::map<WindowHandle, KitDialog> d;
  return d;
}

// Creates a control in its dialog; null (reported with the kit's text) when the dialog is unknown.
ControlWindow addControl(WindowHandle dialog, ControlWindow parent, ControlKind kind, const char* text, int x, int y,
                         int width, int height, uint32_t style, const char* errorText) {
  auto it = dialogs().find(dialog);
  if (it == dialogs().end() || !platform::isWindow(dialog)) {
    if (errorText) platform::reportWindowError(errorText);
    return nullptr;
  }
  auto control = std::make_unique<KitControl>();
  control->kind = kind;
  control->id = it->second.nextId++;
  control->text = text ? text : "";
  control->x = x;
  control->y = y;
  control->width = width;
  control->height = height;
  control->parent = parent;
  control->dialog = dialog;
  control->style = style;
  ControlWindow handle = control.get();
  it->second.controls.push_back(std::move(control));
  platform::requestUiRedraw(it->second.host);
  return handle;
}

KitDialog* dialogOf(ControlWindow control) {
  if (!control) return nullptr;
  auto it = dialogs().find(control->dialog);
  return it == dialogs().end() ? nullptr : &it->second;
}

// A control the user works (by mouse or key) has the keyboard focus afterwards, as on a desktop.
void takeFocus(ControlWindow control) {
  if (KitDialog* d = dialogOf(control)) d->focus = control;
}

// Height of a tab control's row of tabs.
constexpr int kTabHeight = 20;

int textWidth(const char* text) { return 6 * int(std::strlen(text ? text : "")) + 18; }

void forgetControl(ControlWindow control) {
  for (auto& [window, d] : dialogs()) {
    if (d.focus == control) d.focus = nullptr;
    if (d.defaultButton == control) d.defaultButton = nullptr;
  }
  g_mapPushButton.erase(control);
  g_mapCheckBox.erase(control);
  g_mapRadioButton.erase(control);
  g_mapComboBox.erase(control);
  g_mapTrackbar.erase(control);
}

void notify(ControlWindow control, uint32_t message, int code) {
  uintptr_t wParam = message == WM_COMMAND ? (uintptr_t(code & 0xFFFF) << 16) | uintptr_t(control->id & 0xFFFF) : 0;
  platform::sendMessage(control->dialog, message, wParam, reinterpret_cast<intptr_t>(control));
  if (KitDialog* d = dialogOf(control)) platform::requestUiRedraw(d->host);
}

// The radio buttons of the same group: siblings from the last WS_GROUP at or before it to the next.
std::vector<ControlWindow> radioGroupOf(ControlWindow control) {
  std::vector<ControlWindow> group;
  KitDialog* d = dialogOf(control);
  if (!d) return group;
  bool inGroup = false;
  for (auto& c : d->controls) {
    if (c->kind != ControlKind::RadioButton || c->parent != control->parent) continue;
    if (c->style & WS_GROUP) {
      if (inGroup && std::find(group.begin(), group.end(), control) != group.end()) break;
      group.clear();
      inGroup = true;
    }
    group.push_back(c.get());
  }
  if (std::find(group.begin(), group.end(), control) == group.end()) group.assign(1, control);
  return group;
}

ImVec2 absolutePos(ControlWindow c) {
  ImVec2 p(float(c->x), float(c->y));
  for (ControlWindow parent = c->parent; parent; parent = parent->parent) {
    p.x += float(parent->x);
    p.y += float(parent->y);
  }
  return p;
}

void showHelp(ControlWindow control) {
  ControlWindow help = nullptr;
  const char* text = nullptr;
  if (auto it = g_mapPushButton.find(control); it != g_mapPushButton.end()) {
    help = it->second->hHelp;
    text = it->second->help;
  } else if (auto c = g_mapCheckBox.find(control); c != g_mapCheckBox.end()) {
    help = c->second->hHelp;
    text = c->second->help;
  } else if (auto r = g_mapRadioButton.find(control); r != g_mapRadioButton.end()) {
    help = r->second->hHelp;
    text = r->second->help;
  } else if (auto b = g_mapComboBox.find(control); b != g_mapComboBox.end()) {
    help = b->second->hHelp;
    text = b->second->help;
  } else if (auto t = g_mapTrackbar.find(control); t != g_mapTrackbar.end()) {
    help = t->second->hHelp;
    text = t->second->help;
  }
  if (help && text && help->text != text) setControlText(help, text);
}

void drawTabControl(ControlWindow c, const ImVec2& pos) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetWindowPos();
  draw->AddRect(ImVec2(origin.x + pos.x, origin.y + pos.y + kTabHeight),
                ImVec2(origin.x + pos.x + float(c->width), origin.y + pos.y + float(c->height)),
                ImGui::GetColorU32(ImGuiCol_Border));
  float x = pos.x;
  for (int i = 0; i < int(c->items.size()); ++i) {
    const std::string caption = platform::uiText(c->items[size_t(i)]);
    const float width = ImGui::CalcTextSize(caption.c_str()).x + 16;
    ImGui::SetCursorPos(ImVec2(x, pos.y));
    if (ImGui::Selectable((caption + "##tab" + std::to_string(c->id) + "." + std::to_string(i)).c_str(),
                          i == c->selection, 0, ImVec2(width - 8, kTabHeight - 4)))
      userSelectTab(c, i);
    draw->AddRect(ImVec2(origin.x + x - 2, origin.y + pos.y - 2), ImVec2(origin.x + x + width - 6, origin.y + pos.y + kTabHeight),
                  ImGui::GetColorU32(ImGuiCol_Border));
    x += width;
  }
}

void drawTrackbarTicks(ControlWindow c, const ImVec2& pos) {
  const int span = c->rangeMax - c->rangeMin;
  if (c->tickEvery <= 0 || span <= 0 || span / c->tickEvery > 200) return;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetWindowPos();
  const float grab = ImGui::GetStyle().GrabMinSize;
  const float left = origin.x + pos.x + grab / 2, usable = float(c->width) - grab;
  const float y = origin.y + pos.y + float(c->height);
  for (int p = 0; p <= span; p += c->tickEvery) {
    const float x = left + usable * float(p) / float(span);
    draw->AddLine(ImVec2(x, y), ImVec2(x, y + 3), ImGui::GetColorU32(ImGuiCol_Border));
  }
}

// Whether a push button is shown as the one Enter presses: the dialog's default button while no
// other push button has the focus, or the push button that has it.
bool isDefaultShown(ControlWindow c) {
  KitDialog* d = dialogOf(c);
  if (!d || !c->enabled) return false;
  const bool focusIsButton = d->focus && d->focus->kind == ControlKind::PushButton;
  return focusIsButton ? d->focus == c : d->defaultButton == c;
}

// The dotted frame around the control that has the keyboard focus.
void drawFocusFrame(ControlWindow c, const ImVec2& pos) {
  const ImVec2 origin = ImGui::GetWindowPos();
  float height = float(c->height);
  if (c->kind == ControlKind::TabControl) height = float(std::min(c->height, kTabHeight));
  else if (c->kind == ControlKind::CheckBox || c->kind == ControlKind::RadioButton)
    height = std::max(height, ImGui::GetFrameHeight());
  // Inside a push button (clear of its frame), around the other controls; a trackbar's value label
  // starts right at its right edge, so its frame keeps within the bar's width.
  const float grow = c->kind == ControlKind::PushButton ? -3.0f : 2.0f;
  const float growX = c->kind == ControlKind::Trackbar ? 0.0f : grow;
  const float left = origin.x + pos.x - growX, top = origin.y + pos.y - grow;
  const float right = origin.x + pos.x + float(c->width) + growX, bottom = origin.y + pos.y + height + grow;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImU32 ink = IM_COL32(0, 0, 0, 255);
  for (float x = left; x < right; x += 2) {
    draw->AddRectFilled(ImVec2(x, top), ImVec2(x + 1, top + 1), ink);
    draw->AddRectFilled(ImVec2(x, bottom - 1), ImVec2(x + 1, bottom), ink);
  }
  for (float y = top; y < bottom; y += 2) {
    draw->AddRectFilled(ImVec2(left, y), ImVec2(left + 1, y + 1), ink);
    draw->AddRectFilled(ImVec2(right - 1, y), ImVec2(right, y + 1), ink);
  }
}

// The keys work in an opened list from its selected entry on.
void lightListFromSelection(KitDialog& d, ControlWindow c) {
  d.openList = c;
  d.listHot = c->selection;
  d.scrollToHot = true;
}

// A list opened by a click: the combo box has the focus too, as a desktop's has.
void noteListOpen(KitDialog& d, ControlWindow c) {
  d.listSeenOpen = true;
  if (d.openList == c) return;
  lightListFromSelection(d, c);
  takeFocus(c);
}

void drawComboBox(ControlWindow c) {
  KitDialog* d = dialogOf(c);
  if (!d) return;
  const std::string id = "##" + std::to_string(c->id);
  if (d->listToOpen == c) {
    // The id ImGui gives a combo box's list: the box's own id, then "##ComboPopup".
    ImGui::PushID(id.c_str());
    ImGui::OpenPopup("##ComboPopup");
    ImGui::PopID();
    d->listToOpen = nullptr;
  }
  ImGui::SetNextItemWidth(float(c->width));
  const std::string shown =
      c->selection >= 0 && c->selection < int(c->items.size()) ? platform::uiText(c->items[c->selection]) : "";
  // The list opens with room around its entries (the kit's windows have no padding): each entry
  // is whole and easy to hit.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 4));
  const bool open = ImGui::BeginCombo(id.c_str(), shown.c_str());
  ImGui::PopStyleVar();
  if (!open) return;
  if (d->listToClose == c) {
    d->listToClose = nullptr;
    ImGui::CloseCurrentPopup();
  } else {
    noteListOpen(*d, c);
  }
  const bool mouseMoved = ImGui::GetIO().MouseDelta.x != 0 || ImGui::GetIO().MouseDelta.y != 0;
  for (int i = 0; i < int(c->items.size()); ++i) {
    const bool lit = d->openList == c ? i == d->listHot : i == c->selection;
    if (ImGui::Selectable((platform::uiText(c->items[size_t(i)]) + "##" + std::to_string(i)).c_str(), lit)) {
      if (d->openList == c) d->openList = nullptr;
      userSelectItem(c, i);
      d = dialogOf(c);  // the change may have rebuilt the dialog's controls
      if (!d) break;
      continue;
    }
    // The pointer lights the entry under it, and the keys go on from there.
    if (mouseMoved && ImGui::IsItemHovered()) d->listHot = i;
    if (lit && d->openList == c && d->scrollToHot) {
      // Into view at the nearer edge, as a list scrolls under the arrow keys: whole rows show.
      const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
      if (ImGui::GetItemRectMin().y < clip.Min.y) ImGui::SetScrollHereY(0.0f);
      else if (ImGui::GetItemRectMax().y > clip.Max.y) ImGui::SetScrollHereY(1.0f);
      d->scrollToHot = false;
    }
  }
  ImGui::EndCombo();
}

void drawControl(ControlWindow c) {
  if (!isControlShown(c)) return;
  const ImVec2 pos = absolutePos(c);
  const std::string label = platform::uiText(c->text) + "##" + std::to_string(c->id);
  ImGui::SetCursorPos(pos);
  ImGui::BeginDisabled(!c->enabled);
  switch (c->kind) {
    case ControlKind::GroupBox: {
      ImDrawList* draw = ImGui::GetWindowDrawList();
      const ImVec2 origin = ImGui::GetWindowPos();
      const ImVec2 a(origin.x + pos.x, origin.y + pos.y + 6);
      const ImVec2 b(origin.x + pos.x + float(c->width), origin.y + pos.y + float(c->height));
      draw->AddRect(a, b, ImGui::GetColorU32(ImGuiCol_Border));
      const std::string caption = platform::uiText(c->text);
      const ImVec2 size = ImGui::CalcTextSize(caption.c_str());
      const ImVec2 t(a.x + 8, origin.y + pos.y);
      draw->AddRectFilled(ImVec2(t.x - 2, t.y), ImVec2(t.x + size.x + 2, t.y + size.y),
                          ImGui::GetColorU32(ImGuiCol_WindowBg));
      draw->AddText(t, ImGui::GetColorU32(ImGuiCol_Text), caption.c_str());
      break;
    }
    case ControlKind::PushButton:
      if (ImGui::Button(label.c_str(), ImVec2(float(c->width), float(c->height)))) userClickControl(c);
      if (isDefaultShown(c)) {
        // The button Enter presses wears a frame of the accent colour, as a desktop's does.
        const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        ImGui::GetWindowDrawList()->AddRect(a, b, IM_COL32(0, 120, 215, 255), 0.0f, 0, 2.0f);
      }
      break;
    case ControlKind::CheckBox: {
      bool on = c->checked;
      if (c->style & BS_LEFTTEXT) {
        ImGui::TextUnformatted(platform::uiText(c->text).c_str());
        ImGui::SameLine();
        if (ImGui::Checkbox(("##" + std::to_string(c->id)).c_str(), &on)) userClickControl(c);
      } else if (ImGui::Checkbox(label.c_str(), &on)) {
        userClickControl(c);
      }
      break;
    }
    case ControlKind::RadioButton:
      if (ImGui::RadioButton(label.c_str(), c->checked)) userClickControl(c);
      // A disabled choice that is still the chosen one shows its mark whole: the user must see
      // what is chosen (and so that another one can be picked).
      if (!c->enabled && c->checked) {
        const ImVec2 a = ImGui::GetItemRectMin();
        const float box = ImGui::GetFrameHeight();
        ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(a.x + box / 2, a.y + box / 2), box / 4.5f,
                                                    ImGui::GetColorU32(ImGuiCol_CheckMark, 1.0f / ImGui::GetStyle().Alpha));
      }
      break;
    case ControlKind::ComboBox:
      drawComboBox(c);
      break;
    case ControlKind::Trackbar: {
      ImGui::SetNextItemWidth(float(c->width));
      int position = c->position;
      // The value is the owner's to show (a label beside the bar), not the raw position.
      // No text entry: a trackbar takes its value from the mouse and the arrow keys only.
      if (ImGui::SliderInt(("##" + std::to_string(c->id)).c_str(), &position, c->rangeMin, c->rangeMax, "",
                           ImGuiSliderFlags_NoInput))
        userMoveTrackbar(c, position);
      drawTrackbarTicks(c, pos);
      break;
    }
    case ControlKind::TabControl:
      drawTabControl(c, pos);
      break;
    case ControlKind::Label:
      ImGui::PushClipRect(ImVec2(ImGui::GetWindowPos().x + pos.x, ImGui::GetWindowPos().y + pos.y),
                          ImVec2(ImGui::GetWindowPos().x + pos.x + float(c->width),
                                 ImGui::GetWindowPos().y + pos.y + float(c->height)),
                          true);
      ImGui::TextUnformatted(platform::uiText(c->text).c_str());
      ImGui::PopClipRect();
      break;
    case ControlKind::Picture:
      if (KitDialog* d = dialogOf(c)) {
        void* texture = platform::uiPicture(d->host, c, c->bitmap.data(), c->width, c->height, c->bitmapVersion);
        if (texture) ImGui::Image(texture, ImVec2(float(c->width), float(c->height)));
      }
      break;
    case ControlKind::ListView: {
      const std::string id = "##" + std::to_string(c->id);
      if (ImGui::BeginTable(id.c_str(), 1,
                            ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY,
                            ImVec2(float(c->width), float(c->height)))) {
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn(platform::uiText(c->column).c_str(), ImGuiTableColumnFlags_WidthFixed,
                                float(c->columnWidth));
        ImGui::TableHeadersRow();
        for (int i = 0; i < int(c->items.size()); ++i) {
          ImGui::TableNextRow();
          ImGui::TableSetColumnIndex(0);
          if (ImGui::Selectable((platform::uiText(c->items[i]) + "##" + std::to_string(i)).c_str(),
                                i == c->selection, ImGuiSelectableFlags_SpanAllColumns))
            userSelectItem(c, i);
        }
        ImGui::EndTable();
      }
      break;
    }
  }
  if (c->kind != ControlKind::GroupBox && c->kind != ControlKind::Label && c->kind != ControlKind::Picture &&
      c->kind != ControlKind::TabControl && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    showHelp(c);
  ImGui::EndDisabled();
  if (KitDialog* d = dialogOf(c); d && d->focusShown && d->focus == c) drawFocusFrame(c, pos);
}

// ---- Keyboard: Tab, the arrows, Space, Enter and Esc as a desktop's dialog manager takes them ----

bool takesFocus(ControlWindow c) {
  switch (c->kind) {
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::ComboBox:
    case ControlKind::Trackbar:
    case ControlKind::TabControl:
    case ControlKind::ListView:
      return c->enabled && isControlShown(c);
    default:
      return false;
  }
}

// Tab stops at one button of a radio group: the chosen one, else the first that takes the focus.
bool isTabStop(ControlWindow c) {
  if (!takesFocus(c)) return false;
  if (c->kind != ControlKind::RadioButton) return true;
  ControlWindow first = nullptr;
  for (ControlWindow r : radioGroupOf(c)) {
    if (!takesFocus(r)) continue;
    if (r->checked) return r == c;
    if (!first) first = r;
  }
  return first == c;
}

// The tab stop after (or before) a control in creation order, wrapping round; from none, the first
// (or the last) one. Null when nothing takes the focus.
ControlWindow nextTabStop(const KitDialog& d, ControlWindow from, bool forward) {
  const int n = int(d.controls.size());
  int at = forward ? n - 1 : 0;
  for (int i = 0; i < n; ++i)
    if (d.controls[size_t(i)].get() == from) at = i;
  for (int step = 1; step <= n; ++step) {
    const int i = ((at + (forward ? step : -step)) % n + n) % n;
    if (isTabStop(d.controls[size_t(i)].get())) return d.controls[size_t(i)].get();
  }
  return nullptr;
}

// The arrows move through a radio group and choose the button they reach.
void stepRadioGroup(ControlWindow c, bool forward) {
  const std::vector<ControlWindow> group = radioGroupOf(c);
  const int n = int(group.size());
  const int at = int(std::find(group.begin(), group.end(), c) - group.begin());
  for (int step = 1; step < n; ++step) {
    ControlWindow r = group[size_t(((at + (forward ? step : -step)) % n + n) % n)];
    if (takesFocus(r)) {
      userClickControl(r);
      return;
    }
  }
}

bool isKitKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_TAB: case SDLK_LEFT: case SDLK_RIGHT: case SDLK_UP: case SDLK_DOWN: case SDLK_SPACE:
    case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_ESCAPE: case SDLK_HOME: case SDLK_END:
    case SDLK_PAGEUP: case SDLK_PAGEDOWN:
      return true;
    default:
      return false;
  }
}

// F4, Alt+Down and Alt+Up open a focused combo box's list and close an open one.
bool isListKey(const KitDialog& d, SDL_Keycode key, bool alt) {
  const bool listFocused = d.openList || (d.focus && d.focus->kind == ControlKind::ComboBox && takesFocus(d.focus));
  return listFocused && (alt ? key == SDLK_DOWN || key == SDLK_UP : key == SDLK_F4);
}

// The dialog's keys are the kit's, not its procedure's; with Alt they stay the window's (Alt+F4),
// but for the keys of a list. The wheel scrolls an open list, and nothing else then.
bool claimKitKey(WindowHandle dialog, const SDL_Event& e) {
  auto it = dialogs().find(dialog);
  if (e.type == SDL_MOUSEWHEEL) return it != dialogs().end() && it->second.openList;
  if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return false;
  const SDL_Keycode key = e.key.keysym.sym;
  const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
  const bool listKey = it != dialogs().end() && isListKey(it->second, key, alt);
  if (!listKey && (alt || !isKitKey(key))) return false;
  if (e.type == SDL_KEYDOWN && it != dialogs().end() && it->second.keys.size() < 64)
    it->second.keys.push_back(
        KitKey{key, (e.key.keysym.mod & KMOD_SHIFT) != 0, (e.key.keysym.mod & KMOD_CTRL) != 0, alt});
  return true;
}

void openListByKey(KitDialog& d, ControlWindow combo) {
  d.listToOpen = combo;
  d.listToClose = nullptr;
  lightListFromSelection(d, combo);
}

void closeListByKey(KitDialog& d) {
  d.listToClose = d.openList;
  d.listToOpen = nullptr;
  d.openList = nullptr;
}

// A key while a list is open: the list's. Enter (and the keys that open a list) pick the lit
// entry, Esc leaves the selection as it was; both close only the list. Tab closes it and moves on.
// True when the key is done with.
bool workListKey(KitDialog& d, const KitKey& k) {
  ControlWindow list = d.openList;
  const int last = int(list->items.size()) - 1;
  const int page = 8;
  int& hot = d.listHot;
  switch (k.key) {
    case SDLK_UP: case SDLK_DOWN: case SDLK_F4:
      if (k.alt || k.key == SDLK_F4) break;
      hot = k.key == SDLK_UP ? std::max(0, hot - 1) : std::min(last, hot + 1);
      d.scrollToHot = true;
      return true;
    case SDLK_HOME: case SDLK_END: case SDLK_PAGEUP: case SDLK_PAGEDOWN:
      if (last < 0) return true;
      if (k.key == SDLK_HOME) hot = 0;
      else if (k.key == SDLK_END) hot = last;
      else hot = std::clamp(hot < 0 ? 0 : hot + (k.key == SDLK_PAGEUP ? -page : page), 0, last);
      d.scrollToHot = true;
      return true;
    case SDLK_ESCAPE:
      closeListByKey(d);
      return true;
    case SDLK_TAB:
      closeListByKey(d);
      return false;
    case SDLK_RETURN: case SDLK_KP_ENTER:
      break;
    default:
      return true;  // the other keys mean nothing to an open list
  }
  const int chosen = hot;
  closeListByKey(d);
  if (chosen >= 0 && chosen <= last && chosen != list->selection) userSelectItem(list, chosen);
  return true;
}

// One key. An action notifies the dialog's procedure, which may close the dialog: nothing of the
// dialog is touched after one.
void workKitKey(WindowHandle dialog, KitDialog& d, const KitKey& k) {
  d.focusShown = true;
  if (d.focus && !takesFocus(d.focus)) d.focus = nextTabStop(d, d.focus, true);
  if (!d.focus) d.focus = nextTabStop(d, nullptr, true);
  ControlWindow f = d.focus;
  const SDL_Keycode key = k.key;
  const bool back = key == SDLK_LEFT || key == SDLK_UP, ahead = key == SDLK_RIGHT || key == SDLK_DOWN;
  platform::requestUiRedraw(d.host);
  if (d.openList && workListKey(d, k)) return;
  if (f && f->kind == ControlKind::ComboBox && (key == SDLK_F4 || k.alt)) {
    openListByKey(d, f);
    return;
  }
  if (k.ctrl && (key == SDLK_TAB || key == SDLK_PAGEUP || key == SDLK_PAGEDOWN)) {
    // Ctrl+Tab and Ctrl+PageDown turn the pages of the dialog's tab control.
    const bool forward = key == SDLK_TAB ? !k.shift : key == SDLK_PAGEDOWN;
    for (auto& c : d.controls)
      if (c->kind == ControlKind::TabControl && takesFocus(c.get()) && !c->items.empty()) {
        const int n = int(c->items.size());
        userSelectTab(c.get(), ((c->selection + (forward ? 1 : -1)) % n + n) % n);
        return;
      }
    return;
  }
  switch (key) {
    case SDLK_ESCAPE:
      platform::postMessage(dialog, WM_CLOSE, 0, 0);
      return;
    case SDLK_TAB:
      d.focus = nextTabStop(d, f, !k.shift);
      return;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (f && f->kind == ControlKind::PushButton) userClickControl(f);
      else if (d.defaultButton && takesFocus(d.defaultButton)) userClickControl(d.defaultButton);
      return;
    default:
      break;
  }
  if (!f) return;
  switch (f->kind) {
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
      if (key == SDLK_SPACE) userClickControl(f);
      else if (back || ahead) d.focus = nextTabStop(d, f, ahead);
      break;
    case ControlKind::RadioButton:
      if (key == SDLK_SPACE) userClickControl(f);
      else if (back || ahead) stepRadioGroup(f, ahead);
      break;
    case ControlKind::ComboBox:
    case ControlKind::ListView: {
      const int last = int(f->items.size()) - 1;
      if (last < 0) break;
      int to = f->selection;
      if (back) to = std::max(0, to - 1);
      else if (ahead) to = std::min(last, to + 1);
      else if (key == SDLK_HOME) to = 0;
      else if (key == SDLK_END) to = last;
      if (to != f->selection) userSelectItem(f, to);
      break;
    }
    case ControlKind::Trackbar: {
      const int page = std::max(1, (f->rangeMax - f->rangeMin) / 5);
      int to = f->position;
      if (back) to -= 1;
      else if (ahead) to += 1;
      else if (key == SDLK_PAGEUP) to -= page;
      else if (key == SDLK_PAGEDOWN) to += page;
      else if (key == SDLK_HOME) to = f->rangeMin;
      else if (key == SDLK_END) to = f->rangeMax;
      to = std::clamp(to, f->rangeMin, f->rangeMax);
      if (to != f->position) userMoveTrackbar(f, to);
      break;
    }
    case ControlKind::TabControl: {
      const int to = f->selection + (back ? -1 : ahead ? 1 : 0);
      if (to != f->selection && to >= 0 && to < int(f->items.size())) userSelectTab(f, to);
      break;
    }
    default:
      break;
  }
}

// Works the keys taken since the last pass, one at a time.
void workKitKeys(WindowHandle dialog) {
  auto it = dialogs().find(dialog);
  if (it == dialogs().end() || it->second.keys.empty()) return;
  std::vector<KitKey> keys;
  keys.swap(it->second.keys);
  for (const KitKey& k : keys) {
    it = dialogs().find(dialog);
    if (it == dialogs().end() || !platform::isWindow(dialog)) return;
    workKitKey(dialog, it->second, k);
  }
}

}  // namespace

WindowHandle openToolWindow(const char* className, platform::WindowProc proc, uint32_t style, int width, int height,
                            const char** failedStep) {
  *failedStep = nullptr;
  if (!platform::registerWindowClass(className, proc)) {
    *failedStep = "RegisterClass";
    return nullptr;
  }
  WindowHandle window = platform::createCentredWindow(className, className, style, width, height);
  if (!window) {
    *failedStep = "CreateWindow";
    return nullptr;
  }
  if (!openKitDialog(window)) {
    platform::destroyWindow(window);
    return nullptr;
  }
  return window;
}

bool openKitDialog(WindowHandle dialog) {
  if (dialogs().count(dialog)) return true;
  platform::UiHost* host = platform::attachUi(dialog);
  if (!host) return false;
  dialogs()[dialog].host = host;
  platform::setUiEventClaim(host, [dialog](const SDL_Event& e) { return claimKitKey(dialog, e); });
  return true;
}

void closeKitDialog(WindowHandle dialog) {
  auto it = dialogs().find(dialog);
  if (it == dialogs().end()) return;
  if (it->second.framesDrawing > 0) {
    it->second.closeAfterFrame = true;
    return;
  }
  for (auto& c : it->second.controls) forgetControl(c.get());
  platform::detachUi(it->second.host);
  dialogs().erase(it);
}

platform::UiHost* kitDialogHost(WindowHandle dialog) {
  auto it = dialogs().find(dialog);
  return it == dialogs().end() ? nullptr : it->second.host;
}

void drawKitDialog(WindowHandle dialog, bool force) {
  workKitKeys(dialog);
  auto it = dialogs().find(dialog);
  if (it == dialogs().end() || !platform::isWindow(dialog)) return;
  platform::UiHost* host = it->second.host;
  if (!force && !platform::uiNeedsRedraw(host)) return;
  ++it->second.framesDrawing;
  platform::renderUiFrame(host, [&] {
    const ImGuiViewport* view = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(view->Pos);
    ImGui::SetNextWindowSize(view->Size);
    // The client area is the dialog: no border of ImGui's over controls at its edges.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    // Controls stand at fixed places: the wheel never scrolls the dialog under them. The frame is
    // cleared to the dialog's face already: a background over it would cost a second fill of the
    // window per frame (much of a frame's time on a software renderer).
    ImGui::Begin("##dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse |
                     ImGuiWindowFlags_NoBackground);
    ImGui::PopStyleVar();
    // A control's action may create or destroy controls: walk a snapshot of the handles. Pictures
    // first, so that the controls placed over them stay visible and clickable.
    std::vector<ControlWindow> snapshot = listKitControls(dialog);
    std::stable_partition(snapshot.begin(), snapshot.end(),
                          [](ControlWindow c) { return c->kind == ControlKind::Picture; });
    it->second.listSeenOpen = false;
    for (ControlWindow c : snapshot) {
      auto d = dialogs().find(dialog);
      if (d == dialogs().end()) break;
      bool alive = std::any_of(d->second.controls.begin(), d->second.controls.end(),
                               [&](const auto& p) { return p.get() == c; });
      if (alive) drawControl(c);
    }
    // A list the frame no longer shows was closed by a click (on an entry, or beside the list).
    if (auto d = dialogs().find(dialog); d != dialogs().end() && !d->second.listSeenOpen && !d->second.listToOpen)
      d->second.openList = nullptr;
    ImGui::End();
  });
  // Not erased while drawn (see closeKitDialog).
  KitDialog& drawn = dialogs().find(dialog)->second;
  if (--drawn.framesDrawing == 0 && drawn.closeAfterFrame) closeKitDialog(dialog);
}

bool pumpKitDialogs() {
  platform::Message msg;
  bool quit = false;
  while (platform::peekMessage(msg, true)) {
    if (msg.message == WM_QUIT) {
      quit = true;
      break;
    }
    platform::translateMessage(msg);
    platform::dispatchMessage(msg);
  }
  std::vector<WindowHandle> open;
  for (auto& [window, d] : dialogs()) open.push_back(window);
  for (WindowHandle w : open) drawKitDialog(w);
  return !quit;
}

std::vector<ControlWindow> listKitControls(WindowHandle dialog) {
  std::vector<ControlWindow> out;
  auto it = dialogs().find(dialog);
  if (it != dialogs().end())
    for (auto& c : it->second.controls) out.push_back(c.get());
  return out;
}

void createGroupBox(GroupBox& box, WindowHandle dialog, ControlWindow parent, const char* text, int x, int y,
                    int width, int height) {
  box.hWnd = addControl(dialog, parent, ControlKind::GroupBox, text, x, y, width, height, 0, "BS_GROUPBOX");
  if (box.hWnd) box.hWnd->record = &box;
}

void createPushButton(PushButton& button, WindowHandle dialog, ControlWindow parent, const char* text, int x, int y,
                      int width, int height) {
  button.hWnd = addControl(dialog, parent, ControlKind::PushButton, text, x, y, width, height, 0, "WC_BUTTON");
  if (!button.hWnd) return;
  button.hWnd->record = &button;
  g_mapPushButton[button.hWnd] = &button;
}

void createCheckBox(CheckBox& box, WindowHandle dialog, ControlWindow parent, const char* text, int x, int y,
                    uint32_t extraStyle) {
  box.hWnd = addControl(dialog, parent, ControlKind::CheckBox, text, x, y, textWidth(text), 12, extraStyle,
                        "BS_AUTOCHECKBOX");
  if (!box.hWnd) return;
  box.hWnd->record = &box;
  g_mapCheckBox[box.hWnd] = &box;
}

void createRadioButton(RadioButton& button, WindowHandle dialog, ControlWindow parent, const char* text, int x, int y,
                       uint32_t extraStyle) {
  button.hWnd = addControl(dialog, parent, ControlKind::RadioButton, text, x, y, textWidth(text), 12, extraStyle,
                           "BS_AUTORADIOBUTTON");
  if (!button.hWnd) return;
  button.hWnd->record = &button;
  g_mapRadioButton[button.hWnd] = &button;
}

ControlWindow createStaticLabel(WindowHandle dialog, ControlWindow parent, const char* text, int x, int y, int width,
                                int height) {
  if (width == 0) width = 6 * int(std::strlen(text ? text : ""));
  if (height == 0) height = 12;
  return addControl(dialog, parent, ControlKind::Label, text, x, y, width, height, 0, nullptr);
}

void createComboBox(ComboBox& box, WindowHandle dialog, ControlWindow parent, const char* caption, int x, int y,
                    int width, const std::vector<std::string>& items) {
  const int captionWidth = caption && *caption ? 6 * int(std::strlen(caption)) + 6 : 0;
  box.hLabel = captionWidth ? createStaticLabel(dialog, parent, caption, x, y + 2, 0, 0) : nullptr;
  box.hWnd = addControl(dialog, parent, ControlKind::ComboBox, "", x + captionWidth, y, width, 16, 0, "WC_COMBOBOX");
  if (!box.hWnd) return;
  box.hWnd->items = items;
  box.hWnd->record = &box;
  if (box.value && *box.value >= 0 && *box.value < int(items.size())) box.hWnd->selection = *box.value;
  g_mapComboBox[box.hWnd] = &box;
}

void createTrackbar(Trackbar& bar, WindowHandle dialog, ControlWindow parent, int x, int y, int width, int rangeMin,
                    int rangeMax) {
  bar.hWnd = addControl(dialog, parent, ControlKind::Trackbar, "", x, y, width, 16, 0, "TRACKBAR_CLASS");
  if (!bar.hWnd) return;
  bar.hWnd->rangeMin = rangeMin;
  bar.hWnd->rangeMax = std::max(rangeMin, rangeMax);
  bar.hWnd->position = std::clamp(bar.position, bar.hWnd->rangeMin, bar.hWnd->rangeMax);
  bar.lastPosition = bar.hWnd->position;
  bar.hWnd->record = &bar;
  g_mapTrackbar[bar.hWnd] = &bar;
}

ControlWindow createTabControl(WindowHandle dialog, int x, int y, int width, int height,
                               const std::vector<std::string>& tabs) {
  ControlWindow tab = addControl(dialog, nullptr, ControlKind::TabControl, "", x, y, width, height, 0, "WC_TABCONTROL");
  if (!tab) return nullptr;
  tab->items = tabs;
  tab->selection = tabs.empty() ? -1 : 0;
  return tab;
}

int getTabSelection(ControlWindow tab) { return tab ? tab->selection : -1; }

void setTabSelection(ControlWindow tab, int index) {
  if (!tab || index < 0 || index >= int(tab->items.size())) return;
  tab->selection = index;
  if (KitDialog* d = dialogOf(tab)) platform::requestUiRedraw(d->host);
}

ControlWindow createListView(WindowHandle dialog, int x, int y, int width, int height, const char* column,
                             int columnWidth, const std::vector<std::string>& rows) {
  ControlWindow list = addControl(dialog, nullptr, ControlKind::ListView, "", x, y, width, height, 0, "WC_LISTVIEW");
  if (!list) return nullptr;
  list->column = column ? column : "";
  list->columnWidth = columnWidth;
  list->items = rows;
  return list;
}

void createImageControl(ImageControl& image, WindowHandle dialog, ControlWindow parent, int x, int y, int width,
                        int height) {
  image = ImageControl();
  // A bitmap of more than 2^28 pixels (1 GiB) is no dialog picture.
  const bool sized = width > 0 && height > 0 && int64_t(width) * height <= (int64_t(1) << 28);
  if (!sized) {
    platform::reportWindowError("WC_STATIC");
    return;
  }
  image.hWnd = addControl(dialog, parent, ControlKind::Picture, "", x, y, width, height, 0, "WC_STATIC");
  if (!image.hWnd) return;
  image.hWnd->record = &image;
  image.hWnd->bitmap.assign(size_t(width) * size_t(height), 0xFFFFFFFFu);
  image.width = width;
  image.height = height;
  image.rect = platform::Rect{x, y, x + width, y + height};
  image.bits = image.hWnd->bitmap.data();
}

void paintImageControl(ImageControl& image) { invalidateImageControl(image); }

void invalidateImageControl(ImageControl& image) {
  if (!image.hWnd) return;
  updateImageControl(image);
  if (KitDialog* d = dialogOf(image.hWnd)) platform::requestUiFrame(d->host);
}

void updateImageControl(ImageControl& image) {
  if (image.hWnd) ++image.hWnd->bitmapVersion;
}

void destroyImageControl(ImageControl& image) {
  destroyControl(image.hWnd);
  image = ImageControl();
}

bool routeControlCommand(uintptr_t wParam, intptr_t lParam) {
  auto control = reinterpret_cast<ControlWindow>(lParam);
  if (auto it = g_mapPushButton.find(control); it != g_mapPushButton.end()) clickPushButton(*it->second);
  else if (auto c = g_mapCheckBox.find(control); c != g_mapCheckBox.end()) clickCheckBox(*c->second);
  else if (auto r = g_mapRadioButton.find(control); r != g_mapRadioButton.end()) clickRadioButton(*r->second);
  else if (auto b = g_mapComboBox.find(control); b != g_mapComboBox.end()) selectComboBox(*b->second, wParam);
  else return false;
  return true;
}

bool routeTrackbarScroll(intptr_t lParam) {
  auto it = g_mapTrackbar.find(reinterpret_cast<ControlWindow>(lParam));
  if (it == g_mapTrackbar.end()) return false;
  scrollTrackbar(*it->second);
  return true;
}

ControlWindow findControlAt(WindowHandle dialog, int x, int y) {
  auto it = dialogs().find(dialog);
  if (it == dialogs().end()) return nullptr;
  const auto& controls = it->second.controls;
  for (auto c = controls.rbegin(); c != controls.rend(); ++c) {
    const ControlKind kind = (*c)->kind;
    if (kind == ControlKind::GroupBox || kind == ControlKind::Label || kind == ControlKind::Picture) continue;
    if (!isControlShown(c->get())) continue;
    const ImVec2 p = absolutePos(c->get());
    // A tab control is worked at its tabs; its pane belongs to the page's controls.
    const int height = kind == ControlKind::TabControl ? std::min((*c)->height, kTabHeight) : (*c)->height;
    if (x >= int(p.x) && x < int(p.x) + (*c)->width && y >= int(p.y) && y < int(p.y) + height) return c->get();
  }
  return nullptr;
}

void setPushButtonHandler(PushButton& button, void (*onClick)(int), int arg) {
  button.onClick = onClick;
  button.clickArg = arg;
}

void clickPushButton(PushButton& button) {
  if (button.onClick) button.onClick(button.clickArg);
}

void bindCheckBox(CheckBox& box, int* value, int onValue, int offValue, void (*onChange)()) {
  if (box.hWnd) setControlChecked(box.hWnd, value && *value == onValue);
  box.value = value;
  box.onValue = onValue;
  box.offValue = offValue;
  box.onChange = onChange;
}

void clickCheckBox(CheckBox& box) {
  if (box.value) *box.value = box.hWnd && box.hWnd->checked ? box.onValue : box.offValue;
  if (box.onChange) box.onChange();
}

void bindRadioButton(RadioButton& button, int* value, int ownValue, void (*onChange)()) {
  if (button.hWnd) setControlChecked(button.hWnd, value && *value == ownValue);
  button.value = value;
  button.ownValue = ownValue;
  button.onChange = onChange;
}

void clickRadioButton(RadioButton& button) {
  if (button.value && button.hWnd && button.hWnd->checked) *button.value = button.ownValue;
  if (button.onChange) button.onChange();
}

void selectComboBox(ComboBox& box, uintptr_t wParam) {
  if (((wParam >> 16) & 0xFFFF) != CBN_SELCHANGE || !box.hWnd) return;
  const int index = box.hWnd->selection;
  if (box.text) {
    // CB_GETLBTEXT: the caller's buffer holds the longest item; ours are capped at 255 bytes.
    std::string item = index >= 0 && index < int(box.hWnd->items.size()) ? box.hWnd->items[index] : "";
    item.resize(std::min<size_t>(item.size(), 255));
    std::memcpy(box.text, item.c_str(), item.size() + 1);
  }
  if (box.value) *box.value = index;
  if (box.onChange) box.onChange();
}

void scrollTrackbar(Trackbar& bar) {
  if (!bar.hWnd) return;
  const int position = bar.hWnd->position;
  if (position == bar.lastPosition) return;
  bar.lastPosition = position;
  bar.position = position;
  const long long scaled = static_cast<long long>(position) * bar.scale;
  const int clamped = int(std::clamp<long long>(scaled, INT32_MIN, INT32_MAX));
  bar.onScroll(clamped);
  if (bar.value) *bar.value = int(std::clamp<long long>(scaled + bar.offset, INT32_MIN, INT32_MAX));
}

void destroyControl(ControlWindow& control) {
  if (!control) return;
  KitDialog* d = dialogOf(control);
  forgetControl(control);
  if (d) {
    // Children of a group box go with it, as child windows do.
    for (auto& c : d->controls)
      if (c->parent == control) c->parent = nullptr, c->dialog = nullptr;
    for (auto& c : d->controls)
      if (c.get() == control || c->dialog == nullptr) platform::forgetUiPicture(d->host, c.get());
    d->controls.erase(std::remove_if(d->controls.begin(), d->controls.end(),
                                     [&](const auto& p) { return p.get() == control || p->dialog == nullptr; }),
                      d->controls.end());
    platform::requestUiRedraw(d->host);
  }
  control = nullptr;
}

void setControlHelp(ControlWindow control, ControlWindow helpWindow, const char* text) {
  auto copy = [&](char* dst, ControlWindow& hHelp) {
    hHelp = helpWindow;
    std::snprintf(dst, 1024, "%s", text ? text : "");
  };
  if (auto it = g_mapPushButton.find(control); it != g_mapPushButton.end()) copy(it->second->help, it->second->hHelp);
  if (auto it = g_mapCheckBox.find(control); it != g_mapCheckBox.end()) copy(it->second->help, it->second->hHelp);
  if (auto it = g_mapRadioButton.find(control); it != g_mapRadioButton.end())
    copy(it->second->help, it->second->hHelp);
  if (auto it = g_mapComboBox.find(control); it != g_mapComboBox.end()) copy(it->second->help, it->second->hHelp);
  if (auto it = g_mapTrackbar.find(control); it != g_mapTrackbar.end()) copy(it->second->help, it->second->hHelp);
}

void setControlText(ControlWindow control, const char* text) {
  if (!control) return;
  control->text = text ? text : "";
  if (KitDialog* d = dialogOf(control)) platform::requestUiRedraw(d->host);
}

void enableControl(ControlWindow control, bool enabled) {
  if (!control) return;
  control->enabled = enabled;
  if (KitDialog* d = dialogOf(control)) platform::requestUiRedraw(d->host);
}

void showControl(ControlWindow control, bool shown) {
  if (!control || control->visible == shown) return;
  control->visible = shown;
  if (KitDialog* d = dialogOf(control)) platform::requestUiRedraw(d->host);
}

bool isControlShown(ControlWindow control) {
  for (ControlWindow c = control; c; c = c->parent)
    if (!c->visible) return false;
  return control != nullptr;
}

void moveControl(ControlWindow control, int x, int y, int width, int height) {
  if (!control) return;
  control->x = x;
  control->y = y;
  control->width = width;
  control->height = height;
  if (KitDialog* d = dialogOf(control)) platform::requestUiRedraw(d->host);
}

void setTrackbarRange(ControlWindow control, int rangeMin, int rangeMax) {
  if (!control) return;
  control->rangeMin = rangeMin;
  control->rangeMax = std::max(rangeMin, rangeMax);
  control->position = std::clamp(control->position, control->rangeMin, control->rangeMax);
  if (KitDialog* d = dialogOf(control)) platform::requestUiRedraw(d->host);
}

void setTrackbarPosition(ControlWindow control, int position) {
  if (!control) return;
  control->position = std::clamp(position, control->rangeMin, control->rangeMax);
  if (KitDialog* d = dialogOf(control)) platform::requestUiRedraw(d->host);
}

void setTrackbarTicks(ControlWindow control, int every) {
  if (control) control->tickEvery = std::max(0, every);
}

void setComboBoxItems(ControlWindow control, const std::vector<std::string>& items, int selection) {
  if (!control) return;
  control->items = items;
  control->selection = selection >= 0 && selection < int(items.size()) ? selection : -1;
  if (KitDialog* d = dialogOf(control)) platform::requestUiRedraw(d->host);
}

void setControlChecked(ControlWindow control, bool checked) {
  if (!control) return;
  control->checked = checked;
  if (KitDialog* d = dialogOf(control)) platform::requestUiRedraw(d->host);
}

void userClickControl(ControlWindow control) {
  if (!control || !control->enabled || !isControlShown(control)) return;
  takeFocus(control);
  if (control->kind == ControlKind::CheckBox) {
    control->checked = !control->checked;
  } else if (control->kind == ControlKind::RadioButton) {
    for (ControlWindow c : radioGroupOf(control)) c->checked = c == control;
  } else if (control->kind != ControlKind::PushButton) {
    return;
  }
  notify(control, WM_COMMAND, BN_CLICKED);
}

void userSelectItem(ControlWindow control, int index) {
  if (!control || !control->enabled || !isControlShown(control) || index < 0 || index >= int(control->items.size())) return;
  takeFocus(control);
  if (control->kind == ControlKind::ListView) {
    control->selection = index;
    return;
  }
  if (control->kind != ControlKind::ComboBox || index == control->selection) return;
  control->selection = index;
  notify(control, WM_COMMAND, CBN_SELCHANGE);
}

void userMoveTrackbar(ControlWindow control, int position) {
  if (!control || !control->enabled || !isControlShown(control) || control->kind != ControlKind::Trackbar) return;
  takeFocus(control);
  control->position = std::clamp(position, control->rangeMin, control->rangeMax);
  notify(control, WM_HSCROLL, 0);
}

void userSelectTab(ControlWindow control, int index) {
  if (!control || !control->enabled || !isControlShown(control) || control->kind != ControlKind::TabControl) return;
  takeFocus(control);
  if (index < 0 || index >= int(control->items.size()) || index == control->selection) return;
  control->selection = index;
  NotifyHeader header{control, uintptr_t(control->id), TCN_SELCHANGE};
  platform::sendMessage(control->dialog, WM_NOTIFY, uintptr_t(control->id), reinterpret_cast<intptr_t>(&header));
  if (KitDialog* d = dialogOf(control)) platform::requestUiRedraw(d->host);
}

void setDefaultPushButton(WindowHandle dialog, ControlWindow button) {
  auto it = dialogs().find(dialog);
  if (it == dialogs().end()) return;
  it->second.defaultButton = button && button->kind == ControlKind::PushButton ? button : nullptr;
  platform::requestUiRedraw(it->second.host);
}

ControlWindow getKitFocus(WindowHandle dialog) {
  auto it = dialogs().find(dialog);
  return it == dialogs().end() ? nullptr : it->second.focus;
}

void setKitFocus(WindowHandle dialog, ControlWindow control) {
  auto it = dialogs().find(dialog);
  if (it == dialogs().end() || (control && control->dialog != dialog)) return;
  it->second.focus = control;
  platform::requestUiRedraw(it->second.host);
}

bool kitFocusShown(WindowHandle dialog) {
  auto it = dialogs().find(dialog);
  return it != dialogs().end() && it->second.focusShown && it->second.focus;
}

ControlWindow getKitOpenList(WindowHandle dialog) {
  auto it = dialogs().find(dialog);
  return it == dialogs().end() ? nullptr : it->second.openList;
}
