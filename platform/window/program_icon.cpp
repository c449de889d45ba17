// The programs' window icon, drawn once from shapes with smooth edges (each shape's distance to a
// pixel's centre gives how much of the pixel it covers).
#include "platform/window/program_icon.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {
namespace {

// A colour with its alpha premultiplied, channels 0..1.
struct Paint {
  float r = 0, g = 0, b = 0, a = 0;
};

Paint colour(uint32_t rgb, float alpha = 1.0f) {
  return Paint{float(rgb >> 16 & 0xFF) / 255 * alpha, float(rgb >> 8 & 0xFF) / 255 * alpha,
               float(rgb & 0xFF) / 255 * alpha, alpha};
}

Paint mix(const Paint& a, const Paint& b, float t) {
  return Paint{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Signed distances (negative inside) from a point to a rounded rectangle and to a circle.
float roundedBox(float x, float y, float left, float top, float right, float bottom, float radius) {
  const float cx = (left + right) / 2, cy = (top + bottom) / 2;
  const float qx = std::fabs(x - cx) - ((right - left) / 2 - radius);
  const float qy = std::fabs(y - cy) - ((bottom - top) / 2 - radius);
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float circle(float x, float y, float cx, float cy, float radius) { return std::hypot(x - cx, y - cy) - radius; }

// How much of the pixel a shape at that distance covers.
float cover(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

void paintOver(Paint& pixel, const Paint& paint, float coverage) {
  const float keep = 1 - paint.a * coverage;
  pixel = Paint{paint.r * coverage + pixel.r * keep, paint.g * coverage + pixel.g * keep,
                paint.b * coverage + pixel.b * keep, paint.a * coverage + pixel.a * keep};
}

Paint drawPixel(float x, float y) {
  Paint p;
  // The tile: deep blue, lighter at the top.
  const float sky = std::clamp((y - 2) / 60, 0.0f, 1.0f);
  paintOver(p, mix(colour(0x3A4FA8), colour(0x141C48), sky), cover(roundedBox(x, y, 2, 2, 62, 62, 12)));
  // A crescent moon and three stars.
  const float moon = cover(circle(x, y, 44, 19, 9)) * (1 - cover(circle(x, y, 48.5f, 15.5f, 8)));
  paintOver(p, colour(0xFFE8A8), moon);
  for (const auto& star : {std::pair{15.0f, 13.0f}, std::pair{24.0f, 22.0f}, std::pair{11.0f, 27.0f}})
    paintOver(p, colour(0xFFFFFF, 0.9f), cover(circle(x, y, star.first, star.second, 1.4f)));
  // The message window with its frame and two lines of text.
  paintOver(p, colour(0x080C24, 0.88f), cover(roundedBox(x, y, 7, 35, 57, 57, 5)));
  const float frame = cover(roundedBox(x, y, 7, 35, 57, 57, 5)) * (1 - cover(roundedBox(x, y, 8.5f, 36.5f, 55.5f, 55.5f, 3.5f)));
  paintOver(p, colour(0xB8C8FF), frame);
  paintOver(p, colour(0xFFFFFF), cover(roundedBox(x, y, 13, 41.5f, 48, 44.5f, 1.5f)));
  paintOver(p, colour(0xFFFFFF, 0.8f), cover(roundedBox(x, y, 13, 48, 38, 51, 1.5f)));
  return p;
}

uint32_t toArgb(const Paint& p) {
  if (p.a <= 0) return 0;
  auto channel = [&](float premultiplied) { return uint32_t(std::lround(std::clamp(premultiplied / p.a, 0.0f, 1.0f) * 255)); };
  const uint32_t alpha = uint32_t(std::lround(std::clamp(p.a, 0.0f, 1.0f) * 255));
  return alpha << 24 | channel(p.r) << 16 | channel(p.g) << 8 | channel(p.b);
}

std::vector<uint32_t> drawIcon() {
  std::vector<uint32_t> pixels(size_t(kProgramIconSize) * kProgramIconSize);
  for (int y = 0; y < kProgramIconSize; ++y)
    for (int x = 0; x < kProgramIconSize; ++x)
      pixels[size_t(y) * kProgramIconSize + x] = toArgb(drawPixel(float(x) + 0.5f, float(y) + 0.5f));
  return pixels;
}

// SDL takes the pixels through a pointer it does not write through.
std::vector<uint32_t>& iconPixels() {
  static std::vector<uint32_t> pixels = drawIcon();
  return pixels;
}

}  // namespace

const std::vector<uint32_t>& programIconPixels() { return iconPixels(); }

void giveProgramIcon(SDL_Window* window) {
  if (!window) return;
  std::vector<uint32_t>& pixels = iconPixels();
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kProgramIconSize, kProgramIconSize, 32,
                                                            kProgramIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(window, surface);  // SDL keeps a copy of its own
  SDL_FreeSurface(surface);
}

}  // namespace platform
