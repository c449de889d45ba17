// The message preview: its reveal timing, its clicks, and the picture drawn into its control.
#include "settings_tool/message_preview.h"

#include <algorithm>
#include <cstring>
#include <string>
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

// The characters' pictures depend on the face and the style alone: they are made when a reveal
// begins and when either changes, not at every step.
struct GlyphCache {
  bool made = false;
  std::string face;
  int style = 0;
  uint64_t generation = 0;  // the set of pictures made last (numbered over the run)
};
GlyphCache g_glyphCache;
uint64_t g_glyphSets = 0;

// What a picture is made of: when a step would make the same one, nothing is drawn.
struct PictureRecipe {
  int windowOpacity = -1;
  int revealed = 0;
  int opacity[kPreviewChars] = {};
  uint64_t glyphs = 0;
  bool operator==(const PictureRecipe&) const = default;
};

// The window is drawn again for a new picture at most once per frame of the display: the pictures
// between two frames are made (each step's is exact) but only the last is shown.
struct PreviewPacing {
  bool drawn = false;          // a picture was made since the preview opened
  PictureRecipe recipe;        // of the last picture made
  bool framePending = false;   // a picture made is waiting for its frame
  bool framed = false;         // a frame was asked for since the preview opened
  uint32_t lastFrame = 0;      // when the last frame was asked for
  uint32_t frameMs = 16;       // the display shows no more than one picture per this
};
PreviewPacing g_pacing;

constexpr uint32_t kFadeMs = 256;

int previewStyle() {
  return g_nFontBold + 2 * g_nFontShadow + 4 * g_nFontOutline + 8 * g_nFontGradation + 16 * g_nFontAntialias;
}

// True when time a lies after time b on the wrapping millisecond clock.
bool after(uint32_t a, uint32_t b) { return int32_t(a - b) > 0; }

uint32_t characterMs() { return uint32_t(std::max(1, g_nTextSpeed)); }  // 0 or less: one per millisecond

int64_t autoWaitMs() { return int64_t(g_nAutoWait) + 9 * int64_t(g_nAutoChar); }

// A new reveal from the first character: every character fades in again, from pictures made anew.
void beginReveal(uint32_t now) {
  g_preview.start = now;
  g_preview.shown = 0;
  g_preview.fadeDone = 0;
  g_glyphCache.made = false;
}

void advanceReveal(uint32_t now) {
  PreviewState& p = g_preview;
  if (p.start != 0) {
    uint32_t n = (now - p.start) / characterMs();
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
  if (after(now, uint32_t(int64_t(p.restartBase) + autoWaitMs()))) beginReveal(now);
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
  if (d >= kFadeMs) {
    g_preview.fadeDone = i + 1;
    return 256;
  }
  return int(d * 255 / 256);
}

// The recipe of the picture at time now; counts the characters faded in on the way.
PictureRecipe recipeAt(uint32_t now) {
  PictureRecipe r;
  r.windowOpacity = g_images.window ? g_nWindowAlpha * 256 / 100 : 0;
  r.revealed = std::clamp(g_preview.revealed, 0, kPreviewChars);
  // Counted again on every picture, so a new reveal never takes the last one's count.
  g_preview.fadeDone = 0;
  for (int i = 0; i < r.revealed; ++i) r.opacity[i] = glyphOpacity(i, now);
  return r;
}

void makeGlyphs() {
  const int style = previewStyle();
  GlyphCache& c = g_glyphCache;
  if (c.made && c.style == style && c.face == g_szFontFile) return;
  selectPreviewFont(style);
  for (int i = 0; i < kPreviewChars; ++i) drawPreviewGlyph(g_images.glyphs[i], i);
  c.made = true;
  c.face = g_szFontFile;
  c.style = style;
  c.generation = ++g_glyphSets;
}

void drawPicture(uint32_t now) {
  makeGlyphs();
  PictureRecipe recipe = recipeAt(now);
  recipe.glyphs = g_glyphCache.generation;
  if (!g_previewControl.bits || (g_pacing.drawn && recipe == g_pacing.recipe)) return;
  g_pacing.drawn = true;
  g_pacing.recipe = recipe;
  Image bitmap{};
  bitmap.width = g_previewControl.width;
  bitmap.height = g_previewControl.height;
  bitmap.bpp = 32;
  bitmap.count = bitmap.width * bitmap.height;
  bitmap.pixels = g_previewControl.bits;
  std::memset(bitmap.pixels, 0xE0, size_t(bitmap.count) * 4);
  if (g_images.window) drawImageOpacity(&bitmap, g_images.window, 5, 5, recipe.windowOpacity);
  for (int i = 0; i < recipe.revealed; ++i)
    if (g_images.glyphs[i]) drawImageOpacity(&bitmap, g_images.glyphs[i], 15 + 24 * i, 7, recipe.opacity[i]);
  // Another recipe may still give the same picture (a character at opacity 0): the window is drawn
  // again only when the picture changed.
  if (g_images.shown.size() == size_t(bitmap.count) &&
      std::equal(g_images.shown.begin(), g_images.shown.end(), bitmap.pixels))
    return;
  g_images.shown.assign(bitmap.pixels, bitmap.pixels + bitmap.count);
  updateImageControl(g_previewControl);
  g_pacing.framePending = true;
}

uint32_t latest(uint32_t a, uint32_t b) { return after(a, b) ? a : b; }

// The earliest time of the next frame (a frame's time after the last one).
uint32_t nextFrameTime(uint32_t now) {
  return g_pacing.framed ? latest(g_pacing.lastFrame + g_pacing.frameMs, now) : now;
}

void askFrameWhenDue(uint32_t now) {
  if (!g_pacing.framePending || after(nextFrameTime(now), now)) return;
  invalidateImageControl(g_previewControl);
  g_pacing.framePending = false;
  g_pacing.framed = true;
  g_pacing.lastFrame = now;
}

// The earliest of the times a step is due at; one already past is due now.
struct NextTime {
  uint32_t now;
  bool has = false;
  uint32_t at = 0;
  void take(uint32_t t) {
    if (!after(t, now)) t = now;
    if (!has || after(at, t)) at = t;
    has = true;
  }
};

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
  g_glyphCache = GlyphCache();
  g_pacing = PreviewPacing();
}

uint64_t previewGlyphSets() { return g_glyphSets; }

void setPreviewFrameRate(int hz) { g_pacing.frameMs = uint32_t(1000 / (hz > 0 ? std::min(hz, 1000) : 60)); }

void previewStep(uint32_t now) {
  advanceReveal(now);
  takeClicks(now);
  drawPicture(now);
  askFrameWhenDue(now);
}

int previewRestMs(uint32_t now) {
  const PreviewState& p = g_preview;
  NextTime next{now};
  if (p.start != 0) {
    const uint32_t per = characterMs();
    // A reveal begun at this step still shows the last text; the next step takes it away.
    if (p.revealed != p.shown) next.take(now + 1);
    if (p.shown < kPreviewChars) {
      next.take(p.start + per * uint32_t(p.shown + 1));  // the next character begins
    } else if (g_nMessageFade == 0 || p.fadeDone == kPreviewChars) {
      // The reveal ends at the first step ten characters' time after its start once every
      // character is in (counted by the step before).
      next.take(latest(p.start + per * uint32_t(kPreviewChars + 1), now + 1));
    }
  } else {
    next.take(uint32_t(int64_t(p.restartBase) + autoWaitMs() + 1));  // the next reveal begins
  }
  // A picture waiting for its frame, and those of the characters fading in, come at the display's
  // pace.
  const uint32_t frame = latest(nextFrameTime(now), now + 1);
  if (g_pacing.framePending) next.take(nextFrameTime(now));
  if (g_nMessageFade != 0) {
    // The characters the last step did not count as in: each is counted (and shown whole) by the
    // step at the end of its fade.
    for (int i = std::max(p.fadeDone, 0); i < std::min(p.revealed, kPreviewChars); ++i) {
      next.take(p.appearTime[i] + kFadeMs);
      if (now - p.appearTime[i] < kFadeMs) next.take(frame);
    }
  }
  return next.has ? int(next.at - now) : -1;
}

void paintPreview() { paintImageControl(g_previewControl); }

void closePreview() {
  freeImage(&g_images.window);
  for (Image*& glyph : g_images.glyphs) freeImage(&glyph);
  g_images.shown.clear();
  g_glyphCache = GlyphCache();
  g_pacing = PreviewPacing();
  g_previewControl = ImageControl();
  g_preview = PreviewState();
  closePreviewText();
}

}  // namespace setting
