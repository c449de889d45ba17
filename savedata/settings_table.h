// The settings file's table: each setting's key, how its value is written and read, its variable
// and its static default, in the order of the file.
#pragma once
#include <cstdint>
#include <string_view>
#include <variant>

#include "savedata/settings_store.h"

enum class Form {
  Decimal,  // itos10 / stoi10
  Hex,      // upper-case hexadecimal without prefix (TotalTime)
  Color,    // "0x" and upper-case hexadecimal; the reader skips the first two characters
  MiB,      // bytes in memory, whole MiB in the file
  LowBit,   // only bit 0 is written; the value read is OR-ed in (run-time bits survive)
  Text,     // 256-byte text
  Path,     // 256-byte text whose '\' the writer turns into '/'
};

// The largest window side and the farthest window position a setting may name: beyond any
// display, and small enough that sizes and positions computed from them never overflow an int.
inline constexpr int64_t kMaxWindowSide = 16384;
// The largest image cache budget in MiB: what the engine's own sizing chooses at most.
inline constexpr int64_t kMaxCacheMiB = 512;

struct SettingEntry {
  const char* key;
  Form form;
  std::variant<int*, uint32_t*, SoundSetting*, char*> variable;
  int64_t defaultNumber = 0;
  const char* defaultText = nullptr;
  // The values that are safe to use, as they stand in the file; the reader puts anything else
  // back to the default. Only settings whose use sizes, places, indexes, counts or multiplies
  // with them are limited: every other value is kept, as the script's setters store it.
  int64_t lowest = INT64_MIN, highest = INT64_MAX;

  SettingEntry(const char* k, Form f, int* v, int64_t d, int64_t lo = INT64_MIN, int64_t hi = INT64_MAX)
      : key(k), form(f), variable(v), defaultNumber(d), lowest(lo), highest(hi) {}
  SettingEntry(const char* k, Form f, uint32_t* v, int64_t d) : key(k), form(f), variable(v), defaultNumber(d) {}
  SettingEntry(const char* k, Form f, SoundSetting* v, int64_t d, int64_t lo = INT64_MIN, int64_t hi = INT64_MAX)
      : key(k), form(f), variable(v), defaultNumber(d), lowest(lo), highest(hi) {}
  SettingEntry(const char* k, Form f, char* v, const char* d) : key(k), form(f), variable(v), defaultText(d) {}
  bool accepts(int64_t fileValue) const { return fileValue >= lowest && fileValue <= highest; }
  // The value itself when it is safe, else the static default.
  int64_t safeValue(int64_t fileValue) const { return accepts(fileValue) ? fileValue : defaultNumber; }
};

constexpr int kSettingCount = 99;
extern const SettingEntry kSettingsTable[kSettingCount];

// The entry of a key, or null.
const SettingEntry* findSettingEntry(std::string_view key);
