// The launcher's file reader: its one archive "Launcher.dat" (in the engine's archive format) and
// then loose files of its folder, the shared buffer, and pictures decoded by their first bytes.
// Apart from the engine's reader, whose loadFile has the same form: these live in `launcher`.
#pragma once
#include <cstdint>

#include "core/file_access.h"
#include "image/image.h"

namespace launcher {

// Reads the index of "Launcher.dat" in the launcher's folder; a missing archive is no error.
void readLauncherIndex();
// Empties the index (at the end of the run).
void clearLauncherIndex();
// Opens the path's bytes at their first byte: the archive's entry when the index holds the path,
// else the loose file. *size receives the byte count, *key the path's CRC-64 for an archive entry
// and 0 for a loose file. Null after a report ending in "(loadFile1)" or "(loadFile0)".
FilePtr openArchiveFile(const char* path, uint32_t* size, uint64_t* key);
// Reads a whole file into *buffer, growing it (and *capacity) so that one byte more than the file
// fits: the caller may end the data with a zero. 1, or 0 after a report.
int loadFile(const char* path, uint8_t** buffer, uint32_t* size, uint32_t* capacity);
// Loads a TLG, BMP, PNG or JPEG picture through the shared buffer; null after a report. Release
// the result with freeImage.
Image* loadLauncherImage(const char* path);

}  // namespace launcher
