// A long play of pages pushed onto the rollback stack, for the tests and the benchmark.
#include "support/long_play.h"

#include <string>

#include "commands/backlog_commands.h"
#include "commands/backlog_state.h"
#include "savedata/save_files.h"
#include "savedata/save_state.h"
#include "script_runtime/engine_wiring.h"
#include "script_runtime/variables.h"
#include "sprite/message_layout.h"

void startLongPlay() {
  installEngineHooks();
  endLongPlay();
  g_nLogCount = 1;
}

void showPlayPage(int index) {
  if (index > 0) endBacklogPage();
  g_mapIntVar["g_page"] = index;
  pushSave(1, "");
  setLogReturnPoint();
  currentPageLog() = "ページ " + std::to_string(index) + "：鐘が鳴り、アンバーは橋の向こうに目をやった。";
}

void endLongPlay() {
  clearBacklog();
  g_nLogCount = 0;
  g_strSaveStack.clear();
  g_strSaveSnapshot.clear();
  g_nSaveStackDepth = 0;
  g_nRestoreMode = 0;
  clearIntVars();
  clearStringVars();
}
