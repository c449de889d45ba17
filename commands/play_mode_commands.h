// The play modes (auto, skip, jump): the one state machine that the mode commands, the window's
// Shift and Tab keys and the event reader share, and the bodies of the play-mode commands.
#pragma once
#include "script_runtime/script_binding.h"

// Each change leaves its code in the pending word (g_aModeState[3]) for the event reader.
void stopPlayModes();     // every mode off; a stop already waiting keeps its code
void startAutoMode();     // only while the message window is shown
void toggleAutoMode();
void startSkipMode();     // only over read text, unless AlreadyReadSkip
void toggleSkipMode();
// Ctrl let go: the read-on it held ends, text is no longer shown at once (also in skip mode).
void endCtrlReadOn();
// The stop at a choice: skip and auto end there when their settings say so.
void stopModesAtChoice();
// auto + skip x 2 + instant x 4 + (a load target pending) x 8 + jump mode x 16.
int currentModeWord();

void bodySetAuto(ScriptContext c);
void bodySetSkip(ScriptContext c);
void bodySetJump(ScriptContext c);
void bodyStopMode(ScriptContext c);
void bodyGetMode(ScriptContext c);
void bodyGetSkip(ScriptContext c);
