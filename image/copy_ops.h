// Copy, clipping, trimming, erasing, flips and quarter turns: operations that move pixels without
// resampling. Two-image forms write into *dst (reused when it has the result's size); the forms
// ending in 2 replace *image on success and leave it unchanged on failure. All return 1 or 0.
#pragma once
#include "image/image.h"

int copyImage(Image** dst, Image* src);
// The w x h rectangle of src at (x, y); w < 1 or h < 1 mean src's width or height. The result's
// left and top record (x, y); parts outside src are 0.
int clippingImage(Image** dst, Image* src, int x, int y, int w, int h);
int clippingImage2(Image** image, int x, int y, int w, int h);
// Crops to the pixels whose alpha is above threshold. sides: 1 top, 2 bottom, 4 left, 8 right;
// symmetric: 1 top and bottom alike, 2 left and right alike.
int trimmingImage(Image** dst, Image* src, int sides, int symmetric, int threshold);
int trimmingImage2(Image** image, int sides, int symmetric, int threshold);
// Zeroes the rectangle clipped to the image; w < 1 or h < 1 mean the image's width or height.
int eraseImage(Image* image, int x, int y, int w, int h);
int flipHorizontalImage(Image** dst, Image* src);
int flipVerticalImage(Image** dst, Image* src);
int flipHorizontalImage2(Image** image);
int flipVerticalImage2(Image** image);
// Exact turns as seen on screen: 90 clockwise, 180, 270 clockwise (90 counter-clockwise).
int rotate90Image(Image** dst, Image* src);
int rotate180Image(Image** dst, Image* src);
int rotate270Image(Image** dst, Image* src);
