// Fixture writers and the sound-system set-up for the sound tests.
#include "sound_fixtures.h"

#include "core/error_report.h"
#include "sound/sound_channel.h"
#include "sound/sound_services.h"
#include "sound/sound_settings.h"
#include "support/temp_dir.h"

#include <cstring>
#include <ctime>
#include <stdexcept>
#include <thread>

const std::string& soundLogFolder() {
  // Every test of the program logs there; it goes when the program ends.
  static const TempDir dir;
  static const std::string folder = dir.path().string() + "/";
  return folder;
}

void startSoundSystem() {
  g_szSaveDir = soundLogFolder();  // the error log goes to a scratch folder
  resetSettings();
  takeSoundReports();
  bindWuvorbisPlugin();
  createSoundDevice(44100);
  for (int i = 0; i < kSoundChannelCount; ++i) initChannel(&g_soundDevice, i);
}

void stopSoundSystem() {
  shutdownSound();
  resetSettings();
  for (auto& ch : g_aSoundChannel) {
    ch.volume = 100;
    ch.volume2 = 100;
    ch.groupVolume = 100;
    ch.groupMute = 1;
  }
}

void setUnityVolumes() {
  for (SoundSetting* v : {&g_nMasterVolume, &g_nMovieVolume, &g_nBgmVolume, &g_nSeVolume, &g_nSysSeVolume,
                          &g_nVoVolume, &g_nSysVoVolume})
    *v = 100;
  g_nBgmMax = 100;
  g_nSeMax = 100;
  applySoundSettings();
}

void waitMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool waitFor(const std::function<bool()>& pred, int ms) {
  for (int i = 0; i < ms; ++i) {
    if (pred()) return true;
    waitMs(1);
  }
  return pred();
}
