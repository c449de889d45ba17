// Image loading for sprites: difference images on their bases, the slot's clip and load-time
// effects, the slot pipeline, and the bottom-aligned canvas of the image switch and screenshot.
#pragma once
#include <cstdint>

struct Image;
struct Sprite;
struct SpriteSlot;

// What a slot keeps for loading its images: the clip (clipX -1 centres) and the eight load-time
// effect words with their operand packing.
struct ImageLoadSettings {
  int32_t clipX = 0, clipY = 0, clipW = 0, clipH = 0;
  int32_t negative = 0;        // low byte nonzero
  int32_t grayscale = 0;       // low byte nonzero
  int32_t flip = 0;            // low byte 1 horizontal, 2 vertical, 3 turn by 180 degrees
  int32_t brightContrast = 0;  // brightness: signed bits 8..15, contrast: signed bits 0..7
  int32_t colorShift = 0;      // red, green, blue: signed bytes at 16, 8, 0
  int32_t hsl = 0;             // hue: signed bits 16..31, saturation, lightness: signed bytes at 8, 0
  uint32_t blur = 0;           // bits 16..31 and 0..15
  uint32_t mosaic = 0;         // width bits 16..31, height bits 0..15
};

// Sprite attribute bit that loads from the file every time, leaving the cache alone.
constexpr int kSpriteNoCache = 0x4;

// The slot's effects in their fixed order: negative, grey, flip or turn, brightness/contrast,
// colour, HSL, blur, mosaic. 0 when one of them failed (the image then keeps the earlier ones).
int applyImageEffects(Image** image, const ImageLoadSettings& slot);

// The slot pipeline: "path?base" split, cached load, difference composition, clip, effects. 1 with
// *out set (owned by the caller), or 0.
int loadSlotImage(const char* path, Image** out, const ImageLoadSettings& slot, int* kind,
                  int attributes, int allowHiRes);

// The image of path on a transparent canvas of width x height (scaled to the high-resolution
// assets when their variant was taken), centred horizontally and resting on the bottom; the sizes
// are updated. Null after a report.
Image* loadImage3(const char* path, const ImageLoadSettings& slot, int* width, int* height, int* kind);

// The clip and effect words of a sprite slot: what its next picture is loaded with.
ImageLoadSettings slotLoadSettings(const SpriteSlot& slot);
// The clip and effects the slot's shown picture was loaded with, which a rebuild loads it with again.
ImageLoadSettings pictureLoadSettings(const SpriteSlot& slot);

// Builds *image into *buffer (buildSprite) and takes its left/top. buildSprite takes the pixels
// over in every case; *image keeps an empty record for the caller to free. 1, or 0.
int buildSpriteFromImage(Sprite** buffer, Image** image, int cellCode, int scaleMode, int attributes);

// The slot pipeline with the high-resolution rule and the settings, built into *buffer (buildSprite
// with the cell code, the loader's kind as scaleMode and the attributes); imageLeft/imageTop from the
// image. 1, or 0 (the buffer keeps what it had when the image did not load).
int loadSpriteImage(const char* path, Sprite** buffer, const ImageLoadSettings& settings, int cellCode,
                    int attributes);

// The mask image of path into the buffer's mask tiles, enlarged for a high-resolution buffer and
// centred (offset by x, y) on a transparent canvas of the displayed size when its size differs.
// 1, or 0 ("loadTexture2 " + path when the textures cannot be made).
int loadTexture2(const char* path, Sprite** buffer, int x, int y);
