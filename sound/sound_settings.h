// The sound settings (volumes, mutes, ducking, buffering) and the processor-feature switches the
// decoder set-up reads. The settings store will own these variables; they move there unchanged.
#pragma once
#include <atomic>

// Atomic because the streaming threads read them while the main thread may change them; each is
// one lock-free 32-bit word, so plug-ins may be handed its address as an int*.
using SoundSetting = std::atomic<int>;
static_assert(sizeof(SoundSetting) == sizeof(int) && SoundSetting::is_always_lock_free);

extern SoundSetting g_nMMX;               // 1 allows MMX kernels
extern SoundSetting g_nSSE;               // 1 allows SSE kernels
extern SoundSetting g_nSSE2;              // 1 allows SSE2 kernels
extern SoundSetting g_nHardwareSound;     // 1 creates sound buffers in hardware first
extern SoundSetting g_nStreamBufferSize;  // half of a channel's streaming buffer in KiB
extern SoundSetting g_nGlobalFocus;       // 1 keeps sound playing when the window loses focus
extern SoundSetting g_nMasterVolume, g_nMasterMute;
extern SoundSetting g_nMovieVolume, g_nMovieMute;  // channel 0
extern SoundSetting g_nBgmVolume, g_nBgmMute;      // channels 1-2
extern SoundSetting g_nSeVolume, g_nSeMute;        // channels 3-9
extern SoundSetting g_nSysSeVolume, g_nSysSeMute;  // channels 10-14
extern SoundSetting g_nVoVolume, g_nVoMute;        // channels 20-29
extern SoundSetting g_nSysVoVolume, g_nSysVoMute;  // channels 15-19
extern SoundSetting g_nBgmVolDown;   // 1 lowers the music while voice channel 20 plays
extern SoundSetting g_nBgmMax;       // music second volume while no voice plays
extern SoundSetting g_nBgmMin;       // music second volume while a voice plays
extern SoundSetting g_nSeVolDown;    // 1 lowers the effects while the voice plays
extern SoundSetting g_nSeMax;        // effect second volume while no voice plays
extern SoundSetting g_nSeMin;        // effect second volume while a voice plays
extern SoundSetting g_nFadeVolDown;  // lowering fade in ms (four times as long back up)

// Puts every variable above back to its static default.
void resetSoundSettings();
