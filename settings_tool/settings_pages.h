// The five settings pages of the tool's window: their controls bound to the settings, the updates
// between dependent controls, the Window page's resolution list and window sizes, and the actions of
// the buttons 初期化, OK, キャンセル and 適用.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/dialog_kit.h"
#include "settings_tool/tool_controls.h"

namespace setting {

constexpr int kPageCount = 5;

// Builders, called once in this order after the window, the tab control and the description box.
void buildWindowPage();
void buildGraphicsPage();
void buildSystemPage();
void buildMessagePage();
void buildSoundPage();
// A control placed on the main window that belongs to a page (shown and hidden with it).
void addPageControl(int page, ControlWindow control);
// Shows one page and hides the other four.
void selectPage(int page);
// Forgets every page control (the window destroys them with itself).
void clearPages();

// The Window page's figures and lists.
void calcMaxWindowSize();
void buildResolutionList();
// Width of the resolution entry text " 800 x  600": the number in its first four characters.
int resolutionOfEntry(const std::string& text);

// Dependent updates.
void onResolutionChange();
void onFitWindowChange();
void onMenuBarChange();
void onAspectChange();
void updateInterpolationRadios();
// The width trackbar over 400 to the largest window width, bound to WindowWidth.
void setupWidthTrackbar();
// The combo boxes filled again from their lists, each selecting the entry of its setting.
void refillCacheCombo();
void refillFontCombo();

// Buttons (the argument is the button's click argument).
void onResetButton(int);
void onOkButton(int);
void onApplyButton(int);
void onCancelButton(int);

// The installed font faces the Message page offers (Shift-JIS names).
std::vector<std::string> listMessageFonts();

// Records the tests and the window procedure reach.
extern Trackbar2Class g_widthTrackbar;
extern ComboBox g_resolutionCombo, g_cacheCombo, g_fontCombo;

}  // namespace setting
