// Save slot files and the in-memory rollback stack.
#include "savedata/save_files.h"

#include <cstdio>

#include "commands/backlog_state.h"
#include "core/convert.h"
#include "core/crc.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "core/keyvalue.h"
#include "core/paths.h"
#include "platform/os/atomic_file.h"
#include "platform/os/file_system.h"
#include "platform/os/path.h"
#include "savedata/data_container.h"
#include "savedata/rollback_trim.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "script_runtime/script_state.h"

std::string g_strSaveComment;
std::string g_strSaveStack;

namespace {

// The comment closes its section as one line: a line break in it would start lines of its own.
std::string commentLine() {
  std::string line = "Comment=" + g_strSaveComment;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line + "\n";
}

std::string withLineEnd(std::string text) {
  if (text.empty() || text.back() != '\n') text += '\n';
  return text;
}

// The stack text ending with section k of the text's sections.
std::string stackThrough(std::string_view text, const std::vector<std::string_view>& sections, size_t k) {
  const std::string_view last = sections[k];
  return withLineEnd(std::string(text.substr(0, size_t(last.data() - text.data()) + last.size())));
}

// "save" and a slot number, ".dat" or ".txt"; or the settings or read-text flags file.
bool isSaveDataFileName(const std::string& name) {
  if (name == "setting.dat" || name == "already.dat") return true;
  if (name.size() < 8 || name.compare(0, 4, "save") != 0) return false;
  const std::string number = name.substr(4, name.size() - 8), extension = name.substr(name.size() - 4);
  if (extension != ".dat" && extension != ".txt") return false;
  const size_t digits = number.size() > 1 && number[0] == '-' ? 1 : 0;
  return number.size() > digits && number.find_first_not_of("0123456789", digits) == std::string::npos;
}

// Frees the block loadDataZlib made for the caller.
struct SlotData {
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  ~SlotData() { freeMemory(bytes); }
  std::string_view text() const { return {reinterpret_cast<const char*>(bytes), length}; }
};

bool readSlot(int slot, int compressed, SlotData& data) {
  const std::string path = saveSlotPath(slot, compressed);
  return !path.empty() && loadDataZlib(path.c_str(), compressed, &data.bytes, &data.length, kSaveFileLimit, true) == 0;
}

void restoreSection(std::string_view section, int preferFile2) {
  // The reader gets a terminated copy: the text it came from is replaced afterwards.
  const std::string state(section);
  readSaveState(state.c_str(), state.size(), preferFile2);
}

// A page shown before a fresh push started a shorter stack names a section no longer there.
void rollBackToPage(int n) {
  const int page = wrapBacklogPage(g_nBacklogPos - n);
  const std::string stack = g_strSaveStack;
  const std::vector<std::string_view> sections =
      stack.empty() ? std::vector<std::string_view>{} : splitStackSections(stack);
  const size_t depth = g_aBacklogSaveDepth[page];
  if (depth >= sections.size()) {
    errorc(itos10(n) + " ページ前のセーブデータがありません", 1);
    return;
  }
  // The restored state's page ring predates the page: its return point is read first.
  const uint64_t script = g_aBacklogScript[page];
  const int line = g_aBacklogScriptLine[page];
  restoreSection(sections[depth], 1);
  g_strSaveStack = stackThrough(stack, sections, depth);
  g_nSaveStackDepth = int32_t(depth);
  g_idReplayScript = script;
  g_nReplayLine = line;
  // The replay runs to the page; the restore at its end queues "load_lb" again.
  g_nPendingLabel = 0;
  g_nRestoreMode = 2;
}

}  // namespace

std::string saveSlotPath(int slot, int compressed) {
  char name[32];
  std::snprintf(name, sizeof name, "save%03d.%s", slot, compressed ? "dat" : "txt");
  std::string path = g_szSaveFolder + name;
  if (path.size() > kSaveSlotPathMax) {
    errorc(platform::shownPath(path) + " セーブファイルのパスが長すぎます", 1);
    return {};
  }
  return path;
}

std::vector<std::string_view> splitStackSections(std::string_view text) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  for (size_t line = 0; line < text.size();) {
    const size_t end = text.find('\n', line);
    if (end == std::string_view::npos) break;
    // Only a back quote standing alone on its line separates: one inside a saved text does not.
    if (end == line + 1 && text[line] == '`') {
      sections.push_back(text.substr(start, line - start));
      start = end + 1;
    }
    line = end + 1;
  }
  sections.push_back(text.substr(start));
  return sections;
}

void saveSave(int slot, int compressed) {
  const std::string path = saveSlotPath(slot, compressed);
  if (path.empty()) return;
  const std::string comment = commentLine();
  const std::string stack = g_strSaveStack.empty() ? "" : withLineEnd(g_strSaveStack) + std::string(kSaveSectionSeparator);
  // A state the next load would refuse is not written (nor copied together): the old slot stays.
  if (!fitsDataFileLimit(uint64_t(stack.size()) + g_strSaveSnapshot.size() + comment.size(), compressed,
                         kSaveFileLimit)) {
    errorc(platform::shownPath(path) + " の保存に失敗しました", 1);
    return;
  }
  if (!createFolder(g_szSaveFolder.c_str())) {
    errorc(platform::shownPath(g_szSaveFolder) + " フォルダを作成出来ませんでした", 1);
    return;
  }
  saveDataZlib(path.c_str(), compressed, stack + g_strSaveSnapshot + comment, kSaveFileLimit, true);
}

void loadSave(int slot, int compressed) {
  SlotData data;
  if (!readSlot(slot, compressed, data)) return;
  splitSaveSections(reinterpret_cast<const char*>(data.bytes), data.length, 0);
}

bool loadSaveText(int slot, int compressed, std::string* comment) {
  SlotData data;
  if (!readSlot(slot, compressed, data)) return false;
  // The last section's comment wins: it belongs to the saved state itself.
  const KeyValueMap values = parseKeyValueText(data.text());
  const auto it = values.find("Comment");
  if (it == values.end() || it->second.empty()) {
    errorc("コメントがありません", 1);
    return false;
  }
  *comment = it->second.front();
  return true;
}

void pushSave(int keep, const char* label) {
  const bool fresh = keep == 0 || g_strSaveStack.empty();
  if (fresh) g_nSaveStackDepth = 0;
  makeSave();
  if (label && *label) {
    const auto it = g_mapLabel.find(crc32_hash(label + 1));
    if (it != g_mapLabel.end()) {
      g_strSaveSnapshot += "File2=" + lltos32(it->second.script) + "," + itos10(it->second.line - 1) + "\n";
    } else {
      showErrorBox(std::string(label) + " ラベルが存在しません");
    }
  }
  const std::string section = g_strSaveSnapshot + commentLine();
  if (fresh) {
    g_strSaveStack = section;
  } else {
    g_strSaveStack = withLineEnd(std::move(g_strSaveStack)) + std::string(kSaveSectionSeparator) + section;
    g_nSaveStackDepth += 1;
  }
  g_strSaveSnapshot.clear();
  trimRollbackStack();
}

void popSave(int n) {
  if (n < -1 || n >= kBacklogPages) {
    errorc(itos10(n) + " 戻るページ数が不正です", 1);
    return;
  }
  if (n >= 0) {
    rollBackToPage(n);
    return;
  }
  const int32_t depth = g_nSaveStackDepth;
  const std::string stack = g_strSaveStack;
  splitSaveSections(stack.data(), stack.size(), 1);
  // The backlog stays on the page the state holds, which is empty there: the page comes again as
  // at its start (the page-start label runs), logged on its own page, not after the one before.
  if (depth != 0) g_nSaveStackDepth = depth - 1;
}

void splitSaveSections(const char* text, size_t length, int preferFile2) {
  const std::string all(text, length);
  const std::vector<std::string_view> sections = splitStackSections(all);
  const size_t last = sections.size() - 1;
  restoreSection(sections[last], preferFile2 && last == 0 ? 1 : 0);
  // Every section but the last stays stacked; a single section stays as the stack.
  g_strSaveStack = stackThrough(all, sections, last == 0 ? 0 : last - 1);
}

void removeStaleSaveTemporaries() {
  if (g_szSaveFolder.empty()) return;
  for (const platform::FolderEntry& entry : platform::listFolder(g_szSaveFolder)) {
    const std::string& name = entry.name;
    if (entry.isFolder || name.size() <= 4 || name.compare(name.size() - 4, 4, ".tmp") != 0) continue;
    const std::string target = name.substr(0, name.size() - 4);
    if (isSaveDataFileName(target)) platform::removeStaleTemporary(g_szSaveFolder + target);
  }
}
