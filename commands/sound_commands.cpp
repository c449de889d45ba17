// Sound commands over the 30 channels, the delayed requests the sprite commit carries out, and the
// sound exports. In jump mode the commands play nothing: an endless sound is only recorded on its
// closed channel, for the after-load restore to reopen.
#include "commands/sound_commands.h"

#include <cstdio>
#include <string>

#include "core/error_report.h"
#include "core/paths.h"
#include "display/engine_hooks.h"
#include "savedata/save_state.h"
#include "sound/sound_channel.h"

std::map<int, PendingSound> g_mapPendingSound;

namespace {

bool jumpMode() { return g_nRestoreMode != 0; }

// Jump mode plays nothing: a closed channel only keeps what a command asks, for the endless sound
// the after-load restore opens there. An open one (a sound of the restored state, or one playing
// when setJump began) takes it at once, since the restore leaves it playing as it is.
bool recordedInJump(const SoundChannel& ch) { return jumpMode() && !ch.pBuffer8; }

// Jump mode ends a fade at once, as it ends motions.
int jumpFade(int fadeMs) { return jumpMode() ? 0 : fadeMs; }

// The channel of a number, or null after reporting a number outside 0..29.
SoundChannel* channelOf(int channel) {
  if (channel >= 0 && channel < kSoundChannelCount) return &g_aSoundChannel[channel];
  errorc(std::to_string(channel) + " サウンドチャンネル番号が不正です", 1);
  return nullptr;
}

// False after reporting a request with no file: opening "" would open the program folder, and a
// delayed request without a name is a stop.
bool hasFileName(int channel, const char* file) {
  if (file && *file) return true;
  errorc(std::to_string(channel) + " サウンドファイル名が指定されていません", 1);
  return false;
}

bool pending(int channel) { return g_mapPendingSound.count(channel) != 0; }

void openAndPlay(SoundChannel& ch, const char* file, int fade, int volume, int pan, int loops, int start, bool* opened) {
  *opened = ch.openSound(file, 0, 0) != 0;
  if (!*opened) return;
  ch.setVolume(volume, 0);
  ch.setPan(pan, 0);
  ch.playSound(loops, fade, start);
  // A channel whose thread could not start was closed by the play: it failed as a failed open does.
  *opened = ch.pBuffer8 != nullptr;
}

// The channel argument of a command body: the channel, or null (reported) when out of range.
SoundChannel* channelArg(ScriptContext c, int* number = nullptr) {
  const int n = g_scriptBinding.getInt(c, 1);
  if (number) *number = n;
  return channelOf(n);
}

std::string fileArg(ScriptContext c, int index) {
  const char* text = g_scriptBinding.getString(c, index);
  std::string file = text ? text : "";
  return toSlashPath(file);
}

// A query that answers 0 while a request of the channel waits.
void answerUnlessPending(ScriptContext c, const char* name, int (SoundChannel::*query)()) {
  setErrorCmd(name);
  int n = 0;
  SoundChannel* ch = channelArg(c, &n);
  if (ch) g_scriptBinding.setInt(c, 2, pending(n) ? 0 : (ch->*query)());
}

}  // namespace

int startSoundRequest(int channel, const char* file, int fade, int delay, int volume, int pan, int loops, int start) {
  SoundChannel* ch = channelOf(channel);
  if (!ch || !hasFileName(channel, file)) return -1;
  g_mapPendingSound.erase(channel);
  if (jumpMode()) {
    ch->stopSound(0);
    if (loops != 0) return 0;
    ch->setFileName(file);
    ch->scriptLoop = ScriptLoopPoints{};
    ch->recordedPause = false;
    ch->volume = volume;
    ch->pan = pan;
    ch->loopsLeft = -1;
    return 0;
  }
  if (delay != 0) {
    PendingSound p;
    std::snprintf(p.fileName, sizeof p.fileName, "%s", file);
    p.startTime = getTime() + static_cast<uint32_t>(delay);
    p.fade = fade;
    p.volume = volume;
    p.pan = pan;
    p.loops = loops;
    p.start = start;
    g_mapPendingSound[channel] = p;
    return 0;
  }
  bool opened = false;
  openAndPlay(*ch, file, fade, volume, pan, loops, start, &opened);
  return opened ? 0 : -1;
}

int stopSoundRequest(int channel, int fade, int delay) {
  SoundChannel* ch = channelOf(channel);
  if (!ch) return -1;
  g_mapPendingSound.erase(channel);
  if (delay != 0) {
    PendingSound p;
    p.startTime = getTime() + static_cast<uint32_t>(delay);
    p.fade = fade;
    g_mapPendingSound[channel] = p;
    return 0;
  }
  // The name goes at once, also while a fade-out still sounds.
  ch->setFileName("");
  return ch->stopSound(fade);
}

void runPendingSounds(uint32_t now) {
  for (auto it = g_mapPendingSound.begin(); it != g_mapPendingSound.end();) {
    const PendingSound& p = it->second;
    if (static_cast<int32_t>(now - p.startTime) < 0) {  // by signed difference: right across a wrap
      ++it;
      continue;
    }
    SoundChannel& ch = g_aSoundChannel[it->first];
    if (p.fileName[0] != 0) {
      bool opened = false;
      openAndPlay(ch, p.fileName, p.fade, p.volume, p.pan, p.loops, p.start, &opened);
    } else {
      ch.stopSound(p.fade);
      ch.setFileName("");
    }
    it = g_mapPendingSound.erase(it);
  }
}

void clearPendingSounds() { g_mapPendingSound.clear(); }

int sd(int channel, const char* file, int fade, int delay, int volume, int pan, int loops, int start) {
  std::string path = file ? file : "";
  return startSoundRequest(channel, toSlashPath(path).c_str(), fade, delay, volume, pan, loops, start);
}

int sd_stop(int channel, int fade, int delay) { return stopSoundRequest(channel, fade, delay); }

int sd_status(int channel) {
  SoundChannel* ch = channelOf(channel);
  if (!ch) return -1;
  return pending(channel) ? 0 : ch->getStatus();
}

void bodySdCreate(ScriptContext) {
  setErrorCmd("sd_create");
  bindWuvorbisPlugin();  // reports its own failure; WAVE files still play
  createSoundDevice(44100);
  for (int n = 0; n < kSoundChannelCount; ++n) initChannel(&g_soundDevice, n);
}

void bodySd(ScriptContext c) {
  setErrorCmd("sd");
  const int channel = g_scriptBinding.getInt(c, 1);
  const std::string file = fileArg(c, 2);
  startSoundRequest(channel, file.c_str(), g_scriptBinding.getInt(c, 3), g_scriptBinding.getInt(c, 4),
                    g_scriptBinding.getInt(c, 5), g_scriptBinding.getInt(c, 6), g_scriptBinding.getInt(c, 7),
                    g_scriptBinding.getInt(c, 8));
}

void bodySdLoad(ScriptContext c) {
  setErrorCmd("sd_load");
  int n = 0;
  SoundChannel* ch = channelArg(c, &n);
  const std::string file = fileArg(c, 2);
  if (!ch || !hasFileName(n, file.c_str())) return;
  g_mapPendingSound.erase(n);
  if (!jumpMode()) ch->openSound(file.c_str(), 0, 0);
}

void bodySdPlay(ScriptContext c) {
  setErrorCmd("sd_play");
  SoundChannel* ch = channelArg(c);
  if (!ch || jumpMode()) return;
  const int fade = g_scriptBinding.getInt(c, 2);
  ch->setVolume(g_scriptBinding.getInt(c, 3), 0);
  ch->setPan(g_scriptBinding.getInt(c, 4), 0);
  ch->playSound(g_scriptBinding.getInt(c, 5), fade, g_scriptBinding.getInt(c, 6));
}

void bodySdPause(ScriptContext c) {
  setErrorCmd("sd_pause");
  SoundChannel* ch = channelArg(c);
  if (!ch) return;
  const int pause = g_scriptBinding.getInt(c, 2);
  if (recordedInJump(*ch)) {
    if (pause == 0 || pause == 1) ch->recordedPause = pause == 1;
  } else {
    ch->pauseSound(pause);
  }
}

void bodySdStop(ScriptContext c) {
  setErrorCmd("sd_stop");
  const int channel = g_scriptBinding.getInt(c, 1);
  const int fade = jumpFade(g_scriptBinding.getInt(c, 2));
  stopSoundRequest(channel, fade, g_scriptBinding.getInt(c, 3));
}

void bodySdVolume(ScriptContext c) {
  setErrorCmd("sd_volume");
  SoundChannel* ch = channelArg(c);
  if (!ch) return;
  const int volume = g_scriptBinding.getInt(c, 2);
  if (recordedInJump(*ch)) ch->volume = volume;
  else ch->setVolume(volume, jumpFade(g_scriptBinding.getInt(c, 3)));
}

void bodySdVolume2(ScriptContext c) {
  setErrorCmd("sd_volume2");
  SoundChannel* ch = channelArg(c);
  if (!ch) return;
  ch->setVolume2(g_scriptBinding.getInt(c, 2), jumpFade(g_scriptBinding.getInt(c, 3)));
}

void bodySdPanpot(ScriptContext c) {
  setErrorCmd("sd_panpot");
  SoundChannel* ch = channelArg(c);
  if (!ch) return;
  const int pan = g_scriptBinding.getInt(c, 2);
  if (recordedInJump(*ch)) ch->pan = pan;
  else ch->setPan(pan, jumpFade(g_scriptBinding.getInt(c, 3)));
}

void bodySdStatus(ScriptContext c) {
  setErrorCmd("sd_status");
  int n = 0;
  if (SoundChannel* ch = channelArg(c, &n)) g_scriptBinding.setInt(c, 2, pending(n) ? 0 : ch->getStatus());
}

void bodySdGetFile(ScriptContext c) {
  setErrorCmd("sd_getFile");
  if (SoundChannel* ch = channelArg(c)) g_scriptBinding.setString(c, 2, ch->getFileName().c_str());
}

void bodySdSeekTime(ScriptContext c) {
  setErrorCmd("sd_seekTime");
  int n = 0;
  SoundChannel* ch = channelArg(c, &n);
  if (ch && !pending(n)) ch->seekSoundTime(g_scriptBinding.getInt(c, 2));
}

void bodySdNowTime(ScriptContext c) { answerUnlessPending(c, "sd_nowTime", &SoundChannel::nowTime); }
void bodySdTotalTime(ScriptContext c) { answerUnlessPending(c, "sd_totalTime", &SoundChannel::totalTime); }

// The three loop points of the file now open, in sample frames or in milliseconds at its rate. A
// closed channel keeps them for the file the after-load restore opens on it.
void setLoopPoints(ScriptContext c, const char* name, bool inMilliseconds) {
  setErrorCmd(name);
  SoundChannel* ch = channelArg(c);
  if (!ch) return;
  ScriptLoopPoints loop;
  loop.set = true;
  loop.inMs = inMilliseconds;
  for (int i = 0; i < 3; ++i) loop.points[i] = g_scriptBinding.getInt(c, 2 + i);
  ch->setScriptLoopPoints(loop);
}

void bodySdLoopTime(ScriptContext c) { setLoopPoints(c, "sd_loopTime", true); }

void bodySdSeekSample(ScriptContext c) {
  setErrorCmd("sd_seekSample");
  int n = 0;
  SoundChannel* ch = channelArg(c, &n);
  if (ch && !pending(n)) ch->seekSoundSample(g_scriptBinding.getInt(c, 2));
}

void bodySdNowSample(ScriptContext c) { answerUnlessPending(c, "sd_nowSample", &SoundChannel::nowSample); }
void bodySdTotalSample(ScriptContext c) { answerUnlessPending(c, "sd_totalSample", &SoundChannel::totalSample); }

void bodySdLoopSample(ScriptContext c) { setLoopPoints(c, "sd_loopSample", false); }
