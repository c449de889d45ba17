// Where a two-image operation puts its result: the destination reused when it already has the
// result's size, otherwise a new image; and the placement of one image on another.
#pragma once
#include <cstdint>

#include "image/image.h"

// The result of an operation (Image **dst, Image *src, ...). When *dst is src itself the work goes
// into a separate image, so the source is never released or overwritten before it has been read.
class ResultImage {
 public:
  // Reuses *dst when it has width x height (and is not src); otherwise releases it and creates a
  // new image with bpp. get() is null when creation failed (*dst is then null, or still src).
  ResultImage(Image** dst, const Image* src, int width, int height, int bpp);
  // Without commit(): a separate image is dropped, a newly created *dst released (reuse kept).
  ~ResultImage();
  ResultImage(const ResultImage&) = delete;
  ResultImage& operator=(const ResultImage&) = delete;

  Image* get() const { return image_; }
  bool isFresh() const { return fresh_; }  // created here (not a reused destination)
  // Makes the finished result *dst's and returns it: a separate image of the source's size is
  // copied into the source record (which keeps its name, place and mode); one of another size
  // replaces the source, which is released.
  Image* commit();

 private:
  Image** dst_;
  Image* image_ = nullptr;
  bool separate_ = false;
  bool fresh_ = false;
  bool committed_ = false;
};

// The overlap of src placed with its top-left corner at (x, y) of dst: destination columns
// [left, right) and rows [top, bottom); source pixel = destination pixel - (x, y).
struct ImageOverlap {
  int left, top, right, bottom;
};

// False when the images do not overlap (x <= -w, x >= W, y <= -h or y >= H).
bool findOverlap(const Image* dst, const Image* src, int x, int y, ImageOverlap* overlap);

// Converts a double to int when it is finite and inside int's range (truncating toward zero).
bool truncateToInt(double value, int* out);
