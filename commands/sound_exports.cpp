// The sound functions plug-ins call by their plain names, and their export table.
#include "commands/sound_exports.h"

#include "commands/sound_commands.h"

// Each forwards to the function of the same name.
namespace plain_names {
extern "C" {
int sd(int channel, const char* file, int fade, int delay, int volume, int pan, int loops, int start) {
  return ::sd(channel, file, fade, delay, volume, pan, loops, start);
}
int sd_stop(int channel, int fade, int delay) { return ::sd_stop(channel, fade, delay); }
int sd_status(int channel) { return ::sd_status(channel); }
}
}  // namespace plain_names

extern "C" const ExportEntry g_aSoundExports[] = {
    {"sd", exportedFunction(&plain_names::sd)},
    {"sd_stop", exportedFunction(&plain_names::sd_stop)},
    {"sd_status", exportedFunction(&plain_names::sd_status)},
};
extern "C" const size_t g_nSoundExportCount = sizeof g_aSoundExports / sizeof g_aSoundExports[0];
