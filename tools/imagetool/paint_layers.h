// The blended shapes of imagetool's paint verb: smooth-edged discs and polygons filled with a
// vertical gradient, soft glows, shading that keeps to what is already painted, and an outline
// around the painted figure. Colours are 0xAARRGGBB; each is drawn over the picture by its alpha.
#pragma once
#include <cstdint>
#include <vector>

struct Image;

// Channel by channel from a to b at num/den.
uint32_t mixColour(uint32_t a, uint32_t b, int64_t num, int64_t den);
// The ellipse inscribed in the box, top colour at the box's top row, bottom colour at its last.
void paintDisc(Image* image, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t top, uint32_t bottom);
// The polygon through the points (x1, y1, x2, y2, ...; at least three), its gradient spanning
// its height.
void paintPolygon(Image* image, const std::vector<int64_t>& points, uint32_t top, uint32_t bottom);
// A glow around (cx, cy) fading out at radius r; onlyPainted keeps it on what is already painted
// (shading), leaving transparent pixels as they are.
void paintGlow(Image* image, int64_t cx, int64_t cy, int64_t r, uint32_t colour, bool onlyPainted);
// A line of the given width around the painted figure (alpha of half or more), under its edge.
void paintOutline(Image* image, int64_t width, uint32_t colour);
