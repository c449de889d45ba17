// A plug-in made for the tests: it starts, asks after and stops sounds only through the sound
// functions the loading program exports.
#include "commands/sound_commands.h"

extern "C" int probeSound(int channel, const char* file) { return sd(channel, file, 0, 0, 100, 0, 1, 0); }
extern "C" int probeSoundStatus(int channel) { return sd_status(channel); }
extern "C" int probeSoundStop(int channel, int fade, int delay) { return sd_stop(channel, fade, delay); }
