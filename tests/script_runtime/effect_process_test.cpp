// The effect command in the running engine program: after screen, a fade, a rule-image wipe read
// from the game's archive, a mosaic and named transitions run; the failures are reported and the
// run goes on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/archive_writer.h"
#include "image/image.h"
#include "image/image_files.h"
#include "platform/os/text_encoding.h"
#include "script_runner.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// arc0.dat with a horizontal rule image under rule/wipe.png.
void packRuleArchive(const TempDir& game) {
  Image* rule = createImage(128, 72, 32);
  ASSERT_NE(rule, nullptr);
  for (int i = 0; i < rule->count; ++i) {
    // The remainder is the pixel's column, so all rows are alike: column 0 is black, column 64 has
    // level 128 and column 127 ends at 254, still within a byte.
    const uint32_t g = static_cast<uint32_t>((i % 128) * 2);
    rule->pixels[i] = 0xFF000000u | g << 16 | g << 8 | g;
  }
  std::memset(rule->name, 0, sizeof rule->name);
  const std::string png = game.file("wipe.png");
  ASSERT_EQ(saveImage(png.c_str(), rule, IMAGE_FILE_PNG, 32, 9, 0), 1);
  freeImage(&rule);
  std::FILE* out = std::fopen(game.file("arc0.dat").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::string error;
  // EXPECT and not ASSERT, because a failed ASSERT would return here and leave the archive open.
  EXPECT_TRUE(writeArchive(out, {PackItem("rule/wipe.png", TempDir::read(png))}, &error)) << error;
  std::fclose(out);
  // From here on the picture exists only as an entry of arc0.dat, so a successful wipe proves a
  // read from the archive.
  std::filesystem::remove(png);
}

TEST(EffectProgram, EffectsRunBetweenScenesAndFailuresAreReported) {
  TempDir game;
  packRuleArchive(game);
  packScripts(game, {{"script/0.txt",
                      "screen 1280, 720, 1280, 2\n"
                      "effect 1, 100, 0, '', 1, 0\n"
                      "effect 3, 100, 0, 'rule\\wipe.png', 32, 1\n"
                      "effect 3, 100, 0, 'rule/none.png', 32, 0\n"
                      "effect 4, 100, 0, '', 16, 0\n"
                      "effect 2, 100, 0, 'SlideInLeft', 1, 0\n"
                      "effect 2, 100, 0, 'slideinleft', 1, 0\n"
                      "effect 9, 100, 0, '', 1, 0\n"
                      "existStretch 'FadeScrollUp', %0\n"
                      "existStretch 'fadescrollup', %1\n"
                      "print 'done ', %0, %1\n"
                      "end\n"}});
  std::filesystem::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game.path() / "Release");
  ProcessResult r = runProcess((game.path() / "Release").string(), {});
  // The program's messages are converted to Shift-JIS before the searches below. If that fails,
  // the substitute text matches none of the expected reports and the test fails.
  const std::string errors = platform::utf8ToSjis(r.errors).value_or("(not Shift-JIS)");
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  // %0 is 1 for FadeScrollUp and %1 is 0 for the lower-case spelling, so names are case-sensitive.
  // Printing at all shows that the failed effects did not stop the script.
  EXPECT_EQ(r.output, "done 10");
  EXPECT_NE(errors.find("slideinleft 存在しないエフェクトです"), std::string::npos) << r.errors;
  EXPECT_NE(errors.find("9 エフェクト番号が不正です"), std::string::npos) << r.errors;
  EXPECT_NE(errors.find("rule/none.png"), std::string::npos) << r.errors;
  // The script writes the path with a backslash while the archive entry has a forward slash, so
  // this also covers the match between the two.
  EXPECT_EQ(errors.find("wipe.png"), std::string::npos) << "the rule in the archive is found: " << r.errors;
}

}  // namespace
