// The engine's wiring: hooks between subsystems are set here and nowhere else, so one look shows
// what the program connects, and the running-program check can find any hook left null.
//
// Hooks whose providers are still being built stay out of the table until they land (each adds its
// line here and in engineWiringStates): none at present.
#include "script_runtime/engine_wiring.h"

#include <cstdlib>
#include <string>

#include "commands/button_commands.h"
#include "commands/log_image.h"
#include "commands/sound_commands.h"
#include "core/script_position.h"
#include "display/effect_loop.h"
#include "display/engine_hooks.h"
#include "display/frame.h"
#include "display/frame_dump.h"
#include "display/sprite_drawing.h"
#include "display/textures.h"
#include "image/blend.h"
#include "core/error_log.h"
#include "platform/os/atomic_file.h"
#include "platform/window/end_signals.h"
#include "platform/window/message_pump.h"
#include "script_runtime/main_loop.h"
#include "script_runtime/own_script_position.h"
#include "script_runtime/script_machines.h"
#include "sprite/anim_stream.h"
#include "sprite/movie_first_frame.h"
#include "sprite/sprite_motion.h"
#include "sprite/sprite_slots.h"
#include "sprite/text_object.h"

namespace {

// The end signal's handler stops a Lua or Squirrel loop that never calls the engine.
void interruptScriptMachines() {
  interruptLuaRun();
  interruptSquirrelRuns();
}

}  // namespace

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
  g_pfnRenderTextLine = renderSpriteTextLine;
  g_pfnRenderTextBox = renderSpriteTextBox;
  g_pfnDrawMessageText = drawMessageText;
  g_pfnLoadMovieFirstFrame = loadMovieFirstFrame;
  g_pfnUpdateAnimStreams = updateAnimStreams;
  g_pfnStopAnimStream = stopSpriteAnimStream;
  g_pfnClearAnimStreams = clearAnimStreams;
  g_pfnSpriteHasAnimStream = spriteHasAnimStream;
  platform::g_pfnInterruptMainThread = interruptScriptMachines;
  platform::g_pfnWriteEndInStead = writeRunEndInStead;
  // What the window layer only notes (the window library's own text, X errors it dropped) goes to
  // the log, never to a box.
  platform::setWindowLog(&appendErrorLog);
  // The error report prints the interpreter's position.
  installOwnScriptPosition();
  // Test hook: ENGINE_FRAME_DUMP=<file.png> writes the last presented frame when the program ends.
  const char* frameDump = std::getenv("ENGINE_FRAME_DUMP");
  setFrameDumpPath(frameDump ? frameDump : "");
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
      {"g_pfnRenderTextLine", g_pfnRenderTextLine != nullptr},
      {"g_pfnRenderTextBox", g_pfnRenderTextBox != nullptr},
      {"g_pfnDrawMessageText", g_pfnDrawMessageText != nullptr},
      {"g_pfnLoadMovieFirstFrame", g_pfnLoadMovieFirstFrame != nullptr},
      {"g_pfnUpdateAnimStreams", g_pfnUpdateAnimStreams != nullptr},
      {"g_pfnStopAnimStream", g_pfnStopAnimStream != nullptr},
      {"g_pfnClearAnimStreams", g_pfnClearAnimStreams != nullptr},
      {"g_pfnSpriteHasAnimStream", g_pfnSpriteHasAnimStream != nullptr},
      {"g_pfnInterruptMainThread", platform::g_pfnInterruptMainThread.load() != nullptr},
      {"g_pfnWriteEndInStead", platform::g_pfnWriteEndInStead.load() != nullptr},
      {"window log", platform::windowLogSet()},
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
