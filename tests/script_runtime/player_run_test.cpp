// The engine program run as a player runs it: from a game folder holding the program, its plug-ins
// and the packed game, checked by its exit code, its output and the last frame it presented.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file_access.h"
#include "image/image.h"
#include "image/png.h"
#include "platform/os/text_encoding.h"
#include "savedata/data_container.h"
#include "support/demo_folder.h"
#include "support/held_window.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct ImageDeleter {
  void operator()(Image* image) const { freeImage(&image); }
};
using ImagePtr = std::unique_ptr<Image, ImageDeleter>;

struct PlayResult {
  ProcessResult process;
  ImagePtr frame;  // the last presented frame, null when none was written
};

PlayResult play(const TempDir& game, int timeoutMs) {
  const std::string framePath = game.file("frame.png");
  setenv("ENGINE_FRAME_DUMP", framePath.c_str(), 1);
  PlayResult r{runProcess((game.path() / "Release").string(), {}, timeoutMs), nullptr};
  unsetenv("ENGINE_FRAME_DUMP");
  // The console speaks UTF-8; compare in the engine's Shift-JIS.
  r.process.output = platform::utf8ToSjis(r.process.output).value_or("(not Shift-JIS)");
  r.process.errors = platform::utf8ToSjis(r.process.errors).value_or("(not Shift-JIS)");
  const std::string png = TempDir::read(framePath);
  if (!png.empty()) r.frame.reset(loadPngImage(png.data(), static_cast<int>(png.size())));
  return r;
}

int runPack(const std::vector<std::string>& args) {
  ProcessResult r = runProcess(std::string(ENGINE_BIN_DIR) + "/pack", args);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  return r.exitCode;
}

// A picture of one colour, written as a PNG file inside root.
void writeSolidPng(const TempDir& root, const std::string& name, int width, int height, uint32_t argb) {
  ImagePtr image(createImage(width, height, 32));
  ASSERT_NE(image, nullptr);
  std::fill(image->pixels, image->pixels + image->count, argb);
  fs::create_directories(fs::path(root.file(name)).parent_path());
  ASSERT_EQ(savePngImage(root.file(name).c_str(), image.get(), 32, 1, 0), 1);
}

struct Rect {
  int x, y, width, height;
  bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// Pixels whose colour (alpha aside) is not inside's within rect and outside's elsewhere.
int pixelsOtherThan(const Image& image, const Rect& rect, uint32_t inside, uint32_t outside) {
  int count = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const uint32_t want = rect.contains(x, y) ? inside : outside;
      count += (image.pixels[y * image.width + x] & 0xFFFFFFu) != want;
    }
  return count;
}


// The demo game as the build lays it out beside the program.
void installUnscaledDemo(const TempDir& game) {
  installDemo(game);
  // A settings file of one line: the picture is drawn straight into the back buffer, unscaled, so
  // the presented frame is the game screen whatever size the window is fitted to.
  fs::create_directories(game.path() / "save");
  ASSERT_EQ(saveDataZlib(game.file("save/setting.dat").c_str(), 1, "Interpolation=0\n"), 0);
}

// Asks the demo to play itself through, as tools/play.sh does where there is no display: its
// screenshots go to the folder the first field names, shots/ of the game folder, which the play
// makes when missing; "load" starts from the last run's save. The plays below end the text with a
// line break, as echo and editors write it, or leave it out as tools/autoplay.sh does: either way
// the fields are what comes before it.
std::string askForAutoPlay(const TempDir& game, const std::string& folder, const std::string& start) {
  game.write("autoplay.txt", folder + "|" + start);
  return (game.path() / "shots").string();
}

ImagePtr loadPngFile(const std::string& path) {
  const std::string png = TempDir::read(path);
  return ImagePtr(png.empty() ? nullptr : loadPngImage(png.data(), static_cast<int>(png.size())));
}

// Pixels outside the excluded rectangle whose colour differs from the expected picture's by more
// than one step in a channel (software GL may round a blend either way).
int pixelsUnlike(const Image& frame, const Image& expected, const Rect& excluded) {
  if (frame.width != expected.width || frame.height != expected.height) return -1;
  int count = 0;
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x) {
      if (excluded.contains(x, y)) continue;
      const uint32_t a = frame.pixels[y * frame.width + x], b = expected.pixels[y * expected.width + x];
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > 1 || d < -1) {
          ++count;
          break;
        }
      }
    }
  return count;
}

// The mean of each colour channel over a rectangle, as 0xRRGGBB.
uint32_t meanColour(const Image& image, const Rect& rect) {
  uint64_t sum[3] = {0, 0, 0}, count = 0;
  for (int y = rect.y; y < rect.y + rect.height && y < image.height; ++y)
    for (int x = rect.x; x < rect.x + rect.width && x < image.width; ++x, ++count)
      for (int c = 0; c < 3; ++c) sum[c] += (image.pixels[y * image.width + x] >> (8 * c)) & 0xFF;
  uint32_t mean = 0;
  for (int c = 0; c < 3; ++c) mean |= uint32_t(count ? sum[c] / count : 0) << (8 * c);
  return mean;
}

// The largest difference of one colour channel between two 0xRRGGBB colours.
int channelDistance(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8)
    most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return most;
}

}  // namespace

TEST(PlayerRun, BundledDemoPlaysToItsEnd) {
#if defined(__SANITIZE_ADDRESS__)
  // Its movies, sounds and software-drawn frames take long under the sanitizers; the scenes'
  // commands are run there by their own tests.
  GTEST_SKIP() << "the whole demo runs in the normal build";
#endif
  TempDir game;
  installUnscaledDemo(game);
  // The story played twice in one run (the title comes back after the ending), and not once more
  // for each byte of the line break after the last field; the second round saves every page it
  // shows and loads it back at once.
  // The folder named as it stands, relative to the program folder and without its trailing /: the
  // play makes it and puts its pictures into it, none beside the program.
  const std::string shots = askForAutoPlay(game, "shots", "|2|walk\r\n");
  // In auto mode the demo plays itself through in well under a minute a round and ends by itself.
  PlayResult r = play(game, 180000);
  ASSERT_EQ(r.process.exitCode, 0) << r.process.errors;
  {
    // The second play starts from the state a new game has, so it computes and shows what the first
    // one did: the guide's sum, the Lua chapter's numbers (the sum plus the chapter's visits, and ten
    // times the sum), and the backlog scene's screen, which a play shows once.
    std::vector<std::string> rounds;
    const std::string roundEnd = "周回の終わり";
    for (size_t from = 0, end; (end = r.process.output.find(roundEnd, from)) != std::string::npos;
         from = end + roundEnd.size())
      rounds.push_back(r.process.output.substr(from, end - from));
    ASSERT_EQ(rounds.size(), 2u) << r.process.output;
    for (size_t i = 0; i < rounds.size(); ++i) {
      SCOPED_TRACE("round " + std::to_string(i + 1));
      for (const char* line : {"1から5までの二乗の和は 55 です。", "合計は3。 56 Lua が書いた文字列 550", "[backlog] "})
        EXPECT_NE(rounds[i].find(line), std::string::npos) << line << " in " << rounds[i];
    }
    // Every page the first round showed was saved in the second and came back from its load with
    // its speaker, name plate and text (a page that did not says so); a load reports nothing (the
    // errors are checked below).
    int pages = 0;
    for (size_t at = rounds[0].find("<page "); at != std::string::npos; at = rounds[0].find("<page ", at + 1)) ++pages;
    ASSERT_GT(pages, 20) << rounds[0];
    EXPECT_EQ(rounds[1].find("ロードで違う頁"), std::string::npos) << rounds[1];
    const std::string walked = "セーブとロード " + std::to_string(pages) + " 頁、元通り " + std::to_string(pages) + " 頁";
    EXPECT_NE(r.process.output.find(walked), std::string::npos) << walked << " in " << r.process.output;
  }
  EXPECT_NE(r.process.output.find("1から5までの二乗の和は 55 です。 21の二倍は 42 です。"), std::string::npos)
      << r.process.output;
  // Its fast text was for the run only: the settings file keeps the player's text speeds (a
  // player who turned auto mode on later would read far too fast otherwise).
  {
    uint8_t* block = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(loadDataZlib(game.file("save/setting.dat").c_str(), 1, &block, &length), 0);
    const std::string settings(reinterpret_cast<char*>(block), length);
    freeMemory(block);
    for (const char* kept : {"\nTextSpeed = 20\r\n", "\nAutoWait = 500\r\n", "\nAutoChar = 50\r\n"})
      EXPECT_NE(settings.find(kept), std::string::npos) << kept << "in\n" << settings;
  }
  EXPECT_NE(r.process.output.find("ようこそ、第一章へ。"), std::string::npos) << r.process.output;
  // The effect scene found its rule pictures in arc0.dat and ran every transition it names.
  EXPECT_NE(r.process.output.find("IrisOutUpDown 1, irisoutupdown 0"), std::string::npos) << r.process.output;
  // Every scene took its screenshot, in the order of the story, and the run reached its end. After
  // its backlog screen the backlog scene went back to its last page and went on from there.
  size_t at = 0;
  for (const char* scene : {"[title]", "[guide]", "[lua]", "[sprites]", "自動セーブ", "[sound]", "[effects]",
                            "[backlog]", "[backlog back]", "[movie]", "[squirrel]", "[ending]", "自動再生の終わり"}) {
    const size_t found = r.process.output.find(scene, at);
    EXPECT_NE(found, std::string::npos) << scene << " in " << r.process.output;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(r.process.errors.find("[Error]"), std::string::npos) << r.process.errors;
  EXPECT_EQ(r.process.errors.find("No such file"), std::string::npos) << r.process.errors;
  // The last frame is the ending: the night picture the build painted, the word "おわり" in the
  // middle, the characters gone and the message window hidden.
  ASSERT_NE(r.frame, nullptr) << "no frame was presented";
  ASSERT_EQ(r.frame->width, 1280);
  ASSERT_EQ(r.frame->height, 720);
  ImagePtr night = loadPngFile(std::string(ENGINE_DEMO_PICTURE_DIR) + "/bg/night.png");
  ASSERT_NE(night, nullptr);
  const Rect words{640 - 120, 300 - 50, 240, 100};
  EXPECT_EQ(pixelsUnlike(*r.frame, *night, words), 0);
  EXPECT_GT(pixelsUnlike(*r.frame, *night, Rect{0, 0, 0, 0}), 500) << "the word of the ending is missing";

  // The screenshots of the scenes, taken with saveScreenShot, show the pictures the build painted
  // wherever the scene put nothing over them.
  struct Shot {
    const char* name;
    const char* picture;
    Rect covered;  // where the scene draws over its background
  };
  // Between the effect scene's pages no text is shown, and no message window either: its shot is the
  // backdrop alone.
  for (const Shot& shot : {Shot{"title", "bg/title.png", Rect{300, 90, 680, 560}},
                           Shot{"effects", "bg/dusk.png", Rect{0, 0, 0, 0}}, Shot{"ending", "bg/night.png", words}}) {
    SCOPED_TRACE(shot.name);
    ImagePtr taken = loadPngFile(shots + "/" + shot.name + ".png");
    ImagePtr painted = loadPngFile(std::string(ENGINE_DEMO_PICTURE_DIR) + "/" + shot.picture);
    ASSERT_NE(taken, nullptr);
    ASSERT_NE(painted, nullptr);
    EXPECT_EQ(pixelsUnlike(*taken, *painted, shot.covered), 0);
    if (shot.covered.width > 0) {
      EXPECT_GT(pixelsUnlike(*taken, *painted, Rect{0, 0, 0, 0}), 500) << "the scene's own drawing is missing";
    }
  }
  for (const char* scene : {"guide", "lua", "sprites", "sound", "backlog", "movie", "squirrel"})
    EXPECT_TRUE(fs::is_regular_file(shots + "/" + scene + ".png")) << scene;
  // The folder holds the pictures alone, and no picture lies beside the program (as "shotstitle.png"
  // of a name taken as a prefix).
  for (const fs::directory_entry& entry : fs::directory_iterator(shots))
    EXPECT_EQ(entry.path().extension(), ".png") << entry.path();
  for (const fs::directory_entry& entry : fs::directory_iterator(game.path()))
    if (entry.path().filename().string().starts_with("shots")) {
      EXPECT_EQ(entry.path(), fs::path(shots));
    }
  // The backlog screen shows the page before it at half size (centred at 640, 204): Wick stands there
  // whole, his coat in its painted colours, not with the dusk sky showing through.
  {
    ImagePtr backlog = loadPngFile(shots + "/backlog.png");
    ImagePtr wick = loadPngFile(std::string(ENGINE_DEMO_PICTURE_DIR) + "/chara/wick.png");
    ASSERT_NE(backlog, nullptr);
    ASSERT_NE(wick, nullptr);
    ASSERT_EQ(wick->width, 240);
    // His coat in the picture (240x420, centred on the stage at 200, 300), and the same place on
    // the backlog screen.
    const uint32_t coat = meanColour(*wick, Rect{70, 200, 60, 80});
    const uint32_t shown = meanColour(*backlog, Rect{320 + (200 - 120 + 70) / 2, 24 + (300 - 210 + 200) / 2, 30, 40});
    EXPECT_LE(channelDistance(shown, coat), 12) << std::hex << shown << " for " << coat;
  }

  // The run saved the sound scene's first page into slot 90 through the menu's save, from inside
  // the page's wait; the next run, asked to load, takes the story up at that page: the scenes
  // before it are not played again, the ones after it are.
  // The folder named whole, with its trailing /: made again.
  fs::remove_all(shots);
  askForAutoPlay(game, shots + "/", "load\n");
  PlayResult second = play(game, 90000);
  ASSERT_EQ(second.process.exitCode, 0) << second.process.errors;
  EXPECT_EQ(second.process.errors.find("[Error]"), std::string::npos) << second.process.errors;
  EXPECT_NE(second.process.output.find("ロード: 音の場面　音楽が流れはじめました。"), std::string::npos) << second.process.output;
  at = 0;
  for (const char* scene : {"[title]", "ロード: 音の場面　音楽が流れはじめました。", "[sound]", "[effects]", "[ending]", "自動再生の終わり"}) {
    const size_t found = second.process.output.find(scene, at);
    EXPECT_NE(found, std::string::npos) << scene << " in " << second.process.output;
    if (found != std::string::npos) at = found;
  }
  for (const char* before : {"[guide]", "[lua]", "[sprites]"})
    EXPECT_EQ(second.process.output.find(before), std::string::npos) << before << " in " << second.process.output;
  EXPECT_TRUE(fs::is_regular_file(shots + "/sound.png"));
}

// Chapters whose files are damaged (cut off halfway, as a broken copy leaves them) are reported and
// their words fail (the Squirrel walk's first step among them), and the auto play goes on through
// the scenes after them to the ending: no loop of the demo waits for ever on a result that a failed
// call left as it was. Both chapters are cut in one play, which reports each.
TEST(PlayerRun, ADamagedChapterLetsTheStoryGoOnToItsEnd) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the whole demo runs in the normal build";
#endif
  TempDir game;
  installUnscaledDemo(game);
  // Each chapter, and a report line of one of its words (a word the cut file no longer defines).
  const struct {
    const char* file;
    const char* word;
  } chapters[] = {{"lua/chapter.lua", "] lua_"}, {"squirrel/chapter.nut", "] squ_"}};
  for (const auto& chapter : chapters) {
    const std::string whole = TempDir::read(game.file(chapter.file));
    ASSERT_FALSE(whole.empty()) << chapter.file;
    game.write(chapter.file, whole.substr(0, whole.find('\n', whole.size() / 2) + 1));
  }
  askForAutoPlay(game, "shots/", "|1\n");  // one round, the line break no part of its number
  PlayResult r = play(game, 120000);
  EXPECT_EQ(r.process.exitCode, 0) << r.process.output << r.process.errors;
  const size_t roundEnd = r.process.output.find("周回の終わり");
  EXPECT_NE(roundEnd, std::string::npos) << r.process.output;
  EXPECT_EQ(roundEnd, r.process.output.rfind("周回の終わり")) << "more than one round\n" << r.process.output;
  for (const auto& chapter : chapters)
    EXPECT_NE(r.process.errors.find(chapter.word), std::string::npos)
        << chapter.file << " was not reported in\n" << r.process.errors;
  size_t at = 0;
  for (const char* scene : {"[sprites]", "[movie]", "[squirrel]", "[ending]", "自動再生の終わり"}) {
    const size_t found = r.process.output.find(scene, at);
    EXPECT_NE(found, std::string::npos) << scene << " in " << r.process.output;
    if (found != std::string::npos) at = found;
  }
}

TEST(PlayerRun, GameWithArchivesDrawsItsScreen) {
  TempDir source, game;
  // The script sets a 640x480 screen, reads a text and shows a picture from the archive, and draws.
  source.write("script/0.txt",
               "screen 640, 480, 640, 2\n"
               "loadFile 'text/words.txt', $0\n"
               "print 'read: ', $0\n"
               "sp 1, 'pic/square.png', 0, 0\n"
               "sp_xy 1, 100, 50\n"
               "draw\n"
               "draw\n"
               "print 'drawn'\n"
               "end\n");
  source.write("text/words.txt", "from arc0");
  writeSolidPng(source, "pic/square.png", 64, 48, 0xFF20A040u);
  ASSERT_EQ(runPack({"scripts", game.file("script.dat"), source.path().string(), "script"}), 0);
  ASSERT_EQ(runPack({"archive", game.file("arc0.dat"), source.path().string(), "text", "pic"}), 0);
  installPrograms(game);

  PlayResult r = play(game, 60000);
  ASSERT_EQ(r.process.exitCode, 0) << r.process.errors;
  EXPECT_EQ(r.process.output, "read: from arc0drawn");
  ASSERT_NE(r.frame, nullptr) << "no frame was presented";
  EXPECT_EQ(r.frame->width, 640);
  EXPECT_EQ(r.frame->height, 480);
  // The picture centred where the script put it (a sprite is placed by its centre), and the
  // renderer's clear colour, black, everywhere else.
  EXPECT_EQ(pixelsOtherThan(*r.frame, Rect{100 - 32, 50 - 24, 64, 48}, 0x20A040u, 0x000000u), 0);
}

// A background drawn once and then deleted, and a character sliding away from where it stood: the
// last frame shows the character where the slide ended and black everywhere else, no background
// left over and no trail.
TEST(PlayerRun, DeletedAndMovedSpritesLeaveNothingBehind) {
  TempDir source, game;
  source.write("script/0.txt",
               "screen 320, 240, 320, 2\n"
               "sp 50, 'pic/bg.png', 0, 0\n"
               "sp_xy 50, 160, 120\n"
               "sp 10, 'pic/chara.png', 0, 0\n"
               "sp_xy 10, 60, 120\n"
               "draw\n"
               "sp_d 50\n"
               "sp_ax 10, 260, 300, 0, 0x100\n"
               "*slide\n"
               "draw\n"
               "sleep 16\n"
               "sp_alv 10, 10, %0\n"
               "if (%0) goto *slide\n"
               "draw\n"
               "end\n");
  writeSolidPng(source, "pic/bg.png", 200, 160, 0xFF2040C0u);
  writeSolidPng(source, "pic/chara.png", 20, 20, 0xFF20C040u);
  ASSERT_EQ(runPack({"scripts", game.file("script.dat"), source.path().string(), "script"}), 0);
  ASSERT_EQ(runPack({"archive", game.file("arc0.dat"), source.path().string(), "pic"}), 0);
  installPrograms(game);

  PlayResult r = play(game, 60000);
  ASSERT_EQ(r.process.exitCode, 0) << r.process.errors;
  ASSERT_NE(r.frame, nullptr) << "no frame was presented";
  ASSERT_EQ(r.frame->width, 320);
  EXPECT_EQ(pixelsOtherThan(*r.frame, Rect{260 - 10, 120 - 10, 20, 20}, 0x20C040u, 0x000000u), 0);
}

// A game of the same title running from another folder is another game: this one plays. A copy of
// the same game is this game running already: it comes to the front and this one ends without a
// word.
TEST(PlayerRun, OneCopyPerGameNotPerTitle) {
  const struct {
    bool heldHere;
    const char* output;
  } cases[] = {{false, "played"}, {true, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heldHere);
    TempDir source, game, other;
    source.write("script/0.txt", "setWindowText 'Same Title'\nscreen 320, 240, 320, 2\nprint 'played'\nend\n");
    ASSERT_EQ(runPack({"scripts", game.file("script.dat"), source.path().string(), "script"}), 0);
    installPrograms(game);
    platform::WindowHandle held = holdClassWindow("Same Title", (c.heldHere ? game : other).path().string());
    ASSERT_NE(held, nullptr);
    PlayResult r = play(game, 60000);
    EXPECT_EQ(r.process.exitCode, 0) << r.process.errors;
    EXPECT_EQ(r.process.output, c.output);
    EXPECT_EQ(r.process.errors.find("Error"), std::string::npos) << r.process.errors;
    releaseHeldWindow(held, "Same Title");
  }
}

// An environment variable taken away for the scope of a test, put back after it.
class UnsetVariable {
 public:
  explicit UnsetVariable(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) saved_ = v;
    unsetenv(name);
  }
  ~UnsetVariable() {
    if (saved_) setenv(name_, saved_->c_str(), 1);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Started where no display exists (SDL would fall back to drawing offscreen, unseen), the engine
// says so on standard error and ends with a failure instead of running invisibly.
TEST(PlayerRun, WithoutADisplayItSaysSoAndEnds) {
  UnsetVariable driver("SDL_VIDEODRIVER"), x11("DISPLAY"), wayland("WAYLAND_DISPLAY");
  // The window is opened by screen, or before it by the first setWindowText.
  for (const char* start : {"", "setWindowText 'Game'\n"}) {
    SCOPED_TRACE(start);
    TempDir source, game;
    source.write("script/0.txt", std::string(start) + "screen 320, 240, 320, 2\nprint 'played'\nend\n");
    ASSERT_EQ(runPack({"scripts", game.file("script.dat"), source.path().string(), "script"}), 0);
    installPrograms(game);
    PlayResult r = play(game, 60000);
    EXPECT_EQ(r.process.exitCode, 1);
    EXPECT_EQ(r.process.output, "");
    EXPECT_NE(r.process.errors.find("ディスプレイを開けません"), std::string::npos) << r.process.errors;
  }
}
