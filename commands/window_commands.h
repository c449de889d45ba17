// Bodies of the window commands: the title and class of the main window, and the screen set-up
// that opens the game window.
#pragma once
#include "script_runtime/script_binding.h"

void bodySetWindowText(ScriptContext c);
void bodyScreen(ScriptContext c);
// sleep: one message-pump step, then the wait; the quit message ends the script instead.
void bodySleep(ScriptContext c);
