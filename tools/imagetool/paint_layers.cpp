// Blended, smooth-edged painting for imagetool's paint verb: edges are covered by 4x4 samples per
// pixel, and every shape is laid over the picture by its alpha (straight alpha kept).
#include "paint_layers.h"

#include <algorithm>
#include <cmath>

#include "image/image.h"

namespace {

// Draws discs, polygons, glows and outlines straight into an image's 32-bit pixels. Discs and
// polygons hand fillCovered a bounding box and an inside test; it counts the samples that hit and
// blends the row's gradient colour by that share. Glows and outlines work out their cover from a
// distance instead. Blending goes through over, which can raise a pixel's alpha, or atop, which
// keeps it. Shapes are clipped to the picture before pixel is called, as pixel checks no bounds,
// and later calls paint on top of what earlier ones left.
constexpr int kSamples = 4;  // per axis: 16 samples a pixel

double alphaOf(uint32_t c) { return ((c >> 24) & 0xFF) / 255.0; }
double channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// front over back; front's alpha scaled by cover.
uint32_t over(uint32_t front, double cover, uint32_t back) {
  // Opaque white at cover 0.5 over opaque black gives fa 0.5 and oa 1, so a channel is 127.5,
  // rounded to 128. Over a fully transparent back, oa is 0.5 and the colour stays pure white,
  // because dividing by oa takes the alpha out again.
  const double fa = alphaOf(front) * cover, ba = alphaOf(back);
  const double oa = fa + ba * (1 - fa);
  // Nothing is visible in either colour, and going on would divide by zero.
  if (oa <= 0) return 0;
  uint32_t out = uint32_t(std::lround(oa * 255)) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const double v = (channel(front, shift) * fa + channel(back, shift) * ba * (1 - fa)) / oa;
    out |= uint32_t(std::clamp<long>(std::lround(v), 0, 255)) << shift;
  }
  return out;
}

// front atop back: the back's alpha stays, its colour takes the front's by its cover.
uint32_t atop(uint32_t front, double cover, uint32_t back) {
  const double fa = alphaOf(front) * cover;
  uint32_t out = back & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const double v = channel(front, shift) * fa + channel(back, shift) * (1 - fa);
    out |= uint32_t(std::clamp<long>(std::lround(v), 0, 255)) << shift;
  }
  return out;
}

// Widening y first keeps the index from overflowing int. x and y must already lie inside the
// picture.
uint32_t& pixel(Image* image, int x, int y) { return image->pixels[size_t(y) * image->width + x]; }

struct Span {
  int from, to;  // [from, to)
};
// Limits are applied in 64 bits before narrowing to int. With limit 10, -5 to 3 becomes 0 to 3,
// and 12 to 20 becomes 10 to 10, an empty span.
Span clampSpan(int64_t from, int64_t to, int limit) {
  return Span{int(std::clamp<int64_t>(from, 0, limit)), int(std::clamp<int64_t>(to, 0, limit))};
}

// Covers the box's pixels by the share of their samples inside, filling each with the gradient.
template <typename Inside>
void fillCovered(Image* image, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t gradientTop,
                 int64_t gradientHeight, uint32_t top, uint32_t bottom, Inside inside) {
  const Span xs = clampSpan(x0, x1, image->width), ys = clampSpan(y0, y1, image->height);
  for (int y = ys.from; y < ys.to; ++y) {
    // Rows are measured from the shape's own top, not the clipped one, so a shape partly above the
    // picture keeps its shading. The minimum of 1 avoids a zero divisor for a shape one row high.
    const uint32_t colour = mixColour(top, bottom, y - gradientTop, std::max<int64_t>(gradientHeight - 1, 1));
    for (int x = xs.from; x < xs.to; ++x) {
      int hits = 0;
      for (int j = 0; j < kSamples; ++j)
        for (int i = 0; i < kSamples; ++i)
          hits += inside(x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples);
      // With 8 of 16 samples inside, the colour is laid on at cover 0.5. A pixel with no hits is
      // left untouched.
      if (hits) pixel(image, x, y) = over(colour, double(hits) / (kSamples * kSamples), pixel(image, x, y));
    }
  }
}

}  // namespace

// Mixes the alpha byte along with the colours. den must be at least 1; num is held within 0 to
// den. A channel going from 200 to 100 at 1 of 3 is 200 - 100 / 3 = 167 in whole numbers.
uint32_t mixColour(uint32_t a, uint32_t b, int64_t num, int64_t den) {
  num = std::clamp<int64_t>(num, 0, den);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int64_t x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    out |= uint32_t(x + (y - x) * num / den) << shift;
  }
  return out;
}

void paintDisc(Image* image, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t top, uint32_t bottom) {
  // Also keeps the radii, which are divisors below, above zero.
  if (w <= 0 || h <= 0) return;
  const double cx = x + w / 2.0, cy = y + h / 2.0, rx = w / 2.0, ry = h / 2.0;
  fillCovered(image, x, y, x + w, y + h, y, h, top, bottom, [&](double px, double py) {
    const double dx = (px - cx) / rx, dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1;
  });
}

void paintPolygon(Image* image, const std::vector<int64_t>& points, uint32_t top, uint32_t bottom) {
  // Points are x, y pairs, so an unpaired last value is ignored.
  const size_t n = points.size() / 2;
  if (n < 3) return;
  int64_t x0 = points[0], x1 = points[0], y0 = points[1], y1 = points[1];
  for (size_t i = 0; i < n; ++i) {
    x0 = std::min(x0, points[2 * i]);
    x1 = std::max(x1, points[2 * i]);
    y0 = std::min(y0, points[2 * i + 1]);
    y1 = std::max(y1, points[2 * i + 1]);
  }
  // Even-odd rule: a sample is inside when a ray to its right crosses the edges an odd number of times.
  fillCovered(image, x0, y0, x1 + 1, y1 + 1, y0, y1 - y0 + 1, top, bottom, [&](double px, double py) {
    bool in = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const double xi = double(points[2 * i]), yi = double(points[2 * i + 1]);
      const double xj = double(points[2 * j]), yj = double(points[2 * j + 1]);
      // The first test is true only if the edge's ends lie on different sides of the sample's
      // height. A horizontal edge therefore never reaches the division by yj - yi.
      if ((yi > py) != (yj > py) && px < xi + (py - yi) * (xj - xi) / (yj - yi)) in = !in;
    }
    return in;
  });
}

void paintGlow(Image* image, int64_t cx, int64_t cy, int64_t r, uint32_t colour, bool onlyPainted) {
  if (r <= 0) return;
  const Span xs = clampSpan(cx - r, cx + r + 1, image->width), ys = clampSpan(cy - r, cy + r + 1, image->height);
  for (int y = ys.from; y < ys.to; ++y)
    for (int x = xs.from; x < xs.to; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d >= r) continue;
      // The glow fades with the square of the nearness: halfway out t is 0.5 and the cover 0.25.
      const double t = 1 - d / r, cover = t * t;
      uint32_t& p = pixel(image, x, y);
      if (!onlyPainted)
        p = over(colour, cover, p);
      else if (p >> 24)
        p = atop(colour, cover, p);
    }
}

void paintOutline(Image* image, int64_t width, uint32_t colour) {
  if (width <= 0) return;
  const int w = image->width, h = image->height, reach = int(std::min<int64_t>(width, 64)) + 1;
  std::vector<char> figure(size_t(w) * h);
  // The figure is recorded before painting begins, so freshly painted outline pixels are not taken
  // for figure and the outline does not grow from itself.
  for (int i = 0; i < w * h; ++i) figure[i] = (image->pixels[i] >> 24) >= 128;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (figure[size_t(y) * w + x]) continue;
      double nearest = reach + 1.0;
      for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
          const int fx = x + dx, fy = y + dy;
          if (fx >= 0 && fy >= 0 && fx < w && fy < h && figure[size_t(fy) * w + fx])
            nearest = std::min(nearest, std::hypot(double(dx), double(dy)));
        }
      // For width 2, a distance of 1 gives full cover, 2 gives 0.5 and 3 gives none, which softens
      // the outer rim.
      const double cover = std::clamp(double(width) + 0.5 - nearest, 0.0, 1.0);
      // The outline goes behind the existing pixel, so faint edge pixels below the 128 threshold
      // keep their colour on top of it.
      if (cover > 0) pixel(image, x, y) = over(pixel(image, x, y), 1, over(colour, cover, 0));
    }
}
