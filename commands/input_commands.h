// Bodies of the input and time commands: the event waits, key state, the cursor, the clipboard,
// the find dialog and the clocks.
#pragma once
#include "platform/ui/find_dialog.h"
#include "script_runtime/script_binding.h"

// The record the find dialog reports through (its text is kept between openings).
extern platform::FindReplace g_findRecord;

void bodyEventWait(ScriptContext c);
void bodyEventWaitPT(ScriptContext c);
void bodyEventWaitDD(ScriptContext c);
void bodyEventWaitPD(ScriptContext c);
void bodyGetPushKey(ScriptContext c);
void bodyGetCursorPos(ScriptContext c);
void bodySetCursorPos(ScriptContext c);
void bodySetClipboard(ScriptContext c);
void bodyFindText(ScriptContext c);
void bodyTimeGetTime(ScriptContext c);
void bodyGetTimer(ScriptContext c);
void bodyGetStartTime(ScriptContext c);
void bodyGetTotalTime(ScriptContext c);
