// The body the sound targets share: a file image opened on a channel, read and sought through.
#pragma once
#include <cstddef>
#include <cstdint>

namespace fuzz {

// Starts the sound system once (plug-in, dummy device, channels).
void startSound();
// Writes the input as a sound file, opens it on a channel, reads its samples in the channel's
// halves (a bounded number of them), seeks, reads again and closes it.
int playSoundInput(const char* name, const uint8_t* data, size_t size);
// The same for a sound lying inside a game file already written: length bytes from offset (0 for
// the rest of the file).
void playSoundRange(const char* name, int offset, int length);

}  // namespace fuzz
