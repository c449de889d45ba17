// Puts the interpreter's position, variables, stacks and script maps back to a fresh start.
#include "fuzz/script_reset.h"

#include "commands/backlog_state.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "script_runtime/engine_wiring.h"
#include "script_runtime/main_loop.h"
#include "script_runtime/script_container.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"

namespace fuzz {

void resetScriptRun() {
  installEngineHooks();
  resetScriptState();
  g_nScriptSlot = g_nScriptLine = g_nStatement = g_nTokenCount = 0;
  g_nEndOfLine = g_nScriptRequest = g_bEndScript = 0;
  g_nPendingLabel = 0;
  g_nPreparedTextLine = -1;
  g_nTextOffset = 0;
  g_nPreMessLabel = g_nSufMessLabel = 0;
  g_idSlot2Script = 0;
  g_szScriptName[0] = 0;
  g_aIfState.assign(8, 0);
  g_bSkip = g_nCallForCount = g_nForDepth = g_nCallDepth = 0;
  for (auto& v : g_aIntVar) v = 0;
  for (auto& s : g_aStringVar) s.clear();
  clearIntVars();
  clearStringVars();
  g_mapLabel.clear();
  g_mapScriptName.clear();
  g_mapScriptInfo.clear();
  clearBacklog();
  clearScriptIndex();
  clearFileIndexes();
}

}  // namespace fuzz
