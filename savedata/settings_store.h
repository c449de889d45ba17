// The settings store: every user setting as a process-wide variable with its static default, named
// by its key in the settings file, plus the current message values, the confirmation flags, the
// save-slot protection and the folders of the user's files. The settings file reads and writes them.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// Settings the sound threads read while the main thread may change them: one lock-free 32-bit word
// each, so an int* to it can be handed out.
using SoundSetting = std::atomic<int>;
static_assert(sizeof(SoundSetting) == sizeof(int) && SoundSetting::is_always_lock_free);

// ---- The settings of the file, in the order the writer writes them ----
extern uint32_t g_nTotalTime;  // TotalTime: play time in seconds before this run (see the writer)
extern int g_nStartingSetUp;  // StartingSetUp: 1 shows the start-up dialog at the next start
extern int g_nResolutionWindow;  // ResolutionWindow: 1 fits the window size to the resolution
extern int g_nResolution;  // Resolution: target screen width in pixels; 0 until the screen set-up fills it
extern int g_nFullScreen;  // FullScreen: 0 window, 1 full screen
extern int g_nScreenAspect;  // ScreenAspect: 0 16:9, 1 4:3
extern int g_nFullMode;  // FullMode: full-screen mode 0 to 4, named "Full1", "Full2", "Original", "Normal", "Zoom"
extern int g_nWindowWidth;  // WindowWidth: window client width
extern int g_nWindowHeight;  // WindowHeight: window client height
extern int g_nWindowChange;  // WindowChange: 1 resizable window frame
extern int g_nWindowMenu;  // WindowMenu: 1 menu bar shown inside the window
extern int g_nMenuLock1;  // MenuLock1: 1 menu bar fixed
extern int g_nWindowPos;  // WindowPos: 0 centres the window, 1 leaves it where it was
extern int g_nWindowMost;  // WindowMost: 1 always on top
extern int g_nClientLeft;  // ClientLeft: last client x on the screen
extern int g_nClientTop;  // ClientTop: last client y on the screen
extern int g_nCacheAutoSize;  // CacheAutoSize: 1 sizes the image cache from the machine's memory
extern int g_nCacheMaxSize;  // CacheMaxSize: image cache budget in bytes
extern int g_bLookaHead;  // LookaHead: 1 enables script lookahead preloading
extern int g_nHardwareVertex;  // HardwareVertex: 1 hardware vertex processing
extern int g_nVertexShader;  // VertexShader: 0 makes the device set-up treat the device as having no vertex shaders
extern int g_nPixelShader;  // PixelShader: 0 makes the device set-up treat the device as having no pixel shaders
extern int g_nInterpolation;  // Interpolation: scaling filter 0 to 7, named "Driver", "NearestNeighbor", "BiLinear", "BiLinearSharp", "Lanczos1", "BiQuad", "BiCubic", "Lanczos2"
extern int g_nTextureMax;  // TextureMax: largest texture side in pixels; -1 lets the device set-up choose it
extern int g_nTexturePow2;  // TexturePow2: 1 power-of-two textures
extern int g_nTextureSquare;  // TextureSquare: 1 square textures
extern int g_nMipMap;  // MipMap: 1 mip maps
extern int g_nColorMode;  // ColorMode: 0 32-bit, other 16-bit textures and back buffer
extern int g_nColorBlend;  // ColorBlend: 1 texture colour blend
extern int g_nVSyncWait;  // VSyncWait: bit 0 hardware vertical sync, bit 1 software frame pacing
extern int g_nLimitFPS;  // LimitFPS: frame-rate cap; 0 paces by the monitor refresh
extern SoundSetting g_nMMX;  // MMX: 1 allows MMX kernels
extern SoundSetting g_nSSE;  // SSE: 1 allows SSE kernels
extern SoundSetting g_nSSE2;  // SSE2: 1 allows SSE2 kernels
extern int g_nThread;  // Thread: 1 image operations use several threads
extern int g_nPowerSaver;  // PowerSaver: 1 suppresses power saving and the screen saver
extern int g_nTaskTray;  // TaskTray: 1 minimises to the notification area
extern int g_nSystemActive;  // SystemActive: bit 0: stop the system while the window is inactive; bit 1: the window is active (run time only)
extern int g_nCursorClear;  // CursorClear: cursor auto-hide delay in milliseconds
extern int g_nCursorMove;  // CursorMove: 1 lets the program move the cursor
extern int g_nEffectSkip;  // EffectSkip: bit 0 skips presentation effects, bit 1 system effects
extern int g_nEffectCancel;  // EffectCancel: 1 lets input end a running effect early
extern int g_nTextSpeed;  // TextSpeed: default milliseconds per character of message text
extern int g_nMessageClick;  // MessageClick: for the game scripts: 1, a click during display completes the page
extern int g_nAutoWait;  // AutoWait: auto mode base wait in milliseconds
extern int g_nAutoChar;  // AutoChar: auto mode wait per character in milliseconds
extern int g_nPointWait;  // PointWait: punctuation wait (4 on, 0 off)
extern int g_nMessageFade;  // MessageFade: 1 characters fade in
extern int g_nAlreadyReadSkip;  // AlreadyReadSkip: 0 skip stops at unread text, 1 skips unread text too
extern int g_nAlreadyReadAutoSkip;  // AlreadyReadAutoSkip: bit 0: skip read text automatically; bit 1: that skip is running (run time)
extern int g_nAlreadyReadMoment;  // AlreadyReadMoment: 1 shows read text at once
extern int g_nSelectSkipMode;  // SelectSkipMode: 1 skip mode stops at choices
extern int g_nSelectAutoMode;  // SelectAutoMode: 1 auto mode stops at choices
extern char g_szFontFile[256];  // FontFile: font face of the message text
extern int g_nFontStyle;  // FontStyle: message font style bits (bold, shadow, outline, gradation, antialias)
extern uint32_t g_nFontColor1;  // FontColor1: message text colour 1 (0xRRGGBB)
extern uint32_t g_nFontColor2;  // FontColor2: message text colour 2
extern uint32_t g_nFontColor3;  // FontColor3: message text colour 3
extern int g_nWindowAlpha;  // WindowAlpha: for the game scripts: message window opacity in percent
extern SoundSetting g_nHardwareSound;  // HardwareSound: 1 creates sound buffers in hardware first
extern SoundSetting g_nStreamBufferSize;  // StreamBufferSize: half of a channel's streaming buffer in KiB
extern SoundSetting g_nGlobalFocus;  // GlobalFocus: 1 keeps sound playing when the window loses focus
extern SoundSetting g_nMasterVolume;  // MasterVolume: master volume in percent
extern SoundSetting g_nMasterMute;  // MasterMute: 1 master output audible, 0 muted
extern SoundSetting g_nMovieVolume;  // MovieVolume: movie sound volume (channel 0)
extern SoundSetting g_nMovieMute;  // MovieMute: 1 movie sound audible
extern SoundSetting g_nBgmVolume;  // BgmVolume: music volume (channels 1 and 2)
extern SoundSetting g_nBgmMute;  // BgmMute: 1 music audible
extern SoundSetting g_nSeVolume;  // SeVolume: effect volume (channels 3 to 9)
extern SoundSetting g_nSeMute;  // SeMute: 1 effects audible
extern SoundSetting g_nSysSeVolume;  // SysSeVolume: system effect volume (channels 10 to 14)
extern SoundSetting g_nSysSeMute;  // SysSeMute: 1 system effects audible
extern SoundSetting g_nVoVolume;  // VoVolume: voice volume (channels 20 to 29)
extern SoundSetting g_nVoMute;  // VoMute: 1 voices audible
extern SoundSetting g_nSysVoVolume;  // SysVoVolume: system voice volume (channels 15 to 19)
extern SoundSetting g_nSysVoMute;  // SysVoMute: 1 system voices audible
extern int g_nVoiceCancel;  // VoiceCancel: for the game scripts: voice cancel flag
extern int g_nVoiceWait;  // VoiceWait: for the game scripts: voice wait flag
extern SoundSetting g_nBgmVolDown;  // BgmVolDown: 1 lowers the music while the voice channel 20 plays
extern SoundSetting g_nBgmMax;  // BgmMax: music second volume while no voice plays, in percent
extern SoundSetting g_nBgmMin;  // BgmMin: music second volume while a voice plays
extern SoundSetting g_nSeVolDown;  // SeVolDown: 1 lowers the effects while the voice plays
extern SoundSetting g_nSeMax;  // SeMax: effect second volume while no voice plays
extern SoundSetting g_nSeMin;  // SeMin: effect second volume while a voice plays
extern SoundSetting g_nFadeVolDown;  // FadeVolDown: fade time of the lowering in milliseconds (four times as long back up)
extern char g_szCursorFile[256];  // CursorFile: cursor file (.cur, .ani or an image); empty for the standard arrow
extern char g_szWallPaper[256];  // WallPaper: image that fills the letterbox area
// ConfirmSave .. ConfirmExit are entries 0 to 11; entries 12 to 15 live for the run only.
extern int g_anConfirmDialog[16];

// ---- Current values of the message settings (the message commands change these) ----
extern int g_nCurTextSpeed;
extern int g_nCurAutoWait;
extern int g_nCurFontStyle;
extern uint32_t g_nCurFontColor1;
extern uint32_t g_nCurFontColor2;
extern uint32_t g_nCurFontColor3;
extern char g_szCurFontFile[256];

// ---- Lists the file carries beside the settings ----
constexpr int kSaveSlotCount = 100;
extern int8_t g_abySaveProtect[kSaveSlotCount];  // 1 when the user protected the slot

// ---- Folders and paths (chosen by loadSetting) ----
// The save folder: the base folder (g_szSaveDir) followed by "save/"; empty until chosen.
extern std::string g_szSaveFolder;
// The settings file: the base folder followed by "save/setting.dat"; empty until chosen.
extern std::string g_szSettingPath;
// True while loadSetting reads the settings file, its boxes included: an end written then (by the
// signal watcher in the main thread's stead) would write what was taken of the file so far.
extern std::atomic<bool> g_bReadingSettings;
extern int g_nOsMajorVersion;  // operating system's major version, set when the file is read
// The Interpolation a setting never chosen gets: Driver up to Windows XP (major version 5), BiLinear
// after it.
int unchosenInterpolation();

// Puts every setting, current value and confirmation flag back to its static default.
void resetSettings();
