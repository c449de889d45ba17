// Writers of the game archives ("arc%d.dat") and the script container ("script.dat") in exactly the
// form the engine reads: used by the packer tool and by tests that make games.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct PackItem {
  PackItem() = default;
  PackItem(std::string entryPath, std::string bytes, bool scramble = true)
      : path(std::move(entryPath)), data(std::move(bytes)), scrambled(scramble) {}

  std::string path;        // Shift-JIS, as scripts write it ("bg/ev01.png"); its CRC-64 is the key
  std::string data;        // the bytes, unless sourceFile names a file to read them from
  std::string sourceFile;  // engine path of a file holding the bytes (read when written)
  bool scrambled = true;   // archive entries only; script container entries are always scrambled
};

// The item's bytes: its data, or the contents of its source file. False with a reason when the file
// cannot be read.
bool readPackItem(const PackItem& item, std::string& bytes, std::string* error);
// Writes an archive to the stream. False with a reason when an item cannot be read, two paths share a
// key, or the archive would pass 4 GiB.
bool writeArchive(std::FILE* out, const std::vector<PackItem>& items, std::string* error);
// Writes a script container keyed by the game title (each script one zlib stream, its whole words
// scrambled with the script id and the title's key).
bool writeScriptContainer(std::FILE* out, const std::vector<PackItem>& scripts, const std::string& gameTitle,
                          std::string* error);
// XORs every whole little-endian 32-bit word with the key; the last size % 4 bytes stay plain.
void scrambleScriptWords(uint8_t* data, size_t size, uint32_t key);
