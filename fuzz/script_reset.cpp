// Puts the interpreter's position, variables, stacks and script maps back to a fresh start.
#include "fuzz/script_reset.h"

#include "core/file_access.h"
#include "script_runtime/engine_wiring.h"
#include "script_runtime/main_loop.h"
#include "script_runtime/script_container.h"
#include "script_runtime/script_state.h"

namespace fuzz {

void resetScriptRun() {
  installEngineHooks();
  resetScriptState();
  resetInterpreterState();
  g_mapScriptName.clear();
  g_mapScriptInfo.clear();
  clearScriptIndex();
  clearFileIndexes();
}

}  // namespace fuzz
