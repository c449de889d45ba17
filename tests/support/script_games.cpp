// Script containers and a fresh interpreter for the tests that run start scripts.
#include "support/script_games.h"

#include <gtest/gtest.h>

#include "commands/backlog_state.h"
#include "core/archive_writer.h"
#include "core/error_report.h"
#include "core/game_title.h"
#include "script_runtime/engine_wiring.h"
#include "script_runtime/main_loop.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"

void resetInterpreter() {
  installEngineHooks();  // as the program's entry does
  resetInterpreterState();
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
