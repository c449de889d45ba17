// Font lookups through fontconfig. Fontconfig always answers a match, so the family it returns is
// checked, and a stand-in must at least hold Japanese characters.
#include "platform/font/font_catalog.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/os/leak_check.h"
#include "platform/os/path.h"

namespace platform {

// Fontconfig loses a few blocks while it parses the system's configuration, once per process.
// Its frames carry no frame pointers, so a leak report cannot tell them from an object we took
// from it and never freed: only this one call is left out of the leak check, not the library.
// Once per process: a second thread asking while the first loads waits for that load.
bool initFontconfig() {
  static const bool ready = [] {
#if defined(ENGINE_LEAK_CHECKED)
    __lsan::ScopedDisabler configurationLoad;
#endif
    return FcInit() == FcTrue;
  }();
  return ready;
}

// Hiragana, a kanji and the full-width digit one: a face without them cannot show Japanese text.
bool holdsJapanese(FcPattern* font) {
  FcCharSet* chars = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch || !chars) return false;
  return FcCharSetHasChar(chars, 0x3042) && FcCharSetHasChar(chars, 0x8A2D) && FcCharSetHasChar(chars, 0xFF11);
}

namespace {

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// The answers of matchFontFamily so far, by family and weight. Fontconfig answers the same until
// the program adds or clears its own fonts, which empties them. Every use of the configuration in
// this file holds the lock: a match made on another thread never meets a change of the fonts.
struct MatchMemo {
  std::mutex lock;
  std::map<std::pair<std::string, bool>, std::optional<FontFileMatch>> answers;
};

MatchMemo& matchMemo() {
  static MatchMemo m;
  return m;
}

const FcChar8* fc(const std::string& s) { return reinterpret_cast<const FcChar8*>(s.c_str()); }


bool hasFamily(FcPattern* font, const std::string& family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
    if (FcStrCmpIgnoreCase(name, fc(family)) == 0) return true;
  return false;
}

// The family name a Japanese reader sees: the one whose family language is "ja", else the first.
std::string displayFamily(FcPattern* font) {
  FcChar8* name = nullptr;
  FcChar8* lang = nullptr;
  std::string first;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (i == 0) first = reinterpret_cast<const char*>(name);
    if (FcPatternGetString(font, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(lang), "ja") == 0)
      return reinterpret_cast<const char*>(name);
  }
  return first;
}

bool askFontconfig(const std::string& familyUtf8, bool bold, FontFileMatch& out) {
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return false;
  if (!familyUtf8.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, fc(familyUtf8));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match || result != FcResultMatch) return false;
  const bool exact = !familyUtf8.empty() && hasFamily(match.get(), familyUtf8);
  if (!exact && !holdsJapanese(match.get())) return false;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return false;
  int index = 0;
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  out.file = reinterpret_cast<const char*>(file);
  out.index = index;  // FreeType reads the named-instance bits above the face number too
  out.exactFamily = exact;
  out.family = displayFamily(match.get());
  return true;
}

}  // namespace

bool matchFontFamily(const std::string& familyUtf8, bool bold, FontFileMatch& out) {
  if (!initFontconfig()) return false;
  MatchMemo& memo = matchMemo();
  std::lock_guard g(memo.lock);
  auto known = memo.answers.find({familyUtf8, bold});
  if (known == memo.answers.end()) {
    FontFileMatch found;
    std::optional<FontFileMatch> answer;
    if (askFontconfig(familyUtf8, bold, found)) answer = std::move(found);
    known = memo.answers.emplace(std::make_pair(familyUtf8, bold), std::move(answer)).first;
  }
  if (!known->second) return false;
  out = *known->second;
  return true;
}

bool addApplicationFont(const std::string& enginePath) {
  if (!initFontconfig()) return false;
  const std::string os = resolveOsPath(enginePath);
  MatchMemo& memo = matchMemo();
  std::lock_guard g(memo.lock);
  memo.answers.clear();
  return FcConfigAppFontAddFile(nullptr, fc(os)) == FcTrue;
}

void clearApplicationFonts() {
  if (!initFontconfig()) return;
  MatchMemo& memo = matchMemo();
  std::lock_guard g(memo.lock);
  memo.answers.clear();
  FcConfigAppFontClear(nullptr);
}

std::vector<FontFamilyEntry> listJapaneseFontFamilies() {
  std::vector<FontFamilyEntry> out;
  if (!initFontconfig()) return out;
  std::lock_guard g(matchMemo().lock);
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return out;
  FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FONTFORMAT, FC_SPACING, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern.get(), objects);
  FcObjectSetDestroy(objects);
  if (!set) return out;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) continue;
    const std::string f = reinterpret_cast<const char*>(format);
    if (f != "TrueType" && f != "CFF") continue;
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
    FontFamilyEntry e{displayFamily(font), spacing >= FC_DUAL};
    if (e.family.empty()) continue;
    auto same = std::find_if(out.begin(), out.end(), [&](const FontFamilyEntry& o) { return o.family == e.family; });
    if (same == out.end()) out.push_back(e);
    else same->fixedPitch = same->fixedPitch && e.fixedPitch;  // fixed only when every style is
  }
  FcFontSetDestroy(set);
  return out;
}

}  // namespace platform
