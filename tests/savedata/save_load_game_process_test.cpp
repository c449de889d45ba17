// A small game run by the engine program, headless, that saves once and loads the save twice: after
// each load a cell sprite shows the same cell code, a cut sprite the same size, music looping between
// its loop points is inside them 2.5 s on, and a sound that was waiting out its delay has not
// started 0.8 s on (and starts when its delay is over).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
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

// The demo's way of asking where a load goes on: the line two below makeSave runs after each load.
const char* const kGame = R"(loadSetting 'M', 'g'
screen 640, 480, 640, 2
int loads, cell, w, h, at, waited, named
string waiting
sd_create
sp 20, 'ui/sheet.png', 0, 0x30
sp_l 20, 2
sp_cut 21, 'ui/sheet.png', 0, 0, 10, 20, 120, 200
sd 1, 'bgm/music.wav', 0, 0, 80, 0, 0, 0
sd_loopTime 1, 0, 500, 1500
sd 3, 'se/chime.wav', 0, 3000, 90, 0, 1, 0
draw
makeSave
saveSave 1, 1
gosub *report
if (%loads == 2) end
cal %loads = %loads + 1
loadSave 1, 1
end
*report
sp_gcl 20, %cell
sp_gsz 21, %w, %h
print '<load ', $(%loads), ': cell ', $(%cell), ', cut ', $(%w), 'x', $(%h)
sleep 800
draw
sd_getFile 3, $waiting
print ', waiting [', $waiting, ']'
if (%loads == 0) goto *reported
sleep 1700
draw
sd_nowTime 1, %at
print ', music at ', $(%at)
cal %waited = 0
*wait_start
draw
sd_getFile 3, $waiting
len %named, $waiting
if (%named > 0) goto *started
cal %waited = %waited + 1
if (%waited > 100) goto *started
sleep 50
goto *wait_start
*started
print ', then [', $waiting, ']'
*reported
print '>'
return
)";

void writePicture(const std::string& path, int w, int h) {
  Image* image = createImage(w, h, 32);
  ASSERT_NE(image, nullptr);
  for (int i = 0; i < w * h; ++i) image->pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
  std::memset(image->name, 0, sizeof image->name);
  fs::create_directories(fs::path(path).parent_path());
  const int ok = saveImage(path.c_str(), image, IMAGE_FILE_PNG, 32, 1, 0);
  freeImage(&image);
  ASSERT_EQ(ok, 1);
}

struct Report {
  std::string cell, cut, waiting, musicAt, then;
};

std::vector<Report> reportsOf(const std::string& output) {
  std::vector<Report> found;
  const std::regex one(R"(<load (\d+): cell (\d+), cut (\d+x\d+), waiting \[([^\]]*)\])"
                       R"((?:, music at (-?\d+), then \[([^\]]*)\])?>)");
  for (std::sregex_iterator it(output.begin(), output.end(), one), end; it != end; ++it)
    found.push_back({(*it)[2], (*it)[3], (*it)[4], (*it)[5], (*it)[6]});
  return found;
}

}  // namespace

TEST(SaveLoadGame, EachLoadGivesBackTheCellTheCutTheLoopAndTheDelay) {
  ScopedVariable video("SDL_VIDEODRIVER", "offscreen");
  ScopedVariable audio("SDL_AUDIODRIVER", "dummy");
  TempDir game;
  game.write("save.dat", "");
  writePicture(game.file("ui/sheet.png"), 240, 420);
  auto tone = [](int i, int c) { return int16_t((i * 13 + c) % 4000 - 2000); };
  game.write("bgm/music.wav", makeWave(2, 22050, 22050 * 6, tone));
  game.write("se/chime.wav", makeWave(2, 22050, 22050, tone));
  packScripts(game, {{"script/0.txt", kGame}});
  fs::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game.path() / "Release");
  fs::create_directory_symlink(std::string(ENGINE_BIN_DIR) + "/plugin", game.path() / "plugin");

  const ProcessResult r = runProcess(game.file("Release"), {}, 120000);
  ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
  EXPECT_EQ(r.errors, "");
  const std::vector<Report> loads = reportsOf(r.output);
  ASSERT_EQ(loads.size(), 3u) << r.output;
  EXPECT_EQ(loads[0].cell, "48");
  EXPECT_EQ(loads[0].cut, "120x200");
  for (size_t i = 1; i < loads.size(); ++i) {
    SCOPED_TRACE("load " + std::to_string(i));
    EXPECT_EQ(loads[i].cell, "48");
    EXPECT_EQ(loads[i].cut, "120x200");
    EXPECT_EQ(loads[i].waiting, "") << "the delayed sound started at the load";
    ASSERT_FALSE(loads[i].musicAt.empty()) << r.output;
    const int at = std::stoi(loads[i].musicAt);
    EXPECT_GE(at, 500) << "the music is not between its loop points";
    EXPECT_LE(at, 1500) << "the music is not between its loop points";
    EXPECT_EQ(loads[i].then, "se/chime.wav") << "the delayed sound never started";
  }
}
