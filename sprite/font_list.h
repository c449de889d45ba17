// The list of font faces a game offers its player (getFontListNum and the settings tool): the
// Japanese outline faces installed, by their Shift-JIS names.
#pragma once
#include <string>
#include <vector>

// flags bit value 1 leaves out vertical ("@") faces, bit value 2 keeps fixed-pitch faces only.
// Names Shift-JIS cannot write are left out; names must start with a double-byte character, an
// ASCII letter or (vertical faces) "@". Sorted by their bytes.
std::vector<std::string> listFontFaces(int flags);
// The entry of faces that the face (Shift-JIS) is drawn with: the face itself when listed, else the
// installed face that stands in for it (a saved "ＭＳ ゴシック" where only IPA fonts exist); "" when
// neither is listed.
std::string fontFaceShownAs(const std::string& face, const std::vector<std::string>& faces);
