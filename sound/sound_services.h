// What the sound code needs from other subsystems, each behind one small function: reading a game
// file whole, the error report, the millisecond clock and the program folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A 16-byte-aligned byte block owned by its holder (a file image).
struct SoundBytes {
  uint8_t* data = nullptr;
  uint32_t size = 0;
};
void freeSoundBytes(SoundBytes& bytes);

// Reads the whole file (length 0) or length bytes from offset into a new aligned block. On failure
// the problem has been reported and the result is false.
bool readSoundFile(const char* path, uint32_t offset, uint32_t length, SoundBytes& out);

// The error report: logged and shown (queued when not on the main thread).
void reportSoundError(const std::string& message);
// Messages reported so far, oldest first, emptied by the call (for tests and headless runs).
std::vector<std::string> takeSoundReports();

// The 32-bit millisecond clock that wraps like the multimedia timer.
uint32_t soundNowMs();
// The program folder (with a trailing '/'), where the plugin folder lies.
std::string soundProgramFolder();
