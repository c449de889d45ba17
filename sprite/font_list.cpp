// The font-face list from fontconfig's Japanese TrueType and CFF families.
#include "sprite/font_list.h"

#include <algorithm>

#include "core/sjis.h"
#include "platform/font/font_catalog.h"
#include "platform/os/text_encoding.h"

namespace {

// Builds the list of installed Japanese families as Shift-JIS names and finds which entry of such
// a list a given face is drawn with. The platform side speaks UTF-8, so names are converted on the
// way in and out, and nothing is kept between calls.
bool startsWell(const std::string& name, int flags) {
  if (name.empty()) return false;
  const char c = name[0];
  if (c == '@') return !(flags & 1);
  return isSjisLead(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::vector<std::string> listFontFaces(int flags) {
  std::vector<std::string> names;
  for (const platform::FontFamilyEntry& e : platform::listJapaneseFontFamilies()) {
    if ((flags & 2) && !e.fixedPitch) continue;
    std::optional<std::string> sjis = platform::utf8ToSjis(e.family);
    if (!sjis || !startsWell(*sjis, flags)) continue;
    names.push_back(*sjis);
  }
  std::sort(names.begin(), names.end());
  // unique only drops equal neighbours, so the sort has to come first.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::string fontFaceShownAs(const std::string& face, const std::vector<std::string>& faces) {
  if (std::find(faces.begin(), faces.end(), face) != faces.end()) return face;
  platform::FontFileMatch match;
  if (face.empty() || !platform::matchFontFamily(platform::sjisToUtf8(face), false, match)) return {};
  const std::optional<std::string> standIn = platform::utf8ToSjis(match.family);
  // The match may be a family the flags kept out of faces, so it counts only when the list holds
  // it.
  if (!standIn || std::find(faces.begin(), faces.end(), *standIn) == faces.end()) return {};
  return *standIn;
}
