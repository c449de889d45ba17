// The modeless find dialog drawn with ImGui in a window of its own, owned by the game window.
#include "platform/ui/find_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/os/path.h"
#include "platform/os/text_encoding.h"
#include "platform/ui/ui_glyphs.h"
#include "platform/ui/ui_host.h"
#include "platform/window/message_pump.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window_sdl.h"

namespace platform {
namespace {

// Keeps one find window and its state in a single static object, and turns what the user does
// there into messages for the owner. findText creates the window and loads the record into that
// state. updateFindDialog then draws it through drawDialog and carries out a requested close. A
// search writes the text and options back to the record before post sends the record's address.
// Escape, the close box and the cancel button only set closeRequested, so the window is destroyed
// after its frame is finished, not during it.
constexpr char kDialogClass[] = "#32770";  // the class Windows gives its dialogs
constexpr int kWidth = 380, kHeight = 96;

struct FindDialog {
  WindowHandle window = nullptr;
  UiHost* host = nullptr;
  FindReplace* record = nullptr;
  char text[256] = {};  // the edit box, UTF-8
  bool matchCase = false;
  bool wholeWord = false;
  bool down = true;
  bool closeRequested = false;
};

FindDialog& dialog() {
  static FindDialog d;
  return d;
}

// The message carries the record's address, not a copy, so the owner reads the flags and text as
// they stand when it handles the message.
void post(uint32_t flags) {
  FindDialog& d = dialog();
  if (!d.record) return;
  d.record->flags = flags;
  postMessage(d.record->owner, findReplaceMessage(), 0, reinterpret_cast<intptr_t>(d.record));
}

// The edit box's text in Shift-JIS, cut to the record's buffer on a character boundary.
std::string recordText(const FindDialog& d) {
  std::string sjis = utf8ToSjis(d.text).value_or(sjisFromUtf8Lossy(d.text));
  // One byte is held back for the terminator; a length of 0 gives a limit of 0 instead of wrapping
  // around.
  const size_t limit = d.record && d.record->findWhatLength > 0 ? d.record->findWhatLength - 1 : 0;
  size_t n = 0;
  while (n < sjis.size()) {
    const size_t step = isSjisLeadByte(static_cast<unsigned char>(sjis[n])) ? 2 : 1;
    // With a length of 80 the limit is 79: 39 two-byte characters fill 78 bytes and a 40th would
    // need 80, so the cut falls at 78. The second test drops a lead byte left without its trail
    // byte.
    if (n + step > limit || n + step > sjis.size()) break;
    n += step;
  }
  sjis.resize(n);
  return sjis;
}

intptr_t dialogProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Returning here skips the default handling, so the window still exists when updateFindDialog
  // reports the end to the owner.
  if (message == WM_CLOSE) {
    dialog().closeRequested = true;
    return 0;
  }
  if (message == WM_KEYDOWN && wParam == static_cast<uintptr_t>(VK_ESCAPE)) {
    dialog().closeRequested = true;
    return 0;
  }
  return defWindowProc(window, message, wParam, lParam);
}

void drawDialog() {
  FindDialog& d = dialog();
  const uint32_t flags = d.record ? d.record->flags : 0;
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 6));
  ImGui::Begin("##find", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(uiText("検索する文字列(N):").c_str());
  ImGui::SameLine();
  ImGui::SetNextItemWidth(200);
  // Must come just before the edit box, since the focus goes to the next widget.
  if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
  const bool entered = ImGui::InputText("##what", d.text, sizeof d.text, ImGuiInputTextFlags_EnterReturnsTrue);
  noteUiGlyphs(d.text);  // what the user typed is drawn in the next frame with its own glyphs
  ImGui::SameLine();
  ImGui::BeginDisabled(d.text[0] == 0);
  // Enter needs its own test for empty text, because the edit box lies outside the disabled block.
  const bool find = ImGui::Button(uiText("次を検索(F)").c_str(), ImVec2(100, 0)) || (entered && d.text[0] != 0);
  ImGui::EndDisabled();
  if (!(flags & FR_HIDEWHOLEWORD)) ImGui::Checkbox(uiText("単語単位で探す(W)").c_str(), &d.wholeWord);
  if (!(flags & FR_HIDEMATCHCASE)) ImGui::Checkbox(uiText("大文字と小文字を区別する(C)").c_str(), &d.matchCase);
  if (!(flags & FR_HIDEUPDOWN)) {
    ImGui::SameLine();
    ImGui::TextUnformatted(uiText("方向").c_str());
    ImGui::SameLine();
    if (ImGui::RadioButton(uiText("上へ(U)").c_str(), !d.down)) d.down = false;
    ImGui::SameLine();
    if (ImGui::RadioButton(uiText("下へ(D)").c_str(), d.down)) d.down = true;
  }
  // 380 - 108 = 272, so the 100-pixel button ends at 372, leaving the 8-pixel padding on the
  // right.
  ImGui::SetCursorPosX(kWidth - 108);
  if (ImGui::Button(uiText("キャンセル").c_str(), ImVec2(100, 0))) d.closeRequested = true;
  ImGui::End();
  ImGui::PopStyleVar(2);
  // Done last, so the search uses the checkboxes and direction as this frame left them.
  if (find) findDialogFindNext();
}

void destroyDialog() {
  FindDialog& d = dialog();
  if (d.host) detachUi(d.host);
  if (isWindow(d.window)) destroyWindow(d.window);
  d.host = nullptr;
  d.window = nullptr;
  d.record = nullptr;
  d.closeRequested = false;
}

}  // namespace

uint32_t findReplaceMessage() { return registerWindowMessage("commdlg_FindReplace"); }

WindowHandle findText(FindReplace* record) {
  FindDialog& d = dialog();
  if (!record) return nullptr;
  // An open dialog only changes its record; the text and options on screen stay as the user left
  // them.
  if (isWindow(d.window)) {
    d.record = record;
    setForegroundWindow(d.window);
    return d.window;
  }
  registerWindowClass(kDialogClass, &dialogProc);  // already registered after the first opening
  WindowDesc desc;
  desc.className = kDialogClass;
  desc.title = "検索";
  desc.style = WS_CAPTION | WS_SYSMENU;
  desc.width = kWidth;
  desc.height = kHeight;
  desc.owner = record->owner;
  desc.openGL = true;
  if (isWindow(record->owner)) {
    const Rect owner = getWindowRect(record->owner);
    desc.x = owner.left + (owner.width() - kWidth) / 2;
    desc.y = owner.top + (owner.height() - kHeight) / 2;
  }
  d.window = createWindow(desc);
  if (!d.window) {
    reportWindowError("FindTextA");
    return nullptr;
  }
  d.host = attachUi(d.window, 12.0f);
  if (!d.host) {
    destroyWindow(d.window);
    d.window = nullptr;
    return nullptr;
  }
  d.record = record;
  const std::string utf8 = uiText(record->findWhat);
  std::snprintf(d.text, sizeof d.text, "%s", utf8.c_str());
  d.down = (record->flags & FR_DOWN) != 0;
  d.matchCase = (record->flags & FR_MATCHCASE) != 0;
  d.wholeWord = (record->flags & FR_WHOLEWORD) != 0;
  showWindow(d.window, SW_SHOW);
  requestUiRedraw(d.host);
  updateFindDialog();
  return d.window;
}

WindowHandle findDialogWindow() { return isWindow(dialog().window) ? dialog().window : nullptr; }

void updateFindDialog() {
  FindDialog& d = dialog();
  if (!d.window) return;
  if (!isWindow(d.window)) {  // destroyed from outside (its owner went first)
    if (d.host) detachUi(d.host);
    d.host = nullptr;
    d.window = nullptr;
    d.record = nullptr;
    return;
  }
  // Drawing may itself set closeRequested, so the flag is tested again afterwards and the close
  // happens in the same call.
  if (!d.closeRequested && uiNeedsRedraw(d.host)) renderUiFrame(d.host, &drawDialog);
  if (d.closeRequested) findDialogClose();
}

void findDialogSetText(std::string_view sjis) {
  FindDialog& d = dialog();
  std::snprintf(d.text, sizeof d.text, "%s", uiText(sjis).c_str());
  if (d.host) requestUiRedraw(d.host);
}

void findDialogFindNext() {
  FindDialog& d = dialog();
  if (!d.record || d.text[0] == 0) return;
  d.record->findWhat = recordText(d);
  // The old option bits are cleared first, or an unticked box would keep its flag; the FR_HIDE
  // bits survive. For example 0x4005 with case now unticked and the direction down becomes 0x4009.
  uint32_t flags = d.record->flags & ~(FR_FINDNEXT | FR_DIALOGTERM | FR_DOWN | FR_MATCHCASE | FR_WHOLEWORD);
  flags |= FR_FINDNEXT | (d.down ? FR_DOWN : 0) | (d.matchCase ? FR_MATCHCASE : 0) | (d.wholeWord ? FR_WHOLEWORD : 0);
  post(flags);
}

void findDialogClose() {
  FindDialog& d = dialog();
  if (!d.record) return;
  // Posted before destroyDialog, which clears the record and would leave post nothing to send.
  // That clearing also makes a second close do nothing.
  post((d.record->flags & ~FR_FINDNEXT) | FR_DIALOGTERM);
  destroyDialog();
}

}  // namespace platform
