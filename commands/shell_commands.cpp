// shellExecute starts a program of the program folder or opens a document through the platform's
// shell, always with an argument vector; getCurrentDirectory and systemMessage.
#include "commands/shell_commands.h"

#include "core/error_report.h"
#include "platform/os/process.h"

void bodyShellExecute(ScriptContext c) {
  setErrorCmd("shellExecute");
  if (argCount(c, 1) != 3) {
    errorc("引数の数が不正です", 1);
    return;
  }
  if (g_scriptBinding.argType(c, 1) != g_scriptBinding.stringType) {
    errorc("第一引数が文字列ではありません", 1);
    return;
  }
  if (g_scriptBinding.argType(c, 2) != g_scriptBinding.stringType) {
    errorc("第二引数が文字列ではありません", 1);
    return;
  }
  if (!g_scriptBinding.isIntTarget(c, 3)) {
    errorc("第三引数の数値変数が不正です", 1);
    return;
  }
  const char* file = g_scriptBinding.getString(c, 1);
  const char* parameters = g_scriptBinding.getString(c, 2);
  platform::reapStartedPrograms();
  g_scriptBinding.setInt(c, 3, platform::shellExecute(file ? file : "", parameters ? parameters : ""));
}

void bodyGetCurrentDirectory(ScriptContext c) {
  setErrorCmd("getCurrentDirectory");
  g_scriptBinding.setString(c, 1, g_szSaveDir.c_str());
}

void bodySystemMessage(ScriptContext) { setErrorCmd("systemMessage"); }
