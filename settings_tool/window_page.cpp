// Page 0, "ウィンドウ": screen mode and resolution, full-screen mode, window size and position; the
// resolution list of the game's shape and the largest window the screen holds.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/window/window.h"
#include "savedata/settings_store.h"
#include "settings_tool/help_texts.h"
#include "settings_tool/page_rows.h"
#include "settings_tool/setting_state.h"
#include "settings_tool/settings_pages.h"

namespace setting {

// Builds page 0 and keeps its resolution box, width trackbar and settings in step. The game's
// shape and the screen size give the largest fitting picture, which limits both the resolution
// list and the window width. The change handlers rerun the part of this chain that their setting
// affects: a new aspect rebuilds everything, while a new resolution touches the width only when
// the window follows it. The resolution is held both as a width and as the entry text by which the
// box finds its selection, so the two must change together.
Trackbar2Class g_widthTrackbar;
ComboBox g_resolutionCombo;

namespace {

// Null until buildWindowPage has made the check box; onMenuBarChange tests for that.
CheckBox* g_pMenuLockCheck = nullptr;

// Which entries carry " DBD": the game's own width, or the second native width when it is in use.
enum class Suffix { None, Base, Native2 };
struct ResolutionEntry {
  int width, height;
  Suffix suffix;
};
// buildResolutionList walks exactly 10 entries of either list, so a changed length needs its loops
// changed too. Widths rise, which keeps the shown list sorted for shownResolutionEntries.
constexpr ResolutionEntry kWideList[] = {
    {480, 270, Suffix::None},     {640, 360, Suffix::None},     {800, 450, Suffix::Base},
    {960, 540, Suffix::Base},     {1024, 576, Suffix::Base},    {1280, 720, Suffix::Base},
    {1366, 768, Suffix::None},    {1440, 810, Suffix::Native2}, {1600, 900, Suffix::Native2},
    {1920, 1080, Suffix::Native2}};
constexpr ResolutionEntry kNarrowList[] = {
    {400, 300, Suffix::None},     {640, 480, Suffix::None},      {800, 600, Suffix::Base},
    {960, 720, Suffix::Base},     {1024, 768, Suffix::Base},     {1200, 900, Suffix::None},
    {1280, 960, Suffix::Base},    {1400, 1050, Suffix::None},    {1440, 1080, Suffix::Native2},
    {1600, 1200, Suffix::Native2}};

// The aspect setting counts only for a wide game; any other game is 4:3 whatever the setting
// holds.
bool wideShape() { return g_bWideGame && g_nScreenAspect == 0; }

// The entry's mark alone is not enough, the width must match as well: with a base width of 1280,
// the 1280 entry gets the suffix and 800 does not.
const char* suffixText(Suffix s, int width) {
  const bool dbd = (s == Suffix::Base && width == g_nBaseWidth) ||
                   (s == Suffix::Native2 && g_bNativeWidth2 != 0 && width == g_nNativeWidth2);
  return dbd ? " DBD" : "";
}

// Widths are padded to four places, as in " 800 x  450", because resolutionOfEntry reads the width
// back from the first four characters.
std::string entryText(int width, int height, const char* suffix) {
  char text[48];
  std::snprintf(text, sizeof text, "%4d x %4d%s", width, height, suffix);
  return text;
}

// Resolution moved onto the widths the shown list has.
void moveResolutionOntoList(bool wide) {
  int& r = g_nResolution;
  const int f = g_nFitWidth;
  // These three widths exist only in the 4:3 list; each moves up to the next wide one. The fit is
  // not checked here, so the result may be larger than the screen allows.
  if (wide) {
    if (r == 400) r = 480;
    else if (r == 1200) r = 1280;
    else if (r == 1400) r = 1440;
    return;
  }
  // At the same width a 4:3 picture is taller, so a width that fitted as 16:9 may no longer fit.
  // On a 1920 x 1080 screen with a 1280 x 960 base the fit width is 1440, and 1920 becomes 1440.
  switch (r) {
    case 480: r = 400; break;
    case 1024: r = f < 1024 ? 640 : 1024; break;
    case 1280: r = f < 1280 ? 960 : 1280; break;
    case 1366: r = f < 1280 ? 1024 : 1280; break;
    case 1600: r = f < 1440 ? 1200 : 1440; break;
    case 1920: r = f < 1600 ? 1440 : 1600; break;
    default: break;
  }
}

// The second remainder keeps the result rounding down below zero too: 1030 in steps of 40 gives
// 1000, and -30 gives -40.
int floorToMultiple(int value, int step) { return value - ((value % step) + step) % step; }

// The box shows the list and, in its place by width, the resolution the game starts with when the
// list leaves it out (a size larger than this screen, which the start-up dialog may still have
// chosen): the box never stands empty while the game has a resolution.
std::vector<std::string> shownResolutionEntries() {
  std::vector<std::string> shown = g_aResolutionList;
  if (g_nResolution <= 0 || std::find(shown.begin(), shown.end(), g_szResolutionText) != shown.end()) return shown;
  // When no entry is wider, this is the end of the list and the resolution is appended.
  auto at = std::find_if(shown.begin(), shown.end(),
                         [](const std::string& e) { return resolutionOfEntry(e) > g_nResolution; });
  shown.insert(at, g_szResolutionText);
  return shown;
}

// The selection goes by text and no index is bound, since an inserted entry shifts the indices.
void refillResolutionCombo() {
  fillComboBox(g_resolutionCombo, shownResolutionEntries(), g_szResolutionText.c_str(), nullptr, &onResolutionChange);
}

}  // namespace

// Finds the largest picture of the game's shape on the screen, then the largest window once
// borders, caption and menu bar are taken off its height.
void calcMaxWindowSize() {
  const int sw = platform::getSystemMetric(SM_CXSCREEN), sh = platform::getSystemMetric(SM_CYSCREEN);
  const int64_t base = g_nBaseWidth;
  const int64_t h = wideShape() ? base * 9 / 16 : base * 3 / 4;
  int64_t fitHeight = sh, fitWidth = sw;
  // A base without height (no screen size known) has no shape: the screen's own is taken.
  if (base > 0 && h > 0) {
    // The screen is relatively taller than the game here, so the width sets the limit: a 1280 x
    // 720 game on 1280 x 1024 gets a fit height of 720, not 1024.
    if (double(sh) / double(h) > double(sw) / double(base)) fitHeight = int64_t(sw) * h / base;
    fitWidth = fitHeight * base / h;
  }
  g_nFitHeight = int(fitHeight);
  g_nFitWidth = int(fitWidth);
  const int frame = 2 * platform::getSystemMetric(SM_CYSIZEFRAME) + platform::getSystemMetric(SM_CYCAPTION) +
                    platform::getSystemMetric(SM_CYMENU);
  g_nMaxWindowHeight = floorToMultiple(g_nFitHeight - frame, 40);
  // The width follows from the rounded height and is not rounded itself: a height of 1000 at 1280
  // x 720 gives 1777.
  if (base > 0 && h > 0) g_nMaxWindowWidth = int(int64_t(g_nMaxWindowHeight) * base / h);
  else g_nMaxWindowWidth = sh > 0 ? int(int64_t(g_nMaxWindowHeight) * sw / sh) : 0;
}

void buildResolutionList() {
  // Must come first: the filter below and moveResolutionOntoList both use the fit sizes it sets.
  calcMaxWindowSize();
  const bool wide = wideShape();
  g_bWideList = wide ? 1 : 0;
  g_aResolutionList.clear();
  const ResolutionEntry* list = wide ? kWideList : kNarrowList;
  for (int i = 0; i < 10; ++i)
    if (list[i].width <= g_nFitWidth && list[i].height <= g_nFitHeight)
      g_aResolutionList.push_back(entryText(list[i].width, list[i].height, suffixText(list[i].suffix, list[i].width)));
  moveResolutionOntoList(wide);
  const int64_t r = g_nResolution;
  Suffix suffix = Suffix::None;
  // Searches the full list, not the filtered one, so a resolution too large for the screen still
  // gets its proper suffix.
  for (int i = 0; i < 10; ++i)
    if (list[i].width == g_nResolution) suffix = list[i].suffix;
  g_szResolutionText = entryText(g_nResolution, int(wide ? r * 9 / 16 : r * 3 / 4), suffixText(suffix, g_nResolution));
}

// Skips the padding, so " 800 x  450 DBD" gives 800; text without digits in its first four
// characters gives 0.
int resolutionOfEntry(const std::string& text) {
  int value = 0;
  for (size_t i = 0; i < 4 && i < text.size(); ++i)
    if (text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i] - '0');
  return value;
}

// Has to be called again whenever the width or its maximum changes. The trackbar can be moved only
// while the window does not follow the resolution.
void setupWidthTrackbar() {
  g_widthTrackbar.setup(400, g_nMaxWindowWidth, 80, 80, &g_nWindowWidth, "", 0);
  enableControl(g_widthTrackbar.hWnd, g_nResolutionWindow == 0);
}

void onResolutionChange() {
  const int index = g_resolutionCombo.hWnd ? g_resolutionCombo.hWnd->selection : -1;
  if (index < 0 || index >= int(g_resolutionCombo.hWnd->items.size())) return;
  // Read from the box's own items, because g_aResolutionList may lack the inserted entry and its
  // indices would then be off.
  g_szResolutionText = g_resolutionCombo.hWnd->items[size_t(index)];
  g_nResolution = resolutionOfEntry(g_szResolutionText);
  if (g_nResolutionWindow == 1) {
    g_nWindowWidth = g_nResolution;
    setupWidthTrackbar();
  }
}

// Turning the option off keeps the last width and just frees the trackbar.
void onFitWindowChange() {
  if (g_nResolutionWindow == 1) g_nWindowWidth = g_nResolution;
  setupWidthTrackbar();
}

void onMenuBarChange() {
  if (g_pMenuLockCheck) enableControl(g_pMenuLockCheck->hWnd, g_nWindowMenu != 0);
}

void onAspectChange() {
  buildResolutionList();
  refillResolutionCombo();
  // The new shape may allow less width, so the value is cut before the trackbar is set from it.
  g_nWindowWidth = std::min(g_nWindowWidth, g_nMaxWindowWidth);
  setupWidthTrackbar();
}

void buildWindowPage() {
  constexpr int kPage = 0;
  const bool wideGame = g_bWideGame != 0;
  // A wide game has an extra row for the aspect, so this box grows by 20 and the one below moves
  // down by 20.
  ControlWindow screen = addGroup(kPage, "スクリーンモード", 10, 30, 250, wideGame ? 80 : 60);
  createToolComboBox(g_resolutionCombo, g_hWnd, screen, "スクリーン解像度 ", 10, 20, 120);
  setControlHelp(g_resolutionCombo.hWnd, g_hHelpText, kHelpResolution);
  // Runs before the box is filled and before setupWidthTrackbar, which needs the maximum width
  // found here.
  buildResolutionList();
  refillResolutionCombo();
  const RadioRow screenRows[] = {
      {"ウィンドウ", 10, 40, &g_nFullScreen, 0, kHelpWindow, true},
      {"フルスクリーン", 130, 40, &g_nFullScreen, 1, kHelpFullScreen},
  };
  addRows(kPage, screen, screenRows, addRadio);
  if (wideGame) {
    const RadioRow aspectRows[] = {
        {"１６：９比率", 10, 60, &g_nScreenAspect, 0, kHelpAspect16x9, true, &onAspectChange},
        {"４：３比率", 130, 60, &g_nScreenAspect, 1, kHelpAspect4x3, false, &onAspectChange},
    };
    addRows(kPage, screen, aspectRows, addRadio);
  }

  ControlWindow full = addGroup(kPage, "フルスクリーンモード", 10, wideGame ? 120 : 100, 250, 60);
  const RadioRow fullRows[] = {
      {"Full1", 10, 30, &g_nFullMode, 0, kHelpFull1, true},   {"Full2", 90, 20, &g_nFullMode, 1, kHelpFull2},
      {"Original", 170, 20, &g_nFullMode, 2, kHelpOriginal}, {"Normal", 90, 40, &g_nFullMode, 3, kHelpNormal},
      {"Zoom", 170, 40, &g_nFullMode, 4, kHelpZoom},
  };
  addRows(kPage, full, fullRows, addRadio);

  ControlWindow size = addGroup(kPage, "ウィンドウサイズ", 270, 30, 250, 120);
  addCheck(kPage, size,
           {"スクリーン解像度に合わせる", 10, 20, &g_nResolutionWindow, 1, 0, kHelpFitWindow, &onFitWindowChange});
  // Bound before the setup call, whose first label already depends on the shape.
  g_widthTrackbar.wide = &g_bWideList;
  g_widthTrackbar.create(g_hWnd, size, 10, 35, 150, 20);
  setupWidthTrackbar();
  setControlHelp(g_widthTrackbar.hWnd, g_hHelpText, kHelpWindowWidth);
  addCheck(kPage, size, {"起動中のサイズを固定", 10, 60, &g_nWindowChange, 1, 0, kHelpFixSize});
  addCheck(kPage, size,
           {"設定変更メニューバー表示", 10, 80, &g_nWindowMenu, 1, 0, kHelpMenuShow, &onMenuBarChange});
  // The address is kept for onMenuBarChange, so the returned check box must stay in place while
  // further controls are added.
  g_pMenuLockCheck = &addCheck(kPage, size, {"設定変更メニューバー固定", 10, 100, &g_nMenuLock1, 1, 0, kHelpMenuLock});
  // Brings the lock box to its starting state, since the handler otherwise runs only on a change.
  onMenuBarChange();

  ControlWindow position = addGroup(kPage, "ウィンドウ位置", 270, 160, 250, 60);
  const RadioRow positionRows[] = {
      {"画面の中央", 10, 20, &g_nWindowPos, 0, kHelpPosCentre, true},
      {"座標を保持", 130, 20, &g_nWindowPos, 1, kHelpPosKeep},
  };
  addRows(kPage, position, positionRows, addRadio);
  addCheck(kPage, position, {"常に最前面で表示", 10, 40, &g_nWindowMost, 1, 0, kHelpTopMost});
  addCheck(kPage, nullptr,
           {"次回起動時に起動設定画面を表示する", 20, 190, &g_nStartingSetUp, 1, 0, kHelpStartingSetUp});
}

}  // namespace setting
