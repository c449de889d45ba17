// The keys a player gives a message box stay with it: the key that answers an error report or a
// question of the first start, tapped or held until it repeats, is not read by the game after the
// box, and the one that answers the settings tool's question does not work the tool after it. And a
// box answers only a key pressed on it: one held into it (from the page that raised a `confirm` or
// an error report, or from the settings tool's 初期化) waits for a new press, and an Enter held in
// the start-up dialog does not reach the game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/os/text_encoding.h"
#include "player_harness.h"
#include "support/demo_folder.h"
#include "support/script_games.h"
#include "support/setting_lines.h"

namespace {

// A game that does `first` once its window is up (after the start-up dialog with screen flags 0),
// then reads the player's input for two seconds with the page wait's event reader and prints every
// event it reads.
std::string readingScript(int screenFlags, const std::string& first) {
  return "loadSetting 'BoxMaker', 'keys'\n"
         "setWindowText 'Keys 試験'\n"
         "screen 640, 360, 640, " +
         std::to_string(screenFlags) +
         "\n"
         "draw\n" +
         first +
         "timeGetTime %3\n"
         "*wait\n"
         "eventWaitPT %0, %1, %2\n"
         "if (%0 != 256) print '<read ', %0, ',', %1, ',', %2, '> '\n"
         "draw2 : sleep 16\n"
         "timeGetTime %4\n"
         "if (%4 - %3 < 2000) goto *wait\n"
         "print '<quiet>'\n"
         "end\n";
}
// One that meets an unknown command first.
const std::string kReadingScript = readingScript(2, "print '<ready>'\nbogus_cmd 1\n");

// A key the player gives the box that waits now: pressed, held for holdMs, let go.
struct BoxKey {
  const char* box;  // the box's title
  bool nextBox;     // a box after the one the last key went to
  const char* key;  // X name
  int holdMs;
};

// A game that waits on its page for Enter and then meets `ask` (a question or an error), printing
// what it read there.
std::string askingScript(const std::string& ask) {
  return "loadSetting 'BoxMaker', 'keys'\n"
         "setWindowText 'Keys 試験'\n"
         "screen 640, 360, 640, 2\n"
         "draw\n"
         "print '<ready>'\n"
         "*wait\n"
         "eventWaitPT %0, %1, %2\n"
         "if (%1 == 13 && %2 == 2) goto *ask\n"
         "draw2 : sleep 16\n"
         "goto *wait\n"
         "*ask\n" +
         ask +
         "\n"
         "print '<answer ', %5, '>'\n"
         "end\n";
}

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

  // A game folder with the programs and the script, past the first start's questions.
  static void fill(const TempDir& folder, const std::string& script) {
    folder.write("save.dat", "");
    packScripts(folder, {{"script/0.txt", script}});
    installPrograms(folder);
  }

  // The settings tool started in a folder filled with kReadingScript, its window and the window's place.
  struct SettingTool {
    std::unique_ptr<RunningProgram> program;
    unsigned long window = 0;
    int x = 0, y = 0, width = 0, height = 0;
  };
  SettingTool startSettingTool(const TempDir& folder) {
    fill(folder, kReadingScript);
    SettingTool t{start(folder, "Setting")};
    t.window = x_.waitForWindow("^Engine Setting$");
    if (t.window != 0) x_.geometry(t.window, t.x, t.y, t.width, t.height);
    return t;
  }

  // True once the window shows its dialog (its bottom middle differs from its top-left corner).
  bool drawn(unsigned long window) {
    int x = 0, y = 0, w = 0, h = 0;
    if (!x_.geometry(window, x, y, w, h)) return false;
    Shot shot;
    return GameScreen(x_, window, w, h)
        .waitForPicture([&](const Shot& s) { return s.mean(w / 2 - 20, h - 16, 40, 8) != s.at(0, 0); }, shot);
  }

  // Holds Enter (already pressed) into the box named by title, which gets the keyboard as a desktop
  // gives it to a new window, past the keyboard's repeat delay; lets it go. The box, or 0.
  unsigned long holdEnterInto(const char* title) {
    const unsigned long box = x_.waitForWindow(std::string("^") + title + "$");
    if (box != 0) {
      x_.xdotool({"windowfocus", "--sync", std::to_string(box)});
      waitForBoxFace(x_, box);
      usleep(1500 * 1000);  // X repeats a key after 660 ms, 25 times a second
    }
    x_.xdotool({"keyup", "Return"});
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
  const SettingTool t = startSettingTool(folder);
  ASSERT_NE(t.window, 0u) << t.program->output();
  // 初期化: 80x20 at (5, 338) of the client area, which fills the window without a window manager.
  usleep(500 * 1000);
  x_.clickAt(t.x + 45, t.y + t.height - 360 + 348);
  const unsigned long box = press({"Confirm", false, "Return", 1500}, 0);
  ASSERT_NE(box, 0u) << "no question\n" << t.program->output();
  ASSERT_TRUE(waitUntil([&] { return x_.windows("^Confirm$").empty(); })) << "the question stayed";
  usleep(2000 * 1000);
  EXPECT_TRUE(x_.windows("^Confirm$").empty()) << "the held key asked again";
  EXPECT_FALSE(x_.windows("^Engine Setting$").empty()) << "the held key ended the tool\n" << t.program->output();
  EXPECT_FALSE(TempDir::read(folder.file("save/setting.dat")).size() > 0) << "the held key wrote the settings";
  x_.xdotool({"windowfocus", "--sync", std::to_string(t.window)});
  x_.keys({"Escape"});
  EXPECT_EQ(t.program->waitForEnd(), 0) << t.program->output();
}

// Enter held on a page while the script reaches a box: the box stays after the key is let go and
// takes the answer of a new press.
TEST_F(PlayerBoxKeys, AnEnterHeldIntoABoxAnswersNothing) {
  struct Case {
    const char* what;
    const char* ask;    // the script's line
    const char* title;  // the box's
    const char* key;    // the new press that answers it
    const char* after;  // what the game prints then
  };
  const Case cases[] = {
      {"a question, answered いいえ by Escape", "confirm 'q', %5", "Confirm", "Escape", "<answer 0>"},
      {"an error report, closed by Enter", "bogus_cmd 1", "Error", "Return", "<answer 0>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    fill(folder, askingScript(c.ask));
    auto game = start(folder, "Release");
    ASSERT_TRUE(game->waitFor("<ready>")) << game->output();
    const unsigned long window = x_.waitForWindow("^Keys");
    ASSERT_NE(window, 0u);
    x_.xdotool({"windowfocus", "--sync", std::to_string(window)});
    x_.xdotool({"keydown", "Return"});
    const unsigned long box = holdEnterInto(c.title);
    ASSERT_NE(box, 0u) << "no box\n" << game->output();
    usleep(1000 * 1000);
    EXPECT_FALSE(x_.windows(std::string("^") + c.title + "$").empty()) << "the held Enter answered the box";
    EXPECT_EQ(game->output().find("<answer"), std::string::npos) << game->output();
    x_.xdotool({"windowfocus", "--sync", std::to_string(box)});
    x_.keys({c.key});
    EXPECT_TRUE(game->waitFor(c.after)) << game->output();
    EXPECT_EQ(game->waitForEnd(), 0) << game->output();
  }
}

// The settings tool with a size chosen and the focus on 初期化: Enter held there raises one question,
// which waits for a new press; いいえ keeps the size chosen, which OK then writes.
TEST_F(PlayerBoxKeys, AnEnterHeldOnTheSettingsToolsResetAsksOnceAndWaits) {
  TempDir folder;
  const SettingTool t = startSettingTool(folder);
  ASSERT_NE(t.window, 0u) << t.program->output();
  const GameScreen form(x_, t.window, t.width, t.height);
  ASSERT_TRUE(drawn(t.window)) << t.program->output();
  x_.xdotool({"windowfocus", "--sync", std::to_string(t.window)});
  // 480x270, one above the game's own size in the スクリーン解像度 list (the box right of its label,
  // the list opening below it); then the focus on the page's tab, and Tab moves it on to 初期化. Each
  // step waits for the picture it gives, so that the keys come after the click they follow.
  auto changedFrom = [&](const Shot& before, int x, int y, int w, int h) {
    Shot now;
    return form.waitForPicture([&](const Shot& s) { return s.differing(before, x, y, w, h) > 20; }, now);
  };
  Shot before = form.shot();
  form.clickAt(170, 52);
  ASSERT_TRUE(changedFrom(before, 124, 66, 110, 40)) << "the list does not open";
  x_.keys({"Up", "Return"});
  ASSERT_TRUE(changedFrom(before, 124, 46, 96, 14)) << "no size was picked";
  before = form.shot();
  form.clickAt(30, 14);
  ASSERT_TRUE(changedFrom(before, 110, 40, 130, 26)) << "the focus stayed on the list";
  before = form.shot();
  x_.keys({"Tab"});
  ASSERT_TRUE(changedFrom(before, 2, 335, 86, 26)) << "Tab did not reach 初期化";
  x_.xdotool({"keydown", "Return"});
  const unsigned long box = holdEnterInto("Confirm");
  ASSERT_NE(box, 0u) << "初期化 asked nothing\n" << t.program->output();
  usleep(1500 * 1000);
  EXPECT_EQ(x_.windows("^Confirm$"), std::vector<unsigned long>{box}) << "the question did not wait";
  x_.xdotool({"windowfocus", "--sync", std::to_string(box)});
  x_.keys({"Escape"});
  ASSERT_TRUE(waitUntil([&] { return x_.windows("^Confirm$").empty(); })) << "いいえ left the question";
  usleep(500 * 1000);
  form.clickAt(315, 348);  // OK
  EXPECT_EQ(t.program->waitForEnd(), 0) << t.program->output();
  EXPECT_EQ(settingInFile(folder.file("save/setting.dat"), "Resolution"), "480")
      << "the forms went back to their defaults";
}

// Enter held in the start-up dialog past the keyboard's repeat delay starts the game once: the game,
// which has the keyboard then, reads none of its repeats nor its release.
TEST_F(PlayerBoxKeys, AnEnterHeldInTheStartupDialogDoesNotReachTheGame) {
  TempDir folder;
  fill(folder, readingScript(0, "print '<started>'\n"));
  auto game = start(folder, "Release");
  const unsigned long dialog = x_.waitForWindowTitled(platform::sjisToUtf8("起動設定"));
  ASSERT_NE(dialog, 0u) << game->output();
  x_.xdotool({"windowfocus", "--sync", std::to_string(dialog)});
  ASSERT_TRUE(drawn(dialog)) << game->output();
  x_.xdotool({"keydown", "Return"});
  const unsigned long window = x_.waitForWindow("^Keys");
  if (window != 0) x_.xdotool({"windowfocus", "--sync", std::to_string(window)});
  usleep(1500 * 1000);
  x_.xdotool({"keyup", "Return"});
  ASSERT_NE(window, 0u) << game->output();
  ASSERT_TRUE(game->waitFor("<quiet>")) << game->output();
  EXPECT_EQ(game->output().find("<read "), std::string::npos) << "the game read the dialog's Enter\n" << game->output();
  EXPECT_EQ(game->waitForEnd(), 0) << game->output();
}

}  // namespace
