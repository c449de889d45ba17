// The data-file container of the engine's own files (settings, read-text flags, save files): the
// data as it is, or a little-endian u32 length followed by one zlib stream at level 9.
#pragma once
#include <cstdint>
#include <string>

// What one caller's files may hold: the bytes on disk and, for the compressed form, the data once
// unpacked (the length word must not make the reader take more memory than that). The writer and
// the reader of a caller take the same limit, so a file written is a file that reads back.
struct DataFileLimit {
  uint32_t stored;
  uint32_t unpacked;
};
// The settings and read-text flags files.
inline constexpr DataFileLimit kDataFileLimit{1u << 20, 256u << 20};
// Save slot files: a slot carries the rollback stack, so it outgrows the settings.
inline constexpr DataFileLimit kSaveFileLimit{64u << 20, 256u << 20};

// Writes the data (compressed when compress is not 0) whole to a temporary file beside the path
// and renames it over the old file, so a failure keeps the old contents. Data or a file the reader
// with the same limit would refuse is not written: the failure is reported and the old file stays.
// 0, or -1 after a report; atScriptLine gives the report the script position and command (a file
// the script itself asked for).
int saveDataZlib(const char* path, int compress, std::string data, const DataFileLimit& limit = kDataFileLimit,
                 bool atScriptLine = false);
// Reads a file written by saveDataZlib with the same choice of form. *buffer holding g_pFileMemory
// reads into the shared buffer; any other value is overwritten with a new 16-byte-aligned block the
// caller releases with freeMemory. The data is followed by a zero byte not counted in *length.
// Files of 0 bytes, over the stored limit or announcing more than the unpacked limit are refused.
// 0, or -1 after a report; atScriptLine gives the report the script position and command (a file
// the script itself asked for).
int loadDataZlib(const char* path, int compressed, uint8_t** buffer, uint32_t* length,
                 const DataFileLimit& limit = kDataFileLimit, bool atScriptLine = false);
// Whether data of this many bytes fits the limit in the form chosen (compressed data must also
// pack into the stored limit, which only writing tells).
bool fitsDataFileLimit(uint64_t dataSize, int compress, const DataFileLimit& limit);
