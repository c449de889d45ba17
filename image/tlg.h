// TLG pictures (TLG5, TLG6, optionally inside the TLG0 container with its "tags" chunk):
// the two entries through which loadImage and saveImage reach them.
#pragma once
#include "image/image.h"

// Reads a TLG0 container or a bare TLG5/TLG6 stream of `length` bytes. Gives a new Image (free it
// with freeImage; bpp 8 for one-channel pictures, else channels * 8) or null for data that is not
// a readable TLG picture. Never prints.
Image* loadTlgImage(const void* data, int length);

// Writes `image` to `path` as TLG6 (`tlg6` nonzero) or TLG5, with `bits` 8, 24 or 32 (0: the
// image's bpp). A TLG0 container with tags is written when the image has a name or a mode; then
// the name's last three characters become "tlg". Gives 1, or 0 after printing a line on failure.
int saveTlgImage(const char* path, Image* image, int bits, int tlg6);
