// The find dialog: a small modeless window asking for the text to find, whether case matters and
// the direction, as the system's find dialog does. Its requests reach the owner window as the
// registered message "commdlg_FindReplace", whose lParam points at the caller's record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window/window.h"

namespace platform {

// The record's flags, with the values Windows gives them.
constexpr uint32_t FR_DOWN = 0x1;
constexpr uint32_t FR_WHOLEWORD = 0x2;
constexpr uint32_t FR_MATCHCASE = 0x4;
constexpr uint32_t FR_FINDNEXT = 0x8;
constexpr uint32_t FR_DIALOGTERM = 0x40;
constexpr uint32_t FR_HIDEUPDOWN = 0x4000;
constexpr uint32_t FR_HIDEMATCHCASE = 0x8000;
constexpr uint32_t FR_HIDEWHOLEWORD = 0x10000;

struct FindReplace {
  WindowHandle owner = nullptr;
  uint32_t flags = 0;
  std::string findWhat;         // Shift-JIS; kept between openings
  size_t findWhatLength = 80;   // the buffer's size: the text holds at most one byte less
};

// The id of "commdlg_FindReplace", the message every request is posted as.
uint32_t findReplaceMessage();
// Opens the dialog for the record (an open one is brought to the front instead); the record must
// outlive the dialog. Null when it cannot be opened (reported).
WindowHandle findText(FindReplace* record);
// The open dialog's window; null while none is open.
WindowHandle findDialogWindow();
// Draws the dialog when it changed and closes it when asked; the message pumps call it.
void updateFindDialog();

// What the user does in the dialog: type the text, press "次を検索", close it.
void findDialogSetText(std::string_view sjis);
void findDialogFindNext();
void findDialogClose();

}  // namespace platform
