// The settings file: the exact text written from the defaults, the round trip of every setting,
// the value conversions, the lists of the game's own file, and unsafe or broken input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/error_report.h"
#include "core/file_access.h"
#include "platform/os/clock.h"
#include "platform/ui/message_box.h"
#include "savedata/data_container.h"
#include "savedata/neighbour_stand_ins.h"
#include "savedata/save_state.h"
#include "savedata/settings_file.h"
#include "savedata/settings_store.h"
#include "script_runtime/variables.h"
#include "support/temp_dir.h"

namespace {

// The 99 setting lines a fresh store writes, in order.
const char kDefaultLines[] = R"(TotalTime = 0
StartingSetUp = 1
ResolutionWindow = 1
Resolution = 0
FullScreen = 0
ScreenAspect = 0
FullMode = 3
WindowWidth = 0
WindowHeight = 0
WindowChange = 0
WindowMenu = 1
MenuLock1 = 1
WindowPos = 0
WindowMost = 0
ClientLeft = 0
ClientTop = 0
CacheAutoSize = 1
CacheMaxSize = 0
LookaHead = 1
HardwareVertex = 1
VertexShader = 1
PixelShader = 1
Interpolation = 0
TextureMax = -1
TexturePow2 = 0
TextureSquare = 0
MipMap = 1
ColorMode = 0
ColorBlend = 1
VSyncWait = 2
LimitFPS = 0
MMX = 1
SSE = 1
SSE2 = 1
Thread = 1
PowerSaver = 1
TaskTray = 0
SystemActive = 0
CursorClear = 5000
CursorMove = 1
EffectSkip = 0
EffectCancel = 1
ConfirmSave = 1
ConfirmLoad = 1
ConfirmQSave = 1
ConfirmQLoad = 1
ConfirmMove = 0
ConfirmDelete = 1
ConfirmBack = 1
ConfirmNext = 1
ConfirmFormat = 1
ConfirmReplay = 1
ConfirmTitle = 1
ConfirmExit = 1
TextSpeed = 20
MessageClick = 1
AutoWait = 500
AutoChar = 50
PointWait = 4
MessageFade = 1
AlreadyReadSkip = 0
AlreadyReadAutoSkip = 0
AlreadyReadMoment = 0
SelectSkipMode = 0
SelectAutoMode = 0
FontFile = ＭＳ ゴシック
FontStyle = 30
FontColor1 = 0xFFFFFF
FontColor2 = 0xFFFFFF
FontColor3 = 0x0
WindowAlpha = 80
HardwareSound = 0
StreamBufferSize = 64
GlobalFocus = 1
MasterVolume = 80
MasterMute = 1
MovieVolume = 80
MovieMute = 1
BgmVolume = 80
BgmMute = 1
SeVolume = 80
SeMute = 1
SysSeVolume = 80
SysSeMute = 1
VoVolume = 80
VoMute = 1
SysVoVolume = 80
SysVoMute = 1
VoiceCancel = 0
VoiceWait = 1
BgmVolDown = 1
BgmMax = 30
BgmMin = 15
SeVolDown = 1
SeMax = 100
SeMin = 50
FadeVolDown = 250
CursorFile = 
WallPaper = )";

// A line feed gets a carriage return put before it and other bytes pass unchanged, so "a\nb"
// becomes "a\r\nb". The input must hold bare line feeds: a carriage return already there would be
// doubled.
std::string crlf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += "\r\n";
    else out += c;
  }
  return out;
}

// The literal above ends without a line break after WallPaper, so one is added before the three
// list lines. The protection list has 100 entries, each followed by a comma, the last one
// included; the two variable lists are empty because a fresh store has no variables.
std::string defaultFile() {
  std::string protect = "saveProtect=";
  for (int i = 0; i < 100; ++i) protect += "0,";
  return crlf(std::string(kDefaultLines) + "\n") + protect + "\r\nInteger=\r\nString=\r\n";
}

// A fresh store in a scratch base folder, with boxes collected.
struct SettingsFixture : testing::Test {
  TempDir dir;
  std::vector<std::string> boxes;
  // Settings, protection flags and variables are globals shared by the tests in this program, so
  // they are emptied here before a test sets its own. The paths only name the save folder; nothing
  // creates it at this point.
  void SetUp() override {
    resetSettings();
    std::memset(g_abySaveProtect, 0, sizeof g_abySaveProtect);
    clearIntVars();
    clearStringVars();
    // The written TotalTime includes the whole seconds since this moment. Starting at the present
    // keeps it at 0, which the comparison with the default text needs.
    g_dwStartTime = platform::timeMs();
    g_szBaseDir = dir.path().string() + "/";
    g_szSaveDir = g_szBaseDir;
    g_szSaveFolder = g_szSaveDir + "save/";
    g_szSettingPath = g_szSaveFolder + "setting.dat";
    // The lambda holds a pointer to this fixture, so it must be taken out again before the fixture
    // is destroyed. Answering OK at once keeps a reported error from waiting for a user.
    platform::setMessageBoxProvider([this](const platform::MessageBoxRequest& b) {
      boxes.push_back(b.text);
      return int(platform::kBoxOk);
    });
  }
  void TearDown() override {
    // Cleared before the rest, so that nothing below can reach the box list of a fixture that is
    // about to go.
    platform::setMessageBoxProvider(nullptr);
    resetSettings();
    clearIntVars();
    clearStringVars();
    g_szSaveDir.clear();
    g_szSaveFolder.clear();
    g_szSettingPath.clear();
  }
  // Feeds text straight to the reader, without file or compression. With own set, the protection
  // and variable lists are taken as well as the settings.
  void apply(const std::string& text, bool own = true) { applySettingText(text.data(), text.size(), own); }
  // Unpacks the settings file into a string, so that tests compare the plain text and not the
  // compressed bytes. The text is copied before the loaded block is freed; a failed load gives a
  // marker that no expected text equals.
  std::string writtenFile() {
    uint8_t* block = nullptr;
    uint32_t n = 0;
    if (loadDataZlib(g_szSettingPath.c_str(), 1, &block, &n) != 0) return "<fail>";
    std::string s(reinterpret_cast<char*>(block), n);
    freeMemory(block);
    return s;
  }
};

}  // namespace

TEST_F(SettingsFixture, DefaultsAreWrittenByteForByteAndReadBackUnchanged) {
  saveSettingData();  // also makes the save folder
  const std::string file = writtenFile();
  EXPECT_EQ(file, defaultFile());
  size_t lines = 0;
  for (char c : file) lines += c == '\n';
  // 99 setting lines and the saveProtect, Integer and String lines, each ended by a line break.
  EXPECT_EQ(lines, 102u);
  // Reading the text over the unchanged defaults and composing again must give the same bytes, so
  // neither direction shifts a value.
  apply(file);
  EXPECT_EQ(composeSettingText(), defaultFile());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SettingsFixture, EverySettingRoundTrips) {
  // Distinct values everywhere, then the file must bring each back after a reset.
  g_nTotalTime = 0xABC;
  g_nStartingSetUp = 0;
  g_nFullScreen = 1;
  g_nTextureMax = 256;
  // Held in bytes but written in MiB, so a whole number of MiB is needed for the value to survive
  // the trip: 96 << 20 is written as 96.
  g_nCacheMaxSize = 96 << 20;
  g_nSystemActive = 1;
  // Counting the twelve Confirm lines from 0, number 4 is 0 by default and number 11 is 1, so both
  // values here differ from the defaults.
  g_anConfirmDialog[4] = 1;
  g_anConfirmDialog[11] = 0;
  g_nTextSpeed = 33;
  g_nAutoWait = 1234;
  g_nFontStyle = 7;
  g_nFontColor1 = 0x123456;
  g_nFontColor3 = 0xFEDCBA;
  g_nMasterVolume = 55;
  g_nFadeVolDown = 999;
  std::strcpy(g_szFontFile, "游ゴシック");
  // Composing turns the backslash into a slash in the global itself, which the check after it
  // relies on.
  std::strcpy(g_szCursorFile, "cursor\\arrow.cur");
  std::strcpy(g_szWallPaper, "wall/paper.png");
  g_abySaveProtect[0] = 1;
  // The first and last of the 100 flags, with a negative value at the end to show that the sign is
  // kept.
  g_abySaveProtect[99] = -1;
  g_mapIntVar["s_count"] = -42;
  g_mapIntVar["g_other"] = 5;  // not a settings variable: never written
  g_mapStringVar["s_name"] = "名前";
  const std::string first = composeSettingText();
  EXPECT_STREQ(g_szCursorFile, "cursor/arrow.cur") << "the writer keeps the converted path";
  EXPECT_EQ(first.find("g_other"), std::string::npos);

  // Everything is emptied first because the reader changes only what the text names. A value left
  // over from above would hide a setting that was not written or not read.
  resetSettings();
  std::memset(g_abySaveProtect, 0, sizeof g_abySaveProtect);
  clearIntVars();
  clearStringVars();
  apply(first);
  // Comparing the whole text covers the settings that have no check of their own below.
  EXPECT_EQ(composeSettingText(), first);
  // Reading also fills the values in current use, the ones with Cur in their names, and not just
  // the stored settings.
  EXPECT_EQ(g_nCurTextSpeed, 33);
  EXPECT_EQ(g_nCurAutoWait, 1234);
  EXPECT_EQ(g_nCurFontStyle, 7);
  EXPECT_EQ(g_nCurFontColor1, 0x123456u);
  EXPECT_STREQ(g_szCurFontFile, "游ゴシック");
  EXPECT_EQ(g_abySaveProtect[99], -1);
  EXPECT_EQ(g_mapIntVar.at("s_count"), -42);
  EXPECT_EQ(g_mapStringVar.at("s_name"), "名前");
}

TEST_F(SettingsFixture, ValueConversions) {
  // Some results worked out: 64 MiB is 64 * 1048576 = 67108864 bytes; FF00FF loses its first two
  // characters as if they were 0x, leaving 00FF; 3x is 3 * 10 + 0 = 30. The LimitFPS cases pack
  // two values into one number: 50 * 1000 + 3 is 3 frames in 50 ms, which is 60 a second.
  struct Case {
    const char* name;
    std::string text;
    // A function and not a stored value, because the global must be read after the text is
    // applied. It also brings globals of different types to int.
    int (*value)();
    int expected;
  } cases[] = {
      {"CacheMaxSize MiB to bytes", "CacheMaxSize = 64\r\n", [] { return g_nCacheMaxSize; }, 67108864},
      {"CacheMaxSize beyond the sizes offered", "CacheMaxSize = 4096\r\n", [] { return g_nCacheMaxSize; }, 0},
      {"colour with its prefix", "FontColor1 = 0xFF00FF\r\n", [] { return int(g_nFontColor1); }, 0xFF00FF},
      {"colour without prefix loses two digits", "FontColor1 = FF00FF\r\n", [] { return int(g_nFontColor1); }, 0xFF},
      {"colour of one character", "FontColor2 = F\r\n", [] { return int(g_nFontColor2); }, 0},
      {"TotalTime hexadecimal", "TotalTime = 1E\r\n", [] { return int(g_nTotalTime); }, 30},
      {"3x counts x as a digit", "AutoWait = 3x\r\n", [] { return g_nAutoWait; }, 30},
      {"empty value", "WindowWidth = \r\n", [] { return g_nWindowWidth; }, 0},
      {"negative decimal", "TextureMax = -1\r\n", [] { return g_nTextureMax; }, -1},
      {"LimitFPS period", "LimitFPS = 60\r\n", [] { return int(g_nFramePeriodMs * 1000 + g_nFrameRate); }, 50 * 1000 + 3},
      // Below 0 is 0: the monitor's refresh rate sets the period later, none is made here.
      {"LimitFPS below 0 makes no period", "LimitFPS = -5\r\n", [] { return int(g_nFramePeriodMs * 1000 + g_nFrameRate); }, 0},
      {"later line wins", "SeMax = 1\r\nSeMax = 2\r\n", [] { return int(g_nSeMax); }, 2},
      {"TextSpeed sets the current value", "TextSpeed = 5\r\n", [] { return g_nCurTextSpeed; }, 5},
  };
  for (const Case& c : cases) {
    resetSettings();
    // Zeroed by hand so that a LimitFPS case sees only what its own line made; the case below 0
    // expects both to be still 0.
    g_nFramePeriodMs = g_nFrameRate = 0;
    apply(c.text);
    EXPECT_EQ(c.value(), c.expected) << c.name;
  }
  resetSettings();
  // Reading 0 over 3 leaves 3, so a 0 in the text clears neither bit. Writing keeps bit 0 alone,
  // which is why 3 is written as 1 further down.
  g_nSystemActive = 3;  // bit 1 is the window's, set at run time
  apply("SystemActive = 0\r\n");
  EXPECT_EQ(g_nSystemActive, 3);
  // Not a whole number of MiB: 100000000 / 1048576 is 95.37, and the written value is cut to 95.
  g_nCacheMaxSize = 100000000;
  g_nSystemActive = 3;
  const std::string text = composeSettingText();
  // The line breaks on both sides make this match a complete line, not the tail of another name or
  // the start of a longer number.
  EXPECT_NE(text.find("\r\nCacheMaxSize = 95\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nSystemActive = 1\r\n"), std::string::npos);
}

TEST_F(SettingsFixture, TotalTimeAddsThisRunWithoutCountingTwice) {
  g_nTotalTime = 0x1E;
  // 5500 ms count as 5 whole seconds, so 0x1E (30) becomes 35, written as hexadecimal 23. The half
  // second leaves room for a slow run before the sum would reach 36.
  g_dwStartTime = platform::timeMs() - 5500;
  EXPECT_EQ(composeSettingText().substr(0, 15), "TotalTime = 23\r");
  // The second call would give 28 if the first had stored its sum in g_nTotalTime while the start
  // time stayed the same.
  EXPECT_EQ(composeSettingText().substr(0, 15), "TotalTime = 23\r");
  EXPECT_EQ(g_nTotalTime, 0x1Eu);
}

TEST_F(SettingsFixture, VariableListsTakeLiteralSettingsVariablesOnly) {
  // If %0 were looked up, s_ref would come out as 11; the list must not reach the script's
  // numbered variables in either direction.
  g_aIntVar[0] = 11;
  g_mapIntVar["g_flag"] = 1;
  // The items mix valid entries with an empty one, a sum, a reference, a number too large for 32
  // bits and a name with a space. In the String line, the comma inside the quotes belongs to the
  // text and does not end the item.
  apply("Integer=s_a=1,s_b=-2,,s_c, s_bad=1+2,g_flag=5,s_ref=%0,s_big=99999999999,s_ x=3,\r\n"
        "String=s_t='a,b',s_q=\"dq\",s_bare=text,g_s='x',s_e='',\r\n");
  EXPECT_EQ(g_mapIntVar.at("s_a"), 1);
  EXPECT_EQ(g_mapIntVar.at("s_b"), -2);
  EXPECT_EQ(g_mapIntVar.at("s_c"), 0) << "a name alone declares";
  EXPECT_EQ(g_mapIntVar.count("s_bad"), 0u) << "expressions are not evaluated";
  EXPECT_EQ(g_mapIntVar.count("s_ref"), 0u);
  EXPECT_EQ(g_mapIntVar.count("s_big"), 0u);
  EXPECT_EQ(g_mapIntVar.at("g_flag"), 1) << "only s_ names are taken";
  EXPECT_EQ(g_aIntVar[0], 11);
  EXPECT_EQ(g_mapStringVar.at("s_t"), "a,b");
  EXPECT_EQ(g_mapStringVar.at("s_q"), "dq");
  EXPECT_EQ(g_mapStringVar.at("s_e"), "");
  EXPECT_EQ(g_mapStringVar.count("s_bare"), 0u);
  EXPECT_EQ(g_mapStringVar.count("g_s"), 0u);
  // Counting by prefix also catches a refused item stored under an altered name, such as the one
  // with the space. The three that remain are s_a, s_b and s_c.
  size_t settingsVars = 0;
  for (auto& [name, v] : g_mapIntVar) settingsVars += name.rfind("s_", 0) == 0;
  EXPECT_EQ(settingsVars, 3u);
}

TEST_F(SettingsFixture, AnotherGamesFileGivesSettingsOnly) {
  std::string other = dir.file("other_setting.dat");
  // Flag 3 is set here and flag 4 in the file, so a list taken by mistake would show in both
  // flags.
  g_abySaveProtect[3] = 1;
  g_mapIntVar["s_mine"] = 7;
  std::string text = "BgmVolume = 12\r\nsaveProtect=0,0,0,0,1,\r\nInteger=s_mine=1,s_theirs=2,\r\nString=s_x='y',\r\n";
  ASSERT_EQ(saveDataZlib(other.c_str(), 1, text), 0);
  EXPECT_EQ(loadSettingData(other.c_str()), 1);
  EXPECT_EQ(g_nBgmVolume, 12);
  EXPECT_EQ(g_abySaveProtect[3], 1);
  EXPECT_EQ(g_abySaveProtect[4], 0);
  EXPECT_EQ(g_mapIntVar.at("s_mine"), 7);
  EXPECT_EQ(g_mapIntVar.count("s_theirs"), 0u);
  EXPECT_EQ(g_mapStringVar.count("s_x"), 0u);
  // The same text as the game's own file takes the lists too; a short protection line is no fault.
  apply(text, true);
  // The line holds five values, for flags 0 to 4, so flag 3 is overwritten with 0 and flag 4
  // becomes 1.
  EXPECT_EQ(g_abySaveProtect[3], 0);
  EXPECT_EQ(g_abySaveProtect[4], 1);
  EXPECT_EQ(g_mapIntVar.at("s_theirs"), 2);
}

TEST_F(SettingsFixture, MissingBrokenAndOversizedInput) {
  // 5 is neither the default 0 nor the 2 chosen when no file exists, so the value afterwards tells
  // whether anything wrote it.
  g_nInterpolation = 5;
  EXPECT_EQ(loadSettingData(nullptr), 1) << "no file is no failure";
  EXPECT_EQ(g_nInterpolation, 2);
  EXPECT_EQ(g_nOsMajorVersion, 10);
  EXPECT_TRUE(boxes.empty());

  // A file that does not name the scaling filter gives what no file gives; one that names it keeps it.
  struct Case {
    const char* text;
    int interpolation;
  } cases[] = {{"BgmVolume = 12\r\n", 2}, {"Interpolation = 0\r\n", 0}, {"Interpolation = 6\r\n", 6}};
  dir.write("save/setting.dat", "");  // the save folder
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(saveDataZlib(g_szSettingPath.c_str(), 1, c.text), 0);
    // Set again before each load, so that the result cannot be left over from the load before.
    g_nInterpolation = 5;
    EXPECT_EQ(loadSettingData(nullptr), 1);
    EXPECT_EQ(g_nInterpolation, c.interpolation);
    std::string other = dir.file("other_setting.dat");
    ASSERT_EQ(saveDataZlib(other.c_str(), 1, c.text), 0);
    g_nInterpolation = 5;
    EXPECT_EQ(loadSettingData(other.c_str()), 1) << "another game's file taken over";
    EXPECT_EQ(g_nInterpolation, c.interpolation);
  }

  // An empty file exists but is not valid, so it is a failure with a message, unlike having no
  // file at all.
  dir.write("save/setting.dat", "");
  g_nInterpolation = 5;
  EXPECT_EQ(loadSettingData(nullptr), 0);
  EXPECT_EQ(g_nInterpolation, 5) << "the version rule is for a missing file only";
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], g_szSettingPath + " は不正なファイルです");

  // Texts are cut to 255 bytes without splitting a double-byte character.
  std::string longFace;
  for (int i = 0; i < 200; ++i) longFace += "あ";
  apply("FontFile = " + longFace + "\r\nWallPaper = a,b\r\n");
  // The character takes two bytes here, so the name is 400 bytes long. A cut at 255 would fall
  // inside the 128th character; 127 whole ones make 254.
  EXPECT_EQ(std::strlen(g_szFontFile), 254u);
  EXPECT_EQ(std::string(g_szFontFile), longFace.substr(0, 254));
  EXPECT_STREQ(g_szWallPaper, "a") << "a comma cuts the text";
}

TEST_F(SettingsFixture, WriteMakesTheSaveFolderAndReadsBack) {
  // Several levels of this path do not exist yet, so the write has to create the parents as well
  // as the save folder.
  g_szSaveDir = dir.path().string() + "/documents/maker/game/";
  g_szSaveFolder = g_szSaveDir + "save/";
  g_szSettingPath = g_szSaveFolder + "setting.dat";
  g_nVoVolume = 31;
  saveSettingData();
  resetSettings();
  EXPECT_EQ(loadSettingData(nullptr), 1);
  EXPECT_EQ(g_nVoVolume, 31);
  EXPECT_TRUE(boxes.empty());
}

// A value that would break something where it is used takes its default (a window width of
// 99999 stopped every start); any other value is kept, whether or not the settings tool offers it:
// the game's own setters store such values.
TEST_F(SettingsFixture, OnlyUnsafeValuesTakeTheirDefaults) {
  // Neighbouring rows mark the limits: PointWait keeps 255 but 256 falls back to 4, and TextureMax
  // keeps its default of -1 where -2 does not. A cache of 4096 MiB would be 2 to the power of 32
  // bytes, more than an int can hold.
  struct Case {
    const char* line;
    int (*value)();
    int expected;
  } cases[] = {
      {"Resolution = 99999", [] { return g_nResolution; }, 0},
      {"Resolution = -1", [] { return g_nResolution; }, 0},
      {"Resolution = 2147483647", [] { return g_nResolution; }, 0},
      {"Resolution = 2560", [] { return g_nResolution; }, 2560},
      {"WindowWidth = 99999", [] { return g_nWindowWidth; }, 0},
      {"WindowHeight = -720", [] { return g_nWindowHeight; }, 0},
      {"WindowWidth = 1920", [] { return g_nWindowWidth; }, 1920},
      {"ClientTop = 2147483647", [] { return g_nClientTop; }, 0},
      {"ClientLeft = -200", [] { return g_nClientLeft; }, -200},
      {"FullMode = 9", [] { return g_nFullMode; }, 3},
      {"ScreenAspect = 2147483647", [] { return g_nScreenAspect; }, 0},
      {"Interpolation = 8", [] { return g_nInterpolation; }, 0},
      {"CacheMaxSize = -1", [] { return g_nCacheMaxSize; }, 0},
      {"CacheMaxSize = 4096", [] { return g_nCacheMaxSize; }, 0},
      {"TextureMax = -2", [] { return g_nTextureMax; }, -1},
      {"SystemActive = 2", [] { return g_nSystemActive; }, 0},
      {"PointWait = 256", [] { return g_nPointWait; }, 4},
      {"PointWait = 255", [] { return g_nPointWait; }, 255},
      {"CursorMove = 1073741824", [] { return g_nCursorMove; }, 1},
      {"LimitFPS = -5", [] { return g_nLimitFPS; }, 0},  // the monitor's pace, not one frame a millisecond
      // Kept: the setters store them, or their use takes any value.
      {"TextSpeed = 150", [] { return g_nTextSpeed; }, 150},
      {"AutoWait = 3000", [] { return g_nAutoWait; }, 3000},
      {"BgmVolume = 101", [] { return int(g_nBgmVolume); }, 101},
      {"MasterVolume = -5", [] { return int(g_nMasterVolume); }, -5},
      {"WindowAlpha = 300", [] { return g_nWindowAlpha; }, 300},
      {"EffectSkip = 7", [] { return g_nEffectSkip; }, 7},
      {"CursorClear = 120000", [] { return g_nCursorClear; }, 120000},
      {"StreamBufferSize = 4096", [] { return int(g_nStreamBufferSize); }, 4096},
      {"FadeVolDown = 5000", [] { return int(g_nFadeVolDown); }, 5000},
      {"FontStyle = 255", [] { return g_nFontStyle; }, 255},
      {"LimitFPS = 144", [] { return g_nLimitFPS; }, 144},
  };
  for (const Case& c : cases) {
    // Each row starts from the defaults, so a value kept by one row cannot make a later one pass.
    resetSettings();
    apply(std::string(c.line) + "\r\n");
    EXPECT_EQ(c.value(), c.expected) << c.line;
  }
  // The exit-time write then carries the default, not the bad value.
  resetSettings();
  apply("Resolution = 99999\r\nWindowWidth = 2147483647\r\n");
  const std::string text = composeSettingText();
  EXPECT_NE(text.find("\r\nResolution = 0\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nWindowWidth = 0\r\n"), std::string::npos);
}

// Texts of "s_" variables with quotes of either kind read back whole, and the items after them
// are not folded into them; a line break ends what a text can hold.
TEST_F(SettingsFixture, StringsWithQuotesReadBack) {
  // Several texts hold both kinds of quote, so simply choosing the other kind as the enclosing one
  // is not enough. In Shift-JIS 0x83 begins a double-byte character, so the quote byte after it
  // can be mistaken for its second half.
  const std::vector<std::string> texts = {"it's", "'", "''", "\"", "a'b\"c'd\"", "\"'", "", "plain", "\x83\x27'",
                                          "第二章'の\"終わり\""};
  for (size_t i = 0; i < texts.size(); ++i) g_mapStringVar["s_t" + std::to_string(i)] = texts[i];
  g_mapStringVar["s_lines"] = "first\r\nsecond";
  // Left in place, the lone lead byte could take the closing quote as its second half. It is
  // dropped, and the text reads back without it.
  g_mapStringVar["s_lead"] = "a'\x81";  // a lead byte without its second byte
  g_mapIntVar["s_after"] = 9;
  saveSettingData();
  // The variables are cleared after saving, so what the checks below find must come from the file.
  clearStringVars();
  clearIntVars();
  ASSERT_EQ(loadSettingData(nullptr), 1);
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string name = "s_t" + std::to_string(i);
    ASSERT_EQ(g_mapStringVar.count(name), 1u) << name;
    EXPECT_EQ(g_mapStringVar.at(name), texts[i]) << name;
  }
  EXPECT_EQ(g_mapStringVar.at("s_lines"), "first");
  EXPECT_EQ(g_mapStringVar.at("s_lead"), "a'");
  EXPECT_EQ(g_mapIntVar.at("s_after"), 9);
  EXPECT_TRUE(boxes.empty());
}

// A settings file that cannot be read is kept aside before the run's end writes the defaults.
TEST_F(SettingsFixture, UnreadableFileIsKeptAside) {
  g_nBgmVolume = 42;
  saveSettingData();
  std::string bytes = TempDir::read(g_szSettingPath);
  // The length stays the same, so the damage can be noticed only from the content of the stream.
  bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x40);  // one flipped bit in the stream
  dir.write("save/setting.dat", bytes);
  resetSettings();
  EXPECT_EQ(loadSettingData(nullptr), 0);
  ASSERT_EQ(boxes.size(), 1u);
  // The default and not the saved 42: a file that fails leaves none of its settings behind.
  EXPECT_EQ(g_nBgmVolume, 80);
  EXPECT_EQ(TempDir::read(g_szSettingPath + ".bad"), bytes);
  // This stands for the write at the end of a run, which replaces the settings file but must leave
  // the copy kept aside untouched.
  saveSettingData();
  EXPECT_EQ(TempDir::read(g_szSettingPath + ".bad"), bytes) << "the new file is written beside it";
  EXPECT_EQ(loadSettingData(nullptr), 1);
  // Another game's file that fails is left where it is.
  const std::string other = dir.write("other.dat", "x");
  EXPECT_EQ(loadSettingData(other.c_str()), 0);
  EXPECT_EQ(TempDir::read(other), "x");
}

// A settings text the reader would refuse (over 1 MiB stored) is not written: the old file stays,
// and every setting and variable of it reads back at the next start.
TEST_F(SettingsFixture, OversizedWriteKeepsTheOldFile) {
  // These two values mark the old file; at the end they show that it is still the one being read.
  g_nSeVolume = 33;
  g_mapStringVar["s_keep"] = "kept";
  saveSettingData();
  // 2.5 MiB of text. A random letter out of 26 carries about 4.7 bits, so even well compressed it
  // stays near 1.5 MiB, over the limit of 1 MiB. A repeated letter would shrink far below it.
  std::string noise(2560 * 1024, '\0');
  uint32_t x = 1;
  for (char& c : noise) {
    // Unsigned arithmetic wraps around by definition, and the fixed start value gives the same
    // text on each run.
    x = x * 1103515245u + 12345u;
    // The top eight bits are used because the low bits of such a generator repeat quickly. The
    // first step gives 65, and 65 % 26 = 13 makes an N. Letters alone hold no quote, comma or line
    // break, so size is the only reason left to refuse the text.
    c = char('A' + (x >> 24) % 26);
  }
  g_mapStringVar["s_long"] = noise;
  // Differs from the 33 in the old file, so a write that went through in spite of the message
  // would show.
  g_nSeVolume = 1;
  saveSettingData();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], g_szSettingPath + " の保存に失敗しました");
  resetSettings();
  // Without this, s_long would still be in memory and the last check would say nothing about the
  // file.
  clearStringVars();
  ASSERT_EQ(loadSettingData(nullptr), 1);
  EXPECT_EQ(g_nSeVolume, 33);
  EXPECT_EQ(g_mapStringVar.at("s_keep"), "kept");
  EXPECT_EQ(g_mapStringVar.count("s_long"), 0u);
}
