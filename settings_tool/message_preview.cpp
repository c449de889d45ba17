// The message preview: its reveal timing, its clicks, and the picture drawn into its control.
#include "settings_tool/message_preview.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "savedata/settings_store.h"
#include "settings_tool/setting_state.h"
#include "settings_tool/settings_pages.h"

namespace setting {

PreviewState g_preview;
ImageControl g_previewControl;

namespace {

constexpr uint32_t kWindowColor = 0xFF082080;

struct PreviewImages {
  Image* window = nullptr;
  Image* glyphs[kPreviewChars] = {};
  std::vector<uint32_t> shown;  // the picture the control was last asked to show
};
PreviewImages g_images;

int previewStyle() {
  return g_nFontBold + 2 * g_nFontShadow + 4 * g_nFontOutline + 8 * g_nFontGradation + 16 * g_nFontAntialias;
}

// True when time a lies after time b on the wrapping millisecond clock.
bool after(uint32_t a, uint32_t b) { return int32_t(a - b) > 0; }

// A new reveal from the first character: every character fades in again.
void beginReveal(uint32_t now) {
  g_preview.start = now;
  g_preview.shown = 0;
  g_preview.fadeDone = 0;
}

void advanceReveal(uint32_t now) {
  PreviewState& p = g_preview;
  if (p.start != 0) {
    // A speed of 0 or less still shows one character per millisecond.
    const uint32_t per = uint32_t(std::max(1, g_nTextSpeed));
    uint32_t n = (now - p.start) / per;
    if (n > uint32_t(kPreviewChars)) {
      n = kPreviewChars;
      if (p.fadeDone == kPreviewChars || g_nMessageFade == 0) {
        p.start = 0;
        p.restartBase = now;
      }
    }
    for (int i = p.shown; i < int(n); ++i) p.appearTime[i] = now;
    p.shown = int(n);
    p.revealed = int(n);
    return;
  }
  const int64_t wait = int64_t(g_nAutoWait) + 9 * int64_t(g_nAutoChar);
  if (after(now, uint32_t(int64_t(p.restartBase) + wait))) beginReveal(now);
}

void takeClicks(uint32_t now) {
  if (g_nPreviewClicks == 0) return;
  g_nPreviewClicks = 0;
  PreviewState& p = g_preview;
  if (g_nMessageClick != 0 && p.start != 0) {
    p.start = 0;
    p.revealed = kPreviewChars;
    std::fill(std::begin(p.appearTime), std::end(p.appearTime), 0u);
  } else {
    beginReveal(now);
  }
  p.restartBase = now;
}

int glyphOpacity(int i, uint32_t now) {
  if (g_nMessageFade == 0) return 256;
  const uint32_t d = now - g_preview.appearTime[i];
  if (d >= 256) {
    g_preview.fadeDone = i + 1;
    return 256;
  }
  return int(d * 255 / 256);
}

void drawPicture(uint32_t now) {
  if (!g_previewControl.bits) return;
  Image bitmap{};
  bitmap.width = g_previewControl.width;
  bitmap.height = g_previewControl.height;
  bitmap.bpp = 32;
  bitmap.count = bitmap.width * bitmap.height;
  bitmap.pixels = g_previewControl.bits;
  std::memset(bitmap.pixels, 0xE0, size_t(bitmap.count) * 4);
  if (g_images.window) drawImageOpacity(&bitmap, g_images.window, 5, 5, g_nWindowAlpha * 256 / 100);
  selectPreviewFont(previewStyle());
  // Counted again on every picture, so a new reveal never takes the last one's count.
  g_preview.fadeDone = 0;
  for (int i = 0; i < g_preview.revealed && i < kPreviewChars; ++i) {
    Image* glyph = g_images.glyphs[i];
    if (!glyph) continue;
    drawPreviewGlyph(glyph, i);
    drawImageOpacity(&bitmap, glyph, 15 + 24 * i, 7, glyphOpacity(i, now));
  }
  // The loop steps every millisecond; the window is drawn again only when the picture changed.
  if (g_images.shown.size() == size_t(bitmap.count) &&
      std::equal(g_images.shown.begin(), g_images.shown.end(), bitmap.pixels))
    return;
  g_images.shown.assign(bitmap.pixels, bitmap.pixels + bitmap.count);
  invalidateImageControl(g_previewControl);
}

}  // namespace

int drawImageOpacity(Image* dest, const Image* src, int x, int y, int opacity) {
  if (!dest || !src || opacity <= 0) return 1;
  const int x0 = std::max(0, -x), y0 = std::max(0, -y);
  const int x1 = std::min(src->width, dest->width - x), y1 = std::min(src->height, dest->height - y);
  for (int sy = y0; sy < y1; ++sy) {
    const uint32_t* s = src->pixels + size_t(sy) * size_t(src->width);
    uint32_t* d = dest->pixels + size_t(sy + y) * size_t(dest->width) + size_t(x);
    for (int sx = x0; sx < x1; ++sx) {
      const uint32_t sp = s[sx], dp = d[sx];
      const uint32_t sourceAlpha = sp >> 24;
      const uint32_t a = opacity >= 256 ? sourceAlpha : sourceAlpha * uint32_t(opacity) / 256;
      if (a == 0) continue;
      if (a == 255) {
        d[sx] = sp;
      } else if ((dp >> 24) == 0) {
        d[sx] = (sp & 0xFFFFFF) | a << 24;
      } else {
        uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
          const int sc = int((sp >> shift) & 0xFF), dc = int((dp >> shift) & 0xFF);
          out |= uint32_t(dc + (((sc - dc) * int(a)) >> 8)) << shift;  // rounded down
        }
        d[sx] = out;
      }
    }
  }
  return 1;
}

void createPreviewControl() {
  createImageControl(g_previewControl, g_hWnd, nullptr, 10, 210, 250, 40);
  addPageControl(kMessagePage, g_previewControl.hWnd);
  setPreviewColors();
}

void preparePreviewImages() {
  g_images.window = createImage(240, 30, 32);
  if (g_images.window) std::fill(g_images.window->pixels, g_images.window->pixels + g_images.window->count, kWindowColor);
  for (Image*& glyph : g_images.glyphs) glyph = createImage(32, 32, 32);
}

void previewStep(uint32_t now) {
  advanceReveal(now);
  takeClicks(now);
  drawPicture(now);
}

void paintPreview() { paintImageControl(g_previewControl); }

void closePreview() {
  freeImage(&g_images.window);
  for (Image*& glyph : g_images.glyphs) freeImage(&glyph);
  g_images.shown.clear();
  g_previewControl = ImageControl();
  g_preview = PreviewState();
  closePreviewText();
}

}  // namespace setting
