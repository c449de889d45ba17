// Colour, alpha and mask operations on one image in place: inversion, grey, brightness and
// contrast, gamma, hue-saturation-lightness, colour replacement, constant colours, and alpha from
// a rule image or a mask. The table-based ones need initImageTables to have run. All return 1 or 0.
#pragma once
#include <cstdint>

#include "image/image.h"

int negaposiImage(Image* image);
int grayscalImage(Image* image);
// Percent-like units; contrast -100 gives a flat image.
int bcImage(Image* image, int brightness, int contrast);
// Per-channel gamma: positive brightens, negative darkens, 100 halves the exponent.
int colorImage(Image* image, int red, int green, int blue);
// Hue in degrees (any value, taken modulo 360; 0 blue, 120 green, 240 red), saturation and
// lightness in percent, -100 to 100 (values beyond are held there).
int hslImage(Image* image, int hue, int saturation, int lightness);
// Replaces every pixel equal to from by to; pick 1 takes from as the first pixel, 2 as the last
// pixel of the first row. A to above 0x00FFFFFF makes the image 32-bit.
int color2colorImage(Image* image, uint32_t from, uint32_t to, int pick);

// Constant colour (low bytes of the arguments) added with saturation or multiplied in (c*k/255).
int addColorImage(Image* image, int blue, int green, int red);
int multiplyColorImage(Image* image, int blue, int green, int red);
// Alpha of dst from the blue bytes of a rule image placed at (x, y): progress 0 (hidden) to 512
// (shown) over a soft edge `vague` levels wide (0 to 511); normal 0 inverts. Pixels of dst outside
// the rule image get alpha 0. Out-of-range progress and vague are held to their ranges.
int ruleAlphaImage(Image* dst, Image* rule, int x, int y, int normal, int progress, int vague);
// Alpha of *dst from a mask placed at (x, y), by kind: 0 blue, 1 255 - blue, 2 alpha,
// 3 255 - alpha, 4-7 the same four multiplied into *dst's alpha. *dst becomes 32-bit.
int maskToAlphaImage(Image** dst, Image* mask, int kind, int x, int y);
// *image holds a picture in its left half and its mask in its right half: replaced by the left
// half with alpha from the mask placed at (x, y) (kinds as above). other is not read.
int splitMaskImage(Image** image, Image* other, int kind, int x, int y);
