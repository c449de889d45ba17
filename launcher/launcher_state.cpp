// Definitions of the launcher's process-wide state.
#include "launcher/launcher_state.h"

namespace launcher {

std::string g_szLauncherDir;

std::vector<LayoutRow> g_aLayoutRows;
int g_nLauncherWidth = 0;
int g_nLauncherHeight = 0;

platform::WindowHandle g_hLauncherWnd = nullptr;
PushButton g_aLauncherButtons[kLauncherButtons];
ImageControl g_aLauncherImages[kLauncherImages];

ArchiveMap g_mapLauncherIndex;
int g_bLauncherIndex = 0;
int g_bLauncherDamaged = 0;
std::vector<uint64_t> g_aLauncherDropped;
// Pointer and capacity are one pair: endLauncher frees the buffer and puts both back to null and
// 0, the empty state from which loadFile can grow it again.
uint8_t* g_pLauncherBuffer = nullptr;
uint32_t g_nLauncherBufferSize = 0;

}  // namespace launcher
