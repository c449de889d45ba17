// The installed font families through fontconfig: one entry per family, named as a Japanese system
// would show it.
#include "platform/ui/font_faces.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/os/text_encoding.h"

namespace platform {
namespace {

const char* stringAt(FcPattern* font, const char* object, int index) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(font, object, index, &value) != FcResultMatch) return nullptr;
  return reinterpret_cast<const char*>(value);
}

// The family name in Japanese when the font names itself in it, else its first name.
std::string familyName(FcPattern* font) {
  for (int i = 0; const char* family = stringAt(font, FC_FAMILY, i); ++i) {
    const char* lang = stringAt(font, FC_FAMILYLANG, i);
    if (lang && std::strcmp(lang, "ja") == 0) return family;
  }
  const char* first = stringAt(font, FC_FAMILY, 0);
  return first ? first : "";
}

FontFace describe(FcPattern* font, std::string name) {
  FontFace face;
  face.name = std::move(name);
  const char* format = stringAt(font, FC_FONTFORMAT, 0);
  face.outline = format && (std::strcmp(format, "TrueType") == 0 || std::strcmp(format, "CFF") == 0);
  FcLangSet* langs = nullptr;
  face.japanese = FcPatternGetLangSet(font, FC_LANG, 0, &langs) == FcResultMatch && langs &&
                  FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
  int spacing = FC_PROPORTIONAL;
  face.fixedPitch = FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_DUAL;
  return face;
}

}  // namespace

std::vector<FontFace> listFontFaces() {
  std::map<std::string, FontFace> byName;
  if (!FcInit()) return {};
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_FONTFORMAT, FC_LANG, FC_SPACING, nullptr);
  FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    std::optional<std::string> name = utf8ToSjis(familyName(fonts->fonts[i]));
    if (!name || name->empty()) continue;
    FontFace face = describe(fonts->fonts[i], *name);
    auto [it, added] = byName.try_emplace(*name, face);
    if (added) continue;
    // The styles of one family may differ: the family is what its faces offer together.
    it->second.outline |= face.outline;
    it->second.japanese |= face.japanese;
    it->second.fixedPitch |= face.fixedPitch;
  }
  if (fonts) FcFontSetDestroy(fonts);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  std::vector<FontFace> faces;
  for (auto& [name, face] : byName) faces.push_back(std::move(face));
  return faces;
}

}  // namespace platform
