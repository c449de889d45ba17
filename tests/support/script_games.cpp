// Script containers and a fresh interpreter for the tests that run start scripts.
#include "support/script_games.h"

#include <gtest/gtest.h>

#include "commands/backlog_state.h"
#include "core/archive_writer.h"
#include "core/error_report.h"
#include "core/game_title.h"
#include "script_runtime/engine_wiring.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"
#include "sprite/message_layout.h"

// Puts the interpreter's globals back to their starting values and packs script texts into a
// container file, so that a test can write a game and run it from a clean state. The state is
// global, so whatever is not cleared here carries over to the next test in the same process.
void resetInterpreter() {
  installEngineHooks();  // as the program's entry does
  g_nScriptSlot = g_nScriptLine = g_nStatement = g_nTokenCount = 0;
  g_nEndOfLine = g_nScriptRequest = g_bEndScript = 0;
  g_nPendingLabel = 0;
  g_nPreparedTextLine = -1;
  g_nTextOffset = 0;
  g_nPreMessLabel = g_nSufMessLabel = 0;
  g_idSlot2Script = 0;
  g_szScriptName[0] = 0;
  // Sets the size as well as the contents: eight zeros, whatever the last script left.
  g_aIfState.assign(8, 0);
  g_bSkip = g_nCallForCount = g_nForDepth = g_nCallDepth = 0;
  for (auto& v : g_aIntVar) v = 0;
  for (auto& s : g_aStringVar) s.clear();
  g_mapIntVar.clear();
  g_mapStringVar.clear();
  g_mapLabel.clear();
  clearBacklog();
  // The page's layout counters start at the top of an empty page.
  g_nMessColumn = g_nMessWrapIndent = g_nMessLine = g_nMessBreak = 0;
  g_nMessLineEnd = g_nMessBlankLineEnd = g_nMessBracketIndent = g_nMessIndent = 0;
  resetMessPage();
  g_szSaveDir.clear();
}

void packScripts(const TempDir& dir, const ScriptFiles& scripts) {
  std::vector<PackItem> items;
  for (const auto& [path, text] : scripts) items.push_back(PackItem(path, text));
  std::FILE* out = std::fopen(dir.file("script.dat").c_str(), "wb");
  // A fatal assertion only returns from this helper, so the calling test goes on.
  ASSERT_NE(out, nullptr);
  std::string error;
  // Not fatal, so that the file is still closed after a failed write.
  EXPECT_TRUE(writeScriptContainer(out, items, gameTitle(), &error)) << error;
  std::fclose(out);
}
