// The dialog control kit: control records bound to int variables of the program (group boxes, push
// buttons, check boxes, radio buttons, combo boxes, trackbars, labels, list views, pictures, help
// texts), laid out at fixed pixel positions in a dialog window and drawn with ImGui.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/window/window.h"

namespace platform {
struct UiHost;
}

// Notification codes in the high word of WM_COMMAND's wParam, and the scroll message.
constexpr int BN_CLICKED = 0;
constexpr int CBN_SELCHANGE = 1;
constexpr int CBN_SETFOCUS = 3;
constexpr int CBN_EDITCHANGE = 5;
constexpr uint32_t WM_HSCROLL = 0x0114;
// Notification code of a tab control whose selection the user changed (WM_NOTIFY).
constexpr int TCN_SELCHANGE = -551;
// Extra style of a radio button that starts a new group.
constexpr uint32_t WS_GROUP = 0x00020000;
// Extra style of a check box whose text stands left of the box.
constexpr uint32_t BS_LEFTTEXT = 0x00000020;

enum class ControlKind {
  GroupBox, PushButton, CheckBox, RadioButton, ComboBox, Trackbar, Label, ListView, Picture, TabControl
};

// The "window" of one control: what the kit draws and what the records point at.
struct KitControl {
  ControlKind kind = ControlKind::Label;
  int id = 0;
  std::string text;  // Shift-JIS
  int x = 0, y = 0, width = 0, height = 0;  // relative to the parent
  KitControl* parent = nullptr;             // a group box, or null for the dialog itself
  platform::WindowHandle dialog = nullptr;
  uint32_t style = 0;
  bool enabled = true;
  bool visible = true;  // a hidden group box hides what lies in it
  bool checked = false;
  std::vector<std::string> items;  // combo box and list view rows, tab captions, Shift-JIS
  int selection = -1;
  int position = 0, rangeMin = 0, rangeMax = 100;  // trackbar
  int tickEvery = 0;                               // trackbar: positions between ticks; 0 none
  std::string column;                              // list view column caption
  int columnWidth = 0;
  std::vector<uint32_t> bitmap;  // picture: width x height pixels
  uint64_t bitmapVersion = 0;    // picture: changed whenever the bitmap is to be shown again
  void* record = nullptr;
};
using ControlWindow = KitControl*;

// lParam of WM_NOTIFY: the control that notifies and what happened.
struct NotifyHeader {
  ControlWindow hwndFrom = nullptr;
  uintptr_t idFrom = 0;
  int code = 0;
};

struct GroupBox {
  ControlWindow hWnd = nullptr;
};
struct PushButton {
  ControlWindow hWnd = nullptr;
  ControlWindow hHelp = nullptr;
  void (*onClick)(int) = nullptr;
  int clickArg = 0;
  char help[1024] = {};
};
struct CheckBox {
  ControlWindow hWnd = nullptr;
  ControlWindow hHelp = nullptr;
  int* value = nullptr;
  int onValue = 1, offValue = 0;
  void (*onChange)() = nullptr;
  char help[1024] = {};
};
struct RadioButton {
  ControlWindow hWnd = nullptr;
  ControlWindow hHelp = nullptr;
  int* value = nullptr;
  int ownValue = 0;
  void (*onChange)() = nullptr;
  char help[1024] = {};
};
struct ComboBox {
  ControlWindow hWnd = nullptr;
  ControlWindow hHelp = nullptr;
  ControlWindow hLabel = nullptr;
  int* value = nullptr;
  char* text = nullptr;  // receives the chosen item's text when set (at least 256 bytes)
  void (*onChange)() = nullptr;
  char help[1024] = {};
};
// A trackbar's owner overrides the first operation to hear the new scaled value.
struct TrackbarClass {
  virtual ~TrackbarClass() = default;
  virtual void onScroll(int scaledValue) { (void)scaledValue; }
};
struct Trackbar : TrackbarClass {
  ControlWindow hWnd = nullptr;
  int position = 0;
  int lastPosition = 0;
  int scale = 1;
  int offset = 0;
  int* value = nullptr;
  ControlWindow hHelp = nullptr;
  char help[1024] = {};
};

// A static control showing a 32-bit bitmap the program draws into: pixels of bytes blue, green, red,
// alpha, rows top-down, width x height; copied as they are, opaque whatever the alpha bytes hold.
// Pictures lie behind the other controls of their dialog.
struct ImageControl {
  ControlWindow hWnd = nullptr;
  int width = 0, height = 0;
  platform::Rect rect;       // the control in its dialog's client area
  uint32_t* bits = nullptr;  // null while the control does not exist
};

extern std::unordered_map<ControlWindow, PushButton*> g_mapPushButton;
extern std::unordered_map<ControlWindow, CheckBox*> g_mapCheckBox;
extern std::unordered_map<ControlWindow, RadioButton*> g_mapRadioButton;
extern std::unordered_map<ControlWindow, ComboBox*> g_mapComboBox;
extern std::unordered_map<ControlWindow, Trackbar*> g_mapTrackbar;

// The visual-styles library does not exist here: the loader stays empty and no themed background
// is painted (controls keep the dialog's face colour).
struct ThemeLoader {
  void* module = nullptr;
};
extern ThemeLoader g_themeLoader, g_themeMenuBar;
void initThemeLoader(ThemeLoader& loader);
int loadThemeLibrary(ThemeLoader& loader);

// A dialog window drawn by the kit: attaches ImGui to it (the window must be created with openGL).
// False (reported) when the UI cannot be attached.
bool openKitDialog(platform::WindowHandle dialog);
// A tool's main window: its class registered, a centred window of it created and the kit opened
// on it. Null on failure, with the step that failed in *failedStep ("RegisterClass" or
// "CreateWindow"; null when the kit could not be opened, which reports itself).
platform::WindowHandle openToolWindow(const char* className, platform::WindowProc proc, uint32_t style, int width,
                                      int height, const char** failedStep);
// Destroys the dialog's remaining controls and its UI (not the window).
void closeKitDialog(platform::WindowHandle dialog);
platform::UiHost* kitDialogHost(platform::WindowHandle dialog);
// Draws the dialog when it needs it (or always with force); clicks become WM_COMMAND and
// WM_HSCROLL messages sent to the dialog's procedure, with the control in lParam.
void drawKitDialog(platform::WindowHandle dialog, bool force = false);
// Dispatches all pending messages and draws every kit dialog that needs it; false on WM_QUIT.
bool pumpKitDialogs();
// The controls of a dialog in creation order (tests find them by text).
std::vector<ControlWindow> listKitControls(platform::WindowHandle dialog);

// Creation: parent is the dialog window, or a group box's control window through parentControl.
// Failures are reported with the kit's error texts; the record then keeps a null handle.
void createGroupBox(GroupBox& box, platform::WindowHandle dialog, ControlWindow parentControl, const char* text,
                    int x, int y, int width, int height);
void createPushButton(PushButton& button, platform::WindowHandle dialog, ControlWindow parentControl,
                      const char* text, int x, int y, int width, int height);
void createCheckBox(CheckBox& box, platform::WindowHandle dialog, ControlWindow parentControl, const char* text,
                    int x, int y, uint32_t extraStyle = 0);
void createRadioButton(RadioButton& button, platform::WindowHandle dialog, ControlWindow parentControl,
                       const char* text, int x, int y, uint32_t extraStyle = 0);
// A width or height of 0 takes 6 pixels per text byte and 12 pixels.
ControlWindow createStaticLabel(platform::WindowHandle dialog, ControlWindow parentControl, const char* text, int x,
                                int y, int width, int height);
// Combo box with a caption label to its left, registered in g_mapComboBox.
void createComboBox(ComboBox& box, platform::WindowHandle dialog, ControlWindow parentControl, const char* caption,
                    int x, int y, int width, const std::vector<std::string>& items);
// Trackbar over [rangeMin, rangeMax], registered in g_mapTrackbar.
void createTrackbar(Trackbar& bar, platform::WindowHandle dialog, ControlWindow parentControl, int x, int y,
                    int width, int rangeMin, int rangeMax);
// A tab control with one tab per caption; the first is selected. A selection the user makes is sent to
// the dialog as WM_NOTIFY with TCN_SELCHANGE. Its pages are the program's own controls, shown and
// hidden by it. "WC_TABCONTROL" is reported when it cannot be made.
ControlWindow createTabControl(platform::WindowHandle dialog, int x, int y, int width, int height,
                               const std::vector<std::string>& tabs);
int getTabSelection(ControlWindow tab);
// Selects a tab without notifying, as the program's own selection does.
void setTabSelection(ControlWindow tab, int index);
// Single-selection list with one column.
ControlWindow createListView(platform::WindowHandle dialog, int x, int y, int width, int height, const char* column,
                             int columnWidth, const std::vector<std::string>& rows);

// A picture control of width x height filled with opaque white; "WC_STATIC" is reported when it cannot
// be made (the record then keeps null handle and bits).
void createImageControl(ImageControl& image, platform::WindowHandle dialog, ControlWindow parentControl, int x, int y,
                        int width, int height);
// Shows the bits as they are now (a dialog's paint calls it for each picture).
void paintImageControl(ImageControl& image);
// The bits changed: the picture is drawn again from them.
void invalidateImageControl(ImageControl& image);
// The bits changed: the next frame drawn shows them, without asking for one.
void updateImageControl(ImageControl& image);
void destroyImageControl(ImageControl& image);

// What a dialog's procedure does with WM_COMMAND and WM_HSCROLL: the control in lParam is looked up
// in the maps (push button, check box, radio button, combo box; trackbar) and its action runs.
// False when the control is in none of them.
bool routeControlCommand(uintptr_t wParam, intptr_t lParam);
bool routeTrackbarScroll(intptr_t lParam);
// The shown control a user could work at a point of the dialog's client area (not a group box,
// label or picture), the last made first; null when there is none.
ControlWindow findControlAt(platform::WindowHandle dialog, int x, int y);

void setPushButtonHandler(PushButton& button, void (*onClick)(int), int arg);
void clickPushButton(PushButton& button);
void bindCheckBox(CheckBox& box, int* value, int onValue, int offValue, void (*onChange)());
void clickCheckBox(CheckBox& box);
void bindRadioButton(RadioButton& button, int* value, int ownValue, void (*onChange)());
void clickRadioButton(RadioButton& button);
void selectComboBox(ComboBox& box, uintptr_t wParam);
void scrollTrackbar(Trackbar& bar);
void destroyControl(ControlWindow& control);
// Sets the help text shown in the help window while the mouse is over the control.
void setControlHelp(ControlWindow control, ControlWindow helpWindow, const char* text);

void setControlText(ControlWindow control, const char* text);
void enableControl(ControlWindow control, bool enabled);
// Shows or hides a control (with a group box, everything inside it).
void showControl(ControlWindow control, bool shown);
// True when the control and every group box around it are shown.
bool isControlShown(ControlWindow control);
void moveControl(ControlWindow control, int x, int y, int width, int height);
// Trackbar positions: the range, the thumb (held inside the range) and the tick distance.
void setTrackbarRange(ControlWindow control, int rangeMin, int rangeMax);
void setTrackbarPosition(ControlWindow control, int position);
void setTrackbarTicks(ControlWindow control, int every);
// Replaces a combo box's items and selects one (-1: none), without notifying.
void setComboBoxItems(ControlWindow control, const std::vector<std::string>& items, int selection);
void setControlChecked(ControlWindow control, bool checked);
// The keyboard, as a desktop's dialogs take it without the program's help: Tab and Shift+Tab move
// the focus through the controls in creation order (one stop per radio group, at its chosen button),
// the arrows choose in a radio group, a combo box, a list, a tab control or a trackbar (PageUp,
// PageDown, Home and End too) and move the focus on from a button, Space presses the focused button
// or check box, Enter the focused push button or else the default one, Esc asks the dialog to close
// (WM_CLOSE), Ctrl+Tab and Ctrl+PageDown turn the tab control's pages. F4, Alt+Down and Alt+Up open
// the focused combo box's list; an open list (by key or by click) has the keyboard: the arrows,
// Home, End and the page keys light an entry, Enter (or F4, Alt+Up, Alt+Down) picks it, Esc closes
// only the list, Tab closes it and moves on; the wheel scrolls it and is not the dialog's meanwhile.
// The focus is drawn once the keyboard was used; a
// control the mouse works takes it too. Other keys with Alt stay the window's.
// The push button Enter presses while no push button has the focus (framed); null for none.
void setDefaultPushButton(platform::WindowHandle dialog, ControlWindow button);
ControlWindow getKitFocus(platform::WindowHandle dialog);
void setKitFocus(platform::WindowHandle dialog, ControlWindow control);
// True once the keyboard was used in the dialog (the focus is drawn).
bool kitFocusShown(platform::WindowHandle dialog);
// The combo box whose list is open, or null.
ControlWindow getKitOpenList(platform::WindowHandle dialog);
// What the user would do; tests and keyboard handling use them as well as the drawing code.
void userClickControl(ControlWindow control);
void userSelectItem(ControlWindow control, int index);
void userMoveTrackbar(ControlWindow control, int position);
void userSelectTab(ControlWindow control, int index);
