// imagetool convert and info: reading any picture, writing it in another format, describing it.
#include <cstdio>
#include <memory>

#include "image/image.h"
#include "verbs.h"

namespace {
struct ImageDeleter {
  void operator()(Image* image) const { freeImage(&image); }
};
}  // namespace

int runConvert(const VerbArgs& args) {
  if (args.positional.size() != 2) return 2;
  int format = formatOfPath(args.positional[1]);
  if (format < 0) {
    std::fprintf(stderr, "imagetool: unknown output extension in %s\n", args.positional[1].c_str());
    return 2;
  }
  int bits, level, quality, options;
  if (!args.number("bits", 0, &bits) || !args.number("level", 9, &level) || !args.number("quality", 90, &quality) ||
      !args.number("options", 0, &options))
    return 2;
  std::unique_ptr<Image, ImageDeleter> image(readImageFile(args.positional[0]));
  if (!image) return 1;
  // The writer's three arguments by format: bits, then level / quality / TLG6, then interlace / options.
  int b = format == 1 ? level : format == 2 ? quality : args.has("tlg6") ? 1 : 0;
  int c = format == 1 ? (args.has("interlace") ? 1 : 0) : format == 2 ? options : 0;
  return writeImageFile(args.positional[1], image.get(), format, bits, b, c) ? 0 : 1;
}

int runInfo(const VerbArgs& args) {
  if (args.positional.size() != 1) return 2;
  std::unique_ptr<Image, ImageDeleter> image(readImageFile(args.positional[0]));
  if (!image) return 1;
  std::printf("%d x %d, %d bits, name \"%s\", left %d, top %d, mode %u\n", image->width, image->height, image->bpp,
              image->name, image->left, image->top, image->mode);
  return 0;
}
