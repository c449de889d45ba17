// The preview's characters, drawn by the text object into images.
#include <cstring>

#include "settings_tool/message_preview.h"

namespace setting {

bool openPreviewText() { return true; }
void closePreviewText() {}
void setPreviewColors() {}
void selectPreviewFont(int) {}
void drawPreviewGlyph(Image* glyph, int) { std::memset(glyph->pixels, 0, size_t(glyph->count) * 4); }

}  // namespace setting
