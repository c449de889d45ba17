// imagetool ramp: a picture made from nothing, a ramp between two colours along a shape; in grey it
// is the rule image of a wipe (dark pixels change first).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "image/image.h"
#include "verbs.h"

namespace {

// An option's 0xAARRGGBB colour, or fallback when absent; false when present but not a colour.
bool colourOption(const VerbArgs& args, const std::string& name, uint32_t fallback, uint32_t* out) {
  *out = fallback;
  for (const auto& [key, value] : args.options) {
    if (key != name) continue;
    try {
      size_t used = 0;
      unsigned long v = std::stoul(value, &used, 0);
      if (used != value.size() || v > 0xFFFFFFFFul) return false;
      *out = static_cast<uint32_t>(v);
    } catch (...) {
      return false;
    }
  }
  return true;
}

std::string shapeOption(const VerbArgs& args) {
  std::string shape = "h";
  for (const auto& [key, value] : args.options)
    if (key == "shape") shape = value;
  return shape;
}

// Position 0..1 of pixel (x, y) along the shape: h left to right, v top to bottom, d top-left to
// bottom-right, r from the centre outward.
double rampAt(const std::string& shape, int x, int y, int w, int h) {
  const double fx = w > 1 ? double(x) / (w - 1) : 0.0, fy = h > 1 ? double(y) / (h - 1) : 0.0;
  if (shape == "h") return fx;
  if (shape == "v") return fy;
  if (shape == "d") return (fx + fy) / 2;
  const double dx = fx - 0.5, dy = fy - 0.5;
  return std::min(1.0, std::sqrt(dx * dx + dy * dy) / std::sqrt(0.5));
}

uint32_t mix(uint32_t from, uint32_t to, double t) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 24; shift += 8) {
    const double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    out |= static_cast<uint32_t>(std::lround(a + (b - a) * t)) << shift;
  }
  return out;
}

}  // namespace

int runRamp(const VerbArgs& args) {
  if (args.positional.size() != 3) return 2;
  const int format = formatOfPath(args.positional[0]);
  int w = 0, h = 0;
  try {
    w = std::stoi(args.positional[1]);
    h = std::stoi(args.positional[2]);
  } catch (...) {
    return 2;
  }
  uint32_t from, to;
  const std::string shape = shapeOption(args);
  if (format < 0 || w < 1 || h < 1 || !colourOption(args, "from", 0xFF000000u, &from) ||
      !colourOption(args, "to", 0xFFFFFFFFu, &to) || (shape != "h" && shape != "v" && shape != "d" && shape != "r")) {
    std::fprintf(stderr, "imagetool: ramp needs a known extension, a size and h, v, d or r\n");
    return 2;
  }
  Image* image = createImage(w, h, 32);
  if (!image) return 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      image->pixels[static_cast<size_t>(y) * w + x] = mix(from, to, rampAt(shape, x, y, w, h));
    }
  const bool ok = writeImageFile(args.positional[0], image, format, 32, format == 1 ? 9 : 90, 0);
  freeImage(&image);
  return ok ? 0 : 1;
}
