// The main script loop. Every command, jump, message line and wait happens inside it, on the main
// thread; jumps work by rewriting the position variables, carried out after each statement.
#include "script_runtime/main_loop.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "commands/backlog_state.h"
#include "commands/command_registry.h"
#include "commands/message_commands.h"
#include "core/convert.h"
#include "core/crc.h"
#include "core/error_log.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "core/script_position.h"
#include "core/sjis.h"
#include "platform/os/clock.h"
#include "platform/window/end_signals.h"
#include "savedata/read_flags.h"
#include "savedata/save_state.h"
#include "script_runtime/control_flow.h"
#include "script_runtime/file_commands.h"
#include "script_runtime/func_bind.h"
#include "script_runtime/script_container.h"
#include "script_runtime/script_machines.h"
#include "script_runtime/script_state.h"
#include "script_runtime/statement_cache.h"
#include "script_runtime/text_buffer.h"
#include "script_runtime/variables.h"
#include "display/engine_hooks.h"
#include "display/renderer_device.h"
#include "image/blend.h"
#include "sound/sound_channel.h"
#include "sprite/lookahead.h"
#include "sprite/message_layout.h"
#include "sprite/startup_prefetch.h"

ScriptRunLimits g_scriptRunLimits;
int g_bSettingsUnsaved = 0;

namespace {

// True from the start of a run until its end has written what it keeps: only then may the signal
// watcher write it in a stuck main thread's stead.
std::atomic<bool> g_endWritingOwed{false};

// The end's writing, on the main thread or (held in a stuck call) in its stead.
void writeWhatTheRunKeeps() {
  // An end written while loadSetting still reads the file leaves it and the read flags as they are.
  const bool settingsChosen = !g_szSettingPath.empty() && !g_bReadingSettings;
  g_bSettingsUnsaved = settingsChosen && !saveSetting() ? 1 : 0;
  // A signal ends the run past the script's own ends, where a game that keeps its read flags
  // writes them: what was read before a log-out is read in the next run too.
  if (settingsChosen && platform::endSignal() != 0 && gameKeepsReadFlags()) saveAlreadyData();
}

// False once the run's statement budget is spent.
bool takeStatement() {
  int64_t& budget = g_scriptRunLimits.statementBudget;
  if (budget < 0) return true;
  if (budget == 0) return false;
  --budget;
  return true;
}

void closeAllSound() {
  for (SoundChannel& channel : g_aSoundChannel) channel.closeSound();
}

// State of one run of the loop: the running slot's size and read flags, refreshed on a switch.
struct LoopState {
  int skipNesting = 0;
  int lineCount = 0;
  ReadFlagMap* readFlags = nullptr;
};

uint64_t slotScriptId(int slot) {
  return slot == 0 ? g_idStartScript : slot == 1 ? g_idSecondScript : g_idSlot2Script;
}

void refreshSlot(LoopState& s) {
  s.lineCount = int(g_vecScript[size_t(g_nScriptSlot)].size());
  s.readFlags = &g_mapScriptInfo[slotScriptId(g_nScriptSlot)];
}

const ScriptSlot& currentSlot() { return g_vecScript[size_t(g_nScriptSlot)]; }
LineView currentLine() { return currentSlot()[size_t(g_nScriptLine)]; }

// The first line after `line` that the script reads: comment lines are not there for it. The
// slot's line count when none is left.
int nextReadLine(int line) {
  const ScriptSlot& slot = currentSlot();
  int n = line + 1;
  while (n < int(slot.size()) && !slot[size_t(n)].empty() && isCommentLine(slot[size_t(n)][0])) ++n;
  return n;
}

int firstTokenLength(int line) {
  const ScriptSlot& slot = currentSlot();
  if (line < 0 || line >= int(slot.size()) || slot[size_t(line)].empty()) return 0;
  return int(slot[size_t(line)][0].size());
}

void emptySlots() {
  g_vecScript.resize(3);
  for (ScriptSlot& slot : g_vecScript) slot.clear();
}

bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool startUp() {
  startErrorLogRun();
  loadArchiveIndex();
  clearBacklog();
  std::memset(g_abySaveProtect, 0, sizeof g_abySaveProtect);
  initImageTables();
  registerCommands(g_mapCommand);
  if (g_scriptRunLimits.filterCommands) g_scriptRunLimits.filterCommands(g_mapCommand);
  for (uint16_t code : {0x8141, 0x8142, 0x816A, 0x8176, 0x8178}) g_setNoLineStart.insert(code);
  if (!loadLabel() || g_bEndScript) return false;
  if (!scriptIndexHas(g_idStartScript)) {
    showErrorBox("開始スクリプトが読み込めませんでした");
    return false;
  }
  emptySlots();
  if (!readScript(g_idStartScript, g_vecScript[0])) return false;
  if (scriptIndexHas(g_idSecondScript) && !readScript(g_idSecondScript, g_vecScript[1])) return false;
  g_dwStartTime = platform::timeMs();
  // The first pictures decode on other processors while the first commands make the window.
  startStartupPrefetch(findStartupPictures(currentSlot(), size_t(std::max(0, g_nScriptLine))), startupPrefetchBound());
  return true;
}

}  // namespace

// Tokens are C strings in the slot's text (script_slot.h).
bool dispatchCommand(const CommandMap& commands, std::string_view word, std::string_view args,
                     StatementCache& cache) {
  const uint32_t key = cache.key;
  if (!cache.handler || cache.commandMapSize != commands.size()) {
    auto it = commands.find(key);
    cache.handler = it != commands.end() ? it->second : nullptr;
    cache.commandMapSize = commands.size();
  }
  if (cache.handler) {
    enterStatement(&cache, args.data(), int(args.size()));
    cache.handler(args.data(), int(args.size()));
    leaveStatement();
    return true;
  }
  if (g_mapDefsub.count(key)) {
    // The word is the running command of its reports, not the statement before it.
    setErrorCmd(word);
    if (args.size() >= sizeof g_szDefsubArgs) errorc("引数が長すぎるため切り詰めました", 1);
    copyWholeChars(g_szDefsubArgs, sizeof g_szDefsubArgs, args);
    g_nDefsubArgsLen = int(std::strlen(g_szDefsubArgs));
    if (g_mapLabel.count(key)) callLabel(key);
    else errorc((std::string(word) + "ラベルが存在しません").c_str(), 1);
    return false;
  }
  if (auto it = g_mapFuncBind.find(key); it != g_mapFuncBind.end()) {
    if (it->second.handler) {
      it->second.handler(it->second.name, args.data(), int(args.size()));
    } else {
      setErrorCmd(word);
      errorc((std::string(word) + "関数が登録されていません").c_str(), 1);
    }
    return false;
  }
  setErrorCmd(word);
  errorc("未対応の命令です", 1);
  return false;
}

StatementCache& keyedStatement(LineView line, size_t statement) {
  StatementCache& cache = currentSlot().statementCache(line.tokenIndex(statement));
  if (!cache.keyed) {
    cache.key = crc32Key(line[statement]);
    cache.keyed = true;
  }
  return cache;
}

void countSkippedWord(int& nesting, uint32_t key) {
  static const uint32_t kNext = crc32_hash("next");
  static const uint32_t kFor = crc32_hash("for");
  if (key == kNext && --nesting < 0) {
    nesting = 0;
    cmdNext("", 0);
  } else if (key == kFor) {
    ++nesting;
  }
}

namespace {

// Read flag and skip bookkeeping of the first line of a message (at line `line`, holding `text`).
void checkReadFlag(LoopState& s, int line, std::string_view text) {
  auto it = s.readFlags->find(line);
  if (it == s.readFlags->end()) {
    // Reported where the page began, as every report names its place: the line's text stands where
    // a command's name stands (the speaker's line, when the message is on the next one).
    setErrorCmd(text);
    ScriptPosition at = currentScriptPosition();
    at.line = line;
    errorcAt(at, "既読チェックミス " + itos10(line) + "/" + itos10(int(s.readFlags->size())), 1);
    return;
  }
  int& flag = it->second;
  if (g_idReplayScript != 0) {
    if (g_idReplayScript == runningScriptId() && g_nReplayLine <= g_nScriptLine) {
      restoreAfterLoad();
      g_idReplayScript = 0;
      g_bTextAlreadyRead = flag;
    }
    return;
  }
  g_bTextAlreadyRead = flag;
  if (flag == 1) {
    if (!g_aModeState[1] && !g_aModeState[2] && g_nAlreadyReadAutoSkip != 0) {
      g_aModeState[1] = 1;
      g_aModeState[3] = 3;
      g_nAlreadyReadAutoSkip = 3;
    }
    return;
  }
  flag = 1;
  if (g_aModeState[1]) {
    bool stop = false;
    if (g_nAlreadyReadAutoSkip & 2) {
      g_nAlreadyReadAutoSkip = 1;
      stop = true;
    } else if (g_nAlreadyReadSkip == 0) {
      stop = true;
    }
    if (stop) {
      g_aModeState[3] = 33;
      g_aModeState[1] = 0;
      g_aModeState[0] = 0;
    }
  }
  if (g_nRestoreMode != 0) restoreAfterLoad();
}

// Returns false when the loop must end (the layout asked for it, or the script ended).
bool runTextLine(LoopState& s, std::string_view text) {
  const int entered = g_nScriptLine;
  const int page = g_nBacklogPos;
  // A line taken up again after a wait inside it (g_nTextOffset set) never starts a page.
  if (g_nPreparedTextLine != entered && g_nTextOffset == 0 && g_aBacklogText[page].empty()) {
    g_nPageStartLine = entered;
    g_idPageScript = runningScriptId();
    g_nPreparedTextLine = entered;
    if (text.size() >= 2 && uint8_t(text[0]) == 0x81 && uint8_t(text[1]) == 0x79) {  // 【
      size_t i = 2;
      bool found = false;
      while (i < text.size()) {
        if (i + 1 < text.size() && uint8_t(text[i]) == 0x81 && uint8_t(text[i + 1]) == 0x7A) {  // 】
          found = true;
          break;
        }
        i += isSjisLead(text[i]) ? 2 : 1;
      }
      if (found) {
        copyWholeChars(g_aBacklogTag[page], sizeof g_aBacklogTag[page], text.substr(2, i - 2));
        g_nSpeakerLen = int(i - 2);
      }
      if (found && i + 2 < text.size()) {
        g_nTextOffset = int(i + 2);
      } else {
        // The message is the next line; a name-only last line has nothing to show.
        const int messageLine = nextReadLine(g_nScriptLine);
        if (messageLine >= s.lineCount) return false;
        g_nScriptLine = messageLine;
        g_nTextOffset = 0;
        g_nPreparedTextLine = messageLine;
      }
    }
    checkReadFlag(s, entered, text);
    g_aBacklogScript[page] = runningScriptId();
    g_aBacklogScriptLine[page] = uint16_t(g_nScriptLine);
    g_aBacklogSaveDepth[page] = uint16_t(g_nSaveStackDepth);
    g_abBacklogSave[page] = uint8_t(g_nSaveFlag);
    if (g_nPreMessLabel != 0) {
      g_nScriptLine -= 1;
      callLabel(g_nPreMessLabel);
      return true;
    }
  }
  g_nPreparedTextLine = -1;
  const int messageLine = g_nScriptLine;  // the line after the speaker tag when it stood alone
  const std::string_view message = currentSlot()[size_t(messageLine)][0];
  // The page end looks at the two lines after the message as the script reads them.
  const int nextLine = nextReadLine(messageLine);
  int next = firstTokenLength(nextLine);
  int afterNext = firstTokenLength(nextReadLine(nextLine));
  if (!layoutMessLine(message.data(), int(message.size()), &next, &afterNext)) return false;
  if (g_nSufMessLabel != 0 && g_nPageState != 0) {
    if (g_nTextOffset != 0) g_nScriptLine -= 1;
    callLabel(g_nSufMessLabel);
  }
  return true;
}

void carryOutRequests(LoopState& s) {
  while (g_nScriptRequest != 0) {
    if (g_nPendingLabel != 0 && g_nEndOfLine == 2) {
      uint32_t label = g_nPendingLabel;
      g_nPendingLabel = 0;
      callLabel(label);
      continue;
    }
    if (g_nScriptRequest == 4) {
      g_nScriptSlot = 2;
      g_vecScript[2].clear();
      readScript(g_idSlot2Script, g_vecScript[2]);
    } else {
      g_nScriptSlot = g_nScriptRequest - 1;
    }
    g_nScriptRequest = 0;
    refreshSlot(s);
    if (g_nPendingLabel != 0) {
      uint32_t label = g_nPendingLabel;
      g_nPendingLabel = 0;
      callLabel(label);
    }
  }
}

void shutDown() {
  {
    platform::EndWriting writing;  // a signal's watcher waits for the settings
    writeWhatTheRunKeeps();
    g_endWritingOwed = false;
  }
  forgetReadFlagsKept();
  resetScriptState();
  emptySlots();
  g_setNoLineStart.clear();
  clearIntVars();
  clearStringVars();
  g_mapLabel.clear();
  g_mapScriptName.clear();
  g_mapScriptInfo.clear();
  // The effect's lookahead driver may still decode (a quit ended its wait): it goes first.
  endLookahead();
  shutdownRenderer();
  closeAllSound();
  clearScriptIndex();
  clearFileIndexes();
}

}  // namespace

void carryOutScriptRequests() {
  LoopState s;
  carryOutRequests(s);
}

void resetScriptState() {
  g_vecForLoop.clear();
  g_nForDepth = 0;
  g_vecCallStack.clear();
  g_vecCallScript.clear();
  g_nCallDepth = 0;
  g_mapDefsub.clear();
  clearTextLines();
  clearFileList();
  g_vecFontList.clear();
  g_mapButton.clear();
  // The lookahead driver reads its maps: it stops before they are emptied.
  endLookahead();
  // Every run of a machine has returned by now: an `end` inside one has done its work.
  forgetMachineEnd();
}

void resetInterpreterState() {
  g_nScriptSlot = g_nScriptLine = g_nStatement = g_nTokenCount = 0;
  g_nEndOfLine = g_nScriptRequest = g_bEndScript = 0;
  forgetMachineEnd();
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
  // The page's layout counters start at the top of an empty page.
  g_nMessColumn = g_nMessWrapIndent = g_nMessLine = g_nMessBreak = 0;
  g_nMessLineEnd = g_nMessBlankLineEnd = g_nMessBracketIndent = g_nMessIndent = 0;
  resetMessPage();
}

void writeRunEndInStead() {
  if (g_endWritingOwed.exchange(false)) writeWhatTheRunKeeps();
}

int runScript() {
  g_endWritingOwed = true;
  std::srand(unsigned(std::time(nullptr)));
  if (g_mapLabel.empty() && !startUp()) return 0;
  LoopState s;
  refreshSlot(s);
  bool running = true;
  while (running && g_nScriptLine < s.lineCount) {
    LineView line = currentLine();
    if (line.empty() || line.front().empty()) {
      ++g_nScriptLine;
      continue;
    }
    if (g_nEndOfLine != 0) g_nEndOfLine = 0;
    else g_nStatement = 0;
    g_nTokenCount = int(line.size());
    while (running && g_nStatement < g_nTokenCount) {
      // A signal ends the run here, between statements, also in a loop that never waits.
      if (!takeStatement() || platform::endSignal() != 0) {
        running = false;
        break;
      }
      line = currentLine();
      // Slots are only reloaded after the statement, so the tokens stay valid while it runs.
      const std::string_view word = line[size_t(g_nStatement)];
      const std::string_view args = size_t(g_nStatement) + 1 < line.size() ? line[size_t(g_nStatement) + 1] : "";
      unsigned char first = word.empty() ? 0 : static_cast<unsigned char>(word[0]);
      if (isAsciiLetter(first)) {
        StatementCache& cache = keyedStatement(line, size_t(g_nStatement));
        if (g_bSkip) {
          countSkippedWord(s.skipNesting, cache.key);
          g_nStatement += 2;
          continue;
        }
        dispatchCommand(g_mapCommand, word, args, cache);
        // Also after a bound Lua or Squirrel word: an `end` inside it ends the run before the next
        // statement, as the command does.
        if (g_bEndScript) {
          running = false;
          break;
        }
      } else if (first == 0 || first == '*' || g_bSkip || isCommentLine(word)) {
        g_nStatement += 2;
        continue;
      } else if (!runTextLine(s, word)) {
        running = false;
        break;
      }
      carryOutRequests(s);
      if (g_nEndOfLine != 0) break;
      g_nStatement += 2;
    }
    if (running) ++g_nScriptLine;
  }
  shutDown();
  return 1;
}
