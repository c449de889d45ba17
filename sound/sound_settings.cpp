// Static defaults of the sound settings.
#include "sound/sound_settings.h"

// Defines the sound settings with their start values, and a function that puts them back. The
// defaults stand twice, here and in resetSoundSettings, so a changed default has to be changed in
// both places.
SoundSetting g_nMMX{1}, g_nSSE{1}, g_nSSE2{1};
SoundSetting g_nHardwareSound{0};
// In KiB per buffer half: 64 gives halves of 65536 bytes, and openSound clamps the value to 32 to
// 128.
SoundSetting g_nStreamBufferSize{64};
SoundSetting g_nGlobalFocus{1};
SoundSetting g_nMasterVolume{80}, g_nMasterMute{1};
SoundSetting g_nMovieVolume{80}, g_nMovieMute{1};
SoundSetting g_nBgmVolume{80}, g_nBgmMute{1};
SoundSetting g_nSeVolume{80}, g_nSeMute{1};
SoundSetting g_nSysSeVolume{80}, g_nSysSeMute{1};
SoundSetting g_nVoVolume{80}, g_nVoMute{1};
SoundSetting g_nSysVoVolume{80}, g_nSysVoMute{1};
SoundSetting g_nBgmVolDown{1}, g_nBgmMax{30}, g_nBgmMin{15};
SoundSetting g_nSeVolDown{1}, g_nSeMax{100}, g_nSeMin{50};
SoundSetting g_nFadeVolDown{250};

// The words are stored one after another, so a streaming thread running meanwhile can see some
// already reset and others not.
void resetSoundSettings() {
  g_nMMX = 1, g_nSSE = 1, g_nSSE2 = 1;
  g_nHardwareSound = 0, g_nStreamBufferSize = 64, g_nGlobalFocus = 1;
  for (SoundSetting* v : {&g_nMasterVolume, &g_nMovieVolume, &g_nBgmVolume, &g_nSeVolume, &g_nSysSeVolume,
                          &g_nVoVolume, &g_nSysVoVolume})
    *v = 80;
  for (SoundSetting* m : {&g_nMasterMute, &g_nMovieMute, &g_nBgmMute, &g_nSeMute, &g_nSysSeMute, &g_nVoMute,
                          &g_nSysVoMute})
    *m = 1;
  g_nBgmVolDown = 1, g_nBgmMax = 30, g_nBgmMin = 15;
  g_nSeVolDown = 1, g_nSeMax = 100, g_nSeMin = 50;
  g_nFadeVolDown = 250;
}
