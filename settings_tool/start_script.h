// The run of the game's start script: the engine's interpreter and base library with the tool's own
// commands setWindowText, loadSetting and screen, up to the first successful screen.
#pragma once

namespace setting {

// 1 when the start script reached a successful screen; 0 otherwise (the tool then ends).
int runStartScript();

// The tool's commands (own-script entries: argument text and length).
void cmdSetWindowText(const char* args, int length);
void cmdScreen(const char* args, int length);
void cmdLoadSetting(const char* args, int length);

}  // namespace setting
