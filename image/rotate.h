// Rotation by any angle in degrees (positive turns clockwise on screen) with scaling: exact
// quarter turns, otherwise a nearest or bilinear resampling kernel with transparent corners.
#pragma once
#include <cstdint>

#include "image/image.h"

// A rotation kernel: (dst, src, degrees, scale) into *dst sized to hold the turned picture.
using RotateKernel = int (*)(Image** dst, Image* src, double degrees, double scale);
// 0 nearest, 1 bilinear; slot 1 may be replaced once at start-up by a faster form.
extern RotateKernel g_pfnRotateImage[2];

// filter 0 nearest, 1 bilinear (used for angles that are not whole multiples of 90, where a filter
// outside 0-1 gives 0); scale 0 or 1 means no scaling.
int rotateImage(Image** dst, Image* src, double degrees, double scale, int filter);
int rotateImage2(Image** image, double degrees, double scale, int filter);

// The turned picture's size and the source step per destination pixel (sine and cosine over the
// scale) in fixed point of `unit`; false after its console line when the angle or size is unusable.
struct RotationSteps {
  int width, height;
  int64_t S, C;
};
bool rotationSteps(const Image* src, double degrees, double scale, double unit, RotationSteps* out);
int rotateNearestImage(Image** dst, Image* src, double degrees, double scale);
int rotateBilinearImage(Image** dst, Image* src, double degrees, double scale);
