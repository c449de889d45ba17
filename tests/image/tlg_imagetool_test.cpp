// TLG pictures through loadImage/saveImage (format 3) and the image tool's PNG <-> TLG conversion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "image/image_files.h"
#include "support/temp_dir.h"
#include "tests/image/tlg_test_pictures.h"

namespace {

// Checks that a generated picture survives being written as TLG and read back, once by direct
// calls and once through the separate imagetool process. Both tests build their picture from a
// fixed seed in a fresh temporary folder, tell TLG5 from TLG6 by the first four bytes of the file,
// and compare pixels after readPicture. The tool runs through the shell with its output discarded,
// so the exit code is the one thing it hands back.
int runImageTool(const std::string& arguments) {
  std::string command = std::string("'") + ENGINE_BIN_DIR + "/imagetool' " + arguments + " >/dev/null 2>&1";
  int status = std::system(command.c_str());
  // The exit code sits in bits 8 to 15 of the status, so 256 becomes 1; -1 means system() itself
  // failed.
  return status == -1 ? -1 : (status >> 8) & 0xFF;
}

ImagePtr readPicture(const std::string& path) {
  std::string bytes = TempDir::read(path);
  return ImagePtr(loadImage(bytes.data(), int(bytes.size())));
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

TEST(TlgImageFiles, SaveImageFormat3AndLoadImage) {
  TempDir dir;
  ImagePtr source = makeTestPicture(13, 6, 21);
  for (int tlg6 : {0, 1}) {
    std::string path = dir.file(tlg6 ? "a6.tlg" : "a5.tlg");
    ASSERT_EQ(saveImage(path.c_str(), source.get(), IMAGE_FILE_TLG, 32, tlg6, 0), 1);
    EXPECT_EQ(TempDir::read(path).substr(0, 4), tlg6 ? "TLG6" : "TLG5");
    ImagePtr back = readPicture(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::memcmp(back->pixels, source->pixels, 13 * 6 * 4), 0);
  }
}

TEST(TlgImageFiles, ImageToolConvertsPngToTlgAndBack) {
  TempDir dir;
  ImagePtr source = makeTestPicture(37, 21, 22);
  const std::string png = dir.file("in.png");
  ASSERT_EQ(saveImage(png.c_str(), source.get(), IMAGE_FILE_PNG, 32, 9, 0), 1);
  struct Case {
    const char* flags;
    const char* magic;
  };
  for (const Case& c : {Case{"", "TLG5"}, Case{" --tlg6", "TLG6"}, Case{" --tlg6 --bits 24", "TLG6"}}) {
    const std::string tlg = dir.file("out.tlg"), png2 = dir.file("back.png");
    ASSERT_EQ(runImageTool("convert " + quoted(png) + " " + quoted(tlg) + c.flags), 0) << c.flags;
    EXPECT_EQ(TempDir::read(tlg).substr(0, 4), c.magic) << c.flags;
    ASSERT_EQ(runImageTool("convert " + quoted(tlg) + " " + quoted(png2)), 0) << c.flags;
    ImagePtr back = readPicture(png2);
    ASSERT_NE(back, nullptr);
    // Only the last case contains "24"; there alpha must come back as 255, so 0x12345678 is
    // expected as 0xFF345678.
    const int bits = std::strstr(c.flags, "24") ? 24 : 32;
    for (int i = 0; i < 37 * 21; ++i)
      ASSERT_EQ(back->pixels[i], expectedAfterSave(source->pixels[i], bits)) << c.flags << " pixel " << i;
  }
}

}  // namespace
