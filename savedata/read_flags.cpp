// Writer and reader of the read-text flags file. The reader walks the text by checked positions:
// a line without its line feed, an overlong identity or a stray byte never leads past the text.
#include "savedata/read_flags.h"

#include <string_view>

#include "core/convert.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "core/paths.h"
#include "savedata/data_container.h"
#include "savedata/settings_store.h"
#include "script_runtime/script_state.h"

namespace {

std::string alreadyPath() { return g_szSaveFolder + "already.dat"; }

// Identities are at most 13 base-32 digits; a longer text is no identity of ours.
constexpr size_t kIdentityLimit = 255;

bool g_readFlagsKept = false;

}  // namespace

std::string composeAlreadyText() {
  std::string text;
  for (const auto& [id, flags] : g_mapScriptInfo) {
    text += 'S';
    text += lltos32(id);
    text += '=';
    for (const auto& [line, flag] : flags) text += itos10(flag);
    text += "\r\n";
  }
  return text;
}

void saveAlreadyData() {
  g_readFlagsKept = true;
  std::string text = composeAlreadyText();
  if (!createFolder(g_szSaveFolder.c_str())) return;
  saveDataZlib(alreadyPath().c_str(), 1, std::move(text));
}

void applyAlreadyText(const char* data, size_t length) {
  std::string_view text(data, length);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t lineEnd = text.find('\n', pos);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    std::string_view line = text.substr(pos, lineEnd - pos);
    pos = lineEnd + 1;
    // The leading "S" is skipped by position, never tested.
    size_t eq = line.find('=');
    if (line.size() < 1 || eq == std::string_view::npos) continue;
    std::string_view identity = line.substr(1, eq - (eq >= 1 ? 1 : 0));
    if (eq == 0 || identity.size() > kIdentityLimit) continue;
    std::string idText(identity);
    auto it = g_mapScriptInfo.find(atoll32(idText.c_str()));
    if (it == g_mapScriptInfo.end()) {
      showErrorBox(idText + " が存在しなくなっています");
      continue;
    }
    std::string_view digits = line.substr(eq + 1);
    auto block = it->second.begin();
    for (char c : digits) {
      if (c == '\r' || block == it->second.end()) break;
      block->second = c - '0';
      ++block;
    }
  }
}

void loadAlreadyData() {
  const std::string path = alreadyPath();
  if (getPathKind(path.c_str()) != 0) return;
  // Also a file the container refuses: the game keeps its flags, and the next write mends it.
  g_readFlagsKept = true;
  uint32_t length = 0;
  if (loadDataZlib(path.c_str(), 1, &g_pFileMemory, &length) != 0) return;
  applyAlreadyText(reinterpret_cast<const char*>(g_pFileMemory), length);
}

bool gameKeepsReadFlags() { return g_readFlagsKept; }

void forgetReadFlagsKept() { g_readFlagsKept = false; }
