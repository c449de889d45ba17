// The keys a player gives a message box stay with it: the key that answers an error report or a
// question of the first start, tapped or held until it repeats, is not read by the game after the
// box, and the one that answers the settings tool's question does not work the tool after it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "player_harness.h"
#include "support/demo_folder.h"
#include "support/script_games.h"

namespace {

// A game that meets an unknown command once its window is up, then reads the player's input for two
// seconds with the page wait's event reader and prints every event it reads.
const char* const kReadingScript =
    "loadSetting 'BoxMaker', 'keys'\n"
    "setWindowText 'Keys 試験'\n"
    "screen 640, 360, 640, 2\n"
    "draw\n"
    "print '<ready>'\n"
    "bogus_cmd 1\n"
    "timeGetTime %3\n"
    "*wait\n"
    "eventWaitPT %0, %1, %2\n"
    "if (%0 != 256) print '<read ', %0, ',', %1, ',', %2, '> '\n"
    "draw2 : sleep 16\n"
    "timeGetTime %4\n"
    "if (%4 - %3 < 2000) goto *wait\n"
    "print '<quiet>'\n"
    "end\n";

// A key the player gives the box that waits now: pressed, held for holdMs, let go.
struct BoxKey {
  const char* box;  // the box's title
  bool nextBox;     // a box after the one the last key went to
  const char* key;  // X name
  int holdMs;
};

class PlayerBoxKeys : public testing::Test {
 protected:
  void SetUp() override {
    if (!kPlayable) GTEST_SKIP() << "played in the normal build";
    ASSERT_TRUE(display_.ok());
  }
  void TearDown() override {
    if (HasFailure()) keepPicture(x_.screen(), "screen");
  }

  std::unique_ptr<RunningProgram> start(const TempDir& folder, const char* program) {
    auto p = std::make_unique<RunningProgram>((folder.path() / program).string(), std::vector<std::string>{},
                                              display_.environment());
    EXPECT_TRUE(p->started());
    return p;
  }

  // Waits for the box (another one than `after` when given), gives it the keyboard and the key.
  unsigned long press(const BoxKey& k, unsigned long after) {
    unsigned long box = 0;
    waitUntil([&] {
      for (unsigned long w : x_.windows(std::string("^") + k.box + "$"))
        if (!k.nextBox || w != after) box = w;
      return box != 0;
    });
    if (box == 0) return 0;
    // No window manager gives a new window the keyboard; the box shows its face first.
    x_.xdotool({"windowfocus", "--sync", std::to_string(box)});
    waitForBoxFace(x_, box);
    x_.xdotool({"keydown", k.key});
    usleep(k.holdMs * 1000);
    x_.xdotool({"keyup", k.key});
    return box;
  }

  VirtualDisplay display_;
  XSession x_{display_};
};

TEST_F(PlayerBoxKeys, TheKeyThatAnswersABoxIsNotReadByTheGameAfterIt) {
  struct Case {
    const char* what;
    bool firstStart;  // no save.dat: the first start asks where the saves go, before the window
    std::vector<BoxKey> keys;
  };
  const Case cases[] = {
      {"Enter tapped on the report", false, {{"Error", false, "Return", 80}}},
      {"Enter held on the report until it repeats", false, {{"Error", false, "Return", 1500}}},
      {"Escape held on the report until it repeats", false, {{"Error", false, "Escape", 1500}}},
      {"the first start's questions: いいえ by Tab and a held Enter, then はい by Enter",
       true,
       {{"Confirm", false, "Tab", 80},
        {"Confirm", false, "Return", 1500},
        {"Confirm", true, "Return", 80},
        {"Error", false, "Return", 80}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    if (!c.firstStart) folder.write("save.dat", "");
    packScripts(folder, {{"script/0.txt", kReadingScript}});
    installPrograms(folder);
    auto game = start(folder, "Release");
    unsigned long box = 0;
    for (const BoxKey& k : c.keys) {
      box = press(k, box);
      ASSERT_NE(box, 0u) << "no box " << k.box << "\n" << game->output();
    }
    ASSERT_TRUE(game->waitFor("<quiet>")) << game->output();
    EXPECT_EQ(game->output().find("<read "), std::string::npos) << "the game read the box's key\n"
                                                                << game->output();
    EXPECT_EQ(game->waitForEnd(), 0) << game->output();
    if (c.firstStart) {
      EXPECT_TRUE(TempDir::read(folder.file("save.dat")).empty()) << "the saves went elsewhere";
    }
  }
}

// The settings tool's question after 初期化: Enter held on it until it repeats answers it once, and
// the tool (whose focus is on 初期化 then) is not worked by the repeats: no second question, no end.
TEST_F(PlayerBoxKeys, TheKeyThatAnswersTheSettingsToolsQuestionDoesNotWorkTheTool) {
  TempDir folder;
  folder.write("save.dat", "");
  packScripts(folder, {{"script/0.txt", kReadingScript}});
  installPrograms(folder);
  auto tool = start(folder, "Setting");
  const unsigned long window = x_.waitForWindow("^Engine Setting$");
  ASSERT_NE(window, 0u) << tool->output();
  int wx = 0, wy = 0, w = 0, h = 0;
  ASSERT_TRUE(x_.geometry(window, wx, wy, w, h));
  // 初期化: 80x20 at (5, 338) of the client area, which fills the window without a window manager.
  usleep(500 * 1000);
  x_.clickAt(wx + 45, wy + h - 360 + 348);
  const unsigned long box = press({"Confirm", false, "Return", 1500}, 0);
  ASSERT_NE(box, 0u) << "no question\n" << tool->output();
  ASSERT_TRUE(waitUntil([&] { return x_.windows("^Confirm$").empty(); })) << "the question stayed";
  usleep(2000 * 1000);
  EXPECT_TRUE(x_.windows("^Confirm$").empty()) << "the held key asked again";
  EXPECT_FALSE(x_.windows("^Engine Setting$").empty()) << "the held key ended the tool\n" << tool->output();
  EXPECT_FALSE(TempDir::read(folder.file("save/setting.dat")).size() > 0) << "the held key wrote the settings";
  x_.xdotool({"windowfocus", "--sync", std::to_string(window)});
  x_.keys({"Escape"});
  EXPECT_EQ(tool->waitForEnd(), 0) << tool->output();
}

}  // namespace
