// Composite and difference images: putting one image onto another with a CompositeMode, and
// turning a picture into a difference image against a base picture of the same size.
#pragma once
#include <cstdint>

#include "image/image.h"

// A composite kernel puts src on dst at (x, y), overlap only; 1, or 0 for a null image or no
// overlap ("-CMP: ..." lines).
using CompositeKernel = int (*)(Image* dst, Image* src, int x, int y);
// In CompositeMode order: copyImageRect, copyImageOpaque, xorImageRect.
extern CompositeKernel g_pfnCompositeImage[3];

int copyImageRect(Image* dst, Image* src, int x, int y);    // rows copied whole
int copyImageOpaque(Image* dst, Image* src, int x, int y);  // pixels whose alpha is not 0
int xorImageRect(Image* dst, Image* src, int x, int y);     // dst XOR src, all 32 bits

// Composites src onto *dst at (x, y) with mode 0-2. Mode 4 (left in a difference image by the
// visible test, which keeps the picture whole) composites as mode 1: its visible pixels are the
// content. Any other mode gives 0. grow != 0 first enlarges *dst (a new 32-bit image) to hold src.
int compositeImage(Image** dst, Image* src, int mode, int x, int y, int grow);

// Compares *first with second (same size) and by mode & 7 tests or rewrites *first into a
// difference image: 0 test, 1 fill equal pixels with fill (0xFFFFFFFF: transparent), 2 XOR,
// 3 fill unless transparent pixels would be lost (then XOR), 4 visible test. 1 when a pixel differs.
int differenceImage(Image** first, Image* second, uint32_t mode, uint32_t fill);
