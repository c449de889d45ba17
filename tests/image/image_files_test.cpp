/*
 * Saves one picture in each file format and loads it back, feeds the loader data it must refuse,
 * and checks how the extension in an image's name is rewritten. saveImage is told the format by
 * number, while loadImage gets only the bytes and has to recognise the format from them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "console_capture.h"
#include "image/image_files.h"
#include "image_test_util.h"
#include "support/temp_dir.h"

namespace {

using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

TEST(ImageFiles, SaveByFormatAndLoadByMagic) {
  ensureImageTables();
  TempDir dir;
  ImagePtr img(makePatternImage(9, 7, 32));
  struct Case {
    int format;
    const char* file;
    std::string magic;
  } cases[] = {{IMAGE_FILE_BMP, "a.bmp", "BM"},
               {IMAGE_FILE_PNG, "a.png", "\x89PNG"},
               {IMAGE_FILE_JPEG, "a.jpg", "\xFF\xD8"},
               {IMAGE_FILE_TLG, "a.tlg", "TLG6.0"}};  // b = 9: TLG6
  for (const Case& c : cases) {
    ASSERT_EQ(saveImage(dir.file(c.file).c_str(), img.get(), c.format, 0, 9, 0), 1) << c.file;
    std::string bytes = TempDir::read(dir.file(c.file));
    // rfind with start 0 can match only at the front, so this is a starts-with test.
    EXPECT_EQ(bytes.rfind(c.magic, 0), 0u) << c.file;
    ImagePtr back(loadImage(bytes.data(), int(bytes.size())));
    ASSERT_TRUE(back) << c.file;
    EXPECT_EQ(back->width, 9);
    EXPECT_EQ(back->bpp, 32);
    // The lossless formats give the same pixels; JPEG keeps its alpha plane exact.
    for (int i = 0; i < img->count; ++i) {
      if (c.format == IMAGE_FILE_JPEG)
        ASSERT_EQ(back->pixels[i] >> 24, img->pixels[i] >> 24) << c.file << i;
      else
        ASSERT_EQ(back->pixels[i], img->pixels[i]) << c.file << i;
    }
  }
  // An unknown format number must fail without leaving a file behind.
  for (int format : {-1, 4}) {
    std::string path = dir.file("f" + std::to_string(format));
    EXPECT_EQ(saveImage(path.c_str(), img.get(), format, 0, 0, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST(ImageFiles, UnknownDataGivesNull) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"gif", "GIF89a\x01\0\x01\0\0\0\0"}, {"one byte", "B"}, {"empty", ""}, {"bmp magic only", "BM"},
               {"jpeg magic only", "\xFF\xD8"},
               {"TL without a TLG stream", std::string("TLGX.0\0raw\x1A") + std::string(60, '\0')}};
  // The bare two-byte magics matter here: recognising a format isn't enough when no header
  // follows.
  for (const Case& c : cases) EXPECT_EQ(loadImage(c.bytes.data(), int(c.bytes.size())), nullptr) << c.what;
  EXPECT_EQ(loadImage(nullptr, 100), nullptr);
}

TEST(ImageFiles, NameExtensionRewrite) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {{"face.bmp", "face.png"}, {"a.b", "a.b"}, {"", ""}, {"abc", "abc"}, {".tlg", ".png"}, {"x.jpeg", "x.jpeg"}};
  for (const Case& c : cases) {
    ImagePtr img(createImage(1, 1, 24));
    std::strcpy(img->name, c.before);
    // Only a dot fourth from the end counts. ".tlg" therefore changes, while "x.jpeg", with its
    // dot fifth from the end, and names shorter than four characters stay as they are.
    replaceNameExtension(img.get(), "png");
    EXPECT_STREQ(img->name, c.after) << c.before;
  }
}

TEST(ImageFiles, NullImageLines) {
  testing::internal::CaptureStdout();
  for (int format : {0, 1, 2}) EXPECT_EQ(saveImage("p", nullptr, format, 0, 0, 0), 0);
  // Formats 0, 1 and 2 each write one line naming the path, in the order of the calls.
  EXPECT_EQ(capturedConsole(),
            "BMP: \"p\" 画像データが空です\nPNG: \"p\" 画像データが空です\nJPEG: \"p\" 画像データが空です\n");
}

}  // namespace
