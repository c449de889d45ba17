// Definitions and static defaults of the settings store, and the table that names each setting
// by its key for the settings file.
#include "savedata/settings_store.h"

#include <cstring>
#include <variant>

#include "savedata/settings_table.h"

// Holds the user settings as global variables and ties them to the keys of the settings file
// through one table. A table row points at its variable, so a lookup with findSettingEntry gives
// the caller the place to read or write together with its default and limits. resetSettings walks
// the same rows to restore the defaults, then sets what they do not cover: four confirmation flags
// and the current message values. A default stands both in the definition and in the table row;
// the two must agree, or a reset would differ from a fresh start.
uint32_t g_nTotalTime = 0;
int g_nStartingSetUp = 1;
int g_nResolutionWindow = 1;
int g_nResolution = 0;
int g_nFullScreen = 0;
int g_nScreenAspect = 0;
int g_nFullMode = 3;
int g_nWindowWidth = 0;
int g_nWindowHeight = 0;
int g_nWindowChange = 0;
int g_nWindowMenu = 1;
int g_nMenuLock1 = 1;
int g_nWindowPos = 0;
int g_nWindowMost = 0;
int g_nClientLeft = 0;
int g_nClientTop = 0;
int g_nCacheAutoSize = 1;
// Held in bytes while the table's limit is in MiB: the largest budget, 512 MiB, is 536870912 bytes
// and still fits an int. resetSettings stores the default without converting it, which works
// because 0 is the same in both units.
int g_nCacheMaxSize = 0;
int g_bLookaHead = 1;
int g_nHardwareVertex = 1;
int g_nVertexShader = 1;
int g_nPixelShader = 1;
int g_nInterpolation = 0;
int g_nTextureMax = -1;
int g_nTexturePow2 = 0;
int g_nTextureSquare = 0;
int g_nMipMap = 1;
int g_nColorMode = 0;
int g_nColorBlend = 1;
int g_nVSyncWait = 2;
int g_nLimitFPS = 0;
// The SoundSetting variables are initialised by a constexpr constructor, so they have their values
// before a thread can start. Later stores are atomic one by one, not as a group: a sound thread
// may see a new volume beside an old mute flag.
SoundSetting g_nMMX{1};
SoundSetting g_nSSE{1};
SoundSetting g_nSSE2{1};
int g_nThread = 1;
int g_nPowerSaver = 1;
int g_nTaskTray = 0;
// Carries a run-time bit beside the setting: a value of 3 goes to the file as 1. resetSettings
// stores the whole word and so clears both bits.
int g_nSystemActive = 0;
int g_nCursorClear = 5000;
int g_nCursorMove = 1;
int g_nEffectSkip = 0;
int g_nEffectCancel = 1;
int g_nTextSpeed = 20;
int g_nMessageClick = 1;
int g_nAutoWait = 500;
int g_nAutoChar = 50;
int g_nPointWait = 4;
int g_nMessageFade = 1;
int g_nAlreadyReadSkip = 0;
int g_nAlreadyReadAutoSkip = 0;
int g_nAlreadyReadMoment = 0;
int g_nSelectSkipMode = 0;
int g_nSelectAutoMode = 0;
char g_szFontFile[256] = "ＭＳ ゴシック";
int g_nFontStyle = 30;
uint32_t g_nFontColor1 = 0xFFFFFF;
uint32_t g_nFontColor2 = 0xFFFFFF;
uint32_t g_nFontColor3 = 0x000000;
int g_nWindowAlpha = 80;
SoundSetting g_nHardwareSound{0};
SoundSetting g_nStreamBufferSize{64};
SoundSetting g_nGlobalFocus{1};
SoundSetting g_nMasterVolume{80};
SoundSetting g_nMasterMute{1};
SoundSetting g_nMovieVolume{80};
SoundSetting g_nMovieMute{1};
SoundSetting g_nBgmVolume{80};
SoundSetting g_nBgmMute{1};
SoundSetting g_nSeVolume{80};
SoundSetting g_nSeMute{1};
SoundSetting g_nSysSeVolume{80};
SoundSetting g_nSysSeMute{1};
SoundSetting g_nVoVolume{80};
SoundSetting g_nVoMute{1};
SoundSetting g_nSysVoVolume{80};
SoundSetting g_nSysVoMute{1};
int g_nVoiceCancel = 0;
int g_nVoiceWait = 1;
SoundSetting g_nBgmVolDown{1};
SoundSetting g_nBgmMax{30};
SoundSetting g_nBgmMin{15};
SoundSetting g_nSeVolDown{1};
SoundSetting g_nSeMax{100};
SoundSetting g_nSeMin{50};
// With the default the lowering takes 250 ms and the way back up four times that, 1000 ms.
SoundSetting g_nFadeVolDown{250};
char g_szCursorFile[256] = "";
char g_szWallPaper[256] = "";
// Entry 4, the ConfirmMove flag, is the one that starts at 0. Entries 0 to 11 have table rows; the
// last four have none, so a lookup by key cannot reach them.
int g_anConfirmDialog[16] = {1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

int g_nCurTextSpeed = 20;
int g_nCurAutoWait = 500;
int g_nCurFontStyle = 30;
uint32_t g_nCurFontColor1 = 0xFFFFFF;
uint32_t g_nCurFontColor2 = 0xFFFFFF;
uint32_t g_nCurFontColor3 = 0x000000;
char g_szCurFontFile[256] = "ＭＳ ゴシック";

int8_t g_abySaveProtect[kSaveSlotCount] = {};
std::string g_szSaveFolder;
std::string g_szSettingPath;
std::atomic<bool> g_bReadingSettings{false};
int g_nOsMajorVersion = 0;

// g_nOsMajorVersion is 0 until it has been set, so an earlier call gets 0. Version 5 gives 0,
// versions 6 and 10 give 2. resetSettings does not ask here: it stores the table's 0.
int unchosenInterpolation() { return g_nOsMajorVersion <= 5 ? 0 : 2; }

// Window sides and positions, the cache budget and the counts and indexes below are limited to what
// is safe to use; every other setting keeps any value its setter or the file gives it.
const SettingEntry kSettingsTable[kSettingCount] = {
    {"TotalTime", Form::Hex, &g_nTotalTime, 0},
    {"StartingSetUp", Form::Decimal, &g_nStartingSetUp, 1},
    {"ResolutionWindow", Form::Decimal, &g_nResolutionWindow, 1},
    {"Resolution", Form::Decimal, &g_nResolution, 0, 0, kMaxWindowSide},  // becomes the window width
    {"FullScreen", Form::Decimal, &g_nFullScreen, 0},
    {"ScreenAspect", Form::Decimal, &g_nScreenAspect, 0, 0, 1},  // picks a size table and menu entry
    {"FullMode", Form::Decimal, &g_nFullMode, 3, 0, 4},  // indexes the full-screen rectangles
    {"WindowWidth", Form::Decimal, &g_nWindowWidth, 0, 0, kMaxWindowSide},
    {"WindowHeight", Form::Decimal, &g_nWindowHeight, 0, 0, kMaxWindowSide},
    {"WindowChange", Form::Decimal, &g_nWindowChange, 0},
    {"WindowMenu", Form::Decimal, &g_nWindowMenu, 1},
    {"MenuLock1", Form::Decimal, &g_nMenuLock1, 1},
    {"WindowPos", Form::Decimal, &g_nWindowPos, 0},
    {"WindowMost", Form::Decimal, &g_nWindowMost, 0},
    {"ClientLeft", Form::Decimal, &g_nClientLeft, 0, -kMaxWindowSide, kMaxWindowSide},
    {"ClientTop", Form::Decimal, &g_nClientTop, 0, -kMaxWindowSide, kMaxWindowSide},
    {"CacheAutoSize", Form::Decimal, &g_nCacheAutoSize, 1},
    {"CacheMaxSize", Form::MiB, &g_nCacheMaxSize, 0, 0, kMaxCacheMiB},  // memory the cache may hold
    {"LookaHead", Form::Decimal, &g_bLookaHead, 1},
    {"HardwareVertex", Form::Decimal, &g_nHardwareVertex, 1},
    {"VertexShader", Form::Decimal, &g_nVertexShader, 1},
    {"PixelShader", Form::Decimal, &g_nPixelShader, 1},
    {"Interpolation", Form::Decimal, &g_nInterpolation, 0, 0, 7},  // chooses the scaling pass
    {"TextureMax", Form::Decimal, &g_nTextureMax, -1, -1, 1024},  // the tile size of every texture
    {"TexturePow2", Form::Decimal, &g_nTexturePow2, 0},
    {"TextureSquare", Form::Decimal, &g_nTextureSquare, 0},
    {"MipMap", Form::Decimal, &g_nMipMap, 1},
    {"ColorMode", Form::Decimal, &g_nColorMode, 0},
    {"ColorBlend", Form::Decimal, &g_nColorBlend, 1},
    {"VSyncWait", Form::Decimal, &g_nVSyncWait, 2},
    {"LimitFPS", Form::Decimal, &g_nLimitFPS, 0, 0, INT32_MAX},  // below 0 the frame period would wrap
    {"MMX", Form::Decimal, &g_nMMX, 1},
    {"SSE", Form::Decimal, &g_nSSE, 1},
    {"SSE2", Form::Decimal, &g_nSSE2, 1},
    {"Thread", Form::Decimal, &g_nThread, 1},
    {"PowerSaver", Form::Decimal, &g_nPowerSaver, 1},
    {"TaskTray", Form::Decimal, &g_nTaskTray, 0},
    {"SystemActive", Form::LowBit, &g_nSystemActive, 0, 0, 1},  // bit 1 is the run's own
    {"CursorClear", Form::Decimal, &g_nCursorClear, 5000},
    {"CursorMove", Form::Decimal, &g_nCursorMove, 1, INT32_MIN / 4, INT32_MAX / 4},  // times 4 as a speed
    {"EffectSkip", Form::Decimal, &g_nEffectSkip, 0},
    {"EffectCancel", Form::Decimal, &g_nEffectCancel, 1},
    {"ConfirmSave", Form::Decimal, &g_anConfirmDialog[0], 1},
    {"ConfirmLoad", Form::Decimal, &g_anConfirmDialog[1], 1},
    {"ConfirmQSave", Form::Decimal, &g_anConfirmDialog[2], 1},
    {"ConfirmQLoad", Form::Decimal, &g_anConfirmDialog[3], 1},
    {"ConfirmMove", Form::Decimal, &g_anConfirmDialog[4], 0},
    {"ConfirmDelete", Form::Decimal, &g_anConfirmDialog[5], 1},
    {"ConfirmBack", Form::Decimal, &g_anConfirmDialog[6], 1},
    {"ConfirmNext", Form::Decimal, &g_anConfirmDialog[7], 1},
    {"ConfirmFormat", Form::Decimal, &g_anConfirmDialog[8], 1},
    {"ConfirmReplay", Form::Decimal, &g_anConfirmDialog[9], 1},
    {"ConfirmTitle", Form::Decimal, &g_anConfirmDialog[10], 1},
    {"ConfirmExit", Form::Decimal, &g_anConfirmDialog[11], 1},
    {"TextSpeed", Form::Decimal, &g_nTextSpeed, 20},
    {"MessageClick", Form::Decimal, &g_nMessageClick, 1},
    {"AutoWait", Form::Decimal, &g_nAutoWait, 500},
    {"AutoChar", Form::Decimal, &g_nAutoChar, 50},
    {"PointWait", Form::Decimal, &g_nPointWait, 4, 0, 255},  // pauses added per mark
    {"MessageFade", Form::Decimal, &g_nMessageFade, 1},
    {"AlreadyReadSkip", Form::Decimal, &g_nAlreadyReadSkip, 0},
    {"AlreadyReadAutoSkip", Form::Decimal, &g_nAlreadyReadAutoSkip, 0},
    {"AlreadyReadMoment", Form::Decimal, &g_nAlreadyReadMoment, 0},
    {"SelectSkipMode", Form::Decimal, &g_nSelectSkipMode, 0},
    {"SelectAutoMode", Form::Decimal, &g_nSelectAutoMode, 0},
    {"FontFile", Form::Text, g_szFontFile, "ＭＳ ゴシック"},
    {"FontStyle", Form::Decimal, &g_nFontStyle, 30},
    {"FontColor1", Form::Color, &g_nFontColor1, 0xFFFFFF},
    {"FontColor2", Form::Color, &g_nFontColor2, 0xFFFFFF},
    {"FontColor3", Form::Color, &g_nFontColor3, 0x000000},
    {"WindowAlpha", Form::Decimal, &g_nWindowAlpha, 80},
    {"HardwareSound", Form::Decimal, &g_nHardwareSound, 0},
    {"StreamBufferSize", Form::Decimal, &g_nStreamBufferSize, 64},
    {"GlobalFocus", Form::Decimal, &g_nGlobalFocus, 1},
    {"MasterVolume", Form::Decimal, &g_nMasterVolume, 80},
    {"MasterMute", Form::Decimal, &g_nMasterMute, 1},
    {"MovieVolume", Form::Decimal, &g_nMovieVolume, 80},
    {"MovieMute", Form::Decimal, &g_nMovieMute, 1},
    {"BgmVolume", Form::Decimal, &g_nBgmVolume, 80},
    {"BgmMute", Form::Decimal, &g_nBgmMute, 1},
    {"SeVolume", Form::Decimal, &g_nSeVolume, 80},
    {"SeMute", Form::Decimal, &g_nSeMute, 1},
    {"SysSeVolume", Form::Decimal, &g_nSysSeVolume, 80},
    {"SysSeMute", Form::Decimal, &g_nSysSeMute, 1},
    {"VoVolume", Form::Decimal, &g_nVoVolume, 80},
    {"VoMute", Form::Decimal, &g_nVoMute, 1},
    {"SysVoVolume", Form::Decimal, &g_nSysVoVolume, 80},
    {"SysVoMute", Form::Decimal, &g_nSysVoMute, 1},
    {"VoiceCancel", Form::Decimal, &g_nVoiceCancel, 0},
    {"VoiceWait", Form::Decimal, &g_nVoiceWait, 1},
    {"BgmVolDown", Form::Decimal, &g_nBgmVolDown, 1},
    {"BgmMax", Form::Decimal, &g_nBgmMax, 30},
    {"BgmMin", Form::Decimal, &g_nBgmMin, 15},
    {"SeVolDown", Form::Decimal, &g_nSeVolDown, 1},
    {"SeMax", Form::Decimal, &g_nSeMax, 100},
    {"SeMin", Form::Decimal, &g_nSeMin, 50},
    {"FadeVolDown", Form::Decimal, &g_nFadeVolDown, 250},
    {"CursorFile", Form::Path, g_szCursorFile, ""},
    {"WallPaper", Form::Path, g_szWallPaper, ""},
};

// Scans the rows from the top for a key that is equal byte for byte, case included. The result
// points into the static table, so it must not be freed, and a caller has to check for null.
const SettingEntry* findSettingEntry(std::string_view key) {
  // The view knows its length, so whole keys are compared, not prefixes: "Resolution" passes over
  // the earlier row "ResolutionWindow". The view need not end in a null.
  for (const SettingEntry& s : kSettingsTable)
    if (key == s.key) return &s;
  return nullptr;
}

// Changes memory only; nothing is written to the file here. The paths, the save protection and the
// reading flag keep their values.
void resetSettings() {
  for (const SettingEntry& s : kSettingsTable) {
    // The variant holds one of four pointer types and the lambda is compiled for each; a fifth
    // type would need an assignment from int or a branch of its own.
    std::visit(
        [&s](auto* p) {
          using T = std::remove_pointer_t<decltype(p)>;
          // Only the char* constructor sets defaultText, so the pointer type decides which default
          // to use. strcpy would not compile for an int*, hence if constexpr. It checks no length:
          // a default text must fit in 255 bytes.
          if constexpr (std::is_same_v<T, char>) std::strcpy(p, s.defaultText);
          else *p = static_cast<int>(s.defaultNumber);
        },
        s.variable);
  }
  // These have no table row. The loop has already set entries 0 to 11, entry 4 to 0, so the count
  // must start at 12.
  for (int i = 12; i < 16; ++i) g_anConfirmDialog[i] = 1;
  // Has to come after the loop: copied earlier, the current values would take the settings from
  // before the reset. The text speed becomes 20 and the wait 500.
  g_nCurTextSpeed = g_nTextSpeed;
  g_nCurAutoWait = g_nAutoWait;
  g_nCurFontStyle = g_nFontStyle;
  g_nCurFontColor1 = g_nFontColor1;
  g_nCurFontColor2 = g_nFontColor2;
  g_nCurFontColor3 = g_nFontColor3;
  std::strcpy(g_szCurFontFile, g_szFontFile);
}
