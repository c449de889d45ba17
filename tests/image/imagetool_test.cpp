/*
 * Runs the built imagetool as a separate process and judges it by its exit code and the files it
 * writes. Inputs are generated pictures saved through the library, and outputs are loaded back and
 * compared with pixel values worked out by hand. The verbs covered are convert, blend, gradient,
 * ramp and paint, of which the last three need no input picture. Exit code 0 is success, 1 a
 * failed operation and 2 a refused command line.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "image/image_files.h"
#include "image_test_util.h"
#include "support/temp_dir.h"

namespace {

using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

// The binary's path is quoted for the shell, and both output streams are dropped. Callers have to
// quote their own paths with q.
int runTool(const std::string& arguments) {
  std::string command = std::string("'") + ENGINE_BIN_DIR + "/imagetool' " + arguments + " >/dev/null 2>&1";
  int status = std::system(command.c_str());
  return status == -1 ? -1 : (status >> 8) & 0xFF;  // the exit code, as the shell reports it
}

// Returns an image the caller owns, or null when the bytes can't be loaded.
Image* readBack(const std::string& path) {
  std::string bytes = TempDir::read(path);
  return loadImage(bytes.data(), int(bytes.size()));
}

std::string q(const std::string& path) { return "'" + path + "'"; }

TEST(ImageTool, ConvertsBetweenFormats) {
  ensureImageTables();
  TempDir dir;
  ImagePtr img(makePatternImage(21, 11, 32));
  ASSERT_EQ(saveImage(dir.file("in.bmp").c_str(), img.get(), IMAGE_FILE_BMP, 32, 0, 0), 1);
  ASSERT_EQ(runTool("convert " + q(dir.file("in.bmp")) + " " + q(dir.file("out.png")) + " --interlace --level 3"), 0);
  ImagePtr png(readBack(dir.file("out.png")));
  ASSERT_TRUE(png);
  // The comparison covers all four bytes of a pixel, so the alpha has to survive both the BMP and
  // the interlaced PNG.
  EXPECT_EQ(0, std::memcmp(png->pixels, img->pixels, size_t(img->count) * 4));
  ASSERT_EQ(runTool("convert " + q(dir.file("out.png")) + " " + q(dir.file("out.jpg")) + " --quality 95"), 0);
  ImagePtr jpg(readBack(dir.file("out.jpg")));
  ASSERT_TRUE(jpg);
  EXPECT_EQ(jpg->bpp, 32);
  // JPEG may change the colours, so only the alpha is compared with the original.
  for (int i = 0; i < img->count; ++i) ASSERT_EQ(jpg->pixels[i] >> 24, img->pixels[i] >> 24);
  ASSERT_EQ(runTool("convert " + q(dir.file("out.jpg")) + " " + q(dir.file("grey.bmp")) + " --bits 8"), 0);
  std::string grey = TempDir::read(dir.file("grey.bmp"));
  // An 8-bit BMP has 54 bytes of headers and a palette of 256 * 4 = 1024. Its rows are padded to a
  // multiple of four, so 21 pixels take 24 bytes, and there are 11 rows.
  EXPECT_EQ(grey.size(), 54u + 1024 + 24 * 11);

  struct Case {
    const char* what;
    std::string arguments;
    int code;
  } failures[] = {
      {"missing input", "convert " + q(dir.file("none.png")) + " " + q(dir.file("x.png")), 1},
      {"unknown extension", "convert " + q(dir.file("in.bmp")) + " " + q(dir.file("x.gif")), 2},
      {"bad number", "convert " + q(dir.file("in.bmp")) + " " + q(dir.file("x.png")) + " --level nine", 2},
      {"unknown verb", "explode", 2},
      {"no verb", "", 2},
  };
  for (const Case& c : failures) EXPECT_EQ(runTool(c.arguments), c.code) << c.what;
}

TEST(ImageTool, GradientMakesAPictureFromNothing) {
  TempDir dir;
  ASSERT_EQ(runTool("gradient " + q(dir.file("g.png")) + " 8 5 0x000000 0xFF8040"), 0);
  ImagePtr g(readBack(dir.file("g.png")));
  ASSERT_TRUE(g);
  ASSERT_EQ(g->width, 8);
  ASSERT_EQ(g->height, 5);
  EXPECT_EQ(g->pixels[0], 0xFF000000u);
  // Row 2 of 0..4 is half way, and halves are cut off: 0xFF gives 0x7F, while 0x80 and 0x40 give
  // 0x40 and 0x20.
  EXPECT_EQ(g->pixels[2 * 8], 0xFF7F4020u);  // half way down
  EXPECT_EQ(g->pixels[4 * 8 + 7], 0xFFFF8040u);
  // Stripes: every third diagonal band of four pixels is lightened towards white.
  ASSERT_EQ(runTool("gradient " + q(dir.file("s.bmp")) + " 16 1 0x000000 0x000000 --stripes 3"), 0);
  ImagePtr s(readBack(dir.file("s.bmp")));
  ASSERT_TRUE(s);
  // Both colours are black, so anything lighter comes from the stripes. Bands are four pixels wide
  // and every third is light, so pixels 0 and 12 are light and pixel 4 is not.
  EXPECT_EQ(s->pixels[0] & 0xFFFFFF, 0x7F7F7Fu);
  EXPECT_EQ(s->pixels[4] & 0xFFFFFF, 0u);
  EXPECT_EQ(s->pixels[12] & 0xFFFFFF, 0x7F7F7Fu);
  // Each string starts with a space because it is appended straight to the quoted path. 0x1000000
  // is one more than a 24-bit colour can hold.
  for (const char* bad : {" 0 5 0 0", " 8 5 0x1000000 0", " 8 5 red 0", " 8 5 0 0 --stripes -1"})
    EXPECT_EQ(runTool("gradient " + q(dir.file("x.png")) + bad), 2) << bad;
  EXPECT_EQ(runTool("gradient " + q(dir.file("x.gif")) + " 8 5 0 0"), 2);
}

TEST(ImageTool, BlendsInAMode) {
  ensureImageTables();
  TempDir dir;
  ImagePtr base(makeFilledImage(4, 4, 32, 0xFF1E64C8u)), top(makeFilledImage(2, 2, 32, 0xFFFF8000u));
  ASSERT_EQ(saveImage(dir.file("base.png").c_str(), base.get(), IMAGE_FILE_PNG, 32, 9, 0), 1);
  ASSERT_EQ(saveImage(dir.file("top.png").c_str(), top.get(), IMAGE_FILE_PNG, 32, 9, 0), 1);
  ASSERT_EQ(runTool("blend " + q(dir.file("base.png")) + " " + q(dir.file("top.png")) + " 4 " + q(dir.file("m.png")) +
                    " --x 1 --y 2"),
            0);
  ImagePtr out(readBack(dir.file("m.png")));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->pixels[0], 0xFF1E64C8u);
  // The top picture's corner lands on (1, 2). Per channel, 0x1E * 0xFF / 255 stays 0x1E, 0x64 *
  // 0x80 / 255 gives 0x32, and blue times 0 is 0.
  EXPECT_EQ(out->pixels[2 * 4 + 1], 0xFF1E3200u);  // multiply
  ASSERT_EQ(runTool("blend " + q(dir.file("base.png")) + " " + q(dir.file("top.png")) + " 1 " + q(dir.file("g.png")) +
                    " --x -1 --y -1 --grow"),
            0);
  ImagePtr grown(readBack(dir.file("g.png")));
  ASSERT_TRUE(grown);
  // With --grow the canvas stretches to hold both pictures: columns -1..3 make 5, and pixel 0 is
  // then the top picture's corner.
  EXPECT_EQ(grown->width, 5);
  EXPECT_EQ(grown->pixels[0], 0xFFFF8000u);
  EXPECT_EQ(runTool("blend " + q(dir.file("base.png")) + " " + q(dir.file("top.png")) + " 22 " + q(dir.file("x.png"))), 1);
  // At x = 9 the top picture lies wholly beside the 4-wide base, which counts as a failed
  // operation, not a bad argument.
  EXPECT_EQ(runTool("blend " + q(dir.file("base.png")) + " " + q(dir.file("top.png")) + " 1 " + q(dir.file("x.png")) +
                    " --x 9"),
            1);
}

TEST(ImageTool, RampMakesRuleImagesAlongAShape) {
  TempDir dir;
  struct Case {
    const char* shape;
    int x, y;  // a pixel and its expected grey
    uint32_t grey;
  } cases[] = {{"h", 0, 3, 0}, {"h", 10, 0, 255}, {"h", 5, 2, 128}, {"v", 7, 0, 0}, {"v", 0, 4, 255},
               {"d", 0, 0, 0},  {"d", 10, 4, 255}, {"r", 5, 2, 0},   {"r", 0, 0, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    const std::string out = dir.file(std::string("g_") + c.shape + ".png");
    // With 11 columns the middle one, x = 5, is exactly half way: 127.5 rounds up to 128. Shape r
    // runs from 0 at the centre (5, 2) to 255 in the corner.
    ASSERT_EQ(runTool("ramp " + q(out) + " 11 5 --shape " + c.shape), 0);
    ImagePtr img(readBack(out));
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, 11);
    ASSERT_EQ(img->height, 5);
    EXPECT_EQ(img->pixels[c.y * 11 + c.x], 0xFF000000u | c.grey << 16 | c.grey << 8 | c.grey);
  }
  ASSERT_EQ(runTool("ramp " + q(dir.file("c.bmp")) + " 3 1 --from 0xFF0000FF --to 0xFFFF0000"), 0);
  ImagePtr colour(readBack(dir.file("c.bmp")));
  ASSERT_TRUE(colour);
  EXPECT_EQ(colour->pixels[0], 0xFF0000FFu);
  // Without --shape the colours run along x. Each channel is mixed on its own, so red and blue
  // both reach 127.5 and round to 0x80.
  EXPECT_EQ(colour->pixels[1], 0xFF800080u);
  EXPECT_EQ(colour->pixels[2], 0xFFFF0000u);
  for (const char* bad : {"ramp x.png 0 5", "ramp x.gif 4 4", "ramp x.png 4 4 --shape q", "ramp x.png 4 4 --from red",
                          "ramp x.png 4"})
    EXPECT_EQ(runTool(bad), 2) << bad;
}

}  // namespace

namespace {

TEST(ImageTool, PaintsShapesInTheOrderGiven) {
  ensureImageTables();
  TempDir dir;
  const std::string out = dir.file("shapes.png");
  // Options take effect from left to right, so a later shape covers an earlier one. The red
  // rectangle fills columns 2..7 and rows 2..5; the white one then takes columns 6..7 and rows
  // 3..4, which leaves (7, 5) red.
  ASSERT_EQ(runTool("paint " + q(out) +
                    " 20 10 --gradient 0xFF000000,0xFF0000FF --rect 2,2,6,4,0xFFFF0000 --ellipse 10,0,10,10,0x8000FF00"
                    " --rect 6,3,2,2,0xFFFFFFFF"),
            0);
  ImagePtr img(readBack(out));
  ASSERT_TRUE(img);
  ASSERT_EQ(img->width, 20);
  ASSERT_EQ(img->height, 10);
  auto at = [&](int x, int y) { return img->pixels[y * 20 + x]; };
  EXPECT_EQ(at(0, 0), 0xFF000000u);   // the gradient's top row
  EXPECT_EQ(at(0, 9), 0xFF0000FFu);   // and its bottom row
  EXPECT_EQ(at(2, 2), 0xFFFF0000u);   // the rectangle
  EXPECT_EQ(at(7, 4), 0xFFFFFFFFu);   // the later rectangle covers it
  EXPECT_EQ(at(7, 5), 0xFFFF0000u);
  // The ellipse replaces what is below it instead of blending, so its alpha 0x80 ends up in the
  // file.
  EXPECT_EQ(at(15, 5), 0x8000FF00u);  // the ellipse's centre, with its own alpha
  EXPECT_NE(at(10, 0), 0x8000FF00u);  // its box corner lies outside it

  ASSERT_EQ(runTool("paint " + q(dir.file("clear.png")) + " 3 2"), 0);
  ImagePtr clear(readBack(dir.file("clear.png")));
  ASSERT_TRUE(clear);
  for (int i = 0; i < clear->count; ++i) EXPECT_EQ(clear->pixels[i], 0u);  // transparent at first

  struct Case {
    const char* what;
    std::string arguments;
  } failures[] = {
      {"no size", "paint " + q(out)},
      {"zero width", "paint " + q(out) + " 0 5"},
      {"short rectangle", "paint " + q(out) + " 5 5 --rect 1,2,3"},
      {"unknown shape", "paint " + q(out) + " 5 5 --star 1,1,1,1,1"},
      {"unknown extension", "paint " + q(dir.file("x.gif")) + " 5 5"},
      {"polygon of two points", "paint " + q(out) + " 5 5 --poly 0xFF000000,0xFF000000,0,0,4,4"},
      {"polygon with half a point", "paint " + q(out) + " 5 5 --poly 0xFF000000,0xFF000000,0,0,4,4,1,2,3"},
      {"disc without its bottom colour", "paint " + q(out) + " 5 5 --disc 0,0,5,5,0xFF000000"},
      {"outline without a colour", "paint " + q(out) + " 5 5 --outline 2"},
  };
  // Malformed shapes are refused as bad arguments. A rectangle takes x, y, width, height and a
  // colour; a polygon takes two colours and then at least three complete x,y pairs; a disc takes
  // its box and two colours.
  for (const Case& c : failures) EXPECT_EQ(runTool(c.arguments), 2) << c.what;
}

// The blended shapes on a 20x20 picture: exact values where a pixel is wholly inside or outside,
// a mixed pixel where an edge crosses it.
TEST(ImageTool, PaintLaysSmoothShapesOverThePicture) {
  ensureImageTables();
  TempDir dir;
  const std::string out = dir.file("layers.png");
  // Works as a marker in Probe::want, since no exact colour expected below has the value 1.
  constexpr uint32_t kMixed = 1;  // neither of the colours beside the edge
  struct Probe {
    int x, y;
    uint32_t want;
    uint32_t inside = 0, outside = 0;  // for kMixed
  };
  // The disc's colour follows the row: at y = 10 of 0..19 blue is 255 * 10 / 19 = 134 (0x86) and
  // red 121 (0x79). The glow adds its own alpha on the empty picture, while shade tints only what
  // is already painted and leaves transparent pixels at 0. The outline grows outwards from the
  // square's edge at x = 5: column 4 is full black, column 3 half covered and column 2 untouched.
  struct Case {
    const char* what;
    std::string options;
    std::vector<Probe> probes;
  } cases[] = {
      {"disc: red at the top to blue at the bottom, over black",
       "--fill 0xFF000000 --disc 0,0,20,20,0xFFFF0000,0xFF0000FF",
       {{10, 10, 0xFF790086u}, {10, 0, 0xFFFF0000u}, {0, 0, 0xFF000000u}, {2, 3, kMixed, 0xFFD70028u, 0xFF000000u}}},
      {"polygon: a triangle over the top-left half",
       "--poly 0xFF00FF00,0xFF00FF00,0,0,20,0,0,20",
       {{2, 2, 0xFF00FF00u}, {18, 18, 0u}, {9, 10, kMixed, 0xFF00FF00u, 0u}}},
      {"glow: white fading out from the middle", "--glow 10,10,10,0xFFFFFFFF",
       {{10, 10, 0xDCFFFFFFu}, {0, 0, 0u}, {19, 19, 0u}}},
      {"shade: only the painted left half takes it",
       "--rect 0,0,10,20,0xFF000000 --shade 10,10,10,0xFFFFFFFF",
       {{9, 10, 0xFFDCDCDCu}, {10, 10, 0u}, {0, 0, 0xFF000000u}}},
      {"outline: two pixels of black around a red square, soft at its rim",
       "--rect 5,5,10,10,0xFFFF0000 --outline 2,0xFF000000",
       {{10, 10, 0xFFFF0000u}, {4, 10, 0xFF000000u}, {3, 10, 0x80000000u}, {2, 10, 0u}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(runTool("paint " + q(out) + " 20 20 " + c.options), 0);
    ImagePtr img(readBack(out));
    ASSERT_TRUE(img);
    for (const Probe& p : c.probes) {
      const uint32_t got = img->pixels[p.y * 20 + p.x];
      // An edge pixel's exact value is left open; it only has to differ from the full colour on
      // either side, which shows that the edge is smoothed.
      if (p.want == kMixed) {
        EXPECT_NE(got, p.inside) << p.x << "," << p.y;
        EXPECT_NE(got, p.outside) << p.x << "," << p.y;
      } else {
        EXPECT_EQ(got, p.want) << p.x << "," << p.y;
      }
    }
  }
}

}  // namespace
