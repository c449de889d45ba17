// Inside platform/ui: the characters ImGui draws. Every text converted for the UI is noted, and
// each host's font atlas holds ASCII and Latin-1 plus the characters noted so far, instead of every
// Japanese glyph of the font: a small atlas made in a moment.
#pragma once
#include <imgui.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A Shift-JIS text in UTF-8 for ImGui, its characters noted.
std::string uiText(std::string_view sjis);
// Notes the characters of a UTF-8 text (one the user typed).
void noteUiGlyphs(std::string_view utf8);
// Grows by one whenever a character is noted for the first time.
uint64_t uiGlyphVersion();

// Clears the atlas and adds the font file at the pixel size, for the characters noted; ranges must
// outlive the atlas's next build. An empty file or one that cannot be read gives ImGui's own font
// (false).
bool fillUiFontAtlas(ImFontAtlas* atlas, const std::string& fontFile, float pixels, ImVector<ImWchar>* ranges);
// ImGui's allocator for every context: the atlases own their font files as mappings (set before
// the first context is made).
void useUiAllocator();
// Frees the font file's bytes once the atlas is built (its glyphs stay; a rebuild reads the file
// again).
void dropUiFontInput(ImFontAtlas* atlas);

}  // namespace platform
