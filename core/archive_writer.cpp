// Index first (sizes known up front), then each entry's bytes at the offsets the index gives.
#include "core/archive_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "core/crc.h"
#include "core/file_access.h"
#include "core/paths.h"
#include "platform/os/file_system.h"

namespace {

// Low byte first whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
void putU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char(v >> (8 * i));
}
void putU64(std::string& s, uint64_t v) {
  for (int i = 0; i < 8; ++i) s += char(v >> (8 * i));
}

// Returns false so that a caller can set the reason and leave in one statement; a null error
// pointer just drops the text.
bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

// A named source file wins over data, and earlier contents of bytes are replaced in both cases, so
// one buffer can serve a whole loop.
bool readPackItem(const PackItem& item, std::string& bytes, std::string* error) {
  if (item.sourceFile.empty()) {
    bytes = item.data;
    return true;
  }
  std::FILE* f = platform::openStream(item.sourceFile, "rb");
  if (!f) return fail(error, item.sourceFile + ": " + std::strerror(errno));
  bytes.clear();
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  // fread returns 0 both at the end and on an error, so the stream has to be asked before it is
  // closed.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok ? true : fail(error, item.sourceFile + ": read error");
}

namespace {

// Finds the size without reading the bytes, so the index can be written first. A source file must
// therefore keep its size until its contents are copied.
bool itemSize(const PackItem& item, uint64_t& size, std::string* error) {
  if (item.sourceFile.empty()) {
    size = item.data.size();
    return true;
  }
  auto s = platform::fileSize(item.sourceFile);
  if (!s) return fail(error, item.sourceFile + ": not a readable file");
  size = *s;
  return true;
}

// The index stores only the CRC-64, so two different paths with the same key are refused just like
// a repeated path. Refusing empty paths also lets writeArchive take bytes out of the path.
bool checkKeys(const std::vector<PackItem>& items, std::string* error) {
  std::set<uint64_t> keys;
  for (const auto& item : items) {
    if (item.path.empty()) return fail(error, "an entry has an empty path");
    if (!keys.insert(crc64Key(item.path)).second) return fail(error, item.path + ": path given twice (or same key)");
  }
  return true;
}

bool writeAll(std::FILE* out, const std::string& bytes, std::string* error) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) return fail(error, "write error");
  return true;
}

}  // namespace

// XOR undoes itself, so a second call with the same key restores the data. Words are put together
// byte by byte, which makes host byte order and alignment irrelevant.
void scrambleScriptWords(uint8_t* data, size_t size, uint32_t key) {
  for (size_t i = 0; i + 4 <= size; i += 4) {
    uint32_t w = uint32_t(data[i]) | uint32_t(data[i + 1]) << 8 | uint32_t(data[i + 2]) << 16 |
                 uint32_t(data[i + 3]) << 24;
    w ^= key;
    for (int b = 0; b < 4; ++b) data[i + b] = uint8_t(w >> (8 * b));
  }
}

bool writeArchive(std::FILE* out, const std::vector<PackItem>& items, std::string* error) {
  if (!checkKeys(items, error)) return false;
  // Offsets count from the start of the archive, past the count and all records. Each record below
  // is 8 + 1 + 4 + 4 + 4 = 21 bytes, and kArchiveRecordSize has to agree or every offset would be
  // off.
  uint64_t offset = 4 + uint64_t(items.size()) * kArchiveRecordSize;
  std::string index;
  putU32(index, uint32_t(items.size()) ^ kArchiveCountMask);
  for (const auto& item : items) {
    uint64_t size = 0;
    if (!itemSize(item, size, error)) return false;
    // The sum is taken in 64 bits, so it can't wrap before it is compared with what a 32-bit field
    // holds.
    if (offset + size > UINT32_MAX) return fail(error, "the archive would pass 4 GiB: split it");
    uint64_t key = crc64Key(item.path);
    uint32_t low = uint32_t(key);
    size_t len = item.path.size();
    putU64(index, key);
    index += char(uint8_t(item.scrambled ? 1 : 0) ^ uint8_t(key));
    // Offset and first size are also masked with one path byte each. For "bg/ev01.png", 11 bytes
    // long, these are index 5, '0', and index 2, '/'. The uint8_t cast keeps Shift-JIS bytes above
    // 127 from sign-extending over the upper bits.
    putU32(index, uint32_t(offset) ^ low ^ uint8_t(item.path[len / 2]));
    putU32(index, uint32_t(size) ^ low ^ uint8_t(item.path[len / 4]));
    // The same size again, since entries aren't compressed; the script container puts packed and
    // unpacked size in these two fields.
    putU32(index, uint32_t(size) ^ low);
    offset += size;
  }
  if (!writeAll(out, index, error)) return false;
  std::string bytes;
  for (const auto& item : items) {
    if (!readPackItem(item, bytes, error)) return false;
    if (item.scrambled)
      scrambleArchiveData(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), item.path.data(), item.path.size());
    if (!writeAll(out, bytes, error)) return false;
  }
  return true;
}

// Offsets depend on compressed sizes, so all scripts are packed in memory first, and nothing
// reaches the stream until each one has been read and compressed.
bool writeScriptContainer(std::FILE* out, const std::vector<PackItem>& scripts, const std::string& gameTitle,
                          std::string* error) {
  if (!checkKeys(scripts, error)) return false;
  uint32_t titleKey = uint32_t(crc64Key(gameTitle));
  std::vector<std::string> packed;
  std::vector<uint32_t> unpacked;
  for (const auto& item : scripts) {
    std::string text;
    if (!readPackItem(item, text, error)) return false;
    if (text.size() > UINT32_MAX) return fail(error, item.path + ": script too large");
    // compressBound gives the worst case for the buffer; compress2 then overwrites bound with the
    // real length, to which the string is cut.
    uLongf bound = compressBound(uLong(text.size()));
    std::string z(bound, '\0');
    if (compress2(reinterpret_cast<Bytef*>(z.data()), &bound, reinterpret_cast<const Bytef*>(text.data()),
                  uLong(text.size()), 9) != Z_OK)
      return fail(error, item.path + ": compression failed");
    z.resize(bound);
    // The key mixes path and title, so a reader needs both. Scrambling comes after compression, as
    // scrambled text would hardly shrink.
    scrambleScriptWords(reinterpret_cast<uint8_t*>(z.data()), z.size(), uint32_t(crc64Key(item.path)) ^ titleKey);
    packed.push_back(std::move(z));
    unpacked.push_back(uint32_t(text.size()));
  }
  uint64_t offset = 4 + uint64_t(scripts.size()) * kArchiveRecordSize;
  std::string index;
  putU32(index, uint32_t(scripts.size()) ^ kArchiveCountMask);
  for (size_t i = 0; i < scripts.size(); ++i) {
    if (offset + packed[i].size() > UINT32_MAX) return fail(error, "the script container would pass 4 GiB");
    uint64_t id = crc64Key(scripts[i].path);
    uint32_t low = uint32_t(id);
    putU64(index, id);
    // The flag is fixed at 1 here, whatever the item's own scrambled field says.
    index += char(1 ^ uint8_t(id));
    putU32(index, uint32_t(offset) ^ low);
    putU32(index, uint32_t(packed[i].size()) ^ low);
    putU32(index, unpacked[i] ^ low);
    offset += packed[i].size();
  }
  if (!writeAll(out, index, error)) return false;
  for (const auto& z : packed)
    if (!writeAll(out, z, error)) return false;
  return true;
}
