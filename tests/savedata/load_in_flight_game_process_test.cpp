// Small games run by the engine program, headless, that save in the middle of something and come
// back by loadSave, by popSave -1 and by a load in a new run: a picture switch half-way ends on its
// new picture as without the load, a picture loaded grey stays grey after its effect was switched
// off, a log text's ruby keeps its font after ssp_set changed it, and music at a second volume of 30
// plays as loud after the load as before it (heard in the mix SDL's disk driver records).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/image_files.h"
#include "support/process.h"
#include "support/scoped_variable.h"
#include "support/script_games.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// How a run comes back to its save: not at all (the run as the player saw it), loadSave, popSave -1,
// or a second run of the game that loads the slot at its start.
enum Way { kNoLoad, kLoadSave, kStepBack, kNewRun };
const char* const kWayNames[] = {"without a load", "loadSave", "popSave -1", "a load in a new run"};

// The game: its scene, what changes after the save (before the way back; not again after a load in a
// new run), and what runs after it. The load goes on two lines below makeSave, as docs/saving.md says.
std::string gameScript(Way way, const std::string& scene, const std::string& change, const std::string& after) {
  return "loadSetting 'M', 'g'\n"
         "screen 640, 480, 640, 2\n"
         "int way = " + std::to_string(int(way)) + "\n"
         "int there, passes, exists, t0, now, wait, state\n"
         "string name\n"
         "sd_create\n"
         "existSave 1, 1, %there\n"
         "if (%way == 3 && %there) loadSave 1, 1\n" +
         scene +
         "makeSave\n"
         "saveSave 1, 1 : pushSave 0, ''\n"
         "cal %passes = %passes + 1\n"
         "if (%passes == 1 && %there == 0) gosub *change\n"
         "if (%way == 1 && %passes == 1) loadSave 1, 1\n"
         "if (%way == 2 && %passes == 1) popSave -1\n"
         "if (%way == 3 && %there == 0) end\n" +
         after +
         "end\n"
         "*change\n" + change + "return\n"
         "*frames ; frames for %wait ms\n"
         "timeGetTime %t0\n"
         "*frame\n"
         "draw\n"
         "sleep 16\n"
         "timeGetTime %now\n"
         "if (%now - %t0 < %wait) goto *frame\n"
         "return\n";
}

void writePicture(const std::string& path, int w, int h, uint32_t base) {
  Image* image = createImage(w, h, 32);
  ASSERT_NE(image, nullptr);
  for (int i = 0; i < w * h; ++i) image->pixels[i] = base + uint32_t(i % w / 4) + (uint32_t(i / w / 8) << 8);
  std::memset(image->name, 0, sizeof image->name);
  fs::create_directories(fs::path(path).parent_path());
  const int ok = saveImage(path.c_str(), image, IMAGE_FILE_PNG, 32, 1, 0);
  freeImage(&image);
  ASSERT_EQ(ok, 1);
}

// SDL's disk driver says on standard error that it records.
std::string withoutDiskDriverLines(const std::string& errors) {
  std::string kept, line;
  std::istringstream in(errors);
  while (std::getline(in, line))
    if (line.rfind("CRITICAL: ", 0) != 0) kept += line + "\n";
  return kept;
}

struct Played {
  ProcessResult result;
  std::vector<uint32_t> frame;  // the last frame shown, 640 x 480
  std::string mix;              // the recorded mix, when recorded
};

class LoadInFlightGame : public ::testing::Test {
 protected:
  // A fresh game folder for the way, with the pictures and the sound the games use.
  std::unique_ptr<TempDir> makeGame() {
    auto game = std::make_unique<TempDir>();
    game->write("save.dat", "");
    writePicture(game->file("chara/amber.png"), 240, 420, 0xFFC06020u);
    writePicture(game->file("chara/wick.png"), 240, 420, 0xFF2040A0u);
    auto square = [](int i, int) { return int16_t(i / 25 % 2 ? 6000 : -6000); };
    game->write("bgm/tone.wav", makeWave(2, 22050, 22050 * 8, square));
    fs::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game->path() / "Release");
    fs::create_directory_symlink(std::string(ENGINE_BIN_DIR) + "/plugin", game->path() / "plugin");
    return game;
  }
  static Played play(const TempDir& game, bool recordMix) {
    ScopedVariable video("SDL_VIDEODRIVER", "offscreen");
    ScopedVariable audio("SDL_AUDIODRIVER", recordMix ? "disk" : "dummy");
    ScopedVariable mix("SDL_DISKAUDIOFILE", game.file("mix.raw"));
    ScopedVariable dump("ENGINE_FRAME_DUMP", game.file("frame.png"));
    fs::remove(game.file("frame.png"));
    fs::remove(game.file("mix.raw"));
    Played run;
    run.result = runProcess(game.file("Release"), {}, 120000);
    const std::string png = TempDir::read(game.file("frame.png"));
    if (Image* image = loadImage(png.data(), int(png.size()))) {
      run.frame.assign(image->pixels, image->pixels + image->count);
      freeImage(&image);
    }
    if (recordMix) run.mix = TempDir::read(game.file("mix.raw"));
    return run;
  }
  // The game played the way it asks: the new run's second run is what it shows.
  Played playWay(Way way, const std::string& scene, const std::string& change, const std::string& after,
              bool recordMix = false, Played* firstRun = nullptr) {
    auto game = makeGame();
    packScripts(*game, {{"script/0.txt", gameScript(way, scene, change, after)}});
    Played run = play(*game, recordMix);
    if (way == kNewRun) {
      EXPECT_EQ(run.result.exitCode, 0) << run.result.errors;
      EXPECT_EQ(withoutDiskDriverLines(run.result.errors), "");
      if (firstRun) *firstRun = run;
      run = play(*game, recordMix);
    }
    return run;
  }
  static std::string frameDifferences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return "no frame, or frames of different sizes";
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      for (int shift : {0, 8, 16})
        if (std::abs(int(a[i] >> shift & 0xFF) - int(b[i] >> shift & 0xFF)) > 3) {
          ++count;
          break;
        }
    }
    return count == 0 ? "" : std::to_string(count) + " pixels differ";
  }
};

const char* const kSwitchScene =
    "sp 10, 'chara/amber.png', 0, 0\n"
    "sp_xy 10, 100, 30\n"
    "draw\n"
    "sp_st 10, 'chara/wick.png', 0, 240, 420, 1500, 0\n"
    "cal %wait = 400 : gosub *frames\n";
// Long past the fade's end: a new run's first frames after the load come late on a busy machine.
const char* const kSwitchAfter =
    "cal %wait = 4000 : gosub *frames\n"
    "sp_exist 10, %exists\n"
    "sp_gn 10, $name\n"
    "print '<', $(%exists), ' ', $name, '>'\n";

// A save taken half-way through an sp_st cross-fade: after each way back the fade ends on the new
// picture as it does without the load, and nothing is reported.
TEST_F(LoadInFlightGame, ASwitchHalfWayEndsOnItsNewPicture) {
  const Played plain = playWay(kNoLoad, kSwitchScene, "", kSwitchAfter);
  ASSERT_EQ(plain.result.exitCode, 0) << plain.result.errors;
  ASSERT_EQ(plain.result.output, "<2 chara/wick.png>");
  for (Way way : {kLoadSave, kStepBack, kNewRun}) {
    SCOPED_TRACE(kWayNames[way]);
    const Played run = playWay(way, kSwitchScene, "", kSwitchAfter);
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(run.result.errors, "");
    EXPECT_EQ(run.result.output, "<2 chara/wick.png>");
    EXPECT_EQ(frameDifferences(plain.frame, run.frame), "");
  }
}

// A picture loaded while sp_gray was on, the effect switched off after it: grey after each way back.
TEST_F(LoadInFlightGame, APictureLoadedGreyStaysGrey) {
  const char* const scene = "sp_gray 23, 1\nsp 23, 'chara/wick.png', 0, 0\nsp_gray 23, 0\ndraw\n";
  const Played plain = playWay(kNoLoad, scene, "", "draw\n");
  ASSERT_EQ(plain.result.exitCode, 0) << plain.result.errors;
  ASSERT_EQ(plain.frame.size(), 640u * 480u);
  const uint32_t grey = plain.frame[200 * 640 + 120];
  ASSERT_EQ(grey & 0xFF, grey >> 8 & 0xFF) << std::hex << grey;
  ASSERT_EQ(grey & 0xFF, grey >> 16 & 0xFF) << std::hex << grey;
  for (Way way : {kLoadSave, kStepBack, kNewRun}) {
    SCOPED_TRACE(kWayNames[way]);
    const Played run = playWay(way, scene, "", "draw\n");
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(run.result.errors, "");
    EXPECT_EQ(frameDifferences(plain.frame, run.frame), "");
  }
}

// A log text with ruby, then ssp_set with another size, style and colours: after each way back the
// text and its ruby look as they did.
TEST_F(LoadInFlightGame, ALogTextsRubyLooksTheSame) {
  const char* const scene =
      "setMessLog 10, 2, 24, 24, 0, 14\n"
      "ssp_set 'Sans', 24, 0, 0xFFFFFF, 0, 0\n"
      "logsp 13, '{窓/まど}を開けた。', 0, 2\n"
      "sp_xy 13, 320, 120\n"
      "draw\n";
  const char* const change = "ssp_set 'Sans', 40, 1, 0xFF2020, 0x2020FF, 0\n";
  const Played plain = playWay(kNoLoad, scene, change, "draw\n");
  ASSERT_EQ(plain.result.exitCode, 0) << plain.result.errors;
  for (Way way : {kLoadSave, kStepBack, kNewRun}) {
    SCOPED_TRACE(kWayNames[way]);
    const Played run = playWay(way, scene, change, "draw\n");
    EXPECT_EQ(run.result.exitCode, 0);
    EXPECT_EQ(run.result.errors, "");
    EXPECT_EQ(frameDifferences(plain.frame, run.frame), "");
  }
}

// The root mean square of the recorded mix (16-bit stereo at 44.1 kHz) from one second to another.
double levelOf(const std::vector<int16_t>& samples, double from, double to) {
  const size_t a = std::min(samples.size(), size_t(from * 44100) * 2);
  const size_t b = std::min(samples.size(), size_t(to * 44100) * 2);
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += double(samples[i]) * samples[i];
  return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
}

std::vector<int16_t> samplesOf(const std::string& raw) {
  std::vector<int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  return samples;
}

// The second at which the mix is first heard from `from` on, after at least `quiet` s of silence
// when quiet is given; negative when never.
double onsetAfter(const std::vector<int16_t>& samples, double from, double quiet = 0) {
  size_t silent = 0;
  for (size_t i = size_t(from * 44100) * 2; i < samples.size(); i += 2) {
    if (std::abs(int(samples[i])) < 64) {
      ++silent;
      continue;
    }
    if (double(silent) / 44100 >= quiet) return double(i / 2) / 44100;
    silent = 0;
  }
  return -1;
}

// Music at a second volume of 30 (sd_volume2 1, 30, 0), saved, stopped and set back to 100 by a
// later scene: after each way back, once its fade-in is over, it plays as loud as before the save.
// A sound paused at its first sample comes back paused.
TEST_F(LoadInFlightGame, MusicAtASecondVolumeComesBackAsLoud) {
  const char* const scene =
      "sd 1, 'bgm/tone.wav', 0, 0, 100, 0, 0, 0\n"
      "sd_volume2 1, 30, 0\n"
      "sd 3, 'bgm/tone.wav', 0, 0, 100, 0, 0, 0 : sd_pause 3, 1\n"
      "cal %wait = 1500 : gosub *frames\n";
  const char* const change =
      "sd_stop 1, 0, 0\n"
      "sd_volume2 1, 100, 0\n"
      "sd_stop 3, 0, 0\n"
      "cal %wait = 800 : gosub *frames\n";
  const char* const after =
      "cal %wait = 2500 : gosub *frames\n"
      "sd_status 3, %state\n"
      "print '<', $(%state), '>'\n";
  for (Way way : {kLoadSave, kStepBack, kNewRun}) {
    SCOPED_TRACE(kWayNames[way]);
    Played first;
    const Played run = playWay(way, scene, change, after, true, &first);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.errors;
    EXPECT_EQ(withoutDiskDriverLines(run.result.errors), "");
    EXPECT_EQ(run.result.output, "<1>") << "the paused sound plays";
    const std::vector<int16_t> saved = samplesOf(way == kNewRun ? first.mix : run.mix);
    const std::vector<int16_t> loaded = samplesOf(run.mix);
    const double start = onsetAfter(saved, 0);
    ASSERT_GE(start, 0) << "no music before the save";
    const double before = levelOf(saved, start + 0.3, start + 1.2);
    const double back = onsetAfter(loaded, way == kNewRun ? 0 : start + 0.1, way == kNewRun ? 0 : 0.5);
    ASSERT_GE(back, 0) << "no music after the load";
    // The load fades the music in over a second.
    const double after_ = levelOf(loaded, back + 1.2, back + 2.2);
    ASSERT_GT(before, 100.0);
    EXPECT_NEAR(after_ / before, 1.0, 0.2) << before << " before the save, " << after_ << " after the load";
  }
}

}  // namespace
