// BMP reader and writer: uncompressed bitmaps of 1, 4, 8, 24 and 32 bits in, 8 (grey), 24, 32 out.
#pragma once
#include "image/image.h"

// Null, without a message, for a compressed or unsupported bitmap and for data that ends before
// the headers, palette and rows it promises.
Image* loadBmpImage(const void* data, int length);
// bits 0 = the image's bpp; 8, 24 and 32 are written, others refused. 1, or 0 after a console line.
int saveBmpImage(const char* path, Image* image, int bits);
