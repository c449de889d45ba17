// Fonts made at test time from a face the set-up installed: a copy under a family name no
// installed face carries, with glyphs of another size, so a test can tell it from every stand-in.
#pragma once
#include <cstdint>
#include <string>

// The file of an installed family (fontconfig's exact match); empty when no installed face has it.
std::string installedFontFile(const std::string& family);

// The TrueType font bytes with their names replaced by family (style "Regular") and the units per
// em set to unitsPerEm, which scales every outline by old / new; empty when the bytes are no
// single TrueType font.
std::string renameFont(const std::string& bytes, const std::string& family, uint16_t unitsPerEm);
