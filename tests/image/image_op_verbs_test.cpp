// imagetool's image-operation verbs give the same pictures as the library calls they stand for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "image/blur.h"
#include "image/colour_ops.h"
#include "image/composite.h"
#include "image/copy_ops.h"
#include "image/image_files.h"
#include "image/resize.h"
#include "image/rotate.h"
#include "image_test_util.h"
#include "support/temp_dir.h"

namespace {

using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

// Runs the tool through the shell with its output discarded, so a test sees only the exit code and
// the files written. The code sits in bits 8 to 15 of the wait status: exit 2 arrives as 0x0200
// and is returned as 2. A result of -1 means the command could not be started at all.
int runTool(const std::string& arguments) {
  std::string command = std::string("'") + ENGINE_BIN_DIR + "/imagetool' " + arguments + " >/dev/null 2>&1";
  int status = std::system(command.c_str());
  return status == -1 ? -1 : (status >> 8) & 0xFF;
}

// Loads a file from its bytes. The caller owns the image and must check for null, which is what
// loadImage gives for data it can't read.
Image* readBack(const std::string& path) {
  std::string bytes = TempDir::read(path);
  return loadImage(bytes.data(), int(bytes.size()));
}

// Single quotes keep spaces in a path from splitting the argument; the path itself must not
// contain a single quote.
std::string q(const std::string& path) { return "'" + path + "'"; }

TEST(ImageOpVerbs, MatchTheLibraryCalls) {
  ensureImageTables();
  TempDir dir;
  ImagePtr picture(makePatternImage(24, 16, 32));
  ImagePtr second(makePatternImage(24, 16, 32));
  // Every fifth pixel gets bit 6 of its red, green and blue flipped, with the alpha untouched. The
  // two pictures thus agree in some places and differ in others, which the two-picture verbs such
  // as difference need.
  for (int i = 0; i < second->count; i += 5) second->pixels[i] ^= 0x00404040;
  ASSERT_EQ(saveImage(dir.file("in.png").c_str(), picture.get(), IMAGE_FILE_PNG, 32, 1, 0), 1);
  ASSERT_EQ(saveImage(dir.file("two.png").c_str(), second.get(), IMAGE_FILE_PNG, 32, 1, 0), 1);
  const std::string in = q(dir.file("in.png")), two = q(dir.file("two.png")), out = q(dir.file("out.png"));
  Image* other = second.get();

  struct Case {
    std::string arguments;  // after the verb; {in} {out} stand first where the verb has them
    // Takes the address of the image pointer because clipping, turning or resizing may put another
    // image there; operations that keep the image are simply given *i.
    std::function<int(Image**)> same;
  };
  // Each command stands beside the library call it must equal, so an option left out shows the
  // verb's default. Plain trim matches sides 15 without symmetry, and rotate by 90 matches scale 1
  // and filter 1. The last three resizeImage2 arguments are kind, down and up: "--kind 0 --up 0"
  // goes with 0, 2, 0.
  const Case cases[] = {
      {"negaposi " + in + " " + out, [](Image** i) { return negaposiImage(*i); }},
      {"grey " + in + " " + out, [](Image** i) { return grayscalImage(*i); }},
      {"bc " + in + " " + out + " 20 -30", [](Image** i) { return bcImage(*i, 20, -30); }},
      {"gamma " + in + " " + out + " 50 0 -50", [](Image** i) { return colorImage(*i, 50, 0, -50); }},
      {"hsl " + in + " " + out + " 90 20 -10", [](Image** i) { return hslImage(*i, 90, 20, -10); }},
      {"replace " + in + " " + out + " 0 0xFF00FF00 --pick 1",
       [](Image** i) { return color2colorImage(*i, 0, 0xFF00FF00, 1); }},
      {"addcolour " + in + " " + out + " 16 32 48", [](Image** i) { return addColorImage(*i, 16, 32, 48); }},
      {"addcolour " + in + " " + out + " 200 100 50 --multiply",
       [](Image** i) { return multiplyColorImage(*i, 200, 100, 50); }},
      {"rulealpha " + in + " " + two + " " + out + " --x 2 --progress 300 --vague 40 --inverse",
       [&](Image** i) { return ruleAlphaImage(*i, other, 2, 0, 0, 300, 40); }},
      {"mask " + in + " " + two + " " + out + " --kind 5 --x -3 --y 1",
       [&](Image** i) { return maskToAlphaImage(i, other, 5, -3, 1); }},
      {"splitmask " + in + " " + out + " --kind 1 --x 1",
       [](Image** i) { return splitMaskImage(i, nullptr, 1, 1, 0); }},
      {"composite " + in + " " + two + " 2 " + out + " --x -4 --y 3 --grow",
       [&](Image** i) { return compositeImage(i, other, 2, -4, 3, 1); }},
      {"difference " + in + " " + two + " " + out + " --mode 2",
       [&](Image** i) { return differenceImage(i, other, 2, 0xFFFFFFFF); }},
      {"clip " + in + " " + out + " -2 3 10 20", [](Image** i) { return clippingImage2(i, -2, 3, 10, 20); }},
      {"trim " + in + " " + out + " --threshold 200", [](Image** i) { return trimmingImage2(i, 15, 0, 200); }},
      {"erase " + in + " " + out + " 3 3 5 5", [](Image** i) { return eraseImage(*i, 3, 3, 5, 5); }},
      {"flip " + in + " " + out + " h", [](Image** i) { return flipHorizontalImage2(i); }},
      {"flip " + in + " " + out + " v", [](Image** i) { return flipVerticalImage2(i); }},
      {"rotate " + in + " " + out + " 90", [](Image** i) { return rotateImage2(i, 90, 1, 1); }},
      {"rotate " + in + " " + out + " 30.5 --scale 0.5 --filter 0", [](Image** i) { return rotateImage2(i, 30.5, 0.5, 0); }},
      {"resize " + in + " " + out + " 10 7 --down 2", [](Image** i) { return resizeImage2(i, 10, 7, 1, 2, 1); }},
      {"resize " + in + " " + out + " 150 0 --kind 0 --up 0", [](Image** i) { return resizeImage2(i, 150, 0, 0, 2, 0); }},
      {"blur " + in + " " + out + " 2 1", [](Image** i) { return blurImage(*i, 2, 1); }},
      {"mosaic " + in + " " + out + " 5 3", [](Image** i) { return mosaicImage(*i, 5, 3); }},
      {"clean " + in + " " + out + " -2", [](Image** i) { return DurtyTransparency(*i, -2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // All cases write the same out.png, so a failed run has to stop the test here; otherwise the
    // picture of the case before would be compared.
    ASSERT_EQ(runTool(c.arguments + " --bits 32"), 0);
    ImagePtr got(readBack(dir.file("out.png")));
    ASSERT_TRUE(got);
    // The input is read afresh because the operation changes it. It stays a raw pointer until the
    // call is over: the call may replace the image, and a smart pointer taken earlier would then
    // hold the released one.
    Image* expected = readBack(dir.file("in.png"));
    ASSERT_EQ(c.same(&expected), 1);
    ImagePtr holder(expected);
    // The sides are compared before the pixels, since 24 x 16 and 16 x 24 have equally many.
    ASSERT_EQ(got->width, expected->width);
    ASSERT_EQ(got->height, expected->height);
    EXPECT_EQ(std::vector<uint32_t>(got->pixels, got->pixels + got->count),
              std::vector<uint32_t>(expected->pixels, expected->pixels + expected->count));
  }
}

TEST(ImageOpVerbs, DifferenceCarriesItsLayerFields) {
  ensureImageTables();
  TempDir dir;
  ImagePtr a(makePatternImage(8, 8, 32)), b(makePatternImage(8, 8, 32));
  // Index 9 is pixel (1, 1) of the 8-wide picture. Only its blue channel is flipped, so exactly
  // one pixel differs between the files.
  b->pixels[9] ^= 0xFF;
  ASSERT_EQ(saveImage(dir.file("a.png").c_str(), a.get(), IMAGE_FILE_PNG, 32, 1, 0), 1);
  ASSERT_EQ(saveImage(dir.file("b.png").c_str(), b.get(), IMAGE_FILE_PNG, 32, 1, 0), 1);
  ASSERT_EQ(runTool("difference " + q(dir.file("a.png")) + " " + q(dir.file("b.png")) + " " + q(dir.file("d.png")) +
                    " --mode 1 --base b.png --x 3 --y 4"),
            0);
  ImagePtr diff(readBack(dir.file("d.png")));
  ASSERT_TRUE(diff);
  // Name, position and mode are read from the saved PNG, so this covers both the options and their
  // storage in the file. The differing pixel keeps the first picture's value and an equal one
  // becomes 0.
  EXPECT_STREQ(diff->name, "b.png");
  EXPECT_EQ(diff->left, 3);
  EXPECT_EQ(diff->top, 4);
  EXPECT_EQ(diff->mode, 1u);
  EXPECT_EQ(diff->pixels[9], a->pixels[9]);
  EXPECT_EQ(diff->pixels[0], 0u);
}

TEST(ImageOpVerbs, RefusedArgumentsAndFailedOperations) {
  ensureImageTables();
  TempDir dir;
  ImagePtr img(makePatternImage(6, 6, 32));
  ASSERT_EQ(saveImage(dir.file("in.png").c_str(), img.get(), IMAGE_FILE_PNG, 32, 1, 0), 1);
  const std::string in = q(dir.file("in.png")), out = q(dir.file("out.png"));
  struct Case {
    std::string arguments;
    // 2 stands for a command line the tool refuses, such as a missing or non-numeric value or an
    // unknown output extension. 1 means that the arguments could be read but the work failed, as
    // with an absent input file or a composite kind of 3.
    int code;
  } cases[] = {
      {"blur " + in + " " + out + " 1", 2},
      {"blur " + in + " " + out + " one 1", 2},
      {"flip " + in + " " + out + " d", 2},
      {"resize " + in + " " + out + " 10 x", 2},
      {"rotate " + in + " " + out + " 30.5 --filter 4", 1},
      {"composite " + in + " " + in + " 3 " + out, 1},
      {"resize " + in + " " + out + " 0 0", 1},
      {"difference " + in + " " + in + " " + out, 1},  // the same picture: nothing differs
      {"negaposi " + q(dir.file("none.png")) + " " + out, 1},
      {"negaposi " + in + " " + q(dir.file("out.gif")), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(runTool(c.arguments), c.code) << c.arguments;
}

}  // namespace
