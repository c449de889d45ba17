#include "script_runner.h"

#include <gtest/gtest.h>

#include "commands/backlog_state.h"
#include "core/crc.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "support/box_recorder.h"
#include "core/game_title.h"
#include "script_runtime/engine_wiring.h"
#include "script_runtime/main_loop.h"
#include "core/archive_writer.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"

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
  g_aIfState.assign(8, 0);
  g_bSkip = g_nCallForCount = g_nForDepth = g_nCallDepth = 0;
  for (auto& v : g_aIntVar) v = 0;
  for (auto& s : g_aStringVar) s.clear();
  g_mapIntVar.clear();
  g_mapStringVar.clear();
  g_mapLabel.clear();
  clearBacklog();
  g_szSaveDir.clear();
}

void packScripts(const TempDir& dir, const ScriptFiles& scripts) {
  std::vector<PackItem> items;
  for (const auto& [path, text] : scripts) items.push_back(PackItem(path, text));
  std::FILE* out = std::fopen(dir.file("script.dat").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::string error;
  EXPECT_TRUE(writeScriptContainer(out, items, gameTitle(), &error)) << error;
  std::fclose(out);
}

ScriptRunResult runScripts(const TempDir& dir, const ScriptFiles& scripts, int boxAnswer) {
  resetInterpreter();
  packScripts(dir, scripts);
  g_szBaseDir = dir.path().string() + "/";
  g_szSaveDir = g_szBaseDir;
  ScriptRunResult r;
  BoxRecorder recorder(boxAnswer);
  testing::internal::CaptureStdout();
  r.result = runScript();
  r.output = testing::internal::GetCapturedStdout();
  r.boxes = std::move(recorder.texts);
  return r;
}

ScriptRunResult runScripts(const ScriptFiles& scripts) {
  TempDir dir;
  return runScripts(dir, scripts);
}

ScriptRunResult runScript0(const std::string& text) { return runScripts({{"script/0.txt", text}}); }
