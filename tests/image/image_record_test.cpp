/*
 * Checks that createImage refuses empty or oversized images and clears the other fields, that a
 * pixel past the last is readable and zero, and that freeImage nulls the caller's pointer and
 * accepts null.
 */
#include "image/image.h"

#include <gtest/gtest.h>

TEST(ImageRecord, CreateRefusesEmptySidesAndZeroesTheSpareRow) {
  EXPECT_EQ(createImage(0, 10, 32), nullptr);
  EXPECT_EQ(createImage(10, -1, 32), nullptr);
  EXPECT_EQ(createImage(70000, 70000, 32), nullptr);  // block past 32 bits
  Image* img = createImage(1, 1, 32);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->count, 1);
  EXPECT_EQ(img->pixels[1], 0u);
  EXPECT_EQ(img->left | img->top | int(img->mode), 0);
  EXPECT_EQ(img->name[0], 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(img->pixels) % 16, 0u);
  freeImage(&img);
  EXPECT_EQ(img, nullptr);
  freeImage(&img);
}
