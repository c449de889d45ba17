// The preview's characters: the tool's own text object, its fixed colours, the face and style the
// Message page chooses, and one sample character drawn into a glyph image without a renderer.
#include <cstring>

#include "savedata/settings_store.h"
#include "settings_tool/message_preview.h"

namespace setting {

CString g_strPreviewText;

namespace {

constexpr int kPreviewSize = 24;
// Shadow, outline and anti-aliasing until the page's style replaces it.
constexpr int kPreviewStartStyle = kStyleShadow | kStyleOutline | kStyleAntialias;
constexpr uint32_t kPreviewTextColor = 0xFFFFFF, kPreviewGradColor = 0xFFFF80, kPreviewEdgeColor = 0x000000;

// "サンプルメッセージ", one character each.
const char* const kSample[kPreviewChars] = {"サ", "ン", "プ", "ル", "メ", "ッ", "セ", "ー", "ジ"};

}  // namespace

bool openPreviewText() {
  // A face that cannot be opened would draw nothing: the tool does not start without one.
  return g_strPreviewText.Create("ＭＳ ゴシック", kPreviewSize, kPreviewStartStyle, 0, 0) != 0 &&
         g_strPreviewText.hasFace();
}

void closePreviewText() { g_strPreviewText.closeFont(); }

void setPreviewColors() { g_strPreviewText.setTextColor(kPreviewTextColor, kPreviewGradColor, kPreviewEdgeColor); }

void selectPreviewFont(int style) { g_strPreviewText.setFont(g_szFontFile, kPreviewSize, style); }

const char* previewSampleChar(int i) { return i >= 0 && i < kPreviewChars ? kSample[i] : ""; }

void drawPreviewGlyph(Image* glyph, int i) {
  if (!glyph || !glyph->pixels) return;
  std::memset(glyph->pixels, 0, size_t(glyph->count) * 4);
  g_strPreviewText.renderTextLine(glyph->pixels, glyph->width * 4, previewSampleChar(i), 0, glyph->height);
}

}  // namespace setting
