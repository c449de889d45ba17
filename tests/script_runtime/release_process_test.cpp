// The engine program run as a process on games packed at test time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/archive_writer.h"
#include "core/encoding.h"
#include "image/image.h"
#include "platform/os/text_encoding.h"
#include "savedata/data_container.h"
#include "script_runner.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "tools/moviemaker/movie_writer.h"

extern char** environ;

namespace {

// A game folder with the engine linked into it (the program folder is the folder it was started from).
ProcessResult playGame(const TempDir& game, const ScriptFiles& scripts) {
  packScripts(game, scripts);
  std::filesystem::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game.path() / "Release");
  ProcessResult r = runProcess((game.path() / "Release").string(), {});
  // The console speaks UTF-8; compare in the engine's Shift-JIS.
  r.output = platform::utf8ToSjis(r.output).value_or("(not Shift-JIS)");
  r.errors = platform::utf8ToSjis(r.errors).value_or("(not Shift-JIS)");
  return r;
}

// This process's environment for a run without a display, whatever the tests were started with:
// offscreen video, boxes printed on standard error.
std::vector<std::string> headlessEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name != "ENGINE_HEADLESS" && name != "SDL_VIDEODRIVER" && name != "SDL_AUDIODRIVER") env.push_back(entry);
  }
  env.insert(env.end(), {"ENGINE_HEADLESS=1", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
  return env;
}

// As playGame, headless by its own environment.
ProcessResult playHeadless(const TempDir& game, const ScriptFiles& scripts) {
  packScripts(game, scripts);
  std::filesystem::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game.path() / "Release");
  const std::vector<std::string> env = headlessEnvironment();
  ProcessResult r = runProcess((game.path() / "Release").string(), {}, 60000, &env);
  r.output = platform::utf8ToSjis(r.output).value_or("(not Shift-JIS)");
  r.errors = platform::utf8ToSjis(r.errors).value_or("(not Shift-JIS)");
  return r;
}

// The times a text occurs in another.
size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace

TEST(ReleaseProgram, PlaysAPackedGame) {
  TempDir game;
  // 「こんにちは」 as a message after a speaker tag, a loop, a defsub, a jump into another script.
  ProcessResult r = playGame(game, {
      {"script/0.txt",
       "defsub twice\nfor %0, 1, 3 : print %0 : next\ntwice 21\nprint ' ', %1\n"
       "\x81\x79\x89\xD4\x81\x7A\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD\n\ngoto *other\n"
       "*twice\ngetParam %2\ncal %1 = %2 * 2\nreturn\n"},
      {"script/other.txt", "*other\nprint 'done'\nend\nprint 'never'\n"},
  });
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  // The message after the speaker tag goes to the message window; only print reaches the console.
  EXPECT_EQ(r.output, "123 42done");
}

TEST(ReleaseProgram, MissingStartScriptIsReported) {
  TempDir game;
  ProcessResult r = playGame(game, {{"script/5.txt", "print 1\n"}});
  EXPECT_EQ(r.exitCode, 1) << "a failed start-up is no success";
  EXPECT_NE(r.errors.find("開始スクリプトが読み込めませんでした"), std::string::npos) << r.errors;
  EXPECT_EQ(r.output, "");
}

TEST(ReleaseProgram, UnknownWordIsReportedAndTheRunGoesOn) {
  TempDir game;
  ProcessResult r = playGame(game, {{"script/0.txt", "foo 1\nprint 'after'\n"}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.errors.find("未対応の命令です"), std::string::npos) << r.errors;
  EXPECT_EQ(r.output, "after");
  // The report is also appended to the log in the program folder.
  EXPECT_NE(TempDir::read(game.file("Information.txt")).find("未対応の命令です"), std::string::npos);
}

// A setting changed and saved by one run of the engine is read by the next run.
TEST(ReleaseProgram, SavedSettingIsReadByTheNextRun) {
  TempDir game;
  game.write("save.dat", "");  // save data in the program folder: no first-run question
  ProcessResult first = playGame(game, {{"script/0.txt",
      "loadSetting 'maker', 'game'\nsetEffectSkip 3\nint s_plays = 4\nsaveSetting\nprint 'saved'\n"}});
  EXPECT_EQ(first.exitCode, 0) << first.errors;
  EXPECT_EQ(first.output, "saved");
  EXPECT_TRUE(std::filesystem::exists(game.path() / "save" / "setting.dat"));

  std::filesystem::remove(game.path() / "Release");
  ProcessResult second = playGame(game, {{"script/0.txt",
      "getEffectSkip %0\nloadSetting 'maker', 'game'\ngetEffectSkip %1\nprint %0, ' ', %1, ' ', %s_plays\n"}});
  EXPECT_EQ(second.exitCode, 0) << second.errors;
  EXPECT_EQ(second.output, "0 3 4");
}

// Speeds the game's own setters store outside the settings tool's sliders are kept for the next
// run; a settings file with a hostile Resolution still lets the game start.
TEST(ReleaseProgram, SettingsAGameSetsAreKeptAtTheNextStart) {
  TempDir game;
  game.write("save.dat", "");
  ProcessResult first = playGame(game, {{"script/0.txt",
      "loadSetting 'M', 'g'\nscreen 640, 480, 0, 2\nsetMessSpeed -1, 150\nsetAutoWait -1, 3000\nsaveSetting\n"
      "print 'saved'\n"}});
  ASSERT_EQ(first.exitCode, 0) << first.errors;
  EXPECT_EQ(first.output, "saved");
  const std::string reading = "loadSetting 'M', 'g'\nscreen 640, 480, 0, 2\ngetMessSpeed %0\ngetAutoWait %1\n"
                              "print %0, ' ', %1\n";
  std::filesystem::remove(game.path() / "Release");
  ProcessResult second = playGame(game, {{"script/0.txt", reading}});
  EXPECT_EQ(second.exitCode, 0) << second.errors;
  EXPECT_EQ(second.output, "150 3000");

  for (const char* resolution : {"99999", "-1", "2147483647"}) {
    ASSERT_EQ(saveDataZlib(game.file("save/setting.dat").c_str(), 1,
                           std::string("Resolution = ") + resolution + "\r\nResolutionWindow = 1\r\nTextSpeed = 150\r\n"),
              0);
    std::filesystem::remove(game.path() / "Release");
    ProcessResult hostile = playGame(game, {{"script/0.txt", reading}});
    EXPECT_EQ(hostile.exitCode, 0) << resolution << "\n" << hostile.errors;
    EXPECT_EQ(hostile.output, "150 500") << resolution;
  }
}

// "g_" strings holding apostrophes, double quotes, commas, backslashes and a Shift-JIS character
// whose second byte is a backslash come back whole from a slot in the next run, with the
// variables saved after them.
TEST(ReleaseProgram, SavedStringsWithQuotesComeBackInTheNextRun) {
  TempDir game;
  game.write("save.dat", "");
  ProcessResult first = playGame(game, {{"script/0.txt",
      "loadSetting 'M', 'g'\nstring g_s = \"it's, ok\"\nstring g_t = 'plain, with comma'\nstring g_u = 'x'\n"
      "string g_q = 'say \"hi\", then'\nstring g_b = 'C:\\dir\\'\nstring g_j = '\x95\x5C'\nint g_n = 7\n"
      "makeSave\nsaveSave 1, 1\nprint 'saved'\n"}});
  ASSERT_EQ(first.exitCode, 0) << first.errors;
  ASSERT_EQ(first.output, "saved");
  std::filesystem::remove(game.path() / "Release");
  ProcessResult second = playGame(game, {{"script/0.txt",
      "loadSetting 'M', 'g'\nloadSave 1, 1\nprint 'unrestored'\nend\n"
      "*load_lb\nprint $g_s, '|', $g_t, '|', $g_u, '|', $g_q, '|', $g_b, '|', $g_j, '|', %g_n\nend\n"}});
  EXPECT_EQ(second.exitCode, 0) << second.errors;
  EXPECT_EQ(second.errors.find("[Error]"), std::string::npos) << second.errors;
  EXPECT_EQ(second.output, "it's, ok|plain, with comma|x|say \"hi\", then|C:\\dir\\|\x95\x5C|7");
}

// Settings that cannot be written at the end of the run (here a folder stands where the file goes,
// as good as a read-only game folder to a run as root) are reported, and the run, which ends on no
// quit message, exits 1.
TEST(ReleaseProgram, SettingsThatCannotBeKeptFailTheRun) {
  TempDir game;
  game.write("save.dat", "");
  std::filesystem::create_directories(game.path() / "save" / "setting.dat");
  ProcessResult r = playGame(game, {{"script/0.txt", "loadSetting 'M', 'g'\nsetWindowAlpha 42\nprint 'ran'\n"}});
  EXPECT_EQ(r.output, "ran");
  EXPECT_NE(r.errors.find(game.file("save/setting.dat") + " の保存に失敗しました"), std::string::npos) << r.errors;
  EXPECT_EQ(r.exitCode, 1);
}

// The demo's sound scene in the engine program: the sounds the build made play through the Vorbis
// plug-in into the mix (recorded by SDL's disk driver), and the music's delayed fade-out leaves it
// silent before the scene returns.
TEST(ReleaseProgram, DemoSoundScenePlaysIntoTheMix) {
  TempDir game;
  const std::string demo = std::string(ENGINE_SOURCE_DIR) + "/tools/demo/game/script/";
  const std::string scene = TempDir::read(demo + "scene_sound.txt");
  // The demo's own words the scene uses, and the words of its screens (its bell's button).
  const std::string words = TempDir::read(demo + "words.txt"), screens = TempDir::read(demo + "1.txt");
  ASSERT_FALSE(scene.empty());
  ASSERT_FALSE(words.empty());
  ASSERT_FALSE(screens.empty());
  const std::filesystem::path bin(ENGINE_BIN_DIR);
  for (const char* f : {"bgm.ogg", "chime.wav", "voice.ogg"})
    game.write(std::string("sound/") + f, TempDir::read((bin / "sound" / f).string()));
  game.write("arc0.dat", TempDir::read((bin / "arc0.dat").string()));  // its pictures
  std::filesystem::create_directory_symlink(bin / "plugin", game.path() / "plugin");
  const std::string capture = game.file("mix.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
  // As the demo starts: the screen, its words, then the sound system (made once, at start-up); the
  // scene goes on to the story's next scene, here the end.
  ProcessResult r = playGame(game, {{"script/0.txt", "screen 1280, 720, 1280, 2\ngosub *demo_words\ngosub *layout\nsd_create\n"
                                                     "goto *scene_sound\n*story_next\nprint 'end'\nend\n"},
                                    {"script/scene_sound.txt", platform::utf8ToSjis(scene).value_or("")},
                                    {"script/words.txt", platform::utf8ToSjis(words).value_or("")},
                                    {"script/1.txt", platform::utf8ToSjis(screens).value_or("")}});
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("SDL_DISKAUDIOFILE");
  ASSERT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.errors.find("[Error]"), std::string::npos) << r.errors;
  EXPECT_NE(r.output.find("音:。end"), std::string::npos) << r.output;

  const std::string raw = TempDir::read(capture);
  std::vector<int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  auto rms = [&](double from, double to) {
    const size_t a = std::min(samples.size(), size_t(from * 44100) * 2), b = std::min(samples.size(), size_t(to * 44100) * 2);
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += double(samples[i]) * samples[i];
    return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
  };
  const double seconds = double(samples.size()) / 2 / 44100;
  // The recording begins when the device opens; the music a moment later, how much later depends on
  // the machine (the plug-in is loaded and the first packets decoded first).
  size_t onset = 0;
  while (onset < samples.size() && std::abs(int(samples[onset])) < 64) ++onset;
  const double start = double(onset / 2) / 44100;
  ASSERT_GT(seconds - start, 6.0) << "music from " << start << " s of " << seconds << " s";
  EXPECT_GT(rms(start + 0.5, start + 1.0), 300.0) << "the music fades in";
  EXPECT_GT(rms(start + 1.5, start + 4.0), 300.0) << "the effect and the voice";
  EXPECT_LT(rms(seconds - 0.5, seconds), 1.0) << "the music has faded out";
}

// The exit code tells a failed start from a run that ended: a damaged script container or a
// display set-up that fails exits 1, an ended run 0.
TEST(ReleaseProgram, ExitCodeTellsAFailedStart) {
  struct Case {
    const char* name;
    std::string script;
    bool damage;
    int exitCode;
    const char* report;
  } cases[] = {
      {"ended run", "print 'ran'\nend\n", false, 0, nullptr},
      {"last line reached", "print 'ran'\n", false, 0, nullptr},
      {"damaged container", "print 'never'\n", true, 1, "スクリプトの読み込みに失敗しました"},
      {"failed screen", "screen -5, 10\nprint 'never'\n", false, 1, "screen のサイズが不正です"},
  };
  for (const Case& c : cases) {
    TempDir game;
    packScripts(game, {{"script/0.txt", c.script}});
    if (c.damage) {
      std::string bytes = TempDir::read(game.file("script.dat"));
      for (size_t i = bytes.size() - 8; i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ 0x5A);
      game.write("script.dat", bytes);
    }
    std::filesystem::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game.path() / "Release");
    ProcessResult r = runProcess((game.path() / "Release").string(), {});
    const std::string errors = platform::utf8ToSjis(r.errors).value_or("(not Shift-JIS)");
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << errors;
    EXPECT_EQ(r.output.find("never"), std::string::npos) << c.name;
    if (c.report) {
      EXPECT_NE(errors.find(c.report), std::string::npos) << c.name << "\n" << errors;
    }
  }
}

// Without the system's CP932 converter every Japanese text would come out blank: the engine stops
// at once and says why.
TEST(ReleaseProgram, ProgramsStopWhenTheSystemHasNoCp932Converter) {
  TempDir game;
  struct Scoped {
    std::string name, old;
    bool had;
    Scoped(const char* n, const std::string& value) : name(n), had(std::getenv(n) != nullptr) {
      if (had) old = std::getenv(n);
      setenv(n, value.c_str(), 1);
    }
    ~Scoped() { had ? setenv(name.c_str(), old.c_str(), 1) : unsetenv(name.c_str()); }
  };
  const char* asan = std::getenv("ASAN_OPTIONS");
  // A preloaded library comes before the sanitizer's runtime in a sanitizer build.
  Scoped asanOptions("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
  Scoped preload("LD_PRELOAD", std::string(ENGINE_TEST_PLUGIN_DIR) + "/no_cp932.so");
  ProcessResult r = playGame(game, {{"script/0.txt", "print 'never'\n"}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.output, "");
  EXPECT_NE(r.errors.find(kSjisTablesMissingText), std::string::npos) << r.errors;
  // The settings tool and the launcher stop the same way.
  for (const char* program : {"Setting", "Launcher"}) {
    ProcessResult other = runProcess(std::string(ENGINE_BIN_DIR) + "/" + program, {});
    EXPECT_EQ(other.exitCode, 1) << program;
    EXPECT_NE(other.errors.find(kSjisTablesMissingText), std::string::npos) << program << other.errors;
  }
}

// A movie streamed from the disk (type 2) that is only in an archive fails on the decoding thread
// after the script has moved on; the report names the sp_ani line that started it, not the line
// reached when the report is passed on.
TEST(ReleaseProgram, AMovieThatCannotBeStreamedIsReportedAtItsSpAniLine) {
  TempDir game;
  Image* frame = moviewriter::solidImage(16, 16, 0x3060C0);
  const std::string jpeg = moviewriter::encodeJpeg(frame);
  freeImage(&frame);
  const std::vector<moviewriter::Chunk> chunks(2, moviewriter::frameChunk(jpeg));
  const std::string movie = moviewriter::ownContainer({"MJPG", 200, 2, 16, 16}, "", moviewriter::chunkBytes(chunks));
  {
    std::FILE* f = std::fopen(game.file("arc0.dat").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string error;
    ASSERT_TRUE(writeArchive(f, {{"movie/spinner.mjpg", movie}}, &error)) << error;
    std::fclose(f);
  }
  ProcessResult r = playHeadless(game, {{"script/0.txt",
      "screen 640, 480, 640, 2\nprint 'a'\nprint 'b'\nsp_ani 60, 'movie/spinner.mjpg', 0, 1, 2, 0, 0\n"
      "print 'c'\ngoto *later\n*later\nprint 'd'\n"}});
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.output, "abcd");
  EXPECT_EQ(r.errors,
            "[Error] bufferThread2\nmovie/spinner.mjpg No such file or directory\r\nscript/0.txt[4] sp_ani\n");
}

// A report raised in every pass of a loop is printed once, with the count lines the log writes
// (at 10, 100 and 1000 repeats, and the total at the end), not two thousand times.
TEST(ReleaseProgram, AReportRepeatedInALoopIsPrintedOnceWithItsCount) {
  TempDir game;
  ProcessResult r = playHeadless(game, {{"script/0.txt", "for %0, 1, 2000\ncal %nothere += 1\nnext\nprint 'done'\n"}});
  EXPECT_EQ(r.exitCode, 0) << r.errors.substr(0, 2000);
  EXPECT_EQ(r.output, "done");
  EXPECT_LT(r.errors.size(), 20000u);
  const std::string report = "script/0.txt[2] %nothere += 1 ※%nothere 変数が宣言されていません";
  std::string counts;
  for (int n : {10, 100, 1000, 1999}) counts += "(上の報告はこのあと計 " + std::to_string(n) + " 回繰り返されました)\n";
  EXPECT_EQ(r.errors, "[Error] " + report + "\n" + counts);
  EXPECT_EQ(occurrences(r.errors, report), 1u);
  // The log counts them the same way.
  EXPECT_EQ(TempDir::read(game.file("Information.txt")), report + "\n" + counts);
}
