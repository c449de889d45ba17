// Fuzzing target: a whole own-script game — the input is "script/0.txt", packed as the game's
// container and run through the main loop with a bound on its statements. Commands that reach the
// disk, the screen, the clock or other programs are left out: the language and its text commands
// are what runs.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/archive_writer.h"
#include "core/crc.h"
#include "core/game_title.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/script_reset.h"
#include "platform/ui/message_box.h"
#include "script_runtime/main_loop.h"

namespace {

// The base library's commands that touch nothing outside the interpreter.
const char* const kKeptCommands[] = {
    "error", "end", "count", "regexp_create", "regexp_count", "regexp_replace", "regexp_trans",
    "getParentFolderName", "getBaseName", "getExtensionName", "getFileName", "existFile", "getLocalTime",
    "getWeek", "int", "string", "variableExist", "variableErase", "cal", "rand", "itos16", "len", "mid",
    "upper", "lower", "kana", "match", "split", "regexp_match", "regexp_split", "loadFile", "loadText",
    "setFileList", "getFileList", "getText", "setText", "insertText", "addText", "sortText", "clearText",
    "for", "next", "break", "continue", "if", "elseif", "else", "defsub", "undefsub", "getParam", "goto",
    "gosub", "return", "labelExist", "getGameName", "existFile2", "confirm", "inform"};

void keepSafeCommands(std::unordered_map<uint32_t, CommandHandler>& map) {
  static const std::unordered_set<uint32_t> kept = [] {
    std::unordered_set<uint32_t> keys;
    for (const char* name : kKeptCommands) keys.insert(crc32_hash(name));
    return keys;
  }();
  std::erase_if(map, [](const auto& entry) { return !kept.count(entry.first); });
}

// A person answers every error box, and stops a game that shows one after another: each box
// answered here costs the run this many statements. Without it a runaway recursion that fails at
// every level writes error texts listing every level, and the run takes minutes.
constexpr int64_t kStatementsPerBox = 1000;

int answerBox(const platform::MessageBoxRequest&) {
  int64_t& budget = g_scriptRunLimits.statementBudget;
  budget = std::max<int64_t>(0, budget - kStatementsPerBox);
  return int(platform::kBoxOk);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::loadPlugins();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::startFuzzing();
  std::vector<PackItem> items{PackItem("script/0.txt", std::string(reinterpret_cast<const char*>(data), size))};
  std::FILE* out = std::fopen((fuzz::scratchFolder() + "script.dat").c_str(), "wb");
  if (!out) return 0;
  std::string error;
  bool packed = writeScriptContainer(out, items, gameTitle(), &error);
  std::fclose(out);
  if (!packed) return 0;
  fuzz::resetScriptRun();
  g_scriptRunLimits.statementBudget = 20000;
  g_scriptRunLimits.filterCommands = keepSafeCommands;
  platform::setMessageBoxProvider(answerBox);
  runScript();
  fuzz::resetScriptRun();
  fuzz::clearScratchFolder();
  return 0;
}
