// Auto, skip and jump modes: the transitions of the mode words and the commands that drive them.
#include "commands/play_mode_commands.h"

#include "commands/backlog_state.h"
#include "core/error_report.h"
#include "display/sprite_drawing.h"
#include "savedata/save_state.h"
#include "script_runtime/script_state.h"
#include "sprite/sprite_slots.h"

namespace {

int32_t& instantWord() { return g_aModeState[0]; }
int32_t& skipWord() { return g_aModeState[1]; }
int32_t& autoWord() { return g_aModeState[2]; }
int32_t& pendingWord() { return g_aModeState[3]; }

bool messageWindowShown() { return g_nWindowVisible != 0; }
bool mayStartSkip() { return g_bTextAlreadyRead != 0 || g_nAlreadyReadSkip != 0; }
// The run-time bit of AlreadyReadAutoSkip (a skip that read text started) ends with any change.
void endAutomaticSkip() { g_nAlreadyReadAutoSkip &= 1; }

}  // namespace

// A stop always ends the modes. Only its report waits behind another: a stop already waiting keeps
// its code (it names the modes that ran before either), any other waiting change gives way to it,
// so a mode turned on and stopped before the script looked runs no longer.
void stopPlayModes() {
  if ((pendingWord() & 7) != 1) pendingWord() = 0x01 + (skipWord() * 2 + autoWord()) * 16;
  instantWord() = skipWord() = autoWord() = 0;
  endAutomaticSkip();
}

void startAutoMode() {
  if (!messageWindowShown()) return;
  pendingWord() = 0x02 + skipWord() * 32;
  endAutomaticSkip();
  autoWord() = 1;
  skipWord() = instantWord() = 0;
}

void toggleAutoMode() {
  if (!messageWindowShown()) return;
  endAutomaticSkip();
  skipWord() = instantWord() = 0;
  if (autoWord()) {
    pendingWord() = 0x11;
    autoWord() = 0;
  } else {
    autoWord() = 1;
    pendingWord() = 0x02;
  }
}

void startSkipMode() {
  if (!messageWindowShown() || !mayStartSkip()) return;
  pendingWord() = 0x03 + autoWord() * 16;
  skipWord() = instantWord() = 1;
  autoWord() = 0;
}

void toggleSkipMode() {
  if (!messageWindowShown()) return;
  if (skipWord()) {
    pendingWord() = 0x21;
    endAutomaticSkip();
    skipWord() = instantWord() = autoWord() = 0;
  } else if (mayStartSkip()) {
    skipWord() = instantWord() = 1;
    pendingWord() = 0x03;
    autoWord() = 0;
  }
}

void endCtrlReadOn() { instantWord() = 0; }

void stopModesAtChoice() {
  if ((skipWord() && g_nSelectSkipMode) || (autoWord() && g_nSelectAutoMode)) stopPlayModes();
}

int currentModeWord() {
  return autoWord() + skipWord() * 2 + instantWord() * 4 + (g_idReplayScript != 0 ? 8 : 0) + g_nRestoreMode * 16;
}

void bodySetAuto(ScriptContext c) {
  setErrorCmd("setAuto");
  const int mode = g_scriptBinding.getInt(c, 1);
  if (mode == 0) stopPlayModes();
  else if (mode == 1) startAutoMode();
  else toggleAutoMode();
}

void bodySetSkip(ScriptContext c) {
  setErrorCmd("setSkip");
  const int mode = g_scriptBinding.getInt(c, 1);
  if (mode == 0) stopPlayModes();
  else if (mode == 1) startSkipMode();
  else toggleSkipMode();
}

// setJump leaves g_szErrorCmd to the command before it.
void bodySetJump(ScriptContext) {
  autoWord() = skipWord() = 0;
  g_nRestoreMode = 1;
}

void bodyStopMode(ScriptContext) {
  setErrorCmd("stopMode");
  stopModesAtChoice();
  if (g_nRestoreMode == 0) return;
  // The jump has reached its choice: the state it ran to becomes visible, and "load_lb" is called
  // from here before any script switch.
  commitSprite();
  restoreAfterLoad();
  g_nEndOfLine = 2;
}

void bodyGetMode(ScriptContext c) {
  setErrorCmd("getMode");
  g_scriptBinding.setInt(c, 1, currentModeWord());
}

void bodyGetSkip(ScriptContext c) {
  setErrorCmd("getSkip");
  g_scriptBinding.setInt(c, 1, skipWord() + instantWord() * 2);
}
