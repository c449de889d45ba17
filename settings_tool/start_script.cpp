// The start script as the tool runs it: the base library and five words of its own in a command map,
// statement by statement through the main loop's steps; what the engine would draw or play is left
// out and reported.
#include "settings_tool/start_script.h"

#include <string>

#include "core/crc.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "core/paths.h"
#include "display/startup_dialogs.h"
#include "platform/os/file_system.h"
#include "savedata/settings_store.h"
#include "script_runtime/base_library.h"
#include "script_runtime/expression.h"
#include "script_runtime/main_loop.h"
#include "script_runtime/script_container.h"
#include "script_runtime/script_state.h"
#include "settings_tool/setting_state.h"
#include "settings_tool/settings_forms.h"

namespace setting {
namespace {

CommandMap& toolCommands() {
  static CommandMap map;
  return map;
}

// Known engine words that do nothing in the tool.
void ignoreCommand(const char*, int) {}

void buildToolCommands() {
  CommandMap& map = toolCommands();
  map.clear();
  registerBaseCommands(map);
  map[crc32_hash("setWindowText")] = &cmdSetWindowText;
  map[crc32_hash("loadSetting")] = &cmdLoadSetting;
  map[crc32_hash("screen")] = &cmdScreen;
  map[crc32_hash("loadLua")] = &ignoreCommand;
  map[crc32_hash("loadSqu")] = &ignoreCommand;
}

// Reports made while the script runs name its line, as the engine's do.
void reportAtLine(const std::string& message) { errorc(message, 1); }

bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

const char* const kNotNumber[] = {"第一引数が数値ではありません", "第二引数が数値ではありません",
                                  "第三引数が数値ではありません", "第四引数が数値ではありません"};

// The flag file "save.dat" of the program folder decides the base folder; false when there is
// none (or it cannot be read).
bool chooseBaseFromFlagFile(const std::string& maker, const std::string& game) {
  const std::string flag = g_szBaseDir + "save.dat";
  if (getPathKind(flag.c_str()) != 0) return false;
  FilePtr f(platform::openStream(flag, "rb"));
  if (!f) return false;
  std::fseek(f.get(), 0, SEEK_END);
  if (std::ftell(f.get()) > 0) getDocumentsSaveFolder(maker.c_str(), game.c_str());
  else g_szSaveDir = g_szBaseDir;
  return true;
}

// The statements of the running slot from the current line on, until the lines run out or a
// command of the map stops the run.
void runStatements() {
  int skipNesting = 0;
  auto lineCount = [] { return int(g_vecScript[size_t(g_nScriptSlot)].size()); };
  auto currentLine = [] { return g_vecScript[size_t(g_nScriptSlot)][size_t(g_nScriptLine)]; };
  while (g_nScriptLine < lineCount()) {
    LineView line = currentLine();
    if (line.empty() || line.front().empty()) {
      ++g_nScriptLine;
      continue;
    }
    if (g_nEndOfLine != 0) g_nEndOfLine = 0;
    else g_nStatement = 0;
    g_nTokenCount = int(line.size());
    while (g_nStatement < g_nTokenCount) {
      line = currentLine();
      const size_t at = size_t(g_nStatement);
      const std::string_view word = line[at];
      const std::string_view args = at + 1 < line.size() ? line[at + 1] : "";
      const unsigned char first = word.empty() ? 0 : static_cast<unsigned char>(word[0]);
      if (g_bSkip) {
        if (isAsciiLetter(first)) countSkippedWord(skipNesting, keyedStatement(line, at).key);
        g_nStatement += 2;
        continue;
      }
      if (isAsciiLetter(first)) {
        if (dispatchCommand(toolCommands(), word, args, keyedStatement(line, at))) {
          // The base library's end and a closed question end the run as well as a screen does.
          if (g_bEndScript && g_nStopScript == 0) g_nStopScript = 1;
          if (g_nStopScript != 0) return;
        }
      } else if (first != 0 && first != '*' && !isCommentLine(word)) {
        // The line itself stands where the engine's reports name the command.
        setErrorCmd(word);
        reportAtLine("対応してない文字列です");
      }
      carryOutScriptRequests();
      if (g_nEndOfLine != 0) break;
      g_nStatement += 2;
    }
    ++g_nScriptLine;
  }
}

}  // namespace

void cmdSetWindowText(const char* args, int length) {
  setErrorCmd("setWindowText");
  CommandArgs a(args, length);
  if (a.count() != 1) return reportAtLine("引数の数が不正です");
  if (a.values[0].type != 1) return reportAtLine("第一引数が文字列ではありません");
  g_szGameClass = a.values[0].text;
}

void cmdScreen(const char* args, int length) {
  setErrorCmd("screen");
  CommandArgs a(args, length);
  if (a.count() != 4) return reportAtLine("引数の数が不正です");
  for (int i = 0; i < 4; ++i)
    if (a.values[size_t(i)].type != 0) return reportAtLine(kNotNumber[i]);
  const int width = truncToInt32Wide(a.values[0].number);
  const int height = truncToInt32Wide(a.values[1].number);
  // Every size the tool computes divides by these.
  if (width <= 0 || height <= 0)
    return reportAtLine("screen のサイズが不正です (" + std::to_string(width) + ", " + std::to_string(height) + ")");
  g_nBaseWidth = width;
  g_nBaseHeight = height;
  g_nNativeWidth2 = truncToInt32Wide(a.values[2].number);
  if (g_nResolution == 0) {
    g_nResolution = g_nWindowWidth = width;
    g_nWindowHeight = height;
  }
  g_bNativeWidth2 = truncToInt32Wide(a.values[3].number);
  g_nStopScript = 2;
}

void cmdLoadSetting(const char* args, int length) {
  setErrorCmd("loadSetting");
  CommandArgs a(args, length);
  if (a.count() != 2) return reportAtLine("引数の数が不正です");
  if (a.values[0].type != 1) return reportAtLine("第一引数が文字列ではありません");
  if (a.values[1].type != 1) return reportAtLine("第二引数が文字列ではありません");
  const std::string& maker = a.values[0].text;
  const std::string& game = a.values[1].text;
  if (!chooseBaseFromFlagFile(maker, game)) {
    chooseSaveFolder(maker.c_str(), game.c_str());
    if (g_bEndScript) return;
  }
  g_szSaveFolder = g_szSaveDir + "save/";
  g_szSettingPath = g_szSaveDir + "save/setting.dat";
  if (!g_szSaveDir.empty() && g_szSaveDir != g_szBaseDir && getPathKind(g_szSettingPath.c_str()) != 0) {
    // The maker's folder: the base folder without its last "<game>\".
    const size_t cut = game.size() + 1;
    const std::string parent = g_szSaveDir.size() > cut ? g_szSaveDir.substr(0, g_szSaveDir.size() - cut) : "";
    char choice[256] = "";
    showInheritDialog(choice, parent.c_str());
    if (g_bEndScript) return;
    if (choice[0] != 0) {
      loadToolSettings((parent + choice + "\\save\\setting.dat").c_str());
      saveToolSettings();
      return;
    }
  }
  loadToolSettings(nullptr);
}

int runStartScript() {
  buildToolCommands();
  if (!loadLabel() || g_bEndScript || g_nStopScript != 0) return 0;
  if (!scriptIndexHas(g_idStartScript)) {
    showErrorBox("開始スクリプトが読み込めませんでした");
    return 0;
  }
  g_vecScript.resize(3);
  for (ScriptSlot& slot : g_vecScript) slot.clear();
  if (!readScript(g_idStartScript, g_vecScript[0])) return 0;
  if (scriptIndexHas(g_idSecondScript) && !readScript(g_idSecondScript, g_vecScript[1])) return 0;
  g_nScriptSlot = 0;
  g_nScriptLine = 0;
  runStatements();
  return g_nStopScript == 2 ? 1 : 0;
}

}  // namespace setting
