// Sound fixtures: the sound system set-up and waits of the sound tests (the files they play come
// from support/sound_files.h).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/sound_files.h"

// The sound set-up of the engine: plug-in, device, 30 channels bound; settings at their defaults.
void startSoundSystem();
// The folder whose "Information.txt" receives the error log during the tests; removed at the
// program's end.
const std::string& soundLogFolder();
// Every channel closed, device released (so a disk capture is complete on disk).
void stopSoundSystem();
// Master and every group volume at 100, so a channel at volume 100 plays at unity gain.
void setUnityVolumes();
// Sleeps ms milliseconds.
void waitMs(int ms);
// Polls pred every millisecond for up to ms; true when it held.
bool waitFor(const std::function<bool()>& pred, int ms);
