// Entry of the engine. The multimedia timer period of the original has no counterpart here: the
// clock is already millisecond-exact. Libraries load by explicit path from the program folder.
#include "script_runtime/program_entry.h"

#include "core/file_access.h"
#include "display/frame_dump.h"
#include "display/main_window.h"
#include "platform/os/path.h"
#include "script_runtime/engine_wiring.h"
#include "script_runtime/main_loop.h"

int runEngineProgram(const char* argv0) {
  platform::setProgramPath(argv0);
  g_szBaseDir = platform::programFolder();
  platform::setCurrentFolder(g_szBaseDir);
  installEngineHooks();
  runScript();
  writeEngineWiringReport();
  writeFrameDump();
  destroyMainWindow();
  return 0;
}
