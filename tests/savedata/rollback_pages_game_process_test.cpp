// Small games run by the engine program, headless, with the page start of the saving guide: a
// rollback by pages shows the page as it was shown the first time (getters, sound states and the
// drawn screen), and a step back in a page's wait shows the page as at its start.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/image_files.h"
#include "platform/os/text_encoding.h"
#include "support/process.h"
#include "support/scoped_variable.h"
#include "support/script_games.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The last page and the page start of the saving guide, which stacks the state at each page.
const char* const kThirdPageAndPageStart = R"(三頁目。

end

*page_start
draw3
pushSave %stack_keep, ''
cal %stack_keep = 1
)";

// Between its first and second page the game changes its sprite with every kind of setter and its
// sounds (one playing since before the first page, one started on the way) with every level and
// the pause; the third page goes back one page, once. Page 2 reports itself in its wait each time.
const std::string kPagesGame = R"(loadSetting 'MyCircle', 'mygame'
screen 800, 600, 800, 2
int stack_keep, pages, popped, mode, x, y, a, w, h, o, gx, gy, mx, my, s4, s5
string f5
sd_create
setMessCreate 600, 300
setMessLine 0, 2
setWindowVisible 0
preMessGosub '*page_start'
sufMessGosub '*page_end'
sd 4, 'bgm/music.wav', 0, 0, 70, 0, 0, 0
sp 21, 'chara/sheet.png', 0, 0x10
sp_xy 21, 200, 300
spg 22, 300, 200, 0 : sp_xy 22, 600, 150
sp 23, 'chara/sheet.png', 0, 0x10 : sp_g 23, 22 : sp_xy 23, 80, 60
一頁目。

sp_xy 21, 400, 500 : sp_a 21, 100 : sp_l 21, 1 : sp_c 21, 4, 0x80FF40 : sp_rz 21, 30
sp_wh 21, 150, 80 : sp_b 21, 2 : sp_o 21, 5 : sp_cxy 21, 0, 2
sp_xy 22, 560, 420 : sp_a 22, 180 : sp_xy 23, 200, 120 : sp_rz 23, -20 : sp_l 23, 1
sd_pause 4, 1 : sd_panpot 4, -50, 0 : sd_volume 4, 20, 0
sd 5, 'bgm/music.wav', 0, 0, 60, 30, 0, 0 : sd_volume 5, 40, 0 : sd_pause 5, 1
二頁目。

)" + std::string(kThirdPageAndPageStart) + R"(return

*page_end ; the pages the rollback runs again on its way (getMode 8 or more) are not counted
getMode %mode
if (%mode < 8) cal %pages += 1
if (%mode < 8 && (%pages == 2 || %pages == 4)) gosub *report
if (%mode < 8 && %pages == 3 && %popped == 0) cal %popped = 1 : popSave 1
clearMess2
return

*report
draw
sp_gxy 21, 1, 1, %x, %y
sp_ga 21, %a
sp_gwh 21, %w, %h
sp_go 21, %o
sp_gxy 22, 1, 1, %gx, %gy
sp_gxy 23, 1, 1, %mx, %my
sd_status 4, %s4
sd_status 5, %s5
sd_getFile 5, $f5
print '<page 2: xy ', $(%x), ',', $(%y), ' alpha ', $(%a), ' wh ', $(%w), ',', $(%h), ' order ', $(%o)
print ', group ', $(%gx), ',', $(%gy), ', member ', $(%mx), ',', $(%my)
print ', music ', $(%s4), ', second ', $(%s5), ' ', $f5, '>'
setScreenShot 800, 600
saveScreenShot 'shot' + $(%pages) + '.png', 1, 0, 9, 0
return

*load_lb
print '<load_lb>'
return
)";

// The page start shows the window and a name plate after it stacks the state; the second page's
// wait steps back once. Each page wait says what the window, the plate and the backlog are then.
const std::string kStepBackGame = R"(loadSetting 'MyCircle', 'mygame'
screen 640, 480, 640, 2
int stack_keep, pages, popped, shown, plate, count
string log1
setMessCreate 600, 300
setMessLine 0, 2
formatMess
preMessGosub '*page_start'
sufMessGosub '*page_end'
一頁目。

二頁目。

)" + std::string(kThirdPageAndPageStart) + R"(setWindowVisible 3
sp 30, 'chara/sheet.png', 0, 0x10 : sp_xy 30, 320, 420
print '<start>'
return

*page_end
cal %pages += 1
getWindowVisible %shown
sp_exist 30, %plate
getLogCount %count
getLog 1, $log1
print '<wait ', $(%shown), ' ', $(%plate), ' ', $(%count), ' [', $log1, ']>'
if (%pages == 2 && %popped == 0) cal %popped = 1 : print '<back>' : popSave -1
clearMess2
return

*load_lb
sp_d 30
print '<load_lb>'
return
)";

// Two cells side by side, each of its own colours in bands, so a cell, a turn or a colour shows.
void writeBandedSheet(const std::string& path) {
  const int w = 240, h = 120;
  Image* image = createImage(w, h, 32);
  ASSERT_NE(image, nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t band = uint32_t((x % 120) / 20 + y / 30);
      image->pixels[y * w + x] = 0xFF000000u | ((x < 120 ? 0x2040C0u : 0xC04020u) + band * 0x0A0A0Au);
    }
  fs::create_directories(fs::path(path).parent_path());
  const int ok = saveImage(path.c_str(), image, IMAGE_FILE_PNG, 32, 1, 0);
  freeImage(&image);
  ASSERT_EQ(ok, 1);
}

std::vector<std::string> pageReportsOf(const std::string& output) {
  std::vector<std::string> found;
  const std::regex one(R"(<page 2: [^>]*>)");
  for (std::sregex_iterator it(output.begin(), output.end(), one), end; it != end; ++it) found.push_back(it->str());
  return found;
}

std::vector<uint32_t> screenPixelsOf(const std::string& path) {
  const std::string bytes = TempDir::read(path);
  Image* image = loadImage(bytes.data(), int(bytes.size()));
  if (!image) return {};
  std::vector<uint32_t> pixels(image->pixels, image->pixels + image->count);
  freeImage(&image);
  return pixels;
}

// A game folder with the sheet, the music and the script, played headless to its end.
class RollbackPagesGame : public ::testing::Test {
 protected:
  ProcessResult play(const std::string& script) {
    game_.write("save.dat", "");
    writeBandedSheet(game_.file("chara/sheet.png"));
    auto tone = [](int i, int c) { return int16_t((i * 13 + c) % 4000 - 2000); };
    game_.write("bgm/music.wav", makeWave(2, 22050, 22050 * 6, tone));
    packScripts(game_, {{"script/0.txt", script}});
    fs::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game_.path() / "Release");
    fs::create_directory_symlink(std::string(ENGINE_BIN_DIR) + "/plugin", game_.path() / "plugin");
    ScopedVariable video("SDL_VIDEODRIVER", "offscreen");
    ScopedVariable audio("SDL_AUDIODRIVER", "dummy");
    return runProcess(game_.file("Release"), {}, 120000);
  }
  TempDir game_;
};

}  // namespace

TEST_F(RollbackPagesGame, GoingBackAPageShowsItAsItWasFirstShown) {
  const ProcessResult r = play(kPagesGame);
  ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
  EXPECT_EQ(r.errors, "");
  const std::vector<std::string> reports = pageReportsOf(r.output);
  ASSERT_EQ(reports.size(), 2u) << r.output;
  EXPECT_EQ(reports[0], "<page 2: xy 460,440 alpha 100 wh 150,80 order 5, group 560,420, member 200,120, music 1, second 1 "
                        "bgm/music.wav>");
  EXPECT_EQ(reports[1], reports[0]) << "after popSave 1";
  const std::vector<uint32_t> first = screenPixelsOf(game_.file("shot2.png")), again = screenPixelsOf(game_.file("shot4.png"));
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == again) << "page 2 is drawn otherwise after popSave 1";
}

TEST_F(RollbackPagesGame, AStepBackInAPageWaitShowsThePageAsAtItsStart) {
  const ProcessResult r = play(kStepBackGame);
  ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
  EXPECT_EQ(r.errors, "");
  // The page comes again from its start: the label shows the window and the plate "load_lb" took
  // away, and the backlog holds each page on its own page.
  EXPECT_EQ(r.output, platform::sjisToUtf8("<start><wait 3 2 1 []><start><wait 3 2 2 [一頁目。]><back><load_lb>"
                                           "<start><wait 3 2 2 [一頁目。]><start><wait 3 2 3 [二頁目。]>"));
}
