// The save-state text as makeSave writes it: a golden text for a small fixed scene (a sprite with a
// running motion, a text sprite, a pending sound, two backlog pages, "g_" variables), and the
// worked cases: the not-saved bit, several motion entries, emptied lists, sounds, the position.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/backlog_state.h"
#include "commands/log_sprites.h"
#include "commands/sound_commands.h"
#include "core/convert.h"
#include "core/error_report.h"
#include "display/engine_hooks.h"
#include "display/screen_modes.h"
#include "platform/audio/audio.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "script_runtime/engine_wiring.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"
#include "sound/sound_channel.h"
#include "sprite/anim_stream.h"
#include "sprite/image_cache.h"
#include "sprite/message_layout.h"
#include "sprite/quake.h"
#include "sprite/sprite_motion.h"
#include "sprite/sprite_slots.h"
#include "support/command_runner.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

namespace {

// Compares the text that makeSave builds with expected lines after engine globals are set by hand
// or by script commands. The fixture puts those globals in a known state and replaces the clock,
// so times relative to now come out as fixed numbers. Helpers plant sprites, motions and a larger
// scene, snapshot() runs makeSave, and lineOf() picks single lines out of the result. makeSave
// leaves an existing text alone, so a case that takes a second snapshot has to empty
// g_strSaveSnapshot first, directly or through clearAll().
constexpr uint32_t kNow = 100000;
// Variable so that a case can let time pass: the pending-stop case moves it 100 ms on to make the
// stop due.
uint32_t s_clock = kNow;

// One line of the text by its key ("" when missing).
std::string lineOf(const std::string& text, const std::string& key) {
  // The added newline lets the first line match like the others. With the newline in front and "="
  // behind, "Image1" finds neither "ImageX1_0=" nor "Image10=".
  const std::string all = "\n" + text;
  const size_t at = all.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  const size_t end = all.find('\n', at + 1);
  return all.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

// A page-array line: the values given for the first pages, `rest` for the others, then the final 0.
std::string pageArray(const std::string& key, const std::vector<std::string>& first, const std::string& rest) {
  std::string line = key + "=";
  // With first {"3", "1"} and rest "0" this gives "3,1,0,...,0," with kBacklogPages values, before
  // the closing 0 is added.
  for (int j = 0; j < kBacklogPages; ++j) line += (j < int(first.size()) ? first[size_t(j)] : rest) + ",";
  return line + "0\n";
}

class SnapshotText : public ::testing::Test {
 protected:
  // The clock pointer is read after installEngineHooks, so TearDown puts back the one in place
  // after that call. clearAll runs before the layout values are set, so each case starts from the
  // same scene.
  void SetUp() override {
    installEngineHooks();
    s_clock = kNow;
    savedClock_ = g_pfnGetTime;
    // A lambda without captures converts to the plain function pointer needed here; it can still
    // read s_clock because that is a global.
    g_pfnGetTime = [] { return s_clock; };
    resetSettings();
    clearAll();
    g_textSpriteStyle = TextSpriteStyle{"IPAGothic", 26, 14, {0xFFFFFFu, 0xFFFFFFu, 0u}};
    // These values return in this order in the Window line: 10,20,3,24,30,1,2,40,4 for the message
    // window, then 18,22,0,5,30,10 for the log.
    g_nMessX = 10, g_nMessY = 20, g_nMessSpare = 3, g_nMessFontSize = 24, g_nMessLineHeight = 30;
    g_nMessCharGap = 1, g_nMessLineGap = 2, g_nMessWidth = 40, g_nMessHeight = 4;
    g_nLogFontSize = 18, g_nLogLineHeight = 22, g_nLogCharGap = 0, g_nLogLineGap = 5, g_nLogWidth = 30;
    g_nLogHeight = 10;
    // Written as the third to sixth values of the Massage line: 1,4,1,0.
    g_nMessLineEnd = 1, g_nMessBlankLineEnd = 4, g_nMessBracketIndent = 1, g_nMessIndent = 0;
  }
  void TearDown() override {
    clearAll();
    g_textSpriteStyle = savedStyle_;
    g_pfnGetTime = savedClock_;
    resetSettings();
  }
  // Also called inside loops that check several scenes in one case, so it must reset whatever a
  // previous round could leave in the text.
  static void clearAll() {
    clearSpriteAll();
    // The slots hold pointers to the first entries of the motion lists; they are zeroed before the
    // lists themselves are emptied.
    std::memset(static_cast<void*>(g_aSpriteSlot), 0, sizeof g_aSpriteSlot);
    clearSpriteMotions();
    g_mapAnimStream.clear();
    clearPendingSounds();
    // The channels are reset field by field. An empty name with no loops left gives no Sound line,
    // and a fade left running would have its target written in place of the volume.
    for (SoundChannel& ch : g_aSoundChannel) {
      ch.setFileName("");
      ch.loopsLeft = 0;
      ch.state = 2;
      ch.volume = 100;
      ch.volumeFadeMs = 0;
      ch.pan = 0;
    }
    clearBacklog();
    g_nLogCount = 0;
    clearIntVars();
    clearStringVars();
    g_nPageState = 0;
    g_nPageStartLine = 0;
    g_nCallDepth = 0;
    g_vecCallStack.clear();
    g_vecCallScript.clear();
    g_nScriptSlot = 0;
    g_nScriptLine = 0;
    g_nSaveStackDepth = 0;
    // Both scales enter the saved sprite size, so a value left from another scene would change the
    // Image lines.
    g_fResolutionScale = 1.0f;
    g_fHighResScale = 1.0f;
    g_nScreenQuakeTarget = 0;
    resetScreenView();
    resetScreenQuake();
    // Without this the next makeSave would keep the old text and the case would check the scene
    // before it.
    g_strSaveSnapshot.clear();
  }
  // Sprite n's front buffer (buffer 0), drawn into the screen at the draw order.
  static Sprite* image(int n, const char* name, int width, int height, int drawOrder = 0) {
    SpriteSlot& slot = g_aSpriteSlot[n];
    // Copies at most one byte less than the array holds; the last byte stays zero because clearAll
    // zeroed the slot.
    std::strncpy(slot.name, name, sizeof slot.name - 1);
    slot.drawOrder = drawOrder;
    // Each sprite number owns two neighbouring pointers, buffer 0 at n * 2 and buffer 1 at n * 2 +
    // 1. The pointer here is overwritten, so the slot should be empty when image() is called.
    Sprite*& s = g_apSprite[n * 2];
    s = new Sprite{};
    s->width = s->imageWidth = width;
    s->height = s->imageHeight = height;
    s->alpha = 255;
    s->color = 0xFFFFFFFFu;
    s->scaleW = s->scaleH = 1.0f;
    linkSpriteLayer(n, 0, drawOrder);
    return s;
  }
  // Queues entries on a motion type of sprite n: the first runs since `started`, the others wait.
  static void motion(int n, MotionType type, std::vector<MotionEntry> entries, uint32_t started) {
    // Looks up the map for the motion type, then creates the sprite's list if it has none yet.
    MotionList& list = (*g_apMotionMap[type])[n];
    for (MotionEntry& e : entries) {
      e.startTime = started;  // the queue time: the engine stamps every entry when it is added
      list.push_back(e);
    }
    // Taken after the last push_back, so it points at the entry that is running. At least one
    // entry must be passed, since front() needs a non-empty list.
    g_aSpriteSlot[n].motion[type] = &list.front();
    // The bit tells that this type has a list; list, pointer and bit have to agree, and the
    // emptied-list case checks what happens when they don't.
    g_aSpriteSlot[n].motionMask |= 1u << type;
  }
  // A sprite with a running motion, a text sprite, a pending sound, two backlog pages, variables.
  static void buildGoldenScene();
  // Returns the existing text unchanged when g_strSaveSnapshot is not empty, because makeSave does
  // not rebuild it.
  static std::string snapshot() {
    makeSave();
    return g_strSaveSnapshot;
  }

  uint32_t (*savedClock_)() = nullptr;
  // Initialised when the fixture is constructed, which is before SetUp replaces the style.
  TextSpriteStyle savedStyle_ = g_textSpriteStyle;
};

// ---- The golden text ----

void SnapshotText::buildGoldenScene() {
  // Sprite 10: a picture moving along x, shaking in y, with every field set apart from the others.
  SpriteSlot& bg = g_aSpriteSlot[10];
  Sprite* s = image(10, "image/bg.png", 32, 24, 3);
  // Different numbers make swapped fields visible: they come out as 1,0,2,4,5,6,7,8.
  bg.negative = 1, bg.flip = 2, bg.brightContrast = 4, bg.colorShift = 5, bg.hsl = 6, bg.blur = 7, bg.mosaic = 8;
  keepPictureLoad(bg);  // its picture was loaded with them
  // Index 1 is the y axis, so the line has seven zeros for x and then 4,3,2,1,40,100,1.5. The
  // start time is written as the 40 ms gone by since then.
  bg.quakeAmplitude[1] = 4, bg.quakeCount[1] = 3, bg.quakeEasing[1] = 2, bg.quakeMode[1] = 1;
  bg.quakeStart[1] = kNow - 40, bg.quakePeriod[1] = 100, bg.quakeOffset[1] = 1.5f;
  s->attributes = kSpriteMipMap, s->alpha = 200, s->blendMode = 2, s->colorMode = 1, s->color = 0xFF102030u;
  // The x of 57.25 must not reach the text: the running motion below starts at 10, and that start
  // value is written instead.
  s->x = 57.25f, s->y = 6.0f, s->scaleW = 0.5f, s->scaleH = 2.0f, s->rotY = 15.0f, s->rotZ = -30.0f;
  // The two cell fields share one number in the text: 1 * 256 + 0x10 = 272.
  s->anchorX = 1, s->anchorY = 2, s->cellIndex = 1, s->cellCode = 0x10;
  s->maskValue[0] = 7, s->maskValue[1] = 9, s->maskMode = 3;
  // The leading 0 is replaced by the start time, and the line gives the elapsed time in its place:
  // "250,0,1, 10,110,1001,4".
  motion(10, MOTION_X, {{0, 0, 1, 10, 110, 1001, 4, 0, ""}}, kNow - 250);

  // Sprite 20: a text sprite.
  SpriteSlot& label = g_aSpriteSlot[20];
  Sprite* t = image(20, "Hello", 130, 26);
  std::strcpy(label.fontFace, "IPAGothic");
  label.fontSize = 26, label.fontStyle = 14;
  // Colours are written in hex without a prefix, here FFFFFF,808080, followed by the two left at
  // 0.
  label.textColor[0] = 0xFFFFFF, label.textColor[1] = 0x808080;
  t->x = 100.0f, t->y = 200.0f;

  // The screen shakes along x (full wave) and its x view slides.
  g_nScreenQuakeTarget = 1;
  // ScQ lists each field as an x,y pair, so the still y axis gives the zeros between 5, 2, 1, 30,
  // 200 and -2.25. The 30 is elapsed time.
  g_screenQuakeX = QuakeChannel{5, 2, 1, 0, kNow - 30, 200, -2.25f};
  g_pfnScreenQuakeX = stepScreenQuakeX2;
  // ScXYWH goes in groups of four, for x, y, width and height. Unlike the shakes, the start is
  // written as the clock value itself, 100000 - 1000 = 99000, not as elapsed time.
  g_aScreenTween[0] = ScreenTween{2, kNow - 1000, 500, 0, 40, {12.5f, 12.5f}};

  // A music start waiting on channel 2.
  PendingSound& bgm = g_mapPendingSound[2];
  std::strcpy(bgm.fileName, "bgm/theme.ogg");
  // Start time and fade become the two trailing fields +500 and +1000; the start is written as the
  // delay still left, so it does not depend on the clock at loading.
  bgm.startTime = kNow + 500, bgm.fade = 1000, bgm.volume = 80, bgm.pan = -10, bgm.loops = 0, bgm.start = 0;

  // Two ended pages and the current one.
  g_nBacklogPos = 2;
  g_nLogCount = 3;
  // Only pages below g_nBacklogPos get msgBuffer lines, so pages 0 and 1 are written and the text
  // of page 2 must stay out.
  g_aBacklogText[0] = "First page.";
  std::strcpy(g_aBacklogTag[0], "Alice");
  g_aBacklogText[1] = "Second.";
  g_aBacklogText[2] = "not yet ended";
  LogSprite& e = g_aLogSprite[0][0];
  std::strcpy(e.imageName, "image/bg.png");
  // The msgImage line mixes bases: positions and rotation are signed decimals (5, -6, -30), while
  // the words are hex, so 10 << 16 is A0000 and the alpha of 200 is C8.
  e.kindBlend = 0x20, e.x = 5, e.y = -6, e.spriteGroup = 10u << 16, e.alpha = 200, e.cellWord = 0x110;
  // 32 * 4 + 1 = 129 is written as 81 and 24 * 4 + 2 = 98 as 62; the scales 50 and 200 become 32
  // and C8.
  e.colorWord = 0x01102030, e.widthWord = 32 * 4 + 1, e.heightWord = 24 * 4 + 2, e.scaleW = 50, e.scaleH = 200;
  // The clip value of -1 is written as an unsigned hex word, FFFFFFFF, unlike the rotation beside
  // it.
  e.rotation = -30, e.clipX = -1, e.effects = 0x12, e.brightContrast = 4, e.colorShift = 5, e.hsl = 6;
  e.blur = 7, e.mosaic = 8;
  // x and y are written as signed decimals, width and height in hex, which is why 100 appears as
  // 64.
  g_aLogView[0] = LogView{3, -4, 100, 100};
  g_aLogView[1] = LogView{0, 0, 100, 100};
  g_abBacklogLine[0] = 3, g_abBacklogLine[1] = 1;
  // Script ids are written in base 32 with the digits 0-9 and A-V: 0x123456789 splits into
  // 4,17,20,10,25,28,9, which reads 4HKAPS9.
  g_aBacklogScript[0] = g_aBacklogScript[1] = 0x123456789ull;
  g_aBacklogScriptLine[0] = 0x2A, g_aBacklogScriptLine[1] = 0x30;
  // The names cross in the text: this depth array fills msgSave (1,0), and g_abBacklogSave on the
  // next line fills saveFlags (1,1).
  g_aBacklogSaveDepth[0] = 1;
  g_abBacklogSave[0] = g_abBacklogSave[1] = 1;

  // Speed and one colour changed by the script; the rest as the settings say.
  g_nTextSpeed = 40, g_nCurTextSpeed = 25;
  // Third of the four script colours in the Font line. The others show 1000000, one above the
  // largest 24-bit colour in hex, which marks a colour the script has not set.
  g_nCurFontColor2 = 0x123456;

  // The text lists g_count before g_flag although g_flag is set first. The s_ variable and the
  // plain name are there to be left out.
  g_mapIntVar["g_flag"] = 5;
  g_mapIntVar["s_flag"] = 7;
  g_mapIntVar["g_count"] = -3;
  g_mapStringVar["g_name"] = "Alice";
  g_mapStringVar["name"] = "Bob";
  // Saved as 13, one more than the running line, because no page text or gosub is open.
  g_nScriptLine = 12;
}

TEST_F(SnapshotText, GoldenTextOfASmallScene) {
  buildGoldenScene();
  const std::string expected =
      "ScQ=1, 5,0, 2,0, 1,0, 30,0, 200,0, -2.25,0, 2,0\n"
      "ScXYWH=2,0,0,0, 99000,0,0,0, 500,0,0,0, 0,0,100,100, 40,0,0,0, 12.5,0,100,100\n"
      "ImageX10_0=250,0,1, 10,110,1001,4\n"
      "Image10=image/bg.png,,,0,0,0,0,0,3, 0,0,0,0,0,0,0, 4,3,2,1,40,100,1.5, 1,0,2,4,5,6,7,8, "
      "64,200,2,1,FF102030,32,24,10,6,0.5,2,0,15,-30,1,2,272,0,7,9,3, 0\n"
      "Image20=Hello,,IPAGothic,26,14,FFFFFF,808080,0,0, 0,0,0,0,0,0,0, 0,0,0,0,0,0,0, 0,0,0,0,0,0,0,0, "
      "0,255,0,0,FFFFFFFF,130,26,100,200,1,1,0,0,0,0,0,0,0,0,0,0, 0\n"
      "Sound2=bgm/theme.ogg,0,80,-10,0,+500,+1000\n"
      "msgBuffer0=First page.,Alice\n"
      "msgImage0=image/bg.png||20|5|-6|A0000|C8|110|0|1102030|81|62|32|C8|-30|0|0|FFFFFFFF|0|0|0|12|4|5|6|7|8|0|0,\n"
      "msgBuffer1=Second.,\n"
      "msgImage1=\n" +
      pageArray("msgScreenX", {"3", "0"}, "0") + pageArray("msgScreenY", {"-4", "0"}, "0") +
      pageArray("msgScreenW", {"64", "64"}, "0") + pageArray("msgScreenH", {"64", "64"}, "0") +
      pageArray("msgCounts", {"3", "1"}, "0") + pageArray("msgHash", {"4HKAPS9", "4HKAPS9"}, "0") +
      pageArray("msgLine", {"2A", "30"}, "0") + pageArray("msgSave", {"1", "0"}, "0") +
      pageArray("saveFlags", {"1", "1"}, "0") +
      "Massage=25,65536,1,4,1,0,2,3,0\n"
      "Font=,1000000,1000000,123456,1000000,IPAGothic,E,FFFFFF,FFFFFF,0,26\n"
      "Window=10,20,3,24,30,1,2,40,4,18,22,0,5,30,10\n"
      "Integer=g_count=-3,g_flag=5,\n"
      "String=g_name='Alice',\n"
      "File=" + lltos32(g_idStartScript) + ",13\n";
  // The comparison covers the whole text, so a change in the order of lines, spacing or number
  // format fails here even when the values are right.
  EXPECT_EQ(snapshot(), expected);
}

// ---- Sprites ----

TEST_F(SnapshotText, TheNotSavedBitOfBufferZeroLeavesTheSpriteOut) {
  // An ordinary sprite as a control, showing that the other one is missing because of its bit.
  image(1, "image/a.png", 8, 8);
  // Buffer 0 carries the bit while buffer 1 is the front and does not: the sprite is still left out.
  Sprite* b0 = image(2, "image/b.png", 8, 8);
  b0->attributes = kSpriteNotSaved;
  // The copy takes the bit along, so it is cleared on the next line to leave it on buffer 0 alone.
  g_apSprite[2 * 2 + 1] = new Sprite{*b0};
  g_apSprite[2 * 2 + 1]->attributes = 0;
  g_aSpriteSlot[2].bufferIndex = 1;
  // The motion checks that the sprite's motion lines are dropped together with its Image line.
  motion(2, MOTION_X, {{0, 0, 1, 0, 5, 101, 0, 0, ""}}, kNow);
  // The bit on the front only (buffer 1) does not keep a sprite out.
  Sprite* c0 = image(3, "image/c.png", 8, 8);
  // The reverse arrangement: buffer 0 has attributes 0, so the 8 looked for below can only come
  // from the front buffer.
  g_apSprite[3 * 2 + 1] = new Sprite{*c0};
  g_apSprite[3 * 2 + 1]->attributes = kSpriteNotSaved;
  g_aSpriteSlot[3].bufferIndex = 1;

  const std::string text = snapshot();
  EXPECT_NE(lineOf(text, "Image1"), "");
  EXPECT_EQ(lineOf(text, "Image2"), "");
  EXPECT_EQ(text.find("ImageX2_"), std::string::npos);
  EXPECT_EQ(lineOf(text, "Image3").substr(0, 29), "Image3=image/c.png,,,0,0,0,0,");
  EXPECT_NE(lineOf(text, "Image3").find(", 8,255,"), std::string::npos) << "the front's attributes are written";
}

TEST_F(SnapshotText, ThreeXEntriesGiveThreeLinesAndTheFirstStartValue) {
  Sprite* s = image(7, "image/a.png", 8, 8);
  // The Image line must show 100, the first entry's start, and not this position, so that a loaded
  // motion starts again from its beginning.
  s->x = 321.0f;  // where the motion has taken it by now
  motion(7, MOTION_X,
         {{0, 0, 2, 100, 200, 501, 1, 0, ""}, {0, 1, 2, 200, 300, 601, 2, 0, ""}, {0, 0, 2, 300, 400, 701, 3, 0, ""}},
         kNow - 120);
  const std::string text = snapshot();
  EXPECT_EQ(lineOf(text, "ImageX7_0"), "ImageX7_0=120,0,2, 100,200,501,1");
  EXPECT_EQ(lineOf(text, "ImageX7_1"), "ImageX7_1=0,1,2, 200,300,601,2") << "not started: elapsed 0";
  EXPECT_EQ(lineOf(text, "ImageX7_2"), "ImageX7_2=0,0,2, 300,400,701,3");
  EXPECT_EQ(lineOf(text, "ImageX7_3"), "");
  // The motion lines come before the sprite's Image line; x is the first entry's start value.
  EXPECT_LT(text.find("ImageX7_2="), text.find("Image7="));
  EXPECT_NE(lineOf(text, "Image7").find(",8,8,100,0,1,1,"), std::string::npos) << lineOf(text, "Image7");
}

TEST_F(SnapshotText, EveryMotionTypeInItsOrderWithItsExtraValue) {
  Sprite* s = image(4, "image/a.png", 8, 8);
  s->alpha = 10, s->color = 0xFF000000u, s->maskValue[0] = 1, s->maskValue[1] = 2;
  // Queued in exactly the reverse of the order expected below, so the order in the text cannot
  // come from the order in which motions were added.
  const MotionType order[] = {MOTION_RZ, MOTION_RY, MOTION_RX, MOTION_H, MOTION_W, MOTION_Y,
                              MOTION_X,  MOTION_S,  MOTION_M,  MOTION_C, MOTION_L, MOTION_A};
  for (MotionType type : order) {
    // Each type gets its own start value, so the Image line shows which motion fed which field: x
    // 50, y 51, alpha 57, colour 59 written as 3B, and the scales 52 and 53 divided by 100.
    MotionEntry e{0, 0, 0, 50 + type, 90, 301, 0, 0, ""};
    // The second value lands in the first mask word and the start value in the second, giving
    // 33,60 in the Image line.
    if (type == MOTION_M) e.secondValue = 33;
    if (type == MOTION_S) std::strcpy(e.name, "image/next.png");
    motion(4, type, {e}, kNow - 5);
  }
  const std::string text = snapshot();
  const char* keys[] = {"ImageA4_0", "ImageL4_0", "ImageC4_0", "ImageM4_0", "ImageS4_0", "ImageX4_0",
                        "ImageY4_0", "ImageW4_0", "ImageH4_0", "ImageRX4_0", "ImageRY4_0", "ImageRZ4_0", "Image4"};
  size_t previous = 0;
  for (const char* key : keys) {
    const size_t at = text.find(std::string(key) + "=");
    // Stops at a missing key, since npos stored in `previous` would make the later order checks
    // fail as well.
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, previous) << key << " out of order";
    previous = at;
  }
  EXPECT_EQ(lineOf(text, "ImageM4_0"), "ImageM4_0=5,0,0, 60,90,301,0,33");
  EXPECT_EQ(lineOf(text, "ImageS4_0"), "ImageS4_0=5,0,0, 61,90,301,0,image/next.png");
  EXPECT_EQ(lineOf(text, "ImageA4_0"), "ImageA4_0=5,0,0, 57,90,301,0");
  // Alpha, colour, x, y, scales (/100), rotations and the two mask words from the first entries.
  EXPECT_NE(lineOf(text, "Image4").find(", 0,57,0,0,3B,8,8,50,51,0.52,0.53,54,55,56,0,0,0,0,33,60,0, 0"),
            std::string::npos)
      << lineOf(text, "Image4");
}

TEST_F(SnapshotText, AnEmptiedMotionListLosesItsBitAndWritesNothing) {
  image(5, "image/a.png", 8, 8);
  // Indexing the map is enough to create the empty list.
  g_mapMotionY[5];  // the list is there but empty
  g_aSpriteSlot[5].motionMask = (1u << MOTION_Y) | (1u << MOTION_W);  // W has no list at all
  // This adds its bit to the two stale ones, so the mask holds three bits before saving and only
  // this one afterwards.
  motion(5, MOTION_A, {{0, 0, 1, 0, 255, 101, 0, 0, ""}}, kNow);
  const std::string text = snapshot();
  EXPECT_EQ(text.find("ImageY5_"), std::string::npos);
  EXPECT_EQ(text.find("ImageW5_"), std::string::npos);
  EXPECT_NE(lineOf(text, "ImageA5_0"), "");
  // makeSave changes live state here: it drops the stale bits, erases the empty list and clears
  // the slot's pointer to it.
  EXPECT_EQ(g_aSpriteSlot[5].motionMask, 1u << MOTION_A);
  EXPECT_EQ(g_mapMotionY.count(5), 0u);
  EXPECT_EQ(g_aSpriteSlot[5].motion[MOTION_Y], nullptr);
}

TEST_F(SnapshotText, SavedSizeIsInBaseScreenPixels) {
  struct Case {
    float resolutionScale, highResScale;
    int scaleMode, width, height, imageWidth, imageHeight;
    const char* size;
  };
  // In the second case 600 / 1.5 = 400, and 301 / 1.5 = 200.67 becomes 201, so an odd height tells
  // rounding from cutting off. In the first the picture's own 900 by 450 must not appear.
  const Case cases[] = {
      {1.0f, 1.5f, 2, 600, 300, 900, 450, ",600,300,"},   // no scaling: the displayed size
      {1.5f, 1.5f, 2, 600, 301, 900, 450, ",400,201,"},   // high-resolution picture: divided, rounded
      {1.5f, 1.5f, 0, 600, 300, 400, 200, ",400,200,"},   // an ordinary picture: its image size
  };
  for (const Case& c : cases) {
    // Has to come before the scales are set, because it puts both back to 1; it also drops the
    // text of the previous case.
    clearAll();
    g_fResolutionScale = c.resolutionScale;
    g_fHighResScale = c.highResScale;
    Sprite* s = image(6, "image/a.png", c.width, c.height);
    s->scaleMode = c.scaleMode, s->imageWidth = c.imageWidth, s->imageHeight = c.imageHeight;
    // The size follows the colour directly, so searching from FFFFFFFF keeps the same digits
    // elsewhere in the line from matching.
    EXPECT_NE(lineOf(snapshot(), "Image6").find(std::string(",FFFFFFFF") + c.size), std::string::npos)
        << c.size << " in " << lineOf(g_strSaveSnapshot, "Image6");
  }
}

TEST_F(SnapshotText, ImageSpritesWriteTheirSourceKindAsOneCharacter) {
  for (uint8_t kind : {kSourceLoaded, kSourceSwitched, kSourceAnimation, kSourceGroup, kSourceLog}) {
    clearAll();
    image(8, "image/a.png", 8, 8);
    sourceKind(g_aSpriteSlot[8]) = kind;
    // A kind of 0 leaves the field empty rather than writing a zero byte, which would end up
    // inside the text.
    const std::string expected = std::string("Image8=image/a.png,,") + (kind ? std::string(1, char(kind)) : "") + ",0,";
    EXPECT_EQ(lineOf(snapshot(), "Image8").substr(0, expected.size()), expected) << int(kind);
  }
}

TEST_F(SnapshotText, AnimationStreamsWriteTheirCounts) {
  image(9, "movie/op.avi", 8, 8);
  AnimStream* a = animStreamFor(9);
  a->repeatCount = 0, a->type = 1, a->frameCount = 120, a->durationMs = 4000, a->soundLength = 0, a->frameRate = 30;
  // Slot 3 has a stream but no picture, and still gets its line. It is created second and written
  // first, so the lines go by sprite number; the frame rate left unset reads 0.
  AnimStream* b = animStreamFor(3);
  b->repeatCount = 2, b->type = 6, b->frameCount = 12, b->durationMs = 400, b->soundLength = 7;
  const std::string text = snapshot();
  EXPECT_EQ(lineOf(text, "ImageF9"), "ImageF9=0,1,120,4000,0,30");
  EXPECT_EQ(lineOf(text, "ImageF3"), "ImageF3=2,6,12,400,7,0");
  EXPECT_LT(text.find("ImageF3="), text.find("ImageF9="));
}

// ---- Sounds ----

TEST_F(SnapshotText, SoundsFromRequestsAndFromWhatTheChannelsPlay) {
  // Sets the channel fields directly, so no audio device or sound file is needed.
  auto play = [](int c, const char* file, int loopsLeft, int state, int volume, int pan) {
    SoundChannel& ch = g_aSoundChannel[c];
    ch.setFileName(file);
    ch.loopsLeft = loopsLeft, ch.state = state, ch.volume = volume, ch.pan = pan;
  };
  play(1, "bgm/loop.ogg", -1, 0, 90, 5);     // endless: loops 0
  play(2, "se/last.wav", 0, 0, 100, 0);      // its last pass: not saved
  play(3, "bgm/old.ogg", -1, 0, 100, 0);     // a delayed start waits: the request is written
  // The text counts passes including the current one: two left after this one are saved as 3,
  // while an endless -1 is saved as 0.
  play(4, "se/twice.wav", 2, 1, 70, -20);    // paused, two passes after this one
  play(5, "bgm/fading.ogg", -1, 0, 100, 0);  // fading to 30
  // The level the fade is heading for is saved, 30 instead of the present 100.
  g_aSoundChannel[5].volumeFadeMs = 2000, g_aSoundChannel[5].volumeTarget = 30;
  play(0, "movie.wav", -1, 0, 100, 0);       // the movie channel and the system ones are never saved
  play(10, "sys/click.wav", -1, 0, 100, 0);
  PendingSound& p = g_mapPendingSound[3];
  std::strcpy(p.fileName, "bgm/next.ogg");
  // The loop count of a request is written as it stands, 2 here, without the extra pass added for
  // a playing channel; 4410 is its start position.
  p.startTime = kNow + 100, p.volume = 60, p.pan = 3, p.loops = 2, p.start = 4410;

  const std::string text = snapshot();
  EXPECT_EQ(lineOf(text, "Sound1"), "Sound1=bgm/loop.ogg,0,90,5,0");
  EXPECT_EQ(lineOf(text, "Sound2"), "");
  EXPECT_EQ(lineOf(text, "Sound3"), "Sound3=bgm/next.ogg,2,60,3,4410,+100") << "with the 100 ms it still waits";
  EXPECT_EQ(lineOf(text, "Sound4"), "Sound4=se/twice.wav,3,70,-20,0");
  EXPECT_EQ(lineOf(text, "Sound5"), "Sound5=bgm/fading.ogg,0,30,0,0");
  EXPECT_EQ(lineOf(text, "Sound0"), "");
  EXPECT_EQ(lineOf(text, "Sound10"), "");
}

TEST_F(SnapshotText, APlayingChannelWritesWhereItIsAPausedOneZero) {
  TempDir dir;
  const std::string wave =
      dir.write("loop.wav", makeWave(2, 22050, 220500, [](int i, int c) { return int16_t(i * 2 + c); }));
  platform::selectAudioDriver("dummy", nullptr);
  runCommand("sd_create");
  for (int c : {1, 3}) {
    runCommand("sd", std::to_string(c) + ", '" + wave + "', 0, 0, 90, 0, 0, 0");
    // Moves both channels well away from 0, so the position 0 expected for the paused one cannot
    // come from a stream at its beginning.
    g_aSoundChannel[c].seekSoundSample(20000);
  }
  g_aSoundChannel[3].pauseSound(1);
  ASSERT_GE(g_aSoundChannel[3].nowSample(), 20000) << "the paused stream stands past its start";

  const std::string text = snapshot();
  const std::string playing = lineOf(text, "Sound1");
  // The last field is split off because the channel goes on playing and its exact position is not
  // predictable; it is only checked against a range.
  ASSERT_EQ(playing.substr(0, playing.rfind(',') + 1), "Sound1=" + wave + ",0,90,0,");
  const long position = std::stol(playing.substr(playing.rfind(',') + 1));
  EXPECT_GE(position, 20000);
  EXPECT_LT(position, 220500);
  // Paused: position 0, then where the pause holds it (after the delay and fade it has not).
  EXPECT_EQ(lineOf(text, "Sound3"),
            "Sound3=" + wave + ",0,90,0,0,+0,+0,+" + std::to_string(g_aSoundChannel[3].nowSample()));
  // clearAll resets channel fields but does not call this, so the sound opened by sd_create is
  // shut down here.
  shutdownSound();
}

TEST_F(SnapshotText, APendingStopIsNotSavedButStillHappens) {
  SoundChannel& ch = g_aSoundChannel[4];
  ch.setFileName("bgm/stop_me.ogg");
  ch.loopsLeft = -1, ch.state = 0;
  // The new entry has an empty file name, which makes it a stop and not the start of another
  // sound.
  PendingSound& stop = g_mapPendingSound[4];
  stop.startTime = kNow + 100;

  runCommand("makeSave");
  EXPECT_EQ(lineOf(g_strSaveSnapshot, "Sound4"), "") << "neither the stop nor the sound it ends";
  ASSERT_EQ(g_mapPendingSound.count(4), 1u) << "saving must not cancel the stop";

  // Sets the clock exactly to the stop's start time; the commit then carries out what has come
  // due.
  s_clock = kNow + 100;
  commitSprite();
  EXPECT_EQ(g_mapPendingSound.count(4), 0u);
  EXPECT_EQ(ch.getFileName(), "") << "the due stop was carried out";
}

// ---- Position, variables, commands ----

TEST_F(SnapshotText, ThePositionLineByPageAndGosubState) {
  g_nScriptLine = 41;
  EXPECT_EQ(lineOf(snapshot(), "File"), "File=" + lltos32(g_idStartScript) + ",42")
      << "no text on the page, no gosub open: the running script";
  g_strSaveSnapshot.clear();
  g_nScriptSlot = 2;
  // 0x44 is 68 = 2 * 32 + 4, which gives 24 in base 32.
  g_idSlot2Script = 0x44ull;
  EXPECT_EQ(lineOf(snapshot(), "File"), "File=24,42") << "a script loaded on demand names itself too";
  g_nScriptSlot = 0;

  g_strSaveSnapshot.clear();
  g_nCallDepth = 2;
  g_vecCallStack = {CallFrame{30, 2, 0}, CallFrame{77, 0, 0}};
  g_vecCallScript = {0x3Full, 0x55ull};
  EXPECT_EQ(lineOf(snapshot(), "File"), "File=1V,29") << "the outermost gosub frame";

  g_strSaveSnapshot.clear();
  g_nPageState = 1;
  g_nScriptSlot = 2;
  g_idSlot2Script = 0x44ull;
  g_idPageScript = 0x21ull;
  g_nPageStartLine = 15;
  EXPECT_EQ(lineOf(snapshot(), "File"), "File=11,14")
      << "text on the page: where the page began, in the page's script, though its wait runs in another";
  // clearAll does not touch these two ids, so they are put back here.
  g_idSlot2Script = 0;
  g_idPageScript = 0;
}

TEST_F(SnapshotText, OnlyGameVariablesAreSavedAndTextsStayAsTheyAre) {
  g_mapIntVar["g_a"] = 1;
  g_mapIntVar["s_a"] = 2;
  // Lacks the underscore, so the whole "g_" prefix has to be tested and not just its first letter.
  g_mapIntVar["ga"] = 3;
  g_mapStringVar["g_text"] = "one, two";  // the reader copes with the comma
  g_mapStringVar["s_text"] = "x";
  // A numbered variable, which must not show up in the Integer line.
  g_aIntVar[0] = 9;
  const std::string text = snapshot();
  EXPECT_EQ(lineOf(text, "Integer"), "Integer=g_a=1,");
  EXPECT_EQ(lineOf(text, "String"), "String=g_text='one, two',");
}

TEST_F(SnapshotText, EmptyStateStillWritesEveryAlwaysLine) {
  const std::string text = snapshot();
  for (const char* key : {"ScQ", "ScXYWH", "msgScreenX", "msgScreenY", "msgScreenW", "msgScreenH", "msgCounts",
                          "msgHash", "msgLine", "msgSave", "saveFlags", "Massage", "Font", "Window", "File"})
    EXPECT_NE(lineOf(text, key), "") << key;
  // lineOf returns "" for a missing key, so this proves that the line is written even with no
  // variables.
  EXPECT_EQ(lineOf(text, "Integer"), "Integer=");
  EXPECT_EQ(lineOf(text, "String"), "String=");
  EXPECT_EQ(text.find("msgBuffer"), std::string::npos);
  // 65536 in the first two places means the script has set no text speed of its own; the golden
  // scene has 25 in the first.
  EXPECT_EQ(lineOf(text, "Massage"), "Massage=65536,65536,1,4,1,0,0,0,0");
  EXPECT_EQ(lineOf(text, "Font"), "Font=,1000000,1000000,1000000,1000000,IPAGothic,E,FFFFFF,FFFFFF,0,26");
}

TEST_F(SnapshotText, TheSnapshotIsKeptUntilClearSave) {
  Sprite* s = image(1, "image/a.png", 8, 8);
  // Puts a known command name in place, so the check further down notices if either command
  // overwrites it.
  setErrorCmd("before");
  runCommand("makeSave");
  const std::string first = g_strSaveSnapshot;
  ASSERT_NE(lineOf(first, "Image1").find(",8,8,0,0,"), std::string::npos);

  // Moves the sprite after the first save; the old text has to survive until clearSave, and only
  // then may 50 appear.
  s->x = 50.0f;
  runCommand("makeSave");
  EXPECT_EQ(g_strSaveSnapshot, first) << "a second makeSave changes nothing";

  runCommand("clearSave");
  EXPECT_EQ(g_strSaveSnapshot, "");
  EXPECT_STREQ(g_szErrorCmd, "before") << "neither command names itself";
  runCommand("makeSave");
  EXPECT_NE(lineOf(g_strSaveSnapshot, "Image1").find(",8,8,50,0,"), std::string::npos);
}

TEST_F(SnapshotText, PendingSpriteChangesAreCommittedFirst) {
  Sprite* front = image(1, "image/a.png", 8, 8);
  Sprite* back = new Sprite{*front};
  // Only the back buffer has the new position, so finding 77 proves that makeSave commits before
  // it writes.
  back->x = 77.0f;
  g_apSprite[1 * 2 + 1] = back;
  g_aSpriteSlot[1].changeFlags = kChangeProperty;
  EXPECT_NE(lineOf(snapshot(), "Image1").find(",8,8,77,0,"), std::string::npos) << lineOf(g_strSaveSnapshot, "Image1");
}

}  // namespace
