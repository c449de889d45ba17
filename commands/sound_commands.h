// The sound commands: the sound system's creation, starting and stopping sounds at once or after a
// delay (the delayed requests wait as PendingSound entries until a sprite commit finds them due),
// pause, volume, pan, loop points, seeking and queries; and the three sound exports for plug-ins.
#pragma once
#include <cstdint>
#include <map>

#include "script_runtime/script_binding.h"

// A delayed start (a file name) or stop (an empty name) of one channel.
struct PendingSound {
  char fileName[256] = {};
  uint32_t startTime = 0;  // timeGetTime at the request plus the delay
  int fade = 0;            // fade-in of a start, fade-out of a stop (ms)
  int volume = 0;
  int pan = 0;
  int loops = 0;           // passes; 0 endless
  int start = 0;           // start sample frame; 0 the channel's own start point
};
// At most one request per channel, keyed by the channel number.
extern std::map<int, PendingSound> g_mapPendingSound;

// Starts a sound now or after delay ms; 0, or -1 when the file could not be opened or the channel
// number is outside 0..29 (reported).
int startSoundRequest(int channel, const char* file, int fade, int delay, int volume, int pan, int loops, int start);
// Stops a sound now (fading out over fade ms) or after delay ms; 0, or -1 when the channel was not
// open and no delay was given, or the channel number is outside 0..29 (reported).
int stopSoundRequest(int channel, int fade, int delay);
// Carries out every request whose time has come (the sprite commit calls it with the time); a due
// request is removed whether or not its sound could start.
void runPendingSounds(uint32_t now);
// Forgets every request (the reset of all sprite tables, and loading a saved state).
void clearPendingSounds();

// Exports for plug-ins.
int sd(int channel, const char* file, int fade, int delay, int volume, int pan, int loops, int start);
int sd_stop(int channel, int fade, int delay);
int sd_status(int channel);

void bodySdCreate(ScriptContext c);
void bodySd(ScriptContext c);
void bodySdLoad(ScriptContext c);
void bodySdPlay(ScriptContext c);
void bodySdPause(ScriptContext c);
void bodySdStop(ScriptContext c);
void bodySdVolume(ScriptContext c);
void bodySdVolume2(ScriptContext c);
void bodySdPanpot(ScriptContext c);
void bodySdStatus(ScriptContext c);
void bodySdGetFile(ScriptContext c);
void bodySdSeekTime(ScriptContext c);
void bodySdNowTime(ScriptContext c);
void bodySdTotalTime(ScriptContext c);
void bodySdLoopTime(ScriptContext c);
void bodySdSeekSample(ScriptContext c);
void bodySdNowSample(ScriptContext c);
void bodySdTotalSample(ScriptContext c);
void bodySdLoopSample(ScriptContext c);
