// imagetool's verb table and the file helpers the verbs share.
#include "verbs.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "image/image_files.h"
#include "image_op_verbs.h"
#include "platform/os/text_encoding.h"

// Ties verb names to their handlers and gives those handlers shared ways to read options, load
// pictures and save them. An output path's extension picks the format number, and that number
// decides which options become the writer's last two arguments. Loading pulls the whole file into
// memory before decoding; saving first turns the path into Shift-JIS. checkOutputOptions has to
// succeed before writeWithOptions runs, because the latter ignores parse failures.
int runConvert(const VerbArgs& args);
int runGradient(const VerbArgs& args);
int runBlend(const VerbArgs& args);
int runInfo(const VerbArgs& args);
int runRamp(const VerbArgs& args);

// The extern declaration in verbs.h gives this table external linkage; a namespace-scope const
// without it would be private to this file. Entries follow the field order of Verb: name, usage,
// summary, flags, handler. The flags "interlace" and "tlg6" are the ones writeWithOptions looks up
// with has(), so the spelling must match there.
const Verb kVerbs[] = {
    {"convert", "<in> <out> [--bits 0|8|24|32] [--level N] [--interlace] [--quality N] [--options N] [--tlg6]",
     "reads any picture and writes it in the format of the output's extension", "interlace tlg6", runConvert},
    {"gradient", "<out> <width> <height> <top 0xRRGGBB> <bottom 0xRRGGBB> [--stripes N] [output options]",
     "makes a picture shading from the top colour to the bottom one (stripes: every Nth diagonal lighter)",
     "interlace tlg6", runGradient},
    {"blend", "<base> <top> <mode 0-21> <out> [--x N] [--y N] [--opacity N] [--grow] [--bits N]",
     "blends top onto base in a blend mode and writes the result", "grow", runBlend},
    {"info", "<in>", "prints size, depth and layer fields of a picture", "", runInfo},
    // Image operations: read <in>, apply one operation, write <out>; --bits N for the output.
    {"composite", "<base> <top> <mode 0-2> <out> [--x N] [--y N] [--grow]",
     "puts top onto base: 0 copy, 1 copy where alpha is not 0, 2 exclusive-or", "grow", runComposite},
    {"difference", "<first> <second> <out> [--mode 0-4] [--fill N] [--base NAME] [--x N] [--y N]",
     "turns first into a difference image against second (fill -1: transparent)", "", runDifference},
    {"negaposi", "<in> <out>", "inverts red, green and blue", "", runNegaposi},
    {"grey", "<in> <out>", "replaces the colours by their grey value", "", runGrey},
    {"bc", "<in> <out> <brightness> <contrast>", "brightness and contrast (contrast -100: flat)", "", runBc},
    {"gamma", "<in> <out> <red> <green> <blue>", "per-channel gamma (100 halves the exponent)", "", runGamma},
    {"hsl", "<in> <out> <hue> <saturation> <lightness>", "hue in degrees, saturation and lightness in percent",
     "", runHsl},
    {"replace", "<in> <out> <from> <to> [--pick 0|1|2]",
     "replaces one exact colour (0xAARRGGBB; pick 1 first pixel, 2 last of the first row)", "", runReplace},
    {"addcolour", "<in> <out> <blue> <green> <red> [--multiply]",
     "adds a constant colour with saturation, or multiplies it in", "multiply", runAddColour},
    {"rulealpha", "<in> <rule> <out> [--x N] [--y N] [--progress 0-512] [--vague 0-511] [--inverse]",
     "sets alpha from a rule image at a transition's progress", "inverse", runRuleAlpha},
    {"mask", "<in> <mask> <out> [--kind 0-7] [--x N] [--y N]", "sets alpha from a mask image", "", runMask},
    {"splitmask", "<in> <out> [--kind 0-7] [--x N] [--y N]",
     "keeps the left half with alpha from the mask in the right half", "", runSplitMask},
    {"clip", "<in> <out> <x> <y> <w> <h>", "cuts a rectangle (w or h below 1: whole size)", "", runClip},
    {"trim", "<in> <out> [--sides 15] [--symmetric 0] [--threshold 0]",
     "cuts down to the pixels whose alpha is above the threshold", "", runTrim},
    {"erase", "<in> <out> <x> <y> <w> <h>", "clears a rectangle", "", runErase},
    {"flip", "<in> <out> h|v", "mirrors left-right (h) or top-bottom (v)", "", runFlip},
    {"rotate", "<in> <out> <degrees> [--scale S] [--filter 0|1]",
     "turns clockwise by any angle (exact for multiples of 90) and scales", "", runRotate},
    {"resize", "<in> <out> <sx> <sy> [--kind 0|1|2] [--down 0-2] [--up 0-2]",
     "resizes (kind 0 percent, 1 pixels, 2 factor; filters 0 nearest, 1 bilinear, 2 area)", "", runResize},
    {"blur", "<in> <out> <rx> <ry>", "box blur with the given radii", "", runBlur},
    {"mosaic", "<in> <out> <cell width> <cell height>", "replaces cells by their average", "", runMosaic},
    {"clean", "<in> <out> <n>",
     "tidies transparent pixels: 0 clear, -n spread colours n pixels, n clear beyond n pixels", "", runClean},
    {"paint",
     "<out> <w> <h> [--fill C] [--gradient TOP,BOTTOM] [--rect x,y,w,h,C] [--ellipse x,y,w,h,C]"
     " [--disc x,y,w,h,TOP,BOTTOM] [--poly TOP,BOTTOM,x1,y1,x2,y2,x3,y3...] [--glow x,y,r,C] [--shade x,y,r,C]"
     " [--outline width,C]",
     "makes a picture of shapes drawn in the order given (colours 0xAARRGGBB; transparent at first): fill,"
     " gradient, rect and ellipse set pixels; disc and poly are smooth-edged with a top-to-bottom gradient, glow"
     " fades out from its centre, shade is a glow on what is painted only, outline rings the painted figure;"
     " these are laid over the picture",
     "", runPaint},
    {"ramp", "<out> <width> <height> [--shape h|v|d|r] [--from 0xAARRGGBB] [--to 0xAARRGGBB]",
     "a ramp between two colours along a shape (black to white: a rule image whose dark pixels change first)",
     "", runRamp},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

bool VerbArgs::has(const std::string& name) const {
  // Only the name is compared, so an option given with a value counts as present too.
  for (const auto& [key, value] : options)
    if (key == name) return true;
  return false;
}

// Each occurrence of a repeated option is parsed and the last one wins, so "--x 3 --x 7" gives 7,
// but one malformed occurrence fails the whole call. On failure out still holds the fallback or
// the last value that parsed.
bool VerbArgs::number(const std::string& name, int fallback, int* out) const {
  *out = fallback;
  for (const auto& [key, value] : options) {
    if (key != name) continue;
    try {
      size_t used = 0;
      // Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is 8.
      long v = std::stol(value, &used, 0);
      // The used count rejects trailing text such as "12px". The range test matters where long has
      // 64 bits: 0xFFFFFFFF parses as 4294967295 and would not fit the int.
      if (used != value.size() || v < INT32_MIN || v > INT32_MAX) return false;
      *out = int(v);
    } catch (...) {
      // stol throws when there are no digits or the value does not fit a long; both count as "not
      // a number".
      return false;
    }
  }
  return true;
}

// freeImage takes the address of a pointer; here that is the by-value parameter, so the
// unique_ptr's own copy is not touched.
void ImageDeleter::operator()(Image* image) const { freeImage(&image); }

// The caller owns the returned image and must free it, for example by putting it in an ImagePtr.
// Null means the file could not be opened, was too large or did not decode.
Image* readImageFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "imagetool: cannot read %s\n", path.c_str());
    return nullptr;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // loadImage takes its length as an int, so a larger size would be cut by the cast below.
  if (bytes.size() > size_t(INT32_MAX)) return nullptr;
  Image* image = loadImage(bytes.data(), int(bytes.size()));
  if (!image) std::fprintf(stderr, "imagetool: %s is not a picture this engine reads\n", path.c_str());
  return image;
}

// Only the text after the last dot counts: "a.b.PNG" gives "png" and so IMAGE_FILE_PNG. A dot in a
// directory name with none in the file name leaves a slash in the extension, which matches nothing
// and gives -1.
int formatOfPath(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return -1;
  std::string ext = path.substr(dot + 1);
  // Lowers ASCII letters only, independent of the locale; bytes of multi-byte UTF-8 characters lie
  // outside A to Z and stay as they are.
  for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (ext == "bmp") return IMAGE_FILE_BMP;
  if (ext == "png") return IMAGE_FILE_PNG;
  if (ext == "jpg" || ext == "jpeg") return IMAGE_FILE_JPEG;
  if (ext == "tlg") return IMAGE_FILE_TLG;
  return -1;
}

// The numbers a, b and c go to saveImage unchanged, and their meaning depends on the format. The
// image is not freed here; it stays with the caller.
bool writeImageFile(const std::string& path, Image* image, int format, int a, int b, int c) {
  auto sjis = platform::utf8ToSjis(path);
  if (!sjis) {
    std::fprintf(stderr, "imagetool: %s cannot be written as a Shift-JIS path\n", path.c_str());
    return false;
  }
  return saveImage(sjis->c_str(), image, format, a, b, c) == 1;
}

// Lets a verb reject bad options before it does any work. The parsed values are thrown away, and
// ranges are not checked, only that each value is an integer.
bool checkOutputOptions(const VerbArgs& args, const std::string& path) {
  if (formatOfPath(path) < 0) {
    std::fprintf(stderr, "imagetool: unknown output extension in %s\n", path.c_str());
    return false;
  }
  int v;
  return args.number("bits", 0, &v) && args.number("level", 9, &v) && args.number("quality", 90, &v) &&
         args.number("options", 0, &v);
}

// number() stores the fallback before it parses, so the four values are set even though its
// results are dropped here.
int writeWithOptions(const VerbArgs& args, const std::string& path, Image* image) {
  const int format = formatOfPath(path);
  int bits, level, quality, options;
  args.number("bits", 0, &bits);
  args.number("level", 9, &level);
  args.number("quality", 90, &quality);
  args.number("options", 0, &options);
  // The writer's three arguments by format: bits, then level / quality / TLG6, then interlace / options.
  int b = format == 1 ? level : format == 2 ? quality : args.has("tlg6") ? 1 : 0;
  // For example, "--quality 80" with a .jpg path passes 0, 80, 0, while "--interlace" with a .png
  // path passes 0, 9, 1.
  int c = format == 1 ? (args.has("interlace") ? 1 : 0) : format == 2 ? options : 0;
  return writeImageFile(path, image, format, bits, b, c) ? 0 : 1;
}
