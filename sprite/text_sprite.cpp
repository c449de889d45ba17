// Text sprites: the sprite-text object draws a line into a new sprite's texture, or a text over a
// loaded picture; the whole text of each text sprite is kept for ssp_reset and the save state.
#include "sprite/text_sprite.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/convert.h"
#include "core/sjis.h"
#include "display/engine_hooks.h"
#include "display/textures.h"
#include "image/blend.h"
#include "image/image.h"
#include "sprite/message_layout.h"
#include "sprite/sprite_slots.h"
#include "sprite/text_object.h"

namespace {

// Texts too long for a slot's name, with the length of the part the name holds.
struct LongText {
  std::string text;
  size_t kept = 0;
};
LongText s_longText[kSpriteCount];

int slotIndex(const SpriteSlot* slot) {
  if (slot < g_aSpriteSlot || slot >= g_aSpriteSlot + kSpriteCount) return -1;
  return int(slot - g_aSpriteSlot);
}

int evenPlusBold(int v, int bold) { return v + (v & 1) + 2 * bold; }

}  // namespace

void useSlotTextFont(const SpriteSlot& slot) {
  g_strSpriteText.setFont(slot.fontFace, slot.fontSize, slot.fontStyle);
  g_strSpriteText.setTextColor(slot.textColor[0], slot.textColor[1], slot.textColor[2]);
  g_strSpriteRuby.setFont(slot.fontFace, slot.fontSize >> 1, slot.fontStyle);
  g_strSpriteRuby.setTextColor(slot.textColor[0], slot.textColor[1], slot.textColor[2]);
}

void rememberSpriteText(const SpriteSlot* slot, const char* text) {
  const int n = slotIndex(slot);
  if (n < 0) return;
  LongText& entry = s_longText[n];
  const size_t length = text ? std::strlen(text) : 0;
  if (length < sizeof slot->name) {
    entry = LongText{};
    return;
  }
  entry.text.assign(text, length);
  entry.kept = std::strlen(slot->name);
}

std::string spriteText(const SpriteSlot* slot) {
  const int n = slotIndex(slot);
  if (n < 0) return "";
  const LongText& entry = s_longText[n];
  // The long text still belongs to the slot while the name is the part of it that was kept.
  const size_t length = std::strlen(slot->name);
  if (!entry.text.empty() && length == entry.kept && entry.text.compare(0, length, slot->name) == 0)
    return entry.text;
  return slot->name;
}

int createStringSprite(Sprite** buffer, SpriteSlot*, const char* text, int length, int fontSize) {
  const int bold = g_strSpriteText.bold;
  const int w = evenPlusBold(((length * fontSize) >> 1) + 5, bold);
  const int h = evenPlusBold(fontSize + 5, bold);
  if (!createSpriteTextured(buffer, w, h, 0)) return 0;
  Sprite* s = *buffer;
  spStrSetString(s->tileTexture[0], text, s->textureWidth, &s->textureHeight);
  return 1;
}

void logTextGaps(int* gapX, int* gapY) {
  *gapX = truncateToInt32(double(float(g_nLogCharGap) * g_fResolutionScale + 0.5f));
  *gapY = truncateToInt32(double(float(g_nLogLineGap) * g_fResolutionScale + 0.5f));
}

int createLogTextSprite(Sprite** buffer, const char* text, int lines) {
  int gapX = 0, gapY = 0;
  logTextGaps(&gapX, &gapY);
  const int f = g_strSpriteText.fontSize, bold = g_strSpriteText.bold;
  // In 32 bits, wrapping as the layout words give them (a save brings any): a size no sprite can
  // have fails.
  auto side = [bold](uint32_t v) { return int32_t(v + (v & 1u) + 2u * uint32_t(bold)); };
  const int w = side((uint32_t(f) + uint32_t(gapX)) * uint32_t(g_nLogWidth) + 5u);
  const int h = side((uint32_t(gapY) + uint32_t(f)) * uint32_t(lines) + 5u);
  if (!createSpriteTextured(buffer, w, h, 0)) return 0;
  Sprite* s = *buffer;
  spStrSetString2(s->tileTexture[0], text, s->textureWidth, &s->textureHeight, &gapX, &gapY);
  return 1;
}

void redrawStringSprite(int n) {
  if (n < 0 || n >= kSpriteCount) return;
  Sprite* s = *frontSprite(n);
  if (!s || !s->tileTexture[0]) {
    reportError(std::to_string(n) + " 画像が読み込まれていません", 1);
    return;
  }
  if (!ownSpritePixels(frontSprite(n))) return;  // the text is not written over a shared picture
  const std::string text = spriteText(&g_aSpriteSlot[n]);
  spStrSetString(s->tileTexture[0], text.c_str(), s->textureWidth, &s->textureHeight);
}

void drawStringOnSprite(int n, const char* text, int x, int y) {
  if (n < 0 || n >= kSpriteCount || !text) return;
  Sprite* back = *backSprite(n);
  // The picture is drawn from the back buffer's kept pixels; without them there is nothing to draw on.
  if (!back || !back->pixels || back->imageWidth < 1 || back->imageHeight < 1) {
    reportError(std::to_string(n) + " 画像が読み込まれていません", 1);
    return;
  }
  const int f = g_strSpriteText.fontSize & 0xFFFF;
  const int length = int(std::strlen(text));
  const int w = ((f * length) >> 1) + 4, h = f + 4;
  Image* bitmap = createImage(w, h, 32);
  if (!bitmap) {
    reportError("メモリを確保出来ませんでした", 1);
    return;
  }
  std::memset(bitmap->pixels, 0, size_t(w) * size_t(h) * 4);
  int pen = 0;
  for (int i = 0; i < length;) {
    int code = uint8_t(text[i]);
    bool draw = code != ' ';
    if (isSjisLead(text[i]) && i + 1 < length) {
      code = code << 8 | uint8_t(text[i + 1]);
      draw = code != 0x8140;
      i += 2;
    } else {
      i += 1;
    }
    if (draw) g_strSpriteText.drawTextGlyph(bitmap->pixels, w * 4, h, code, pen / 2, 0);
    pen += code > 0xFF ? 2 * f : f;
  }
  Image* picture = createImage(back->imageWidth, back->imageHeight, 32);
  if (!picture) {
    freeImage(&bitmap);
    reportError("画像メモリを確保出来ませんでした", 1);
    return;
  }
  std::memcpy(picture->pixels, back->pixels, size_t(back->imageWidth) * size_t(back->imageHeight) * 4);
  blendAlphaImage(picture, bitmap, x, y, 256);
  writeSpriteTexture(backSprite(n), picture->pixels, 0, picture->width, picture->height);
  freeImage(&picture);
  freeImage(&bitmap);
}
