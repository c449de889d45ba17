// The screen commands: the motion-blur switch.
#include "commands/screen_commands.h"

#include "core/error_report.h"
#include "display/screen_effects.h"

void bodyScMb(ScriptContext c) {
  setErrorCmd("sc_mb");
  setMotionBlur(g_scriptBinding.getInt(c, 1), g_scriptBinding.getInt(c, 2));
}
