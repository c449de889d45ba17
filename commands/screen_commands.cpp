// The screen commands: the motion-blur switch, and the test for a named transition.
#include "commands/screen_commands.h"

#include "core/error_report.h"
#include "display/screen_effects.h"
#include "display/transitions.h"

void bodyScMb(ScriptContext c) {
  setErrorCmd("sc_mb");
  setMotionBlur(g_scriptBinding.getInt(c, 1), g_scriptBinding.getInt(c, 2));
}

void bodyExistStretch(ScriptContext c) {
  setErrorCmd("existStretch");
  g_scriptBinding.setInt(c, 2, existTransition(g_scriptBinding.getString(c, 1)));
}
