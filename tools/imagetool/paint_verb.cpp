// imagetool's paint verb: makes a picture from a size and a list of shapes, so test data and the
// demo game's pictures are generated instead of kept as files. Fills, rectangles and ellipses set
// their pixels; the blended shapes (paint_layers.h) are laid over them.
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "image/image.h"
#include "image_op_verbs.h"
#include "paint_layers.h"

namespace {

// "a,b,c,..." as integers (decimal or 0x hexadecimal); false on anything else or when the count
// is not one the option takes (count 0: any).
bool parseList(const std::string& text, size_t count, std::vector<int64_t>* out) {
  out->clear();
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    try {
      size_t used = 0;
      const long long v = std::stoll(item, &used, 0);
      if (used != item.size()) return false;
      out->push_back(v);
    } catch (...) {
      return false;
    }
  }
  return count == 0 || out->size() == count;
}

// Two colours, then at least three points.
bool parsePolygon(const std::string& text, std::vector<int64_t>* out) {
  return parseList(text, 0, out) && out->size() >= 8 && out->size() % 2 == 0;
}

uint32_t colourAt(const std::vector<int64_t>& v, size_t i) { return static_cast<uint32_t>(v[i]); }

struct Shape {
  int64_t x, y, w, h;
  uint32_t colour;
};

bool inside(const Shape& s, bool ellipse, int64_t px, int64_t py) {
  if (px < s.x || py < s.y || px >= s.x + s.w || py >= s.y + s.h) return false;
  if (!ellipse) return true;
  // Pixel centres against the ellipse inscribed in the box, in integers.
  const int64_t dx = 2 * (px - s.x) + 1 - s.w, dy = 2 * (py - s.y) + 1 - s.h;
  return dx * dx * s.h * s.h + dy * dy * s.w * s.w <= s.w * s.w * s.h * s.h;
}

void drawShape(Image* image, const Shape& s, bool ellipse) {
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x)
      if (inside(s, ellipse, x, y)) image->pixels[static_cast<size_t>(y) * image->width + x] = s.colour;
}

}  // namespace

int runPaint(const VerbArgs& args) {
  if (args.positional.size() != 3) return 2;
  int width = 0, height = 0;
  try {
    width = std::stoi(args.positional[1]);
    height = std::stoi(args.positional[2]);
  } catch (...) {
    return 2;
  }
  if (width < 1 || height < 1 || width > 16384 || height > 16384) return 2;
  const int format = formatOfPath(args.positional[0]);
  if (format < 0) return 2;
  Image* image = createImage(width, height, 32);
  if (!image) return 1;
  for (int i = 0; i < width * height; ++i) image->pixels[i] = 0;
  std::vector<int64_t> v;
  for (const auto& [name, value] : args.options) {
    if (name == "fill" && parseList(value, 1, &v)) {
      for (int i = 0; i < width * height; ++i) image->pixels[i] = static_cast<uint32_t>(v[0]);
    } else if (name == "gradient" && parseList(value, 2, &v)) {
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          image->pixels[static_cast<size_t>(y) * width + x] =
              mixColour(colourAt(v, 0), colourAt(v, 1), y, height > 1 ? height - 1 : 1);
    } else if ((name == "rect" || name == "ellipse") && parseList(value, 5, &v)) {
      drawShape(image, Shape{v[0], v[1], v[2], v[3], colourAt(v, 4)}, name == "ellipse");
    } else if (name == "disc" && parseList(value, 6, &v)) {
      paintDisc(image, v[0], v[1], v[2], v[3], colourAt(v, 4), colourAt(v, 5));
    } else if (name == "poly" && parsePolygon(value, &v)) {
      paintPolygon(image, std::vector<int64_t>(v.begin() + 2, v.end()), colourAt(v, 0), colourAt(v, 1));
    } else if ((name == "glow" || name == "shade") && parseList(value, 4, &v)) {
      paintGlow(image, v[0], v[1], v[2], colourAt(v, 3), name == "shade");
    } else if (name == "outline" && parseList(value, 2, &v)) {
      paintOutline(image, v[0], colourAt(v, 1));
    } else {
      std::fprintf(stderr, "imagetool: paint does not understand --%s %s\n", name.c_str(), value.c_str());
      freeImage(&image);
      return 2;
    }
  }
  const int level = format == 1 ? 9 : format == 2 ? 90 : 0;  // PNG level, JPEG quality
  const bool ok = writeImageFile(args.positional[0], image, format, 32, level, 0);
  freeImage(&image);
  return ok ? 0 : 1;
}
