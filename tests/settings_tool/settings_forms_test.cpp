// The tool's forms of the settings: read from the file, edited, and written back exactly as the
// store's writer writes the settings they stand for.
#include <gtest/gtest.h>

#include "platform/os/clock.h"
#include "savedata/save_state.h"
#include "savedata/settings_file.h"
#include "savedata/settings_store.h"
#include "setting_fixture.h"
#include "settings_tool/setting_state.h"
#include "settings_tool/settings_forms.h"

namespace {

using namespace setting;

class SettingsFormsTest : public SettingTest {
 protected:
  void SetUp() override {
    SettingTest::SetUp();
    g_szSaveFolder = folder + "save/";
    g_szSettingPath = folder + "save/setting.dat";
  }
  // The store's own text of its defaults, with the given values; written as the settings file.
  std::string base(const std::vector<std::pair<std::string, std::string>>& values) {
    resetSettings();
    g_nTextureMax = 0;
    const std::string text = withSettings(storeSettingText(), values);
    writeSettings(text);
    resetToolState();
    g_szSaveFolder = folder + "save/";
    g_szSettingPath = folder + "save/setting.dat";
    return text;
  }
};

TEST_F(SettingsFormsTest, ReadFormsAndWhatTheyWriteBack) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> file;
    void (*edit)();  // what the controls do; null for nothing
    std::vector<std::pair<std::string, std::string>> written;  // lines that differ from the file
    int cursorSeconds, effectScreen, effectSystem, bgmPercent;
    const char* cacheText;
  };
  const Case cases[] = {
      {{{"CursorClear", "2500"}}, nullptr, {{"CursorClear", "2000"}}, 2, 0, 0, 50, "自動"},
      {{{"EffectSkip", "3"}}, [] { g_nEffectSkipScreen = 0; }, {{"EffectSkip", "2"}}, 5, 1, 2, 50, "自動"},
      {{{"FontStyle", "30"}}, nullptr, {}, 5, 0, 0, 50, "自動"},
      {{{"FontStyle", "30"}}, [] { g_nFontBold = 1; g_nFontShadow = 0; }, {{"FontStyle", "29"}}, 5, 0, 0, 50, "自動"},
      {{}, [] { g_nBgmMinPercent = 33; }, {{"BgmMin", "9"}}, 5, 0, 0, 50, "自動"},
      // A maximum of 0 reads as 0 percent and leaves the minimum as it is.
      {{{"BgmMax", "0"}, {"BgmMin", "7"}, {"SeMax", "0"}}, [] { g_nBgmMinPercent = 90; g_nSeMinPercent = 10; }, {},
       5, 0, 0, 0, "自動"},
      {{{"CacheAutoSize", "0"}, {"CacheMaxSize", "64"}}, nullptr, {}, 5, 0, 0, 50, " 64MB"},
      {{{"CacheAutoSize", "0"}, {"CacheMaxSize", "64"}}, [] { g_szCacheSizeText = "自動"; }, {{"CacheAutoSize", "1"}}, 5,
       0, 0, 50, " 64MB"},
      {{{"CacheAutoSize", "0"}, {"CacheMaxSize", "512"}}, nullptr, {}, 5, 0, 0, 50, "512MB"},
      {{}, [] { g_szCacheSizeText = "128MB"; }, {{"CacheAutoSize", "0"}, {"CacheMaxSize", "128"}}, 5, 0, 0, 50, "自動"},
      // The store's reader takes its default for a size the list does not offer.
      {{{"CacheAutoSize", "0"}, {"CacheMaxSize", "1024"}}, nullptr, {{"CacheMaxSize", "0"}}, 5, 0, 0, 50, "  0MB"},
      {{{"CacheAutoSize", "0"}, {"CacheMaxSize", "100000"}}, nullptr, {{"CacheMaxSize", "0"}}, 5, 0, 0, 50, "  0MB"},
      // The window height follows the width in the game's shape (a 4:3 game here).
      {{}, [] { g_nWindowWidth = 800; }, {{"WindowWidth", "800"}, {"WindowHeight", "600"}}, 5, 0, 0, 50, "自動"},
  };
  for (const Case& k : cases) {
    const std::string text = base(k.file);
    ASSERT_EQ(loadToolSettings(nullptr), 1);
    EXPECT_EQ(g_nCursorClearSeconds, k.cursorSeconds);
    EXPECT_EQ(g_nEffectSkipScreen, k.effectScreen);
    EXPECT_EQ(g_nEffectSkipSystem, k.effectSystem);
    EXPECT_EQ(g_nBgmMinPercent, k.bgmPercent);
    EXPECT_EQ(g_szCacheSizeText, k.cacheText);
    if (k.edit) k.edit();
    saveToolSettings();
    EXPECT_EQ(readSettings(), withSettings(text, k.written)) << (k.file.empty() ? "" : k.file[0].first);
  }
}

TEST_F(SettingsFormsTest, FontStyleBitsAndPercentsOfTheDefaults) {
  resetToolState();
  EXPECT_EQ(g_nCursorClearSeconds, 5);
  EXPECT_EQ((std::vector<int>{g_nFontBold, g_nFontShadow, g_nFontOutline, g_nFontGradation, g_nFontAntialias}),
            (std::vector<int>{0, 1, 1, 1, 1}));
  EXPECT_EQ(g_nBgmMinPercent, 50);
  EXPECT_EQ(g_nSeMinPercent, 50);
  EXPECT_EQ(g_szCacheSizeText, "自動");
}

// The writer would add the time since the program's start to TotalTime; the tool writes it as read.
TEST_F(SettingsFormsTest, PlayTimeIsWrittenAsRead) {
  base({{"TotalTime", "ABC"}});
  ASSERT_EQ(loadToolSettings(nullptr), 1);
  g_dwStartTime = platform::timeMs() - 3600 * 1000;  // an hour of uptime
  saveToolSettings();
  EXPECT_NE(readSettings().find("TotalTime = ABC\r\n"), std::string::npos);
  saveToolSettings();
  EXPECT_NE(readSettings().find("TotalTime = ABC\r\n"), std::string::npos);
}

// A HardwareVertex nobody decided (the probe stopped early) is written as the default 1.
TEST_F(SettingsFormsTest, UndecidedHardwareVertexIsWrittenAsTheDefault) {
  g_nHardwareVertex = kHardwareVertexUnread;
  saveToolSettings();
  EXPECT_NE(readSettings().find("HardwareVertex = 1\r\n"), std::string::npos);
  EXPECT_EQ(g_nHardwareVertex, kHardwareVertexUnread);
  g_nHardwareVertex = 0;
  saveToolSettings();
  EXPECT_NE(readSettings().find("HardwareVertex = 0\r\n"), std::string::npos);
}

TEST(CacheSizeText, DigitsBeforeMBWhateverTheirNumber) {
  struct Case {
    const char* text;
    int mebibytes;
  };
  for (const Case& k : {Case{"  0MB", 0}, Case{" 32MB", 32}, Case{"512MB", 512}, Case{"1024MB", 1024},
                        Case{"100000MB", 100000}, Case{"99999999999MB", 2147483647}, Case{"自動", 0}, Case{"", 0}})
    EXPECT_EQ(parseCacheSizeText(k.text), k.mebibytes) << k.text;
  EXPECT_EQ(formatCacheSizeText(0, 64), " 64MB");
  EXPECT_EQ(formatCacheSizeText(0, 1024), "1024MB");
  EXPECT_EQ(formatCacheSizeText(0, 100000), "100000MB");
  EXPECT_EQ(formatCacheSizeText(1, 64), "自動");
}

}  // namespace
