// The data-file container of the engine's own files (settings, read-text flags, save files): the
// data as it is, or a little-endian u32 length followed by one zlib stream at level 9.
#pragma once
#include <cstdint>
#include <string>

// Largest file the reader takes by default (the settings and read-text flags files).
inline constexpr uint32_t kDataFileLimit = 1u << 20;
// Largest save slot file: a slot carries the whole rollback stack, so it outgrows the settings.
inline constexpr uint32_t kSaveFileLimit = 64u << 20;
// Largest unpacked size a compressed file may announce: the length word must not make the reader
// take more memory than this.
inline constexpr uint32_t kDataUnpackedLimit = 256u << 20;

// Writes the data (compressed when compress is not 0) whole to a temporary file beside the path
// and renames it over the old file, so a failure keeps the old contents. A file that would be
// larger than maxFileSize, which the reader with the same limit would refuse, is not written: the
// old file stays. 0, or -1 after a report.
int saveDataZlib(const char* path, int compress, std::string data, uint32_t maxFileSize = kDataFileLimit);
// Reads a file written by saveDataZlib with the same choice of form. *buffer holding g_pFileMemory
// reads into the shared buffer; any other value is overwritten with a new 16-byte-aligned block the
// caller releases with freeMemory. The data is followed by a zero byte not counted in *length.
// Files of 0 bytes or over maxFileSize bytes are refused. 0, or -1 after a report.
int loadDataZlib(const char* path, int compressed, uint8_t** buffer, uint32_t* length,
                 uint32_t maxFileSize = kDataFileLimit);
