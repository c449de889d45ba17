// A small game run by the engine program, headless, that saves once and loads the save twice: after
// each load a cell sprite shows the same cell code, a cut sprite the same size, music looping between
// its loop points is inside them after the load, and a sound that was waiting out its delay waits out
// the rest of it (the game's own clock tells the test when it started, so a busy machine changes
// nothing of what is checked).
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
// The delayed sound is asked for after the frame, right before the save, so the save finds it
// waiting out nearly all of its 5 s; the times printed are the game's clock from the save or the load.
const char* const kGame = R"(loadSetting 'M', 'g'
screen 640, 480, 640, 2
int loads, cell, w, h, at, named, asked, loading, now, since
string waiting
sd_create
sp 20, 'ui/sheet.png', 0, 0x30
sp_l 20, 2
sp_cut 21, 'ui/sheet.png', 0, 0, 10, 20, 120, 200
sd 1, 'bgm/music.wav', 0, 0, 80, 0, 0, 0
sd_loopTime 1, 0, 500, 1500
draw
timeGetTime %asked
sd 3, 'se/chime.wav', 0, 5000, 90, 0, 1, 0
makeSave
saveSave 1, 1
gosub *report
if (%loads == 2) end
cal %loads = %loads + 1
timeGetTime %loading
loadSave 1, 1
end
*report
timeGetTime %now
sp_gcl 20, %cell
sp_gsz 21, %w, %h
print '<load ', $(%loads), ': cell ', $(%cell), ', cut ', $(%w), 'x', $(%h)
if (%loads > 0) goto *loaded
cal %since = %now - %asked
print ', saved at ', $(%since), '>'
return
*loaded
draw
sd_getFile 3, $waiting
timeGetTime %now
cal %since = %now - %loading
print ', waiting [', $waiting, '] at ', $(%since)
*wait_start
draw
sd_getFile 3, $waiting
timeGetTime %now
cal %since = %now - %loading
len %named, $waiting
if (%named > 0) goto *started
if (%since > 30000) goto *started
sleep 20
goto *wait_start
*started
print ', then [', $waiting, '] at ', $(%since)
sd_nowTime 1, %at
print ', music at ', $(%at), '>'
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
  std::string cell, cut, waiting, music, then;
  int waitingAt = -1, thenAt = -1, savedAt = -1;
};

std::vector<Report> reportsOf(const std::string& output) {
  std::vector<Report> found;
  const std::regex one(R"(<load (\d+): cell (\d+), cut (\d+x\d+)(?:, saved at (\d+))?)"
                       R"((?:, waiting \[([^\]]*)\] at (\d+), then \[([^\]]*)\] at (\d+), music at (-?\d+))?>)");
  auto number = [](const std::ssub_match& m) { return m.matched ? std::stoi(m.str()) : -1; };
  for (std::sregex_iterator it(output.begin(), output.end(), one), end; it != end; ++it) {
    const std::smatch& m = *it;
    found.push_back({m[2], m[3], m[5], m[9], m[7], number(m[6]), number(m[8]), number(m[4])});
  }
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
  // Long enough to be playing still when the game looks, however late it looks.
  game.write("se/chime.wav", makeWave(2, 22050, 22050 * 10, tone));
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
  // What the save found left of the delay at the least (the clocks are read to the millisecond).
  ASSERT_GE(loads[0].savedAt, 0) << r.output;
  const int left = 5000 - loads[0].savedAt - 2;
  for (size_t i = 1; i < loads.size(); ++i) {
    SCOPED_TRACE("load " + std::to_string(i));
    const Report& load = loads[i];
    EXPECT_EQ(load.cell, "48");
    EXPECT_EQ(load.cut, "120x200");
    ASSERT_LT(load.waitingAt, left) << "the first frame after the load came after the delay was over\n" << r.output;
    EXPECT_EQ(load.waiting, "") << "the delayed sound started at the load";
    EXPECT_EQ(load.then, "se/chime.wav") << "the delayed sound never started";
    EXPECT_GE(load.thenAt, left) << "the delayed sound started before the rest of its delay was over";
    ASSERT_FALSE(load.music.empty()) << r.output;
    EXPECT_GE(std::stoi(load.music), 500) << "the music is not between its loop points";
    EXPECT_LE(std::stoi(load.music), 1500) << "the music is not between its loop points";
  }
}
