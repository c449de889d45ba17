// System commands of the base library: the console, printing, the error report and the boxes,
// ending the run, the local time, weekdays and script-loaded plug-ins. One body each, called
// through the script binding from every language.
#pragma once
#include "script_runtime/script_binding.h"

void bodyConsole(ScriptContext c);
void bodyPrint(ScriptContext c);
void bodyError(ScriptContext c);
void bodyConfirm(ScriptContext c);
void bodyInform(ScriptContext c);
void bodyEnd(ScriptContext c);
void bodyGetLocalTime(ScriptContext c);
void bodyGetWeek(ScriptContext c);
void bodyLoadLibrary(ScriptContext c);

// Weekday (0 Sunday) of a date, normalised like mktime; -1 when no time value exists for it.
int weekdayOf(int year, int month, int day);
