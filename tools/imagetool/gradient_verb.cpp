// imagetool gradient: a picture made from nothing (the demo's pictures are made this way at build
// time): a vertical shade between two colours, optionally with lighter diagonal stripes.
#include <cstdio>
#include <string>

#include "image/image.h"
#include "verbs.h"

namespace {

// Builds a picture row by row from two colours and writes it with the common output options.
// parseRgb reads the colours, rowColour gives one shade for a whole row, and lighten is applied to
// the pixels of that row that lie on a stripe. Sizes and options are settled before the picture is
// created.
bool parseRgb(const std::string& text, uint32_t* out) {
  try {
    size_t used = 0;
    unsigned long v = std::stoul(text, &used, 0);
    if (used != text.size() || v > 0xFFFFFF) return false;
    *out = uint32_t(v);
    return true;
  } catch (...) {
    return false;
  }
}

// Both ends are exact: row 0 gives a and the last row gives b. A channel going from 0 to 200 over
// 5 rows is 0 + 200 * 1 / 4 = 50 in row 1. A height of 1 uses a span of 1 to avoid dividing by
// zero.
uint32_t rowColour(uint32_t a, uint32_t b, int y, int height) {
  const int span = height > 1 ? height - 1 : 1;
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int ca = int(a >> shift & 0xFF), cb = int(b >> shift & 0xFF);
    out |= uint32_t(ca + (cb - ca) * y / span) << shift;
  }
  return out;
}

// Moves a channel halfway to 255, so 100 becomes (100 + 255) / 2 = 177.
uint32_t lighten(uint32_t c) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) out |= uint32_t(((c >> shift & 0xFF) + 0xFF) / 2) << shift;
  return out;
}

}  // namespace

int runGradient(const VerbArgs& args) {
  if (args.positional.size() != 5) return 2;
  const std::string& out = args.positional[0];
  int width = 0, height = 0, stripes = 0;
  uint32_t top = 0, bottom = 0;
  try {
    width = std::stoi(args.positional[1]);
    height = std::stoi(args.positional[2]);
  } catch (...) {
    return 2;
  }
  if (width < 1 || height < 1 || width > 8192 || height > 8192 || !parseRgb(args.positional[3], &top) ||
      !parseRgb(args.positional[4], &bottom) || !args.number("stripes", 0, &stripes) || stripes < 0 ||
      !checkOutputOptions(args, out))
    return 2;
  Image* image = createImage(width, height, 24);
  if (!image) {
    std::fputs("imagetool: out of memory\n", stderr);
    return 1;
  }
  for (int y = 0; y < height; ++y) {
    const uint32_t shade = rowColour(top, bottom, y, height);
    // Diagonals run in bands of 4: with stripes 3, x + y of 0 to 3 is lightened, 4 to 11 is not,
    // and 12 to 15 is again.
    for (int x = 0; x < width; ++x)
      image->pixels[size_t(y) * size_t(width) + size_t(x)] =
          stripes > 0 && (x + y) / 4 % stripes == 0 ? lighten(shade) : shade;
  }
  const int code = writeWithOptions(args, out, image);
  freeImage(&image);
  return code;
}
