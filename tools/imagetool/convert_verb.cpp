// imagetool convert and info: reading any picture, writing it in another format, describing it.
#include <cstdio>
#include <memory>

#include "image/image.h"
#include "verbs.h"

// Reads one picture, then either rewrites it through writeWithOptions or prints its fields to
// standard output. Both verbs return 2 for wrong arguments and 1 for an unreadable picture.
int runConvert(const VerbArgs& args) {
  if (args.positional.size() != 2) return 2;
  // Checked before the read, so a bad option returns 2 without opening the input.
  if (!checkOutputOptions(args, args.positional[1])) return 2;
  ImagePtr image(readImageFile(args.positional[0]));
  if (!image) return 1;
  return writeWithOptions(args, args.positional[1], image.get());
}

int runInfo(const VerbArgs& args) {
  if (args.positional.size() != 1) return 2;
  ImagePtr image(readImageFile(args.positional[0]));
  if (!image) return 1;
  std::printf("%d x %d, %d bits, name \"%s\", left %d, top %d, mode %u\n", image->width, image->height, image->bpp,
              image->name, image->left, image->top, image->mode);
  return 0;
}
