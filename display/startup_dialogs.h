// The start of the display: the screen set-up of the `screen` command with its start-up dialog
// "起動設定", and the first-run save-folder question with the inheritance dialog "設定引継".
#pragma once
#include <cstdint>

#include "platform/window/window.h"

// Bits set by the dialogs' buttons and messages: 1 rebuild the resolution list, 2 close, 4 start
// the settings tool.
extern int g_nDialogResult;
extern float g_fHalfBaseWidth, g_fHalfBaseHeight;
extern float g_fImageResolutionScale;
extern float g_fImageScale, g_fImageScaleInv;

// Free physical memory and video memory in MiB as the machine report gives them (tests replace them).
extern int (*g_pfnFreeMemoryMB)();
extern int (*g_pfnVideoMemoryMB)();
// The defaults of the two: the machine report's g_nFreeMemoryMB and g_nVideoMemoryMB, with the live
// free memory when the report has none and kUnknownVideoMemoryMB when the driver did not say.
constexpr int kUnknownVideoMemoryMB = 1024;
int reportedFreeMemoryMB();
int reportedVideoMemoryMB();
// Called on every pass of a dialog's loop with the dialog window (tests answer the dialogs here).
extern void (*g_pfnDialogIdle)(platform::WindowHandle dialog);

// 1 to go on with the device, 0 to end (the caller sets g_bEndScript).
int setupScreen(int width, int height, int imageWidth, int flags);
void showStartupDialog(int width, int height, int imageWidth, int labelImageWidth);
// On a confirmed choice writes the chosen game's folder name (relative to makerFolder) into name.
void showInheritDialog(char name[256], const char* makerFolder);
// The first-run question where save data go; writes "save.dat" in the program folder. Cancel sets
// g_bEndScript.
void chooseSaveFolder(const char* maker, const char* game);
// g_szSaveDir := Documents + "\" + maker + "\" + game + "\". Names that are empty or hold a
// separator, a drive colon or ".." are refused (reported): the save folder is then the program
// folder and the result false.
bool getDocumentsSaveFolder(const char* maker, const char* game);

intptr_t dialogWndProc(platform::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
void onSetupDetailButton(int);
void onDialogOkButton(int);
void onDialogExitButton(int);
void onAspectRadio();
