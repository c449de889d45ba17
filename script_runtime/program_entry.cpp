// Entry of the engine. The multimedia timer period of the original has no counterpart here: the
// clock is already millisecond-exact. Libraries load by explicit path from the program folder.
#include "script_runtime/program_entry.h"

#include "core/encoding.h"
#include "core/file_access.h"
#include "display/frame_dump.h"
#include "display/main_window.h"
#include "platform/os/path.h"
#include "platform/os/runtime_folder.h"
#include "platform/window/end_signals.h"
#include "platform/window/win_ids.h"
#include "script_runtime/engine_wiring.h"
#include "savedata/settings_store.h"
#include "sprite/font_warmup.h"
#include "script_runtime/main_loop.h"

int g_nExitCode = 0;

namespace {

int exitCode(bool started) {
  if (!started) return 1;
  if (g_nExitCode != 0) return g_nExitCode;
  if (g_pMsg && g_pMsg->message == WM_QUIT) return static_cast<int>(g_pMsg->wParam);
  // No quit message gives the code: a run whose settings could not be kept is no success.
  return g_bSettingsUnsaved ? 1 : 0;
}

}  // namespace

int runEngineProgram(const char* argv0) {
  platform::ensureRuntimeFolder();
  if (!checkSjisTables()) return 1;
  // A signal only asks: the main loop ends the run and writes its settings on this thread.
  platform::watchEndSignals();
  platform::setProgramPath(argv0);
  g_szBaseDir = platform::programFolder();
  platform::setCurrentFolder(g_szBaseDir);
  installEngineHooks();
  // The message font is got ready on another processor while the first commands make the window.
  startFontWarmup(g_szCurFontFile, g_nCurFontStyle);
  g_nExitCode = 0;
  const bool started = runScript() != 0;
  endFontWarmup();
  writeEngineWiringReport();
  writeFrameDump();
  destroyMainWindow();
  return platform::exitCodeAfterSignals(exitCode(started));
}
