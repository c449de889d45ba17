// Least bodies of the other subsystems' state and calls (see engine_hooks.h).
#include "display/engine_hooks.h"


#include "core/error_report.h"
#include "display/sprite_drawing.h"
#include "core/file_access.h"
#include "image/image.h"
#include "platform/window/message_pump.h"

// Holds shared state with its start values, and thin wrappers over file loading and error
// reporting. Every report goes to the observer, if one is set, before the error call itself, so a
// test sees the text first.
uint32_t g_dwAutoAdvanceTime = 0;
int g_nFrameDirty = 0;
int g_bFindDialogOpen = 0;
uint32_t g_nFindFlags = 0;
std::string g_strFindText;
void (*g_pfnReportObserver)(const std::string&) = nullptr;

namespace {
uint32_t systemMilliseconds() { return platform::getTickCount(); }
}  // namespace

bool (*g_pfnGetSpriteHitView)(int, SpriteHitView&) = nullptr;
uint32_t (*g_pfnGetTime)() = &systemMilliseconds;

bool readGameFile(const char* path, std::vector<uint8_t>& out) {
  // Owned by this function: the failure path releases it too, and only a successful load replaces
  // the contents of out.
  uint8_t* buffer = nullptr;
  uint32_t size = 0, capacity = 0;
  // A null path is passed on as an empty name.
  if (!loadFile(path ? path : "", &buffer, &size, &capacity)) {
    freeMemory(buffer);
    return false;
  }
  out.assign(buffer, buffer + size);
  freeMemory(buffer);
  return true;
}

void reportError(const std::string& sjisText, int showBox) {
  if (g_pfnReportObserver) g_pfnReportObserver(sjisText);
  errorc(sjisText, showBox);
}

void reportErrorAt(const ScriptPosition& at, const std::string& sjisText, int showBox) {
  if (g_pfnReportObserver) g_pfnReportObserver(sjisText);
  errorcAt(at, sjisText, showBox);
}

void logError(const std::string& sjisText) {
  if (g_pfnReportObserver) g_pfnReportObserver(sjisText);
  errorl(sjisText);
}
