/*
 * Plays scripts inside the test's own process and returns the loop's result, the printed output
 * and the box texts. The shorter overloads end in the one taking a folder, which resets the
 * interpreter first and leaves the engine's globals as the run set them, for the caller to check.
 */
#include "script_runner.h"

#include <gtest/gtest.h>

#include "commands/backlog_state.h"
#include "core/crc.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "support/box_recorder.h"
#include "core/game_title.h"
#include "script_runtime/main_loop.h"
#include "core/archive_writer.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"

ScriptRunResult runScripts(const TempDir& dir, const ScriptFiles& scripts, int boxAnswer) {
  resetInterpreter();
  packScripts(dir, scripts);
  g_szBaseDir = dir.path().string() + "/";
  g_szSaveDir = g_szBaseDir;
  ScriptRunResult r;
  // Set up before runScript, so that it is there for the first box.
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

std::string joinedArguments(ScriptContext c) {
  std::string line;
  // Arguments count from 1; a call without any gives an empty line.
  for (int i = 1, n = argCount(c); i <= n; ++i) {
    if (i > 1) line += ",";
    if (g_scriptBinding.argType(c, i) == g_scriptBinding.stringType)
      line += g_scriptBinding.getString(c, i);
    else
      line += std::to_string(g_scriptBinding.getInt(c, i));
  }
  return line;
}
