// The image record shared by the image library, the sprites and plug-ins, and its lifetime.
#pragma once
#include <cstdint>

// Pixels are 32-bit 0xAARRGGBB (bytes B, G, R, A), rows top-down, straight alpha. The block is
// 16-byte aligned and holds one zeroed spare row and `height` spare bytes after the image.
struct Image {
  char name[256];  // empty, or the base picture's file name for a difference image
  int32_t left;
  int32_t top;
  uint32_t mode;   // CompositeMode for a difference image
  int32_t width;
  int32_t height;
  int32_t bpp;     // 24 (alpha set to 255 by readers) or 32
  int32_t count;   // width * height
  uint32_t* pixels;
};

enum CompositeMode : uint32_t { COMPOSITE_COPY = 0, COMPOSITE_ALPHA = 1, COMPOSITE_XOR = 2 };

// Null when a side is below 1, the block would not fit 32 bits, or memory runs out.
Image* createImage(int width, int height, int bpp);
// Releases *image and sets it to null; nothing when it already holds null.
void freeImage(Image** image);
