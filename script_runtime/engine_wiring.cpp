// The engine's wiring: hooks between subsystems are set here and nowhere else, so one look shows
// what the program connects, and the running-program check can find any hook left null.
//
// Hooks whose providers are still being built stay out of the table until they land (each adds its
// line here and in engineWiringStates): the animation streams (g_pfnUpdateAnimStreams,
// g_pfnSpriteHasAnimStream, g_pfnStopAnimStream, g_pfnClearAnimStreams); the message and sprite
// text (g_pfnDrawMessageText, g_pfnRenderTextLine, g_pfnRenderTextBox); the effect draws 1 to 4
// (g_pfnEffectDraw).
#include "script_runtime/engine_wiring.h"

#include <cstdlib>
#include <string>

#include "commands/button_commands.h"
#include "commands/sound_commands.h"
#include "core/script_position.h"
#include "display/effect_loop.h"
#include "display/engine_hooks.h"
#include "display/frame.h"
#include "display/textures.h"
#include "image/blend.h"
#include "platform/os/file_system.h"
#include "script_runtime/own_script_position.h"
#include "sprite/sprite_motion.h"
#include "sprite/sprite_slots.h"

void installEngineHooks() {
  g_pfnUpdateSpriteFrame = updateSpriteFrame;
  g_pfnFindSpriteRenderSurface = findSpriteRenderSurface;
  g_pfnGetSpriteHitView = getSpriteHitView;
  g_pfnRunPendingSounds = runPendingSounds;
  g_pfnClearPendingSounds = clearPendingSounds;
  g_pfnUpdateMotionType = updateMotionTypeHook;
  g_pfnAddSpriteMotion = addSpriteMotionHook;
  g_pfnQueueSpriteSwitch = queueSpriteSwitch;
  g_pfnFinishSwitchMotion = finishSwitchMotion;
  g_pfnClearSpriteMotions = clearSpriteMotions;
  g_pfnForgetSpriteMotions = forgetSpriteMotions;
  g_pfnUpdateBtnRect = updateBtnRect;
  g_pfnForgetSpriteButtons = forgetSpriteButtons;
  // The error report prints the interpreter's position.
  installOwnScriptPosition();
}

namespace {

// The start-up tables are built when their last entry is: the rule ramp's top row ends at 255.
// The five effect slots each have their start, draw and end function.
bool effectTablesFilled() {
  for (int i = 0; i < kEffectSlots; ++i)
    if (!g_pfnEffectStart[i] || !g_pfnEffectDraw[i] || !g_pfnEffectEnd[i]) return false;
  return true;
}

bool imageTablesBuilt() { return g_ruleRamp[sizeof g_ruleRamp - 1] != 0 && g_blendTable[1][255] == 255; }

}  // namespace

std::vector<EngineWiringState> engineWiringStates() {
  return {
      {"g_pfnUpdateSpriteFrame", g_pfnUpdateSpriteFrame != nullptr},
      {"g_pfnFindSpriteRenderSurface", g_pfnFindSpriteRenderSurface != nullptr},
      {"g_pfnGetSpriteHitView", g_pfnGetSpriteHitView != nullptr},
      {"g_pfnRunPendingSounds", g_pfnRunPendingSounds != nullptr},
      {"g_pfnClearPendingSounds", g_pfnClearPendingSounds != nullptr},
      {"g_pfnUpdateMotionType", g_pfnUpdateMotionType != nullptr},
      {"g_pfnAddSpriteMotion", g_pfnAddSpriteMotion != nullptr},
      {"g_pfnQueueSpriteSwitch", g_pfnQueueSpriteSwitch != nullptr},
      {"g_pfnFinishSwitchMotion", g_pfnFinishSwitchMotion != nullptr},
      {"g_pfnClearSpriteMotions", g_pfnClearSpriteMotions != nullptr},
      {"g_pfnForgetSpriteMotions", g_pfnForgetSpriteMotions != nullptr},
      {"g_pfnUpdateBtnRect", g_pfnUpdateBtnRect != nullptr},
      {"g_pfnForgetSpriteButtons", g_pfnForgetSpriteButtons != nullptr},
      {"script position source", scriptPositionSource() != nullptr},
      {"image tables", imageTablesBuilt()},
      {"effect tables", effectTablesFilled()},
  };
}

void writeEngineWiringReport() {
  const char* path = std::getenv("ENGINE_WIRING_REPORT");
  if (!path || !*path) return;
  std::string text;
  for (const EngineWiringState& s : engineWiringStates()) text += std::string(s.name) + (s.set ? "=1\n" : "=0\n");
  platform::writeFileAtomically(path, text);
}
