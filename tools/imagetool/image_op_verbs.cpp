// imagetool verbs of the image operations: each reads a picture, applies one operation of the
// image library and writes the result in the format of the output's extension.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "image/blur.h"
#include "image/colour_ops.h"
#include "image/composite.h"
#include "image/copy_ops.h"
#include "image/image.h"
#include "image/resize.h"
#include "image/rotate.h"
#include "image_op_verbs.h"
#include "platform/os/text_encoding.h"

namespace {


// Turns a verb's arguments into numbers and runs one image call between a read and a write. A
// handler checks its arguments first and returns 2 when they are bad, reads a second picture where
// it needs one, then hands applyAndWrite a lambda holding the operation. applyAndWrite owns the
// picture during the file work and turns the outcome into an exit code. It indexes the positional
// arguments unchecked, so a handler must have verified their count before calling it. The number
// parsers refuse trailing characters and catch what the standard conversions throw.
bool parseInt(const std::string& text, int* out) {
  try {
    size_t used = 0;
    long long v = std::stoll(text, &used, 0);
    if (used != text.size() || v < INT32_MIN || v > INT32_MAX) return false;
    *out = int(v);
    return true;
  } catch (...) {
    return false;
  }
}

// Takes the full 32 bits, so 0xFFFFFFFF passes here although parseInt would refuse it as too large
// for an int. Base 0 lets the text be decimal or, with 0x, hexadecimal.
bool parseColour(const std::string& text, uint32_t* out) {
  try {
    size_t used = 0;
    unsigned long long v = std::stoull(text, &used, 0);
    if (used != text.size() || v > 0xFFFFFFFFull) return false;
    *out = uint32_t(v);
    return true;
  } catch (...) {
    return false;
  }
}

// out may already be written when this returns false, as with "1.5x", so callers must not use it
// then.
bool parseDouble(const std::string& text, double* out) {
  try {
    size_t used = 0;
    *out = std::stod(text, &used);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

// Integers from positional arguments first..first+n-1.
bool parseInts(const VerbArgs& args, size_t first, size_t n, int* out) {
  // The count must match exactly, so surplus arguments are refused too. With first 2 and n 3 there
  // must be 5: input, output and three numbers.
  if (args.positional.size() != first + n) return false;
  for (size_t i = 0; i < n; ++i)
    if (!parseInt(args.positional[first + i], &out[i])) return false;
  return true;
}

// Reads positional[0], applies op to it, writes positional[outIndex]. Exit codes: 0 done,
// 1 failed (read, operation or write), 2 bad arguments.
int applyAndWrite(const VerbArgs& args, size_t outIndex, const char* verb,
                  const std::function<int(Image** image)>& op) {
  const std::string& out = args.positional[outIndex];
  int format = formatOfPath(out);
  int bits;
  if (!args.number("bits", 0, &bits)) return 2;
  // Rejected before the input is read, since nothing could be written without a known format.
  if (format < 0) {
    std::fprintf(stderr, "imagetool: unknown output extension in %s\n", out.c_str());
    return 2;
  }
  Image* image = readImageFile(args.positional[0]);
  if (!image) return 1;
  ImagePtr holder(image);
  // An operation may put another picture in place of the one it was given. The holder lets go
  // first so that it cannot free a stale pointer, then takes whatever result points to, and this
  // frees it on the failure path as well.
  Image* result = holder.release();
  int ok = op(&result);
  holder.reset(result);
  if (!ok || !result) {
    std::fprintf(stderr, "imagetool: %s failed\n", verb);
    return 1;
  }
  int b = format == 1 ? 9 : format == 2 ? 90 : 0;
  return writeImageFile(out, result, format, bits, b, 0) ? 0 : 1;
}

// A second picture named by positional[index], or null after a message.
ImagePtr readSecond(const VerbArgs& args, size_t index) { return ImagePtr(readImageFile(args.positional[index])); }

}  // namespace

int runNegaposi(const VerbArgs& args) {
  if (args.positional.size() != 2) return 2;
  // Passing *i instead of i means the operation works on the existing picture and cannot replace
  // the pointer. Handlers that pass i itself allow that.
  return applyAndWrite(args, 1, "negaposi", [](Image** i) { return negaposiImage(*i); });
}

int runGrey(const VerbArgs& args) {
  if (args.positional.size() != 2) return 2;
  return applyAndWrite(args, 1, "grey", [](Image** i) { return grayscalImage(*i); });
}

int runBc(const VerbArgs& args) {
  int v[2];
  if (!parseInts(args, 2, 2, v)) return 2;
  // Capturing v by reference is fine because applyAndWrite runs the lambda before it returns.
  return applyAndWrite(args, 1, "bc", [&](Image** i) { return bcImage(*i, v[0], v[1]); });
}

int runGamma(const VerbArgs& args) {
  int v[3];
  if (!parseInts(args, 2, 3, v)) return 2;
  return applyAndWrite(args, 1, "gamma", [&](Image** i) { return colorImage(*i, v[0], v[1], v[2]); });
}

int runHsl(const VerbArgs& args) {
  int v[3];
  if (!parseInts(args, 2, 3, v)) return 2;
  return applyAndWrite(args, 1, "hsl", [&](Image** i) { return hslImage(*i, v[0], v[1], v[2]); });
}

int runReplace(const VerbArgs& args) {
  uint32_t from, to;
  int pick;
  // The count is tested first, and the short-circuit keeps positional[2] and positional[3] from
  // being read when they do not exist.
  if (args.positional.size() != 4 || !parseColour(args.positional[2], &from) ||
      !parseColour(args.positional[3], &to) || !args.number("pick", 0, &pick))
    return 2;
  return applyAndWrite(args, 1, "replace", [&](Image** i) { return color2colorImage(*i, from, to, pick); });
}

int runAddColour(const VerbArgs& args) {
  int v[3];
  if (!parseInts(args, 2, 3, v)) return 2;
  // Both operations take the same three numbers, so the option only selects which one runs.
  bool multiply = args.has("multiply");
  return applyAndWrite(args, 1, "addcolour", [&](Image** i) {
    return multiply ? multiplyColorImage(*i, v[0], v[1], v[2]) : addColorImage(*i, v[0], v[1], v[2]);
  });
}

// Positional order is picture, rule picture, output. The rule is read before the main picture, and
// a failure there returns 1 with no output written.
int runRuleAlpha(const VerbArgs& args) {
  int x, y, progress, vague;
  if (args.positional.size() != 3 || !args.number("x", 0, &x) || !args.number("y", 0, &y) ||
      !args.number("progress", 256, &progress) || !args.number("vague", 64, &vague))
    return 2;
  ImagePtr rule = readSecond(args, 1);
  if (!rule) return 1;
  // Passed on as a number: 1 by default, 0 with the inverse option.
  int normal = args.has("inverse") ? 0 : 1;
  return applyAndWrite(args, 2, "rulealpha",
                       [&](Image** i) { return ruleAlphaImage(*i, rule.get(), x, y, normal, progress, vague); });
}

int runMask(const VerbArgs& args) {
  int kind, x, y;
  if (args.positional.size() != 3 || !args.number("kind", 0, &kind) || !args.number("x", 0, &x) ||
      !args.number("y", 0, &y))
    return 2;
  ImagePtr mask = readSecond(args, 1);
  if (!mask) return 1;
  // The mask stays owned here and is lent by raw pointer, so it must outlive the applyAndWrite
  // call, as it does in this scope.
  return applyAndWrite(args, 2, "mask", [&](Image** i) { return maskToAlphaImage(i, mask.get(), kind, x, y); });
}

int runSplitMask(const VerbArgs& args) {
  int kind, x, y;
  if (args.positional.size() != 2 || !args.number("kind", 0, &kind) || !args.number("x", 0, &x) ||
      !args.number("y", 0, &y))
    return 2;
  // This verb takes no second picture, so null goes in that argument's place.
  return applyAndWrite(args, 1, "splitmask", [&](Image** i) { return splitMaskImage(i, nullptr, kind, x, y); });
}

int runComposite(const VerbArgs& args) {
  int mode, x, y;
  // The mode is a required positional argument, while x and y are options that fall back to 0.
  if (args.positional.size() != 4 || !parseInt(args.positional[2], &mode) || !args.number("x", 0, &x) ||
      !args.number("y", 0, &y))
    return 2;
  // positional: base top mode out; the base is the picture changed.
  ImagePtr top = readSecond(args, 1);
  if (!top) return 1;
  int grow = args.has("grow") ? 1 : 0;
  return applyAndWrite(args, 3, "composite", [&](Image** i) { return compositeImage(i, top.get(), mode, x, y, grow); });
}

// x and y do not reach differenceImage; they are only stored in the result as left and top. The
// default fill of -1 becomes 0xFFFFFFFF when cast to unsigned.
int runDifference(const VerbArgs& args) {
  int mode, fill, x, y;
  if (args.positional.size() != 3 || !args.number("mode", 1, &mode) || !args.number("fill", -1, &fill) ||
      !args.number("x", 0, &x) || !args.number("y", 0, &y))
    return 2;
  ImagePtr second = readSecond(args, 1);
  if (!second) return 1;
  std::string base;
  // There is no break, so the last base option given wins. Without one the stored name is empty.
  for (const auto& [key, value] : args.options)
    if (key == "base") base = value;
  // The name is stored as the engine reads it: Shift-JIS.
  auto sjisBase = platform::utf8ToSjis(base);
  // A name that cannot be converted counts as a bad argument, and nothing is written.
  if (!sjisBase) return 2;
  base = *sjisBase;
  return applyAndWrite(args, 2, "difference", [&](Image** i) {
    // On failure the name and place stay untouched. After success *i is read afresh, because
    // differenceImage was given the pointer's address and may have changed it.
    if (!differenceImage(i, second.get(), uint32_t(mode), uint32_t(fill))) return 0;
    // The base picture's file name and place travel with the difference image.
    std::snprintf((*i)->name, sizeof((*i)->name), "%s", base.c_str());
    (*i)->left = x;
    (*i)->top = y;
    return 1;
  });
}

// Negative numbers work as positional arguments, because main treats only words beginning with two
// dashes as options.
int runClip(const VerbArgs& args) {
  int v[4];
  if (!parseInts(args, 2, 4, v)) return 2;
  return applyAndWrite(args, 1, "clip", [&](Image** i) { return clippingImage2(i, v[0], v[1], v[2], v[3]); });
}

int runTrim(const VerbArgs& args) {
  int sides, symmetric, threshold;
  if (args.positional.size() != 2 || !args.number("sides", 15, &sides) || !args.number("symmetric", 0, &symmetric) ||
      !args.number("threshold", 0, &threshold))
    return 2;
  return applyAndWrite(args, 1, "trim", [&](Image** i) { return trimmingImage2(i, sides, symmetric, threshold); });
}

int runErase(const VerbArgs& args) {
  int v[4];
  if (!parseInts(args, 2, 4, v)) return 2;
  return applyAndWrite(args, 1, "erase", [&](Image** i) { return eraseImage(*i, v[0], v[1], v[2], v[3]); });
}

int runFlip(const VerbArgs& args) {
  if (args.positional.size() != 3) return 2;
  const std::string& axis = args.positional[2];
  // With other values turned away here, the lambda can take anything that is not h as v.
  if (axis != "h" && axis != "v") return 2;
  return applyAndWrite(args, 1, "flip",
                       [&](Image** i) { return axis == "h" ? flipHorizontalImage2(i) : flipVerticalImage2(i); });
}

int runRotate(const VerbArgs& args) {
  double degrees, scale = 1;
  int filter;
  // Scale is fetched from the options by hand because args.number fills an int and would not carry
  // a fraction such as 0.5. A scale option with no value leaves empty text, which parseDouble
  // refuses, giving 2.
  std::string scaleText = "1";
  for (const auto& [key, value] : args.options)
    if (key == "scale") scaleText = value;
  if (args.positional.size() != 3 || !parseDouble(args.positional[2], &degrees) || !parseDouble(scaleText, &scale) ||
      !args.number("filter", 1, &filter))
    return 2;
  return applyAndWrite(args, 1, "rotate", [&](Image** i) { return rotateImage2(i, degrees, scale, filter); });
}

// The two factors are positional and may be fractions; kind, down and up are whole-number options
// with defaults.
int runResize(const VerbArgs& args) {
  double sx, sy;
  int kind, down, up;
  if (args.positional.size() != 4 || !parseDouble(args.positional[2], &sx) || !parseDouble(args.positional[3], &sy) ||
      !args.number("kind", 1, &kind) || !args.number("down", 2, &down) || !args.number("up", 1, &up))
    return 2;
  return applyAndWrite(args, 1, "resize", [&](Image** i) { return resizeImage2(i, sx, sy, kind, down, up); });
}

int runBlur(const VerbArgs& args) {
  int v[2];
  if (!parseInts(args, 2, 2, v)) return 2;
  return applyAndWrite(args, 1, "blur", [&](Image** i) { return blurImage(*i, v[0], v[1]); });
}

int runMosaic(const VerbArgs& args) {
  int v[2];
  if (!parseInts(args, 2, 2, v)) return 2;
  return applyAndWrite(args, 1, "mosaic", [&](Image** i) { return mosaicImage(*i, v[0], v[1]); });
}

int runClean(const VerbArgs& args) {
  int n;
  // A single number uses the same path as the arrays: &n serves as an array of length 1, and
  // exactly 3 positional arguments are required.
  if (!parseInts(args, 2, 1, &n)) return 2;
  return applyAndWrite(args, 1, "clean", [&](Image** i) { return DurtyTransparency(*i, n); });
}
