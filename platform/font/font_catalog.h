// Installed fonts through fontconfig: the face for a family name, weight and Japanese text, the
// font files a program adds for itself, and the list of Japanese outline families.
#pragma once
#include <string>
#include <vector>

typedef struct _FcPattern FcPattern;

namespace platform {

// Starts fontconfig once per process, on whichever thread asks first; every user of fontconfig goes
// through it.
bool initFontconfig();
// Whether the font holds hiragana, a kanji and the full-width digit one (Japanese text).
bool holdsJapanese(FcPattern* font);

struct FontFileMatch {
  std::string file;          // operating-system path (UTF-8)
  int index = 0;             // face inside a collection
  bool exactFamily = false;  // false: another Japanese face stands in for the family asked for
  std::string family;        // UTF-8 name of the face found, as listJapaneseFontFamilies names it
};

// The installed face (or one added with addApplicationFont) for a family name (UTF-8), bold or
// regular, for Japanese text. When no family of that name exists, the best face that holds
// Japanese characters stands in. False when no such face is installed at all. Answers are kept
// until the program's own fonts change; any thread may ask.
bool matchFontFamily(const std::string& familyUtf8, bool bold, FontFileMatch& out);

// Makes a font file (engine path, Shift-JIS) visible to this process only; false when refused.
bool addApplicationFont(const std::string& enginePath);
// Forgets every font file added with addApplicationFont.
void clearApplicationFonts();

struct FontFamilyEntry {
  std::string family;  // UTF-8; the Japanese name when the face has one
  bool fixedPitch = false;
};
// Families of the TrueType and CFF faces that cover Japanese, installed or added, each once.
std::vector<FontFamilyEntry> listJapaneseFontFamilies();

}  // namespace platform
