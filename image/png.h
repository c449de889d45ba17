// PNG reader and writer through libpng from and into memory, with the layer text chunks
// "Name", "Left", "Top" and "Mode".
#pragma once
#include "image/image.h"

// Any PNG as 32-bit BGRA pixels (bpp 32 with an alpha channel or tRNS, else 24); null on any error.
Image* loadPngImage(const void* data, int length);
// bits 0 = the image's bpp; 8 writes grey, 9..24 RGB, above 24 RGBA. 1, or 0 after a console line.
int savePngImage(const char* path, Image* image, int bits, int level, int interlace);
// The PNG file in memory: *buffer (malloc'd, released by the caller) and *size. *buffer on entry
// is ignored. Saving layer fields renames the image's extension to "png".
int encodePngImage(Image* image, int bits, int level, int interlace, void** buffer, int* size);
