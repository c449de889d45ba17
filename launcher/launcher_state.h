// The launcher's process-wide state: its folder, the layout table and the window size it gives,
// the window with its button and picture records, the archive index and the shared file buffer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_access.h"
#include "platform/ui/dialog_kit.h"
#include "platform/window/window.h"

namespace launcher {

// The program folder ('/' separators, trailing '/'): also the current folder while it runs.
extern std::string g_szLauncherDir;

// Layout table "Launcher/Launcher.csv": row 0 the header, then one row per control; every row has
// at least six texts (Shift-JIS).
using LayoutRow = std::vector<std::string>;
extern std::vector<LayoutRow> g_aLayoutRows;
extern int g_nLauncherWidth;   // client size from the header
extern int g_nLauncherHeight;

// The window and the controls the table puts into it, in table order; a record whose window is
// null ends the used part.
constexpr int kLauncherButtons = 16;
constexpr int kLauncherImages = 8;
extern platform::WindowHandle g_hLauncherWnd;
extern PushButton g_aLauncherButtons[kLauncherButtons];
extern ImageControl g_aLauncherImages[kLauncherImages];

// The index of "Launcher.dat" (set once read) and the shared buffer every file is read into,
// grown when a file does not fit and never shrunk.
extern ArchiveMap g_mapLauncherIndex;
extern int g_bLauncherIndex;
// Set once "Launcher.dat" was reported damaged: what it holds or would have held fails from then on
// with a line in the log only (one fault, one box). The keys of the entries its index listed past
// its end: those files are not looked for in the folder.
extern int g_bLauncherDamaged;
extern std::vector<uint64_t> g_aLauncherDropped;
extern uint8_t* g_pLauncherBuffer;
extern uint32_t g_nLauncherBufferSize;

}  // namespace launcher
