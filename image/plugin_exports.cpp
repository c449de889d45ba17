// The image functions plug-ins call by their plain names (the image record, image files, blend,
// composite, colour, copy, resize, rotation and blur operations), and their export table.
#include "image/plugin_exports.h"

#include "image/blend.h"
#include "image/blur.h"
#include "image/colour_ops.h"
#include "image/composite.h"
#include "image/copy_ops.h"
#include "image/image.h"
#include "image/image_files.h"
#include "image/resize.h"
#include "image/rotate.h"

// Each forwards to the library's function of the same name.
namespace plain_names {
extern "C" {
// Gives the library's image functions C linkage, so that their symbols are the plain names, and
// lists them in a table of name and address. Each wrapper passes its arguments on unchanged and
// does no checking of its own. The leading :: in the calls is essential: without it the name would
// find the wrapper itself, which would then call itself without end. The namespace keeps the
// wrappers apart from the global functions, which need C++ linkage, because two extern "C"
// functions of one name and signature are the same function in whatever namespace they stand.
Image* createImage(int width, int height, int bpp) { return ::createImage(width, height, bpp); }
// Takes the address of the caller's pointer, so the library can change that pointer as well as the
// record behind it.
void freeImage(Image** image) { ::freeImage(image); }
Image* loadImage(const void* data, int length) { return ::loadImage(data, length); }
// A C symbol says nothing about parameter types. Changing the number, order or type of these
// arguments would still link, but callers built for the old signature would pass the wrong values.
int saveImage(const char* path, Image* image, int format, int a, int b, int c) {
  return ::saveImage(path, image, format, a, b, c);
}
int blendImage(Image** dst, Image* src, int mode, int x, int y, int opacity, int grow) {
  return ::blendImage(dst, src, mode, x, y, opacity, grow);
}
// Functions that take a plain Image* get a copy of the pointer: they can alter the record, but
// cannot give the caller another one.
int colImage(Image* image, int mode, uint32_t argb) { return ::colImage(image, mode, argb); }
int compositeImage(Image** dst, Image* src, int mode, int x, int y, int grow) {
  return ::compositeImage(dst, src, mode, x, y, grow);
}
int differenceImage(Image** first, Image* second, uint32_t mode, uint32_t fill) {
  return ::differenceImage(first, second, mode, fill);
}
int negaposiImage(Image* image) { return ::negaposiImage(image); }
int grayscalImage(Image* image) { return ::grayscalImage(image); }
int bcImage(Image* image, int brightness, int contrast) { return ::bcImage(image, brightness, contrast); }
int colorImage(Image* image, int red, int green, int blue) { return ::colorImage(image, red, green, blue); }
int hslImage(Image* image, int hue, int saturation, int lightness) {
  return ::hslImage(image, hue, saturation, lightness);
}
int color2colorImage(Image* image, uint32_t from, uint32_t to, int pick) {
  return ::color2colorImage(image, from, to, pick);
}
// The destination is passed by address and the source by value, so the caller's src pointer stays
// as it is.
int copyImage(Image** dst, Image* src) { return ::copyImage(dst, src); }
int clippingImage(Image** dst, Image* src, int x, int y, int w, int h) {
  return ::clippingImage(dst, src, x, y, w, h);
}
// The forms ending in 2 have one Image** in place of a destination and a source. They need their
// own names because C linkage does not allow overloads.
int clippingImage2(Image** image, int x, int y, int w, int h) { return ::clippingImage2(image, x, y, w, h); }
int trimmingImage(Image** dst, Image* src, int sides, int symmetric, int threshold) {
  return ::trimmingImage(dst, src, sides, symmetric, threshold);
}
int trimmingImage2(Image** image, int sides, int symmetric, int threshold) {
  return ::trimmingImage2(image, sides, symmetric, threshold);
}
int eraseImage(Image* image, int x, int y, int w, int h) { return ::eraseImage(image, x, y, w, h); }
int flipHorizontalImage(Image** dst, Image* src) { return ::flipHorizontalImage(dst, src); }
int flipVerticalImage(Image** dst, Image* src) { return ::flipVerticalImage(dst, src); }
int flipHorizontalImage2(Image** image) { return ::flipHorizontalImage2(image); }
int flipVerticalImage2(Image** image) { return ::flipVerticalImage2(image); }
// The scales are double and the other settings int. Callers must use exactly these types, since
// the two kinds may travel in different registers.
int resizeImage(Image** dst, Image* src, double sx, double sy, int kind, int downFilter, int upFilter) {
  return ::resizeImage(dst, src, sx, sy, kind, downFilter, upFilter);
}
int resizeImage2(Image** image, double sx, double sy, int kind, int downFilter, int upFilter) {
  return ::resizeImage2(image, sx, sy, kind, downFilter, upFilter);
}
int rotateImage(Image** dst, Image* src, double degrees, double scale, int filter) {
  return ::rotateImage(dst, src, degrees, scale, filter);
}
int rotateImage2(Image** image, double degrees, double scale, int filter) {
  return ::rotateImage2(image, degrees, scale, filter);
}
int blurImage(Image* image, int rx, int ry) { return ::blurImage(image, rx, ry); }
int mosaicImage(Image* image, int cellW, int cellH) { return ::mosaicImage(image, cellW, cellH); }
// The spelling is part of the interface: the symbol and the table string must both keep it, or a
// lookup by this name fails.
int DurtyTransparency(Image* image, int n) { return ::DurtyTransparency(image, n); }
}
}  // namespace plain_names

// A new wrapper needs a row here to be found through the table. The qualified names select the
// wrappers, not the global functions of the same name. The strings are separate from the
// identifiers, so the compiler does not notice when the two differ.
extern "C" const ExportEntry g_aImageExports[] = {
    {"createImage", exportedFunction(&plain_names::createImage)},
    {"freeImage", exportedFunction(&plain_names::freeImage)},
    {"loadImage", exportedFunction(&plain_names::loadImage)},
    {"saveImage", exportedFunction(&plain_names::saveImage)},
    {"blendImage", exportedFunction(&plain_names::blendImage)},
    {"colImage", exportedFunction(&plain_names::colImage)},
    {"compositeImage", exportedFunction(&plain_names::compositeImage)},
    {"differenceImage", exportedFunction(&plain_names::differenceImage)},
    {"negaposiImage", exportedFunction(&plain_names::negaposiImage)},
    {"grayscalImage", exportedFunction(&plain_names::grayscalImage)},
    {"bcImage", exportedFunction(&plain_names::bcImage)},
    {"colorImage", exportedFunction(&plain_names::colorImage)},
    {"hslImage", exportedFunction(&plain_names::hslImage)},
    {"color2colorImage", exportedFunction(&plain_names::color2colorImage)},
    {"copyImage", exportedFunction(&plain_names::copyImage)},
    {"clippingImage", exportedFunction(&plain_names::clippingImage)},
    {"clippingImage2", exportedFunction(&plain_names::clippingImage2)},
    {"trimmingImage", exportedFunction(&plain_names::trimmingImage)},
    {"trimmingImage2", exportedFunction(&plain_names::trimmingImage2)},
    {"eraseImage", exportedFunction(&plain_names::eraseImage)},
    {"flipHorizontalImage", exportedFunction(&plain_names::flipHorizontalImage)},
    {"flipVerticalImage", exportedFunction(&plain_names::flipVerticalImage)},
    {"flipHorizontalImage2", exportedFunction(&plain_names::flipHorizontalImage2)},
    {"flipVerticalImage2", exportedFunction(&plain_names::flipVerticalImage2)},
    {"resizeImage", exportedFunction(&plain_names::resizeImage)},
    {"resizeImage2", exportedFunction(&plain_names::resizeImage2)},
    {"rotateImage", exportedFunction(&plain_names::rotateImage)},
    {"rotateImage2", exportedFunction(&plain_names::rotateImage2)},
    {"blurImage", exportedFunction(&plain_names::blurImage)},
    {"mosaicImage", exportedFunction(&plain_names::mosaicImage)},
    {"DurtyTransparency", exportedFunction(&plain_names::DurtyTransparency)},
};
// Derived from the array, so it follows when rows are added: 31 rows give 31. It is computed here
// because the header declares the array without a bound, and sizeof cannot be applied to it there.
extern "C" const size_t g_nImageExportCount = sizeof g_aImageExports / sizeof g_aImageExports[0];
