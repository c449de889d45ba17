// The first setWindowText names the window class and creates the main window; later ones retitle it.
// screen runs the display set-up steps in order and ends the script when one fails; sleep keeps
// the window answering while the script waits.
#include "commands/window_commands.h"

#include <cstdio>
#include <cstring>

#include "core/error_report.h"
#include "display/input.h"
#include "display/main_window.h"
#include "display/renderer_device.h"
#include "display/screen_modes.h"
#include "display/startup_dialogs.h"
#include "platform/os/clock.h"
#include "platform/window/end_signals.h"
#include "platform/window/window.h"
#include "script_runtime/program_entry.h"
#include "script_runtime/script_state.h"

void bodySetWindowText(ScriptContext c) {
  setErrorCmd("setWindowText");
  const char* text = g_scriptBinding.getString(c, 1);
  if (!text) text = "";
  if (g_hWnd) {
    platform::setWindowTitle(g_hWnd, text);
    return;
  }
  std::snprintf(g_szClassName, sizeof g_szClassName, "%s", text);
  if (!createMainWindow()) {
    // Another copy of the game ends this one without a word; no display to open a window on is a
    // failed start.
    if (!platform::videoStarted()) g_nExitCode = 1;
    g_bEndScript = 1;
  }
}

void bodyScreen(ScriptContext c) {
  setErrorCmd("screen");
  const int width = g_scriptBinding.getInt(c, 1);
  const int height = g_scriptBinding.getInt(c, 2);
  const int imageWidth = g_scriptBinding.getInt(c, 3);
  const int flags = g_scriptBinding.getInt(c, 4);
  // A failure of any step, the screen mode's device reset included, ends the run.
  if (!initWindowExtras() || !setupScreen(width, height, imageWidth, flags) || !initDirect3D() ||
      !createRenderTargets() || !applyScreenMode(1, 1, 0)) {
    // A stop the user chose in the start-up dialog is no failure.
    if (!g_bEndScript) g_nExitCode = 1;
    g_bEndScript = 1;
  }
}

void bodySleep(ScriptContext c) {
  setErrorCmd("sleep");
  const int ms = g_scriptBinding.getInt(c, 1);
  MSG msg{};
  if (!pumpMessage(&msg)) {
    g_bEndScript = 1;
    return;
  }
  // A signal cuts the wait short: the main loop ends the run after it.
  if (ms > 0) platform::sleepUnlessEnding(static_cast<uint32_t>(ms));
}
