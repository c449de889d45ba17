// imagetool blend: one picture blended onto another in one of the 22 blend modes.
#include <cstdio>
#include <memory>

#include "image/blend.h"
#include "image/image.h"
#include "verbs.h"

// Lays the second picture onto the first at x, y and writes the outcome in the format of the
// output's extension. Arguments are checked before a picture is read, so bad input returns 2
// without file work, while a failed read, blend or write returns 1.
int runBlend(const VerbArgs& args) {
  if (args.positional.size() != 4) return 2;
  int mode, x, y, opacity, bits;
  try {
    mode = std::stoi(args.positional[2]);
  } catch (...) {
    return 2;
  }
  if (!args.number("x", 0, &x) || !args.number("y", 0, &y) || !args.number("opacity", 256, &opacity) ||
      !args.number("bits", 0, &bits))
    return 2;
  int format = formatOfPath(args.positional[3]);
  if (format < 0) {
    std::fprintf(stderr, "imagetool: unknown output extension in %s\n", args.positional[3].c_str());
    return 2;
  }
  ImagePtr base(readImageFile(args.positional[0]));
  ImagePtr top(readImageFile(args.positional[1]));
  if (!base || !top) return 1;
  // blendImage gets the address of the pointer and may change it, so ownership is given up for the
  // call and taken back from result, whether the blend worked or not.
  Image* result = base.release();
  int ok = blendImage(&result, top.get(), mode, x, y, opacity, args.has("grow") ? 1 : 0);
  base.reset(result);
  if (!ok) {
    std::fprintf(stderr, "imagetool: the blend failed (mode %d at %d, %d)\n", mode, x, y);
    return 1;
  }
  int b = format == 1 ? 9 : format == 2 ? 90 : 0;
  return writeImageFile(args.positional[3], base.get(), format, bits, b, 0) ? 0 : 1;
}
