// The engine's wiring: hooks between subsystems are set here and nowhere else, so one look shows
// what the program connects, and the running-program check can find any hook left null.
#include "script_runtime/engine_wiring.h"

#include <cstdlib>
#include <string>

#include "display/frame.h"
#include "display/frame_dump.h"
#include "display/textures.h"
#include "image/blend.h"
#include "platform/os/file_system.h"
#include "sprite/sprite_slots.h"

void installEngineHooks() {
  g_pfnUpdateSpriteFrame = updateSpriteFrame;
  g_pfnFindSpriteRenderSurface = findSpriteRenderSurface;
  // Test hook: ENGINE_FRAME_DUMP=<file.png> writes the last presented frame when the program ends.
  const char* frameDump = std::getenv("ENGINE_FRAME_DUMP");
  setFrameDumpPath(frameDump ? frameDump : "");
}

namespace {

// The start-up tables are built when their last entry is: the rule ramp's top row ends at 255.
bool imageTablesBuilt() { return g_ruleRamp[sizeof g_ruleRamp - 1] != 0 && g_blendTable[1][255] == 255; }

}  // namespace

std::vector<EngineWiringState> engineWiringStates() {
  return {
      {"g_pfnUpdateSpriteFrame", g_pfnUpdateSpriteFrame != nullptr},
      {"g_pfnFindSpriteRenderSurface", g_pfnFindSpriteRenderSurface != nullptr},
      {"image tables", imageTablesBuilt()},
  };
}

void writeEngineWiringReport() {
  const char* path = std::getenv("ENGINE_WIRING_REPORT");
  if (!path || !*path) return;
  std::string text;
  for (const EngineWiringState& s : engineWiringStates()) text += std::string(s.name) + (s.set ? "=1\n" : "=0\n");
  platform::writeFileAtomically(path, text);
}
