// shellExecute starts a program of the program folder or opens a document through the platform's
// shell, always with an argument vector; existFile2 asks the archives and the disk.
#include "commands/shell_commands.h"

#include <string>

#include "core/crc.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "core/paths.h"
#include "platform/os/file_system.h"
#include "platform/os/process.h"
#include "sprite/image_cache.h"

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

// The archive test takes the name as written; the disk test the high-resolution variant when the
// screen is scaled up and one exists.
void bodyExistFile2(ScriptContext c) {
  setErrorCmd("existFile2");
  const char* text = g_scriptBinding.getString(c, 1);
  std::string name = text ? text : "";
  toSlashPath(name);
  const std::string chosen = getHiResName(name.c_str(), nullptr);
  const bool inArchive = g_bArchive && g_mapArchive.count(crc64String(name.c_str())) != 0;
  const bool onDisk = platform::pathKind(chosen) == platform::PathKind::File;
  g_scriptBinding.setInt(c, 2, inArchive || onDisk ? 1 : 0);
}

void bodySystemMessage(ScriptContext) { setErrorCmd("systemMessage"); }
