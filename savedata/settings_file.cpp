// Writer and reader of the settings file. Values convert by the lenient digit rule (a malformed
// value gives some number, never a report); the "Integer=" and "String=" lists take literal values
// of "s_" variables only, so an edited file cannot reach any other variable.
#include "savedata/settings_file.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <variant>

#include "core/convert.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "core/keyvalue.h"
#include "core/paths.h"
#include "core/sjis.h"
#include "platform/os/clock.h"
#include "platform/os/file_system.h"
#include "platform/os/path.h"
#include "savedata/data_container.h"
#include "savedata/save_state.h"
#include "savedata/settings_table.h"
#include "savedata/neighbour_stand_ins.h"
#include "savedata/quoted_text.h"
#include "script_runtime/variables.h"

namespace {

// Windows major version the version rules see: the engine behaves as on a current system.
constexpr int kReportedOsMajorVersion = 10;

int64_t numberOf(const SettingEntry& s) {
  return std::visit(
      [](auto* p) -> int64_t {
        using T = std::remove_pointer_t<decltype(p)>;
        if constexpr (std::is_same_v<T, char>) return 0;
        else if constexpr (std::is_same_v<T, uint32_t>) return int64_t(*p);
        else return int64_t(int(*p));
      },
      s.variable);
}

void storeNumber(const SettingEntry& s, int64_t value) {
  std::visit(
      [value](auto* p) {
        using T = std::remove_pointer_t<decltype(p)>;
        if constexpr (std::is_same_v<T, uint32_t>) *p = uint32_t(value);
        else if constexpr (!std::is_same_v<T, char>) *p = int(int32_t(uint32_t(value)));
      },
      s.variable);
}

// Copies at most 255 bytes, never ending inside a double-byte character.
void copySettingText(char* dst, std::string_view src) {
  size_t n = 0;
  while (n < src.size()) {
    size_t step = isSjisLead(src[n]) && n + 1 < src.size() ? 2 : 1;
    if (n + step > 255) break;
    n += step;
  }
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

bool isSettingsVariable(const std::string& name) { return name.size() > 2 && name.compare(0, 2, "s_") == 0; }

// A name of a persisted variable: "s_" and then no blank, quote, separator or operator character.
bool isPlainName(std::string_view name) {
  if (name.size() <= 2 || name.substr(0, 2) != "s_") return false;
  for (unsigned char c : name)
    if (c <= ' ' || std::strchr("=,'\"+-*/%$&|!<>()[]{};:", c)) return false;
  return true;
}

// A decimal literal with an optional sign, within the 32-bit range.
bool parseIntLiteral(std::string_view t, int32_t& out) {
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty() || t.size() > 10) return false;
  int64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  out = int32_t(v);
  return true;
}

// One item of the "Integer=" line: name, or name=value. Anything else is left out.
void takeIntItem(std::string_view item) {
  size_t eq = item.find('=');
  std::string name(trimBlanks(item.substr(0, eq)));
  if (!isPlainName(name)) return;
  int32_t value = 0;
  if (eq != std::string_view::npos && !parseIntLiteral(trimBlanks(item.substr(eq + 1)), value)) return;
  auto [it, added] = g_mapIntVar.try_emplace(name, 0);
  if (eq != std::string_view::npos) it->second = value;
}

// One item of the "String=" line: name, or name= and its quoted text.
void takeStringItem(std::string_view item) {
  size_t eq = item.find('=');
  std::string name(trimBlanks(item.substr(0, eq)));
  if (!isPlainName(name)) return;
  std::string text;
  if (eq != std::string_view::npos && !parseQuotedTexts(item.substr(eq + 1), text)) return;
  auto [it, added] = g_mapStringVar.try_emplace(name, std::string());
  if (eq != std::string_view::npos) it->second = std::move(text);
}

void applyFramePeriod() {
  if (g_nLimitFPS == 0) return;
  int g = gcd(1000, g_nLimitFPS);
  g_nFramePeriodMs = 1000 / g;  // g >= 1: gcd ends on a positive value
  g_nFrameRate = int(uint32_t(g_nLimitFPS) / uint32_t(g));
}

}  // namespace

std::string composeSettingText() {
  std::string text;
  for (const SettingEntry& s : kSettingsTable) {
    std::string value;
    switch (s.form) {
      case Form::Decimal: value = itos10(int32_t(numberOf(s))); break;
      case Form::Hex: {
        uint32_t elapsed = (platform::timeMs() - g_dwStartTime) / 1000u;
        value = itos16(g_nTotalTime + elapsed);
        break;
      }
      case Form::Color: value = "0x" + itos16(uint32_t(numberOf(s))); break;
      // An arithmetic shift: whole MiB, rounded down.
      case Form::MiB: value = itos10(int32_t(numberOf(s) >> 20)); break;
      case Form::LowBit: value = itos10(int32_t(numberOf(s) & 1)); break;
      case Form::Path: toSlashPath(std::get<char*>(s.variable)); [[fallthrough]];
      case Form::Text: value = std::get<char*>(s.variable); break;
    }
    text += std::string(s.key) + " = " + value + "\r\n";
  }
  text += "saveProtect=";
  for (int8_t flag : g_abySaveProtect) text += itos10(flag) + ",";
  text += "\r\nInteger=";
  for (const auto& [name, value] : g_mapIntVar)
    if (isSettingsVariable(name)) text += name + "=" + itos10(value) + ",";
  text += "\r\nString=";
  for (const auto& [name, value] : g_mapStringVar)
    if (isSettingsVariable(name)) text += name + "=" + quoteSettingText(value) + ",";
  text += "\r\n";
  return text;
}

bool saveSettingData() {
  std::string text = composeSettingText();
  // The save folder is made whether or not it lies in the program folder: without it the write
  // would fail and the settings be lost.
  if (!createFolder(g_szSaveFolder.c_str())) {
    showErrorBox(platform::shownPath(g_szSettingPath) + " の保存に失敗しました");
    return false;
  }
  return saveDataZlib(g_szSettingPath.c_str(), 1, std::move(text)) == 0;
}

void applySettingText(const char* text, size_t length, bool ownFile) {
  KeyValueMap map = parseKeyValueText(text, length);
  // A file that never chose a scaling filter gets the one a first start gets, not Driver: the same
  // window looks the same whether its file is missing or only the line is.
  if (map.find("Interpolation") == map.end()) g_nInterpolation = unchosenInterpolation();
  for (const SettingEntry& s : kSettingsTable) {
    auto it = map.find(s.key);
    if (it != map.end() && !it->second.empty()) {
      const std::string& item = it->second.front();
      // An unsafe value (an edited file) takes the default, or a window size of 99999 would stop
      // every start and be written back at the end of the run; any other value is the game's.
      auto checked = [&s](int64_t value) { return s.safeValue(value); };
      switch (s.form) {
        case Form::Decimal: storeNumber(s, checked(stoi10(item))); break;
        case Form::Hex: storeNumber(s, stoi16(item)); break;
        // The two characters of the "0x" are skipped whatever they are.
        case Form::Color: storeNumber(s, atoi16(item.c_str() + std::min<size_t>(2, item.size()))); break;
        case Form::MiB: {
          // MiB to bytes in 64 bits, clamped to the int budget (2048 MiB and more would overflow).
          int64_t mib = s.accepts(stoi10(item)) ? stoi10(item) : s.defaultNumber >> 20;
          storeNumber(s, std::clamp<int64_t>(mib * (int64_t(1) << 20), INT32_MIN, INT32_MAX));
          break;
        }
        case Form::LowBit: g_nSystemActive |= int(checked(stoi10(item))); break;
        case Form::Text:
        case Form::Path: copySettingText(std::get<char*>(s.variable), item); break;
      }
    }
    const std::string_view key = s.key;
    if (key == "LimitFPS") applyFramePeriod();
    else if (key == "CursorFile") loadCursorFile(g_szCursorFile);
    else if (key == "TextSpeed") g_nCurTextSpeed = g_nTextSpeed;
    else if (key == "AutoWait") g_nCurAutoWait = g_nAutoWait;
    else if (key == "FontFile") std::strcpy(g_szCurFontFile, g_szFontFile);
    else if (key == "FontStyle") g_nCurFontStyle = g_nFontStyle;
    else if (key == "FontColor1") g_nCurFontColor1 = g_nFontColor1;
    else if (key == "FontColor2") g_nCurFontColor2 = g_nFontColor2;
    else if (key == "FontColor3") g_nCurFontColor3 = g_nFontColor3;
  }
  if (!ownFile) return;
  if (auto it = map.find("saveProtect"); it != map.end()) {
    // A short line leaves the missing slots as they are.
    size_t n = std::min<size_t>(it->second.size(), kSaveSlotCount);
    for (size_t i = 0; i < n; ++i) g_abySaveProtect[i] = int8_t(stoi10(it->second[i]));
  }
  if (auto it = map.find("Integer"); it != map.end())
    for (const std::string& item : it->second) takeIntItem(item);
  if (auto it = map.find("String"); it != map.end())
    for (const std::string& item : it->second) takeStringItem(item);
}

int loadSettingData(const char* path) {
  g_nOsMajorVersion = kReportedOsMajorVersion;
  if (getPathKind(g_szSettingPath.c_str()) != 0) {
    g_nInterpolation = unchosenInterpolation();
    if (!path) return 1;
  }
  const char* file = path ? path : g_szSettingPath.c_str();
  uint32_t length = 0;
  if (loadDataZlib(file, 1, &g_pFileMemory, &length) != 0) {
    // The game's own file could not be read: the run's end would write defaults over it, so it
    // is kept aside for the user to recover from.
    if (!path) platform::renameReplacing(g_szSettingPath, g_szSettingPath + ".bad");
    return 0;
  }
  // Copied out: applying the cursor may reuse the shared buffer.
  std::string text(reinterpret_cast<const char*>(g_pFileMemory), length);
  applySettingText(text.data(), text.size(), path == nullptr);
  return 1;
}
