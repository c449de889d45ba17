// The text object: creation and style, laid-out characters with their glyph textures and quads,
// the fade-in reveal, the draw of the message text, and bitmap text for text sprites.
#include "sprite/text_object.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "core/error_report.h"
#include "core/file_access.h"
#include "core/sjis.h"
#include "display/engine_hooks.h"
#include "display/renderer_device.h"
#include "display/screen_modes.h"
#include "display/textures.h"
#include "platform/font/font_catalog.h"
#include "platform/os/path.h"
#include "savedata/settings_store.h"
#include "sprite/sprite_slots.h"

using namespace gfx;

// The message pair is laid out as textured quads and drawn by drawMessageText; the sprite pair
// draws into pixels its caller has locked.
CString g_strMessText;
CString g_strMessRuby;
CString g_strSpriteText;
CString g_strSpriteRuby;

namespace {

constexpr uint16_t kFullWidthSpace = 0x8140;
constexpr uint16_t kIdeographicComma = 0x8141, kIdeographicStop = 0x8142;
// Corners in triangle-strip order: top left, top right, bottom left, bottom right. The texture
// coordinates come only from here; buildQuad rewrites the positions and leaves them alone.
const TextVertex kQuadTemplate[4] = {
    {0, 0, 0, 1, 0xFFFFFFFFu, 0, 0}, {0, 0, 0, 1, 0xFFFFFFFFu, 1, 0},
    {0, 0, 0, 1, 0xFFFFFFFFu, 0, 1}, {0, 0, 0, 1, 0xFFFFFFFFu, 1, 1}};

float resolutionScale() { return g_fResolutionScale > 0 ? g_fResolutionScale : 1.0f; }

// Tries a discarding lock first and a plain one when that is refused, so a failure returned is the
// second one's. After a discard the old pixels are undefined, so the caller must write the whole
// level.
Result lockLevel0(Texture* t, LockedRect* lr) {
  Result r = t->lockRect(0, lr, nullptr, LOCK_DISCARD);
  if (failed(r)) r = t->lockRect(0, lr, nullptr, 0);
  return r;
}

// Records the count of characters up to and including the punctuation, once per unit of
// g_nPointWait. A comma at index 4 with g_nPointWait 3 adds 5, 5, 5.
void addPause(std::vector<int>& pauses, uint16_t code, int index) {
  if (code != kIdeographicComma && code != kIdeographicStop) return;
  for (int k = 0; k < g_nPointWait; ++k) pauses.push_back(index + 1);
}

}  // namespace

// Size 24 without bold needs 28 and gets 32; size 28 with bold needs 33 and gets 64. The limit of
// 1 << 30 stops the shift before it overflows an int.
int textCellSize(int size, int bold) {
  int cell = 1;
  while (cell < size + bold + 4 && cell < (1 << 30)) cell <<= 1;
  return cell;
}

CString::~CString() {
  // At exit the device may be gone already; its textures went with it.
  if (!g_pD3DDevice)
    for (Texture*& t : g_pTexture) t = nullptr;
  // This reaches releaseTextures, which calls release on every pointer that is not null, hence the
  // clearing above when the device is gone.
  closeFont();
}

// The flags are kept as exactly 0 or 1 because bold and outline are also added as pixel counts in
// textCellSize and buildQuad.
void CString::storeStyle(int style) {
  bold = style & kStyleBold ? 1 : 0;
  shadow = style & kStyleShadow ? 1 : 0;
  outline = style & kStyleOutline ? 1 : 0;
  gradation = style & kStyleGradation ? 1 : 0;
  antialias = style & kStyleAntialias ? 1 : 0;
}

// Reads sixteenBit, so the depth must be stored first. monoDrawer stays available beside the
// active drawer because renderTextBox draws ruby with it.
void CString::chooseDrawers(int style) {
  monoDrawer = sixteenBit ? drawGlyphMono16 : drawGlyphMono32;
  aaDrawer = sixteenBit ? drawGlyphAA16 : drawGlyphAA32;
  activeDrawer = style & kStyleAntialias ? aaDrawer : monoDrawer;
}

// The array keeps its length with null entries: drawText skips those, and drawIntoTexture makes a
// new texture for them at the current cell size.
void CString::releaseTextures() {
  for (Texture*& t : g_pTexture)
    if (t) {
      t->release();
      t = nullptr;
    }
}

void CString::releaseCharacters() {
  // Must come before g_pTexture is cleared: the array holds plain pointers, and dropping them
  // unreleased would leak the textures.
  releaseTextures();
  pCode.clear();
  pX.clear();
  pY.clear();
  pTime.clear();
  pVertexB.clear();
  g_pTexture.clear();
  capacity = 0;
  charCount = revealed = revealBase = fadeDone = 0;
  overflowed = false;
  pauseList.clear();
  rubyBase.clear();
}

int CString::Create(const char* faceText, int size, int style, int slots, int use16bit) {
  releaseCharacters();  // a second Create replaces what the first made
  copySlotText(faceName, sizeof faceName, faceText ? faceText : "");
  storeStyle(style);
  fontSize = size;
  cellSize = textCellSize(size, bold);
  emboldenStrength[0] = 0;
  emboldenStrength[1] = 37;
  sixteenBit = use16bit != 0;
  chooseDrawers(style);
  textColor = gradColor = 0xFFFFFF;
  edgeColor = 0;
  openFont();
  setFontSize();
  buildGradient();
  buildCoverageTables();
  created = true;
  // Without slots the object can still draw bitmap text; SetChar then ignores its characters.
  if (slots <= 0) return 1;
  // Names the array being made, so that the error box can tell which allocation failed.
  const char* what = "pX ";
  try {
    pX.resize(size_t(slots));
    what = "pY ";
    pY.resize(size_t(slots));
    what = "pCode ";
    pCode.resize(size_t(slots));
    what = "pTime ";
    pTime.resize(size_t(slots));
    what = "pVertexB ";
    std::array<TextVertex, 4> quad;
    std::copy(std::begin(kQuadTemplate), std::end(kQuadTemplate), quad.begin());
    pVertexB.assign(size_t(slots), quad);
    what = "g_pTexture ";
    // Textures are made one by one in drawIntoTexture, when a slot first gets a glyph.
    g_pTexture.assign(size_t(slots), nullptr);
  } catch (const std::exception&) {
    showErrorBox(std::string("CString::Create ") + what + faceName);
    // Frees the arrays that did succeed, so they never differ in length; the face stays open.
    releaseCharacters();
    return 0;
  }
  capacity = slots;
  return 1;
}

void CString::setFont(const char* faceText, int size, int style) {
  buildCoverageTables();  // text sprites may be styled before any Create
  // Kept before storeStyle overwrites it, since a change of bold alone can change the cell size.
  const int oldBold = bold;
  storeStyle(style);
  chooseDrawers(style);
  char newName[256];
  copySlotText(newName, sizeof newName, faceText ? faceText : "");
  if (std::strcmp(newName, faceName) != 0) {
    std::memcpy(faceName, newName, sizeof faceName);
    openFont();
  }
  if (size != fontSize || bold != oldBold) {
    // drawIntoTexture reuses an existing texture and clears cellSize rows in it, so one made for
    // another cell size must not survive. The characters stay invisible until ReSetChar draws them
    // again.
    releaseTextures();
    fontSize = size;
    cellSize = textCellSize(size, bold);
  }
  setFontSize();
  // Built after the size is stored, so the gradient spans the new size at once.
  buildGradient();
}

int CString::addPrivateFont(const char* file) {
  const std::string name = file ? file : "";
  std::string path = name;
  if (!platform::isAbsolutePath(name)) path = g_szBaseDir + name;
  if (!platform::addApplicationFont(path)) return 0;
  // With all the slots taken the font is still added and 1 returned; only its name goes
  // unrecorded.
  for (auto& slot : privateFont)
    if (!slot[0]) {
      copySlotText(slot, sizeof slot, name);
      break;
    }
  return 1;
}

void CString::closeFont() {
  bool added = false;
  for (auto& slot : privateFont) {
    added = added || slot[0];
    slot[0] = 0;
  }
  if (added) platform::clearApplicationFonts();
  // The face goes before its library: FT_Done_FreeType destroys the faces that are left, and
  // closing one afterwards would touch freed memory.
  closeFace();
  if (library) FT_Done_FreeType(library);
  library = nullptr;
  releaseCharacters();
  faceName[0] = 0;  // the next setFont opens its face again
  fontSize = cellSize = 0;
  created = false;
}

// ---- Laid-out text ----

void CString::buildQuad(int i) {
  const float s = resolutionScale();
  // Scales the layout position, rounds to a whole pixel, then takes off half a pixel so that
  // texels fall on pixel centres, and the margin that outline and bold need. With scale 1.5, a sum
  // of 11 and outline only: 16.5 rounds to 17, giving 17 - 0.5 - 1 = 15.5.
  const float left = std::floor(s * float(baseX + pX[size_t(i)] + moveX) + 0.5f) - 0.5f - float(outline + bold);
  const float top =
      std::floor(s * float(baseY + pY[size_t(i)] + shiftY + moveY) + 0.5f) - 0.5f - float(outline + bold);
  // The cell is not scaled: glyphs are rasterised at screen size, one texel per pixel.
  const float right = left + float(cellSize), bottom = top + float(cellSize);
  std::array<TextVertex, 4>& q = pVertexB[size_t(i)];
  const float xs[4] = {left, right, left, right}, ys[4] = {top, top, bottom, bottom};
  for (int k = 0; k < 4; ++k) {
    q[size_t(k)].x = xs[k];
    q[size_t(k)].y = ys[k];
    q[size_t(k)].z = 0;
    q[size_t(k)].rhw = 1;
  }
}

bool CString::drawIntoTexture(int i, const char* lockMessage, const char* unlockMessage) {
  if (!g_pD3DDevice) return true;  // laid out before the screen exists: drawn once ReSetChar runs
  Texture*& t = g_pTexture[size_t(i)];
  if (!t && !createTexture(&t, &cellSize, &cellSize, 1)) {
    t = nullptr;
    return false;
  }
  LockedRect lr{};
  Result r = lockLevel0(t, &lr);
  if (failed(r)) {
    showErrorBox(lockMessage + d3dErrorName(r));
    return false;
  }
  // A slot's texture may still hold the glyph of an earlier text. The pitch is used rather than
  // the width because rows can be padded.
  std::memset(lr.bits, 0, size_t(lr.pitch) * size_t(cellSize));
  drawGlyph(GlyphTarget{static_cast<uint8_t*>(lr.bits), lr.pitch, cellSize, cellSize}, pCode[size_t(i)], 0, 0);
  r = t->unlockRect(0);
  if (failed(r)) {
    showErrorBox(unlockMessage + d3dErrorName(r));
    return false;
  }
  return true;
}

// Fills the slot at charCount and counts it only when its glyph is drawn. Code 0 and the
// full-width space take no slot, so indices here count visible characters, not text positions.
void CString::SetChar(int x, int y, int lead, int trail) {
  const uint16_t code = uint16_t((lead & 0xFF) << 8 | (trail & 0xFF));
  if (code == 0 || code == kFullWidthSpace) return;
  if (charCount >= capacity) {
    // An object that was never given slots draws nothing; a full one tells its caller.
    if (capacity > 0) overflowed = true;
    return;
  }
  const int i = charCount;
  pCode[size_t(i)] = code;
  addPause(pauseList, code, i);
  pX[size_t(i)] = x;
  pY[size_t(i)] = y;
  pTime[size_t(i)] = 0;
  // The slot may keep the alpha of an earlier fade.
  for (TextVertex& v : pVertexB[size_t(i)]) v.diffuse = 0xFFFFFFFFu;
  buildQuad(i);
  // The slot stays uncounted, and the next character overwrites it.
  if (!drawIntoTexture(i, "SetChar LockRect ", "SetChar UnlockRect ")) return;
  ++charCount;
}

void CString::ReSetChar() {
  // The pauses of the characters still to come are made again, not added a second time.
  pauseList.clear();
  for (int i = 0; i < charCount; ++i) {
    if (i >= revealBase) addPause(pauseList, pCode[size_t(i)], i);
    drawIntoTexture(i, "ReSetChar LockRect ", "ReSetChar UnlockRect ");
  }
}

// Only the counts and lists are reset. The slots keep their textures, which the next text draws
// into instead of creating new ones.
void CString::clearTextChars() {
  overflowed = false;
  if (charCount == 0) return;
  charCount = revealed = revealBase = fadeDone = 0;
  pauseList.clear();
  rubyBase.clear();
}

void CString::setTextPosition(float dx, float dy) {
  moveX = dx;
  moveY = dy;
  for (int i = 0; i < charCount; ++i) buildQuad(i);
}

// Skips rebuilding every quad when the offset has not changed, as drawMessageText calls this on
// every draw.
void CString::moveText(float dx, float dy) {
  if (dx != moveX || dy != moveY) setTextPosition(dx, dy);
}

// Gives the right end and the top of the last character. With the last x at 100, font size 36 and
// scale 1.5, x becomes 100 + 24 = 124.
void CString::getTextEnd(int* x, int* y) const {
  if (charCount == 0) {  // nothing laid out: the layout's origin
    *x = *y = 0;
    return;
  }
  // Positions are script pixels already; only the size, rasterised at the screen scale, goes back.
  const float s = resolutionScale();
  *x = pX[size_t(charCount - 1)] + int(float(fontSize) / s + 0.5f);
  *y = pY[size_t(charCount - 1)];
}

// ---- Reveal ----

void CString::setTextAlpha(int from, uint32_t argb) {
  for (int i = std::max(from, 0); i < charCount; ++i)
    for (TextVertex& v : pVertexB[size_t(i)]) v.diffuse = argb;
}

// Reveals the first n characters and advances their fades; it has to be called repeatedly, as
// alpha changes only here. Characters before fadeDone are already opaque and are skipped.
void CString::fadeTextChar(int n) {
  n = std::clamp(n, 0, charCount);
  const uint32_t now = getTime();
  // Only newly revealed characters are stamped, so a repeated call with the same n does not
  // restart a fade.
  for (int i = revealed; i < n; ++i) pTime[size_t(i)] = now;
  revealed = n;
  for (int i = std::max(fadeDone, 0); i < revealed; ++i) {
    // The unsigned difference stays right when the clock wraps around.
    const uint32_t age = now - pTime[size_t(i)];
    // The age itself is the alpha: 128 gives 0x80FFFFFF, and from 256 on the character is opaque.
    // The white colour leaves the glyph's own colours unchanged.
    const uint32_t diffuse = age >= 256 ? 0xFFFFFFFFu : age << 24 | 0xFFFFFFu;
    for (TextVertex& v : pVertexB[size_t(i)]) v.diffuse = diffuse;
    if (age >= 256) fadeDone = i + 1;
  }
}

// Finds the first character not yet fully faded whose rubyBase is at least n. With fadeDone 0 and
// bases 2, 2, 5, n = 3 gives index 2; with no match the result is charCount.
int CString::findTextChar(int n) const {
  for (int j = std::max(fadeDone, 0); j < charCount && j < int(rubyBase.size()); ++j)
    if (rubyBase[size_t(j)] >= n) return j;
  return charCount;
}

void CString::drawText() {
  Device* d = g_pD3DDevice;
  if (charCount == 0 || !d) return;
  d->setPixelShader(nullptr);
  // The vertices carry finished screen positions, and this format must match the field order of
  // TextVertex.
  d->setFVF(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1);
  d->setSamplerState(0, SAMP_MINFILTER, TEXF_POINT);
  d->setSamplerState(0, SAMP_MAGFILTER, TEXF_POINT);
  d->setSamplerState(0, SAMP_MIPFILTER, TEXF_NONE);
  d->setTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
  d->setRenderState(RS_ALPHABLENDENABLE, 1);
  d->setRenderState(RS_BLENDOP, BLENDOP_ADD);
  d->setRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
  d->setRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
  for (int i = 0; i < revealed && i < charCount; ++i) {
    Texture* t = g_pTexture[size_t(i)];
    if (!t) continue;
    d->setTexture(0, t);
    d->drawPrimitiveUP(PT_TRIANGLESTRIP, 2, pVertexB[size_t(i)].data(), sizeof(TextVertex));
  }
}

// ---- Bitmap text ----

void CString::renderTextLine(void* bits, int pitch, const char* text, int clearBytes, int rows) {
  if (!bits || pitch <= 0 || !text) return;
  if (clearBytes > 0) std::memset(bits, 0, size_t(clearBytes));
  // The width is in pixels, so the pitch is divided by the bytes per pixel. Without rows, the
  // cleared size sets the height: 32768 bytes at pitch 1024 allow 32 rows.
  const GlyphTarget target{static_cast<uint8_t*>(bits), pitch, pitch / (sixteenBit ? 2 : 4),
                           rows >= 0 ? rows : std::max(clearBytes, 0) / pitch};
  for (int i = 0; text[i];) {
    // The byte offset doubles as the column: each byte is half a character wide. At size 24, a
    // single-byte letter sits at 0, a double-byte one after it at 12, and the next at 36.
    const int x = i * fontSize / 2;
    // A lead byte right before the terminator is taken as a single byte, so the walk cannot step
    // past the end.
    if (isSjisLead(text[i]) && text[i + 1]) {
      const int code = uint8_t(text[i]) << 8 | uint8_t(text[i + 1]);
      if (code != kFullWidthSpace) drawGlyph(target, code, x, 0);
      i += 2;
    } else {
      if (text[i] != ' ') drawGlyph(target, uint8_t(text[i]), x, 0);
      i += 1;
    }
  }
}

namespace {

// A ruby group over base columns [first, end) of a line drawn with the advance: where its first
// character goes and the gap after each (the message layout's centring rule).
struct RubyPlacement {
  int x;
  int gap;
};
// w is the width of the base, r that of the ruby at half size. The gap comes on top of each
// character's own width in walkTextBox.
RubyPlacement placeRuby(int advance, int firstColumn, int endColumn, int rubyBytes, int rubyChars) {
  const int x0 = advance * firstColumn / 2;
  const int w = advance * endColumn / 2 - x0;
  const int r = advance * rubyBytes / 4;
  // Two ruby characters over two base ones: with advance 24, w is 48 and r is 24, so they start at
  // 6 and 30, each centred on its base character.
  if (w == 2 * r) return {x0 + advance / 4, advance / 2};
  // Ruby wider than its base sticks out evenly: w 24 and r 36 start it 6 pixels to the left.
  if (w < r) return {x0 - (r - w) / 2, 0};
  // Otherwise the spare width is shared before, between and after the characters: w 48, r 36 and 3
  // characters give gaps of 12 / 4 = 3.
  const int gap = (w - r) / (rubyChars + 1);
  return {x0 + gap, gap};
}

// Walks a log box's text as renderTextBox lays it out: visit(code, x, y, wide, ruby) for every
// character that is drawn, base text and ruby alike, at its pen position.
template <class Visit>
void walkTextBox(const char* text, int fontSize, int charGap, int lineGap, Visit visit) {
  const int advance = fontSize + charGap;
  int column = 0, y = std::max(lineGap, 0);
  // -1 means outside a group, where a slash is drawn as an ordinary character.
  int groupColumn = -1;
  for (int i = 0; text[i];) {
    const uint8_t b = uint8_t(text[i]);
    if (b == 0x0C) {
      column = 0;
      y += lineGap + fontSize;
      ++i;
    } else if (b == 0x01 || b == ' ') {
      ++column;
      ++i;
    } else if (b == '{') {
      groupColumn = column;
      ++i;
    } else if (b == '}') {
      groupColumn = -1;
      ++i;
    } else if (b == '/' && groupColumn >= 0) {
      int end = i + 1, bytes = 0, chars = 0;
      // Stepping over pairs matters, because the trail byte of a Shift-JIS character can have the
      // same value as a closing brace.
      while (text[end] && text[end] != '}') {
        const int step = isSjisLead(text[end]) && text[end + 1] ? 2 : 1;
        bytes += step;
        ++chars;
        end += step;
      }
      RubyPlacement p = placeRuby(advance, groupColumn, column, bytes, chars);
      // A box has nothing left of its first column: a ruby wider than its base there starts at the
      // box's edge instead of losing its first character's left part.
      p.x = std::max(p.x, 0);
      for (int k = i + 1; k < end;) {
        const bool wide = isSjisLead(text[k]) && text[k + 1];
        const int code = wide ? uint8_t(text[k]) << 8 | uint8_t(text[k + 1]) : uint8_t(text[k]);
        visit(code, p.x, y - fontSize / 2, wide, true);
        p.x += (wide ? advance / 2 : advance / 4) + p.gap;
        k += wide ? 2 : 1;
      }
      // Stops on the closing brace, if there is one, so that the next pass ends the group.
      i = end;
    } else if (isSjisLead(text[i]) && text[i + 1]) {
      const int code = b << 8 | uint8_t(text[i + 1]);
      if (code != kFullWidthSpace) visit(code, advance * column / 2, y, true, false);
      // Columns are half characters, so a wide one takes two. The full-width space moves the pen
      // too, though it is not visited.
      column += 2;
      i += 2;
    } else {
      visit(b, advance * column / 2, y, false, false);
      ++column;
      ++i;
    }
  }
}

}  // namespace

void CString::renderTextBox(void* bits, int pitch, const char* text, int clearBytes, int charGap, int lineGap,
                            CString* ruby, int rows) {
  if (!bits || pitch <= 0 || !text) return;
  if (clearBytes > 0) std::memset(bits, 0, size_t(clearBytes));
  const GlyphTarget target{static_cast<uint8_t*>(bits), pitch, pitch / (sixteenBit ? 2 : 4),
                           rows >= 0 ? rows : std::max(clearBytes, 0) / pitch};
  // Both kinds are placed by this object's font size. Ruby uses the ruby object's plain drawer
  // even if its style is antialiased, and that object's depth must match the target. Without a
  // ruby object only the base text appears.
  walkTextBox(text, fontSize, charGap, lineGap, [&](int code, int x, int y, bool, bool isRuby) {
    if (!isRuby) drawGlyph(target, code, x, y);
    else if (ruby) ruby->monoDrawer(*ruby, target, code, x, y);
  });
}

TextBoxExtent CString::measureTextBox(const char* text, int charGap, int lineGap) const {
  TextBoxExtent e;
  if (!text) return e;
  const int advance = fontSize + charGap;
  const int first = std::max(lineGap, 0), pitch = lineGap + fontSize;
  walkTextBox(text, fontSize, charGap, lineGap, [&](int, int x, int y, bool wide, bool isRuby) {
    if (isRuby) {
      e.rubyRight = std::max(e.rubyRight, x + (wide ? advance / 2 : advance / 4));
      e.rubyTop = std::min(e.rubyTop, y);
      return;
    }
    // Turns the pen's y back into a line number. With line gap 4 and size 20, y = 52 gives (52 -
    // 4) / 24 = 2, the third line. Empty lines at the end are never visited and so not counted.
    const int line = pitch != 0 ? (y - first) / pitch : 0;
    e.lines = std::max(e.lines, line + 1);
    e.right = std::max(e.right, x + (wide ? advance : advance / 2));
  });
  return e;
}

// The pixels must be 32-bit whatever depth Create chose, so the drawer is picked here instead of
// using the active one.
void CString::drawTextGlyph(void* bits, int pitch, int rows, int code, int x, int y) {
  if (!bits || pitch <= 0) return;
  const GlyphTarget target{static_cast<uint8_t*>(bits), pitch, pitch / 4, rows};
  (antialias ? drawGlyphAA32 : drawGlyphMono32)(*this, target, code, x, y);
}

// ---- The renderer's text hooks ----

void renderSpriteTextLine(void* bits, int pitch, const char* text, int bytes) {
  g_strSpriteText.renderTextLine(bits, pitch, text, bytes);
}

void renderSpriteTextBox(void* bits, int pitch, const char* text, int bytes, const int* charGap,
                         const int* lineGap) {
  // A missing gap counts as 0.
  g_strSpriteText.renderTextBox(bits, pitch, text, bytes, charGap ? *charGap : 0, lineGap ? *lineGap : 0,
                                &g_strSpriteRuby);
}

void drawMessageText(float dx, float dy) {
  for (CString* t : {&g_strMessText, &g_strMessRuby}) {
    // The offset is absolute, not added to the last one, so passing 0, 0 puts the text back.
    t->moveText(dx, dy);
    t->drawText();
  }
}

void closeTextObjects() {
  // Once emptied here, the objects hold no textures when their destructors run closeFont again.
  for (CString* t : {&g_strMessText, &g_strMessRuby, &g_strSpriteText, &g_strSpriteRuby}) t->closeFont();
}
