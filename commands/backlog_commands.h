// Bodies of the backlog commands (the log family and getImgLog) and of the multi-line log-text
// sprites logsp and logsp_reset.
#pragma once
#include "script_runtime/script_binding.h"

void bodySetLog(ScriptContext c);
void bodyGetLog(ScriptContext c);
void bodyGetLogLine(ScriptContext c);
void bodyGetSaveLog(ScriptContext c);
void bodySetSaveFlag(ScriptContext c);
void bodySetTagLog(ScriptContext c);
void bodyGetTagLog(ScriptContext c);
void bodyGetImgLog(ScriptContext c);
void bodyGetLogCount(ScriptContext c);
void bodyLogsp(ScriptContext c);
void bodyLogspReset(ScriptContext c);

// setLog's return point of the current page: where a rollback to the page starts the script.
void setLogReturnPoint();
