// Neighbourhood operations that change an image in place: box blur, mosaic, and the tidying of
// the colour kept in fully transparent pixels. Each returns 1, or 0 for a null image.
#pragma once
#include "image/image.h"

// Box blur over (2rx + 1) x (2ry + 1) windows clipped to the image; negative radii count as 0.
int blurImage(Image* image, int rx, int ry);
// Cells of cellW x cellH from the top-left become their average; 0 (or negative) changes nothing.
int mosaicImage(Image* image, int cellW, int cellH);
// n = 0 clears transparent pixels, n < 0 then spreads visible colours |n| pixels outward into
// them, n > 0 clears only transparent pixels farther than n from any visible pixel.
int DurtyTransparency(Image* image, int n);
