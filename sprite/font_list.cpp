// Which installed faces a font list offers: outline faces of Japanese fonts whose name begins with
// a letter or a double-byte character, optionally without vertical faces or only fixed-pitch ones.
#include "sprite/font_list.h"

#include "core/sjis.h"

namespace {

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool nameAllowed(const std::string& name, int flags) {
  if (name.empty()) return false;
  if (name[0] == '@') return (flags & kFontListNoVertical) == 0;
  return isSjisLead(name[0]) || isAsciiLetter(name[0]);
}

}  // namespace

std::vector<std::string> chooseFontNames(const std::vector<platform::FontFace>& faces, int flags) {
  std::vector<std::string> names;
  for (const platform::FontFace& face : faces) {
    if (!face.outline || !face.japanese || !nameAllowed(face.name, flags)) continue;
    if ((flags & kFontListFixedPitch) && !face.fixedPitch) continue;
    names.push_back(face.name);
  }
  return names;
}

std::vector<std::string> listFontNames(int flags) { return chooseFontNames(platform::listFontFaces(), flags); }
