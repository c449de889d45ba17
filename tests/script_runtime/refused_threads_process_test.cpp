// The engine program on a system that refuses new threads from a moment the game chooses (a
// preloaded library refuses them once a file exists; the game makes the file): a sound that cannot
// start its thread is reported at its line, an effect's lookahead goes on without its threads, and
// the game ends as it would have.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/image_files.h"
#include "image/png.h"
#include "platform/os/text_encoding.h"
#include "script_runner.h"
#include "support/process.h"
#include "support/scoped_variable.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

namespace {

// The line that makes the system refuse every later thread.
constexpr const char* kRefuse = "copyFile 'off.txt', 'threads.off', %9\n";

void writeGamePicture(const TempDir& game, const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(game.file(path)).parent_path());
  Image* picture = createImage(64, 48, 32);
  ASSERT_NE(picture, nullptr);
  for (int i = 0; i < picture->count; ++i) picture->pixels[i] = 0xFF2050A0u;
  std::memset(picture->name, 0, sizeof picture->name);
  ASSERT_EQ(saveImage(game.file(path).c_str(), picture, IMAGE_FILE_PNG, 32, 1, 0), 1);
  freeImage(&picture);
}

struct FrameImageDeleter {
  void operator()(Image* image) const { freeImage(&image); }
};

struct RefusedRun {
  ProcessResult result;  // output and errors in Shift-JIS
  int refused = 0;       // thread starts the system refused
  std::unique_ptr<Image, FrameImageDeleter> frame;  // the last frame shown, when one was
};

// With refusedFromTheStart the system refuses every thread from the program's start, and the GL
// driver is left as on a player's machine: nothing tells it how many threads of its own to take (the
// tests keep it to none elsewhere), and it keeps its shader cache (here in the game folder), whose
// writer thread is refused too.
RefusedRun playRefused(const TempDir& game, const ScriptFiles& scripts, bool refusedFromTheStart = false) {
  game.write("off.txt", "");
  std::optional<ScopedVariable> driverThreads, shaderCache, shaderCacheFolder;
  if (refusedFromTheStart) {
    game.write("threads.off", "");
    driverThreads.emplace("LP_NUM_THREADS", std::nullopt);
    shaderCache.emplace("MESA_SHADER_CACHE_DISABLE", std::nullopt);
    shaderCacheFolder.emplace("MESA_SHADER_CACHE_DIR", game.file("shader-cache"));
  }
  ScopedVariable frameDump("ENGINE_FRAME_DUMP", game.file("frame.png"));
  game.write("save.dat", "");  // save data in the program folder: no first-run question
  packScripts(game, scripts);
  std::filesystem::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game.path() / "Release");
  // The regular-expression plug-in makes the lookahead's paths.
  std::filesystem::create_directory_symlink(std::string(ENGINE_BIN_DIR) + "/plugin", game.path() / "plugin");
  const char* asan = std::getenv("ASAN_OPTIONS");
  // A preloaded library comes before the sanitizer's runtime in a sanitizer build.
  ScopedVariable asanOptions("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
  ScopedVariable preload("LD_PRELOAD", std::string(ENGINE_TEST_PLUGIN_DIR) + "/refused_threads.so");
  ScopedVariable marker("REFUSED_THREADS_MARKER", game.file("threads.off"));
  ScopedVariable log("REFUSED_THREADS_LOG", game.file("refused.log"));
  RefusedRun run;
  // A game that hangs is ended well before the suite's own time runs out.
  run.result = runProcess(game.file("Release"), {}, 60000);
  run.result.output = platform::utf8ToSjis(run.result.output).value_or("(not Shift-JIS)");
  run.result.errors = platform::utf8ToSjis(run.result.errors).value_or("(not Shift-JIS)");
  const std::string refusals = std::filesystem::exists(game.file("refused.log")) ? TempDir::read(game.file("refused.log")) : "";
  for (size_t at = refusals.find("refused"); at != std::string::npos; at = refusals.find("refused", at + 1)) ++run.refused;
  const std::string png = TempDir::read(game.file("frame.png"));
  if (!png.empty()) run.frame.reset(loadPngImage(png.data(), int(png.size())));
  return run;
}

}  // namespace

TEST(RefusedThreads, ASoundIsReportedAtItsLineAndTheGameGoesOnToItsEnd) {
  const std::string play = "sd 3, 'se.wav', 0, 0, 100, 0, 1, 0\nsd_status 3, %1\nprint 'sd=', %1, ' on'\nend\n";
  struct Case {
    const char* what;
    std::string script;
  } cases[] = {
      {"sound system made before", "sd_create\n" + std::string(kRefuse) + play},
      // Its device cannot start its own thread either: it runs silent on the clock.
      {"sound system made after", std::string(kRefuse) + "sd_create\n" + play},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir game;
    game.write("se.wav", makeWave(2, 44100, 4410, [](int i, int ch) { return int16_t(i + ch); }));
    const RefusedRun run = playRefused(game, {{"script/0.txt", c.script}});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.errors;
    EXPECT_EQ(run.result.output, "sd=2 on");
    EXPECT_NE(run.result.errors.find("se.wav スレッドを作成出来ませんでした"), std::string::npos) << run.result.errors;
    EXPECT_NE(run.result.errors.find("script/0.txt[3] sd"), std::string::npos) << run.result.errors;
    EXPECT_GE(run.refused, 1);
  }
}

TEST(RefusedThreads, AnEffectWithLookaheadGoesOnWithoutItsThreads) {
  TempDir game;
  writeGamePicture(game, "bg/a.png");
  writeGamePicture(game, "bg/b.png");
  // The lookahead reads the story's lines after the effect, up to the script's end. The pictures it
  // read ahead are shown after their files are gone: only the cache can give them.
  const RefusedRun run = playRefused(
      game, {{"script/0.txt", "screen 800, 600, 800, 2\ngoto *story\n"},
             {"script/story.txt", "*story\nregexp_create\nlookahead_set 'bg', 's/^(.*)$/bg\\/$1.png/', 0\n" +
                                      std::string(kRefuse) + "effect 1, 200, 0, '', 1, 1\n"
                                      "deleteFile 'bg/a.png', %8 : deleteFile 'bg/b.png', %8\n"
                                      "sp 10, 'bg/a.png', 0, 0 : sp 11, 'bg/b.png', 0, 0\n"
                                      "print 'after the effect'\nend\nbg a\nbg b\n"}});
  EXPECT_EQ(run.result.exitCode, 0) << run.result.errors;
  EXPECT_EQ(run.result.output, "after the effect");
  EXPECT_EQ(run.result.errors.find("[Error]"), std::string::npos) << "the pictures came from the cache: " << run.result.errors;
  EXPECT_FALSE(std::filesystem::exists(game.file("bg/a.png")));
  EXPECT_GE(run.refused, 1) << "the driver or the workers were refused";
}

// No thread at all, from the start: the signal watcher, the sound device's and its clock's threads,
// the start-up decodes, the font warm-up and the GL driver's rasteriser go without; the game draws
// and plays to its end all the same.
TEST(RefusedThreads, AGameThatNeverGetsAThreadPlaysToItsEnd) {
  TempDir game;
  writeGamePicture(game, "bg/a.png");
  game.write("se.wav", makeWave(2, 44100, 4410, [](int i, int ch) { return int16_t(i + ch); }));
  const RefusedRun run = playRefused(
      game, {{"script/0.txt", "screen 800, 600, 800, 2\nsp 10, 'bg/a.png', 0, 0\nsd_create\ngoto *story\n"},
             {"script/story.txt", "*story\nregexp_create\nlookahead_set 'bg', 's/^(.*)$/bg\\/$1.png/', 0\n"
                                  "sd 3, 'se.wav', 0, 0, 100, 0, 1, 0\neffect 1, 200, 0, '', 1, 1\n"
                                  "setCursorPos 40, 30, 1\nprint 'the end'\nend\nbg a\n"}},
      true);
  EXPECT_EQ(run.result.exitCode, 0) << run.result.errors;
  EXPECT_EQ(run.result.output, "the end");
  EXPECT_NE(run.result.errors.find("se.wav スレッドを作成出来ませんでした"), std::string::npos) << run.result.errors;
  EXPECT_GE(run.refused, 3);
  ASSERT_NE(run.frame, nullptr) << "no frame was shown";
  ASSERT_EQ(run.frame->width, 800);
  ASSERT_EQ(run.frame->height, 600);
  // The picture around the point it was put at, the black screen around it.
  EXPECT_EQ(run.frame->pixels[300 * 800 + 400] & 0xFFFFFFu, 0x2050A0u);
  EXPECT_EQ(run.frame->pixels[10 * 800 + 10] & 0xFFFFFFu, 0u);
}
