// The sprite property setters, the tween commands (adding motions, finishing them) and the screen
// view commands, each family as one table run through the main loop: what every command writes,
// which motions it adds and in which order of its arguments, the value masks, finite against
// endless motions, and the buttons that follow a motion's end.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sprite/quake.h"
#include "sprite/sprite_slots.h"
#include "sprite_script_fixture.h"

namespace {

// The sprite: two 8x8 cells side by side, shown at the screen's centre (32, 24).
class SpriteTweens : public SpriteScriptTest {
 protected:
  void SetUp() override {
    SpriteScriptTest::SetUp();
    writePicture("cells.png", 16, 8, [](int x, int) { return x < 8 ? kRed : kGreen; });
    writePicture("blue.png", 8, 8, kBlue);
  }
  static constexpr const char* kLoad = "sp 1, 'cells.png', 0, 0x10 : sp 2, 'cells.png', 0, 0x10 : draw\n";
};

// The untouched front buffer of a loaded sprite, as testFront shows it.
const std::string kPlaced = "32,24,100,100,0,0,0,255,0,0,0,0";

TEST_F(SpriteTweens, PropertySettersWriteTheBufferAndKeepQueuedMotionsInStep) {
  struct Case {
    const char* setter;
    const char* args;
    const char* motion;  // a motion of the same property queued before the setter on sprite 2
    std::string now;     // sprite 1 after the setter's commit (testFront)
    std::string atEnd;   // sprite 2 when its motion has ended: where the setter put it, as an integer
    bool checksImage;
  } cases[] = {
      {"sp_w", "50.5", "sp_aw 2, 10, 1000, 0, 0x100", "32,24,50.5,100,0,0,0,255,0,0,0,0", "32,24,50,100,0,0,0,255,0,0,0,0", true},
      {"sp_h", "250", "sp_ah 2, 10, 1000, 0, 0x100", "32,24,100,250,0,0,0,255,0,0,0,0", "32,24,100,250,0,0,0,255,0,0,0,0", true},
      {"sp_wh", "150, 75.5", "sp_awh 2, 10, 10, 1000, 0, 0x100", "32,24,150,75.5,0,0,0,255,0,0,0,0", "32,24,150,75,0,0,0,255,0,0,0,0", true},
      {"sp_rx", "30.5", "sp_arx 2, 5, 1000, 0, 0x100", "32,24,100,100,30.5,0,0,255,0,0,0,0", "32,24,100,100,30,0,0,255,0,0,0,0", true},
      {"sp_ry", "-45.25", "sp_ary 2, 5, 1000, 0, 0x100", "32,24,100,100,0,-45.25,0,255,0,0,0,0", "32,24,100,100,0,-45,0,255,0,0,0,0", true},
      {"sp_rz", "30.5", "sp_arz 2, 5, 1000, 0, 0x100", "32,24,100,100,0,0,-30.5,255,0,0,0,0", "32,24,100,100,0,0,-30,255,0,0,0,0", true},
      {"sp_rxyz", "10.5, 20, 30.5", "sp_arxyz 2, 1, 2, 3, 1000, 0, 0x100", "32,24,100,100,10.5,20,-30.5,255,0,0,0,0", "32,24,100,100,10,20,-30,255,0,0,0,0", true},
      {"setPosition", "7", "sp_aw 2, 10, 1000, 0, 0x100", kPlaced, "32,24,10,100,0,0,0,255,0,0,0,0", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.setter);
    notes().clear();
    reports().clear();
    // setPosition takes no sprite number.
    auto on = [&](const char* n) {
      return std::string(k.setter) + " " + (k.checksImage ? std::string(n) + ", " : "") + k.args;
    };
    run(std::string(kLoad) + k.motion + "\n" + on("1") + " : " + on("2") + " : draw : testFront 1\n" +
        "testClock 1002 : draw : testFront 2\n" + on("3") + "\n");
    EXPECT_EQ(notes(), (std::vector<std::string>{k.now, k.atEnd}));
    EXPECT_EQ(reports(), k.checksImage ? std::vector<std::string>{"3 画像が読み込まれていません"}
                                       : std::vector<std::string>{});
    clearSpriteAll();
  }
}

// Each add command queues its motions (sp_alv's bits: X 1, Y 2, W 4, H 8, RX 0x10, RY 0x20,
// RZ 0x40, A 0x80, L 0x100, C 0x200, M 0x400) with its arguments in their order, masked as each
// property takes them; the sprite ends where they end (z turned the other way). A button on the
// sprite moves to where sp_ax, sp_ay and sp_axy end, but stays for sp_axya.
TEST_F(SpriteTweens, AddCommandsQueueTheirMotionsWithMaskedEnds) {
  const std::string button = "28,20,36,28";  // the 8x8 cell at the centre
  struct Case {
    const char* command;
    const char* mask;
    std::string buttonAfter;
    std::string atEnd;
  } cases[] = {
      {"sp_ax 1, 12, 1000, 0, 0x100", "1", "8,20,16,28", "12,24,100,100,0,0,0,255,0,0,0,0"},
      {"sp_ay 1, 14, 1000, 0, 0x100", "2", "28,10,36,18", "32,14,100,100,0,0,0,255,0,0,0,0"},
      {"sp_axy 1, 12, 14, 1000, 0, 0x100", "3", "8,10,16,18", "12,14,100,100,0,0,0,255,0,0,0,0"},
      {"sp_axya 1, 12, 14, 300, 1000, 0, 0x100", "131", button, "12,14,100,100,0,0,0,44,0,0,0,0"},
      {"sp_aa 1, 300, 1000, 0, 0x100", "128", button, "32,24,100,100,0,0,0,44,0,0,0,0"},
      {"sp_aw 1, 200, 1000, 0, 0x100", "4", button, "32,24,200,100,0,0,0,255,0,0,0,0"},
      {"sp_ah 1, 50, 1000, 0, 0x100", "8", button, "32,24,100,50,0,0,0,255,0,0,0,0"},
      {"sp_awh 1, 200, 50, 1000, 0, 0x100", "12", button, "32,24,200,50,0,0,0,255,0,0,0,0"},
      {"sp_arx 1, 30, 1000, 0, 0x100", "16", button, "32,24,100,100,30,0,0,255,0,0,0,0"},
      {"sp_ary 1, 20, 1000, 0, 0x100", "32", button, "32,24,100,100,0,20,0,255,0,0,0,0"},
      {"sp_arz 1, 90, 1000, 0, 0x100", "64", button, "32,24,100,100,0,0,-90,255,0,0,0,0"},
      {"sp_arxyz 1, 10, 20, 30, 1000, 0, 0x100", "112", button, "32,24,100,100,10,20,-30,255,0,0,0,0"},
      {"sp_al 1, 257, 1000, 0, 0x100", "256", button, "32,24,100,100,0,0,0,255,1,0,0,0"},
      {"sp_ac 1, 0x12345678, 1000, 0, 0x100", "512", button, "32,24,100,100,0,0,0,255,0,FF345678,0,0"},
      {"sp_am 1, 300, 2000, 1000, 0, 0x100", "1024", button, "32,24,100,100,0,0,0,255,0,0,44,976"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.command);
    notes().clear();
    reports().clear();
    run(std::string(kLoad) + "setBtn 0, 1, 0 : testButton 0\n" + k.command +
        "\nsp_alv 1, 1, %0 : testNote %0 : testButton 0\ntestClock 1002 : draw : testFront 1 : sp_alv 1, 1, %0 : "
        "testNote %0\n");
    EXPECT_TRUE(reports().empty()) << reports().front();
    EXPECT_EQ(notes(), (std::vector<std::string>{button, k.mask, k.buttonAfter, k.atEnd, "0"}));
    clearSpriteAll();
  }
}

// The finish commands end their own types at once with the last end value, but only motions with a
// finite count: sprite 1's motions play once, sprite 2's repeat endlessly and only sp_ae ends them.
// Sprite 3 cross-fades to another picture (motion S, 0x800). A finish needs the sprite's image.
TEST_F(SpriteTweens, FinishCommandsEndFiniteMotionsOfTheirTypes) {
  auto motions = [](int n, const char* flags) {
    const std::string s = std::to_string(n) + ", ", f = std::string(", 1000, 0, ") + flags;
    return "sp_axy " + s + "12, 14" + f + " : sp_awh " + s + "200, 50" + f + " : sp_arxyz " + s + "10, 20, 30" + f +
           " : sp_aa " + s + "64" + f + " : sp_al " + s + "1" + f + " : sp_ac " + s + "0x00FF00" + f + " : sp_am " + s +
           "5, 600" + f + "\n";
  };
  // Every property at its end value, and the untouched sprite.
  const std::string ended = "12,14,200,50,10,20,-30,64,1,FF00FF00,5,600";
  struct Case {
    const char* command;
    const char* masks;  // sprites 1, 2 and 3 after it
    std::string first;  // sprite 1
  } cases[] = {
      {"sp_aex", "2046,2047,2048", "12,24,100,100,0,0,0,255,0,0,0,0"},
      {"sp_aey", "2045,2047,2048", "32,14,100,100,0,0,0,255,0,0,0,0"},
      {"sp_aexy", "2044,2047,2048", "12,14,100,100,0,0,0,255,0,0,0,0"},
      {"sp_aew", "2043,2047,2048", "32,24,200,100,0,0,0,255,0,0,0,0"},
      {"sp_aeh", "2039,2047,2048", "32,24,100,50,0,0,0,255,0,0,0,0"},
      {"sp_aewh", "2035,2047,2048", "32,24,200,50,0,0,0,255,0,0,0,0"},
      {"sp_aerx", "2031,2047,2048", "32,24,100,100,10,0,0,255,0,0,0,0"},
      {"sp_aery", "2015,2047,2048", "32,24,100,100,0,20,0,255,0,0,0,0"},
      {"sp_aerz", "1983,2047,2048", "32,24,100,100,0,0,-30,255,0,0,0,0"},
      {"sp_aerxyz", "1935,2047,2048", "32,24,100,100,10,20,-30,255,0,0,0,0"},
      {"sp_aea", "1919,2047,2048", "32,24,100,100,0,0,0,64,0,0,0,0"},
      {"sp_ael", "1791,2047,2048", "32,24,100,100,0,0,0,255,1,0,0,0"},
      {"sp_aec", "1535,2047,2048", "32,24,100,100,0,0,0,255,0,FF00FF00,0,0"},
      {"sp_aem", "1023,2047,2048", "32,24,100,100,0,0,0,255,0,0,5,600"},
      {"sp_aes", "2047,2047,0", kPlaced},
      {"sp_ae", "0,0,0", ended},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.command);
    notes().clear();
    reports().clear();
    const std::string c = k.command;
    run(std::string(kLoad) + "sp 3, 'cells.png', 0, 0x10 : draw\n" + motions(1, "0x100") + motions(2, "0") +
        "sp_st 3, 'blue.png', 0, 8, 8, 1000, 0\n" + c + " 1 : " + c + " 2 : " + c + " 3 : " + c + " 4\n" +
        "sp_alv 1, 1, %0 : sp_alv 2, 2, %1 : sp_alv 3, 3, %2 : testNote %0, %1, %2 : testFront 1 : testFront 2\n");
    EXPECT_EQ(reports(), (std::vector<std::string>{"4 画像が読み込まれていません"}));
    EXPECT_EQ(notes(), (std::vector<std::string>{k.masks, k.first, c == "sp_ae" ? ended : kPlaced}));
    clearSpriteAll();
  }
}

// The view commands move their own axes of the screen view (offsets in pixels, zooms in percent
// about the screen's centre) and leave the others: an 8x8 sprite at the centre shows where.
TEST_F(SpriteTweens, ViewCommandsTweenTheirOwnAxes) {
  using Points = std::vector<std::pair<int, int>>;
  struct Case {
    const char* command;
    const char* view;  // X, Y, W, H at the end
    Points blue, black;
  } cases[] = {
      {"sc_w 200", "0,0,200,100", {{24, 24}, {39, 24}}, {{23, 24}, {32, 19}, {32, 28}}},
      {"sc_h 200", "0,0,100,200", {{32, 16}, {32, 31}}, {{32, 15}, {27, 24}, {36, 24}}},
      {"sc_wh 200, 50", "0,0,200,50", {{24, 22}, {39, 25}}, {{32, 21}, {32, 26}, {23, 24}}},
      {"sc_x 8", "8,0,100,100", {{36, 20}, {43, 27}}, {{35, 24}, {44, 24}}},
      {"sc_y 6", "0,6,100,100", {{28, 26}, {35, 33}}, {{32, 25}, {32, 34}}},
      {"sc_xy 8, 6", "8,6,100,100", {{36, 26}, {43, 33}}, {{35, 26}, {36, 25}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.command);
    frames().clear();
    run(std::string("sp 1, 'blue.png', 0, 0 : draw\n") + k.command + ", 1000, 0, 0\ntestClock 1002 : draw\n");
    EXPECT_TRUE(reports().empty()) << reports().front();
    std::string view;
    for (const ScreenTween& t : g_aScreenTween) view += (view.empty() ? "" : ",") + std::to_string(int(t.value[g_nScreenViewIndex]));
    EXPECT_EQ(view, k.view);
    for (auto [x, y] : k.blue) EXPECT_EQ(frames().back().at(x, y), kBlue) << x << "," << y;
    for (auto [x, y] : k.black) EXPECT_EQ(frames().back().at(x, y), kBlack) << x << "," << y;
    clearSpriteAll();
    resetScreenView();
  }
}

}  // namespace
