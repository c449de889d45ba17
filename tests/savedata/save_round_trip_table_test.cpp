// One scene of every kind of sprite and every sound state, each sprite with a motion half-way (but
// the page picture, which motions refuse), a load-time effect and a shake, with values whose decimal
// and hexadecimal readings differ: a slot save and load and a push and pop of the rollback stack give
// back every getter and the drawn frame, a save in the older format (without the "+" values) what it
// holds, and a rollback replay's rebuild the still scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "commands/backlog_state.h"
#include "commands/log_sprites.h"
#include "commands/sound_commands.h"
#include "display/engine_hooks.h"
#include "image/image.h"
#include "image/image_files.h"
#include "platform/audio/audio.h"
#include "savedata/save_files.h"
#include "savedata/save_state.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"
#include "sound/sound_channel.h"
#include "sprite/anim_fixture.h"
#include "sprite/image_cache.h"
#include "sprite/message_layout.h"
#include "sprite/text_object.h"
#include "sprite/theora_binding.h"
#include "support/command_runner.h"
#include "support/save_state_texts.h"
#include "support/sound_files.h"

namespace {

// The sprites of the scene; olderSaves: what a save of the older format gives back of them.
struct SpriteRow {
  const char* what;
  int n;
  bool olderSaves;
};
const SpriteRow kSprites[] = {
    {"picture with a cell grid, showing cell 4", 1, true},
    {"cut from a sheet", 2, false},
    {"masked, the mask moved by its offsets", 3, true},
    {"switched by sp_st", 4, true},
    {"group", 5, true},
    {"member of the group", 6, true},
    {"movie decoded whole (type 0)", 7, true},
    {"movie streamed from memory (type 1)", 8, true},
    {"movie streamed from its file (type 2)", 9, true},
    {"Theora movie", 10, true},
    {"page picture of getImgLog", 11, false},
    {"one-line text", 12, true},
    {"log text of three lines", 13, false},
    {"text of size 0", 14, true},
};

// The sound channels of the scene; replayed: what a rollback replay gives back of them.
struct SoundRow {
  const char* what;
  int channel;
  bool olderSaves, replayed;
};
const SoundRow kSounds[] = {
    {"playing endlessly between loop points", 1, false, true},
    {"waiting out its delay", 2, false, false},
    {"paused", 3, false, false},
    {"fading its volume and pan", 4, true, true},
};

// Getters by name and the variables they answer in.
const std::pair<const char*, const char*> kGetters[] = {
    {"sp_exist", "%0"},     {"sp_gsz", "%0, %1"}, {"sp_gxy", "1, 1, %0, %1"}, {"sp_ga", "%0"},
    {"sp_gwh", "%0, %1"},   {"sp_go", "%0"},      {"sp_gcl", "%0"},           {"sp_gn", "$0"},
    {"sp_gixy", "%0, %1"},  {"sp_giwh", "%0, %1"},
};

struct Observation {
  std::string value;
  bool olderSaves, replayed;
};
using Observations = std::map<std::string, Observation>;

class SaveTable : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    platform::selectAudioDriver("dummy", nullptr);
    clearImageCache();
    g_szSaveFolder = dir_->path().string() + "/save/";
    resetSaveState();
    clearBacklog();
    formatBacklog();
    writeSheet("sheet.png");
    writePicture("pic.png", 16, 12, 0xFF804020u, true);
    writeMask("mask.png");
    put("movie/list.mjpg", mjpg({0x30C060, 0x30C060}, 400));
    put("movie/memory.mjpg", mjpg({0xC03060, 0xC03060}, 400));
    put("movie/file.mjpg", mjpg({0x6030C0, 0x6030C0}, 400, false));
    // Every movie lasts past the time the scene is looked at (250 ms), so a frame is due then.
    put("movie/theora.thr", thor(std::vector<uint32_t>(10, 0xC0C030), 10, 16, 16));
    auto tone = [](int i, int c) { return int16_t((i * 37 + c * 11) % 2000 - 1000); };
    put("bgm.wav", makeWave(2, 22050, 22050 * 4, tone));
    put("se.wav", makeWave(2, 22050, 22050, tone));
    ASSERT_EQ(createTheoraLib(), 1);
    runCommand("sd_create");
    runCommand("setMessLog", "8, 4, 10, 12, 1, 2");
  }
  void TearDown() override {
    clearPendingSounds();
    shutdownSound();
    resetSaveState();
    clearBacklog();
    clearIntVars();
    clearStringVars();
    g_szSaveFolder.clear();
    g_nRestoreMode = 0;
    AnimTest::TearDown();
  }
  // A picture of pixel(x, y) in the game folder.
  void writePixels(const std::string& name, int w, int h, uint32_t (*pixel)(int x, int y)) {
    Image* img = createImage(w, h, 32);
    ASSERT_NE(img, nullptr);
    for (int i = 0; i < w * h; ++i) img->pixels[i] = pixel(i % w, i / w);
    std::memset(img->name, 0, sizeof img->name);
    const int ok = saveImage(dir_->file(name).c_str(), img, IMAGE_FILE_PNG, 32, 1, 0);
    freeImage(&img);
    ASSERT_EQ(ok, 1);
  }
  // Three columns and two rows of 8 x 8 cells, each of its own colour.
  void writeSheet(const std::string& name) {
    writePixels(name, 24, 16, [](int x, int y) {
      const uint32_t cell = uint32_t(x / 8 * 2 + y / 8);
      return 0xFF000000u | (cell * 40u + 30u) << 16 | (200u - cell * 30u) << 8 | (cell % 2 ? 220u : 40u);
    });
  }
  // A grey ramp from black on the left to white on the right: the offsets move where the wipe stands.
  void writeMask(const std::string& name) {
    writePixels(name, 12, 10, [](int x, int) { return 0xFF000000u | 0x010101u * uint32_t(x * 23); });
  }
  static void resetSaveState() {
    g_strSaveSnapshot.clear();
    g_strSaveStack.clear();
    g_strSaveComment.clear();
    g_nSaveStackDepth = 0;
    g_nScriptRequest = g_nEndOfLine = 0;
    g_nPendingLabel = 0;
  }

  // Every sprite's look besides its picture: a place, an opacity, an order, a shake and, with
  // motions, a slide half-way at the time the scene is looked at.
  static void dress(int n, bool motions) {
    const std::string s = std::to_string(n) + ", ";
    runCommand("sp_xy", s + std::to_string(4 + n * 4) + ", " + std::to_string(6 + (n * 7) % 40));
    runCommand("sp_a", s + std::to_string(240 - n * 3));
    runCommand("sp_o", s + std::to_string(n % 3 + 1));
    runCommand("sp_qx", s + "2, 300, 0, 0, 1, 0");
    if (motions) runCommand("sp_ax", s + std::to_string(20 + n * 2) + ", 1000, 0, 0");
  }

  // The scene at clock 0, with motions or without. The page picture shows the backlog page that
  // logPage ends on the scene (a rollback replay finds the page logged already).
  static void buildScene(bool motions, bool logPage) {
    at(0);
    runCommand("sp_bc", "1, 20, 10");
    runCommand("sp", "1, 'sheet.png', 0, 0x21");  // a word of 0x421: 1057 read as hexadecimal is 0x1057
    runCommand("sp_l", "1, 4");
    runCommand("sp_neg", "2, 1");
    runCommand("sp_cut", "2, 'sheet.png', 0, 0, 3, 5, 10, 7");
    runCommand("sp_color", "3, 20, -10, 30");
    runCommand("sp", "3, 'pic.png', 0, 0");
    runCommand("sp_mask", "3, 'mask.png', 1, 300, 2, 3, -2");
    runCommand("sp_rot", "4, 1");
    runCommand("sp_st", "4, 'pic.png', 0, 20, 18, 0, 0");
    // The load-time effects of the others (a text, a group or a page picture keeps them unused).
    const char* const effects[][2] = {
        {"sp_neg", "5, 1"}, {"sp_hsl", "6, 40, 20, -10"}, {"sp_gray", "7, 1"},       {"sp_neg", "8, 1"},
        {"sp_rot", "9, 2"}, {"sp_bc", "10, 15, 5"},        {"sp_gray", "11, 1"},      {"sp_mosaic", "12, 2, 2"},
        {"sp_blur", "13, 1, 1"}, {"sp_color", "14, 5, 5, 5"}};
    for (const auto& [command, args] : effects) runCommand(command, args);
    runCommand("spg", "5, 24, 20, 0");
    runCommand("sp", "6, 'pic.png', 0, 0");
    runCommand("sp_g", "6, 5");
    runCommand("sp_ani", "7, 'movie/list.mjpg', 0, 0, 0, 0, 0");
    runCommand("sp_ani", "8, 'movie/memory.mjpg', 0, 0, 1, 0, 0");
    runCommand("sp_ani", "9, 'movie/file.mjpg', 0, 0, 2, 0, 0");
    runCommand("sp_ani", "10, 'movie/theora.thr', 0, 0, 0, 0, 0");
    runCommand("ssp_set", "'Sans', 10, 0, 0xFFE0C0, 0, 0");
    runCommand("ssp", "12, 'Saved', 0");
    runCommand("logsp", "13, 'A log text long enough for three lines', 0, 3");
    runCommand("ssp_set", "'Sans', 0, 0, 0xC0E0FF, 0, 0");
    runCommand("ssp", "14, 'Nothing', 0");
    runCommand("ssp_set", "'Sans', 12, 0, 0xFFFFFF, 0, 0");
    for (const SpriteRow& row : kSprites)
      if (row.n != 11) dress(row.n, motions);
    runCommand("sp_c", "1, 4, 0xE0A060");
    runCommand("sp_cxy", "2, 0, 2");
    runCommand("sp_wh", "4, 75, 150");
    runCommand("sp_rz", "6, 30");
    commitSprite();
    if (logPage) {
      currentPageLog() = "The page of the picture.";
      endBacklogPage();
    }
    runCommand("getImgLog", "11, 1");
    runCommand("sp_wh", "11, 25, 25");
    dress(11, false);  // motions refuse a sprite that names no file
    commitSprite();
  }

  static void buildSounds() {
    runCommand("sd", "1, 'bgm.wav', 0, 0, 70, -30, 0, 0");
    runCommand("sd_loopTime", "1, 100, 200, 400");
    runCommand("sd", "2, 'se.wav', 300, 2000, 60, 20, 3, 0");
    runCommand("sd", "3, 'bgm.wav', 0, 0, 50, 10, 0, 0");
    runCommand("sd_seekSample", "3, 30000");
    runCommand("sd_pause", "3, 1");
    runCommand("sd", "4, 'bgm.wav', 0, 0, 90, 0, 0, 0");
    runCommand("sd_volume", "4, 40, 5000");
    runCommand("sd_panpot", "4, -60, 5000");
  }

  // Waits for every movie's first frame and shows it, at the clock the scene is looked at (250).
  static void settle() {
    at(250);
    commitSprite();
    for (int n : {7, 8, 9, 10}) {
      AnimStream* s = findAnimStream(n);
      ASSERT_NE(s, nullptr) << n;
      if (s->type == 0)
        ASSERT_TRUE(waitUntil([&] { return s->state.load() == -1; })) << n;
      else
        ASSERT_TRUE(waitUntil([&] { return s->staging.delivered.load() >= 1; })) << n;
    }
    update();
    commitSprite();
  }

  static std::string ask(const std::string& getter, int n, const std::string& results) {
    g_aIntVar[0] = g_aIntVar[1] = -12345;
    g_aStringVar[0] = "?";
    runCommand(getter, std::to_string(n) + ", " + results);
    if (results == "$0") return g_aStringVar[0];
    const bool pair = results.find("%1") != std::string::npos;
    return std::to_string(g_aIntVar[0]) + (pair ? "," + std::to_string(g_aIntVar[1]) : "");
  }

  // The getters of every sprite, or of those an older save gives back (a getter of a missing
  // sprite reports it).
  static Observations observe(bool olderSavesOnly = false) {
    Observations o = observeSounds();
    for (const SpriteRow& row : kSprites)
      for (const auto& [getter, results] : kGetters)
        if (row.olderSaves || !olderSavesOnly)
          o[std::string(row.what) + ": " + getter] = {ask(getter, row.n, results), row.olderSaves, true};
    return o;
  }

  static Observations observeSounds() {
    Observations o;
    for (const SoundRow& row : kSounds) {
      SoundChannel& ch = g_aSoundChannel[row.channel];
      const std::string what = std::string(row.what) + ": ";
      auto add = [&](const std::string& key, const std::string& value) {
        o[what + key] = {value, row.olderSaves, row.replayed};
      };
      for (const char* getter : {"sd_status", "sd_totalSample"}) add(getter, ask(getter, row.channel, "%0"));
      add("sd_getFile", ask("sd_getFile", row.channel, "$0"));
      // What a closed channel last held is nothing a script can see.
      const bool open = ch.pBuffer8 != nullptr;
      add("passes left", open ? std::to_string(ch.loopsLeft.load()) : "-");
      add("volume it plays at",
          std::to_string(ch.volumeFadeMs.load() != 0 ? ch.volumeTarget.load() : ch.volume.load()));
      add("pan", std::to_string(ch.panFadeMs.load() != 0 ? ch.panTarget.load() : ch.pan.load()));
      const std::string points = std::to_string(ch.startSample.load()) + "," +
                                 std::to_string(ch.loopStartSample.load()) + "," + std::to_string(ch.loopEndSample.load());
      add("loop points", open ? points : "-");
      // Where a resume goes on (the decoder itself may have read on a little before the pause).
      add("paused at", open && ch.getStatus() == 1 ? std::to_string(ch.resumeSample.load()) : "-");
      auto p = g_mapPendingSound.find(row.channel);
      std::string waits = "-";
      if (p != g_mapPendingSound.end()) {
        const PendingSound& w = p->second;
        waits = std::string(w.fileName) + " " + std::to_string(int32_t(w.startTime - getTime())) + " ms, fade " +
                std::to_string(w.fade) + ", " + std::to_string(w.volume) + "," + std::to_string(w.pan) + "," +
                std::to_string(w.loops);
      }
      add("waits", waits);
    }
    return o;
  }

  // The observations that differ, one line each; keep(o) chooses which are compared.
  template <typename Keep>
  static std::string differences(const Observations& before, const Observations& after, Keep keep) {
    std::string out;
    for (const auto& [key, b] : before) {
      if (!keep(b)) continue;
      auto a = after.find(key);
      const std::string got = a == after.end() ? "(none)" : a->second.value;
      if (got != b.value) out += key + ": " + b.value + " before, " + got + " after\n";
    }
    return out;
  }

  static bool carriedByAll(const Observation&) { return true; }
};

// The text of a save as a build before the "+" values wrote it: every line without them.
std::string olderSaveText(const std::string& text) {
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.compare(0, 5, "Image") == 0 || line.compare(0, 5, "Sound") == 0) {
      for (size_t comma = line.rfind(','); comma != std::string::npos && line.compare(comma, 2, ",+") == 0;
           comma = line.rfind(','))
        line.erase(comma);
    }
    out += line + "\n";
  }
  return out;
}

TEST_F(SaveTable, ASlotSaveAndLoadGiveBackEverySpriteAndSound) {
  buildSounds();
  buildScene(true, true);
  settle();
  const Observations before = observe();
  const std::vector<uint32_t> shown = drawnFrame();
  EXPECT_EQ(before.at("picture with a cell grid, showing cell 4: sp_gcl").value, "33");
  EXPECT_EQ(before.at("cut from a sheet: sp_gsz").value, "10,7");
  ASSERT_TRUE(reports().empty()) << reports().front();

  makeSave();
  saveSave(1, 1);
  runCommand("sp_dx", "0, 999");
  commitSprite();
  for (int c = 1; c <= 4; ++c) runCommand("sd_stop", std::to_string(c) + ", 0, 0");
  loadSave(1, 1);
  settle();
  EXPECT_EQ(differences(before, observe(), carriedByAll), "");
  EXPECT_EQ(frameDifferences(shown, drawnFrame()), "");
  EXPECT_TRUE(reports().empty()) << reports().front();

  // A second save of the loaded state loads as the first did.
  g_strSaveSnapshot.clear();
  makeSave();
  saveSave(2, 1);
  loadSave(2, 1);
  settle();
  EXPECT_EQ(differences(before, observe(), carriedByAll), "");
  EXPECT_EQ(frameDifferences(shown, drawnFrame()), "");
}

TEST_F(SaveTable, APushedStatePoppedGivesBackEverySpriteAndSound) {
  buildSounds();
  buildScene(true, true);
  settle();
  const Observations before = observe();
  const std::vector<uint32_t> shown = drawnFrame();
  pushSave(0, "");
  runCommand("sp_dx", "0, 999");
  runCommand("sp", "1, 'pic.png', 0, 0");
  commitSprite();
  for (int c = 1; c <= 4; ++c) runCommand("sd", std::to_string(c) + ", 'se.wav', 0, 0, 100, 0, 0, 0");
  popSave(-1);
  settle();
  EXPECT_EQ(differences(before, observe(), carriedByAll), "");
  EXPECT_EQ(frameDifferences(shown, drawnFrame()), "");
  EXPECT_TRUE(reports().empty()) << reports().front();
}

// An older save holds no "+" values: what they carry takes its older reading, the rest comes back,
// the cell grid read in the base it was written in.
TEST_F(SaveTable, AnOlderSaveStillLoadsWithWhatItHolds) {
  buildSounds();
  buildScene(true, true);
  settle();
  const Observations before = observe();
  makeSave();
  const std::string older = olderSaveText(g_strSaveSnapshot);
  ASSERT_NE(g_strSaveSnapshot.find(",+"), std::string::npos);
  ASSERT_EQ(older.find(",+"), std::string::npos);
  runCommand("sp_dx", "0, 999");
  commitSprite();
  readSaveState(older.data(), older.size(), 0);
  settle();
  const Observations after = observe(true);
  EXPECT_EQ(differences(before, after, [](const Observation& o) { return o.olderSaves; }), "");
  EXPECT_EQ(ask("sp_gsz", 2, "%0, %1"), "24,16") << "without its rectangle, the whole sheet";
  EXPECT_EQ(ask("sp_exist", 11, "%0"), "0") << "an older save names no page for the picture";
  EXPECT_TRUE(reports().empty()) << reports().front();
}

// A rollback to a page replays the script without pictures and rebuilds them at the page: the
// still scene (motions end in a replay) and the endless sounds come back as they were shown.
TEST_F(SaveTable, ARollbackReplayRebuildsTheStillScene) {
  buildSounds();
  buildScene(false, true);
  settle();
  const Observations before = observe();
  const std::vector<uint32_t> shown = drawnFrame();
  clearSpriteAll();
  clearPendingSounds();
  for (int c = 1; c <= 4; ++c) g_aSoundChannel[c].stopSound(0);
  commitSprite();

  g_nRestoreMode = 2;
  buildSounds();
  buildScene(false, false);
  at(250);
  commitSprite();
  restoreAfterLoad();
  settle();
  EXPECT_EQ(differences(before, observe(), [](const Observation& o) { return o.replayed; }), "");
  EXPECT_EQ(frameDifferences(shown, drawnFrame()), "");
  EXPECT_EQ(g_strSpriteText.fontSize, 12) << "new text sprites take the style ssp_set gave last, not a rebuilt one's";
  EXPECT_TRUE(reports().empty()) << reports().front();
}

// A rollback to a page first restores the state stacked there, then replays: a sound the replay
// does not touch plays on, or stays paused, as the restore left it.
TEST_F(SaveTable, ARollbackReplayLeavesTheRestoredSoundsAsTheyAre) {
  buildSounds();
  makeSave();
  const std::string text = g_strSaveSnapshot;
  readSaveState(text.data(), text.size(), 1);
  const Observations restored = observeSounds();
  ASSERT_EQ(restored.at("paused: sd_status").value, "1");
  g_nRestoreMode = 2;
  restoreAfterLoad();
  EXPECT_EQ(differences(restored, observeSounds(), carriedByAll), "");
}

}  // namespace

// A text of size 0 is a text sprite: the page log leaves it out as it leaves every text, and a load
// makes it a text again; neither takes its text for a file (the default face's first byte once read
// as an animation's source kind).
TEST_F(SaveTable, ATextOfSizeZeroIsNeverTakenForAPicture) {
  for (const char* face : {"ＭＳ ゴシック", "Sans"}) {
    SCOPED_TRACE(face);
    runCommand("ssp_set", std::string("'") + face + "', 0, 0, 0xFFFFFF, 0, 0");
    runCommand("ssp", "14, 'Nothing', 0");
    runCommand("sp", "3, 'pic.png', 0, 0");
    commitSprite();
    currentPageLog() = "A page.";
    endBacklogPage();
    const LogSprite* logged = g_aLogSprite[backlogPageBack(1)];
    EXPECT_STREQ(logged[0].imageName, "pic.png");
    EXPECT_STREQ(logged[1].imageName, "") << "the page picture would look for a file of that name";
    runCommand("getImgLog", "11, 1");
    commitSprite();
    EXPECT_EQ(ask("sp_exist", 11, "%0"), "2");
    g_strSaveSnapshot.clear();
    makeSave();
    const std::string text = g_strSaveSnapshot;
    readSaveState(text.data(), text.size(), 0);
    commitSprite();
    EXPECT_EQ(ask("sp_gn", 14, "$0"), "Nothing");
    EXPECT_EQ(ask("sp_gsz", 14, "%0, %1"), "6,6");
    EXPECT_TRUE(reports().empty()) << reports().front();
    reports().clear();
  }
}

// A saved rectangle is taken when a picture of its size could be saved; a larger one is left out (the
// whole picture shows) rather than allocated.
TEST_F(SaveTable, ASavedCutLargerThanAnyPictureIsLeftOut) {
  const struct {
    const char* extensions;
    const char* size;
  } cases[] = {{",+1,+2,+6,+5", "6,5"},
               {",+-1,+0,+6,+5", "6,5"},      // centred across
               {",+1,+2,+6,+-3", "6,12"},     // the whole height, as sp_cut takes it
               {",+1,+2,+40000,+5", "16,12"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extensions);
    const std::string text = imageLineWith(savedImage(2, "pic.png", 16, 12), c.extensions);
    readSaveState(text.data(), text.size(), 0);
    commitSprite();
    EXPECT_EQ(ask("sp_gsz", 2, "%0, %1"), c.size);
  }
  EXPECT_TRUE(reports().empty()) << reports().front();
}
