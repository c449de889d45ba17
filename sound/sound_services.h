// What the sound code takes from the core services, in one place: reading a file image, the error
// report (with a record of the messages for headless runs and tests) and the millisecond clock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A 16-byte-aligned file image owned by its holder.
struct SoundBytes {
  uint8_t* data = nullptr;
  uint32_t size = 0;
};
void freeSoundBytes(uint8_t*& data);

// Reads the whole game file (length 0) or length bytes from offset into a new image. On failure the
// file access has reported the problem and the result is false.
bool readSoundFile(const char* path, uint32_t offset, uint32_t length, SoundBytes& out);

// The sound messages: error report box and log, without script position.
void reportSoundError(const std::string& message);
// The same with the running command and its script position: a channel that could not start its
// thread fails the command that played it.
void reportSoundErrorAtLine(const std::string& message);
// Messages reported since the last call (at most the newest 64), oldest first, emptied by the call.
std::vector<std::string> takeSoundReports();

// The 32-bit millisecond clock of the multimedia timer.
uint32_t soundNowMs();
