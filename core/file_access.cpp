// Archive index, file access through the index then the disk, and the shared file buffer.
#include "core/file_access.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "core/crc.h"
#include "core/error_report.h"
#include "core/paths.h"
#include "platform/os/file_system.h"

ArchiveMap g_mapArchive;
int g_bArchive = 0;
ArchiveMap g_mapScriptIndex;
uint8_t* g_pFileMemory = nullptr;
uint32_t g_nFileMemorySize = 0;
std::string g_szBaseDir;

namespace {

// Checked little-endian reads over one block of bytes.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : p_(data), left_(size) {}
  bool u8(uint8_t& v) { return take(&v, 1); }
  bool u32(uint32_t& v) {
    uint8_t b[4];
    if (!take(b, 4)) return false;
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
  }
  bool u64(uint64_t& v) {
    uint32_t lo, hi;
    if (!u32(lo) || !u32(hi)) return false;
    v = uint64_t(hi) << 32 | lo;
    return true;
  }

 private:
  bool take(uint8_t* out, size_t n) {
    if (left_ < n) return false;
    std::memcpy(out, p_, n);
    p_ += n;
    left_ -= n;
    return true;
  }
  const uint8_t* p_;
  size_t left_;
};

// Size of an open stream, leaving it at its start; -1 when it cannot be told.
int64_t streamSize(std::FILE* f) {
  if (fseeko(f, 0, SEEK_END) != 0) return -1;
  off_t end = ftello(f);
  if (end < 0 || fseeko(f, 0, SEEK_SET) != 0) return -1;
  return end;
}

std::string errorText(int e) { return std::strerror(e); }

uint8_t pathByte(const char* path, size_t index) { return static_cast<uint8_t>(path[index]); }

// Reads one archive's index into the map; false when the archive is damaged (after a report).
bool readArchiveIndex(std::FILE* f, const std::string& archivePath) {
  int64_t fileSize = streamSize(f);
  uint8_t head[4];
  uint32_t count = 0;
  bool ok = fileSize >= 4 && std::fread(head, 1, 4, f) == 4 && ByteReader(head, 4).u32(count);
  count ^= kArchiveCountMask;
  // The count comes from the file: the records it claims must lie inside it.
  if (ok && uint64_t(count) * kArchiveRecordSize > uint64_t(fileSize) - 4) ok = false;
  std::vector<uint8_t> block;
  if (ok) {
    block.resize(size_t(count) * kArchiveRecordSize);
    ok = std::fread(block.data(), 1, block.size(), f) == block.size();
  }
  if (!ok) {
    errord(archivePath + " アーカイブが壊れています(loadArchiveIndex)", 1);
    return false;
  }
  ByteReader r(block.data(), block.size());
  bool damaged = false;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t key;
    uint8_t flag;
    uint32_t offset, size, origSize;
    r.u64(key), r.u8(flag), r.u32(offset), r.u32(size), r.u32(origSize);
    uint32_t low = static_cast<uint32_t>(key);
    offset ^= low;
    size ^= low;
    // A path byte still changes the low 8 bits: drop a record that lies past the end whatever they are.
    if (uint64_t(offset & ~0xFFu) + (size & ~0xFFu) > uint64_t(fileSize)) {
      damaged = true;
      continue;
    }
    ArchiveEntry& e = g_mapArchive[key];
    e.archivePath = archivePath;
    e.scrambled = flag ^ static_cast<uint8_t>(key);
    e.offset = offset;
    e.size = size;
    e.origSize = origSize ^ low;
  }
  if (damaged) errord(archivePath + " アーカイブの項目が壊れています(loadArchiveIndex)", 1);
  return true;
}

void unscrambleIfNeeded(uint64_t key, uint8_t* data, size_t size, const char* path) {
  if (key == 0) return;
  auto it = g_mapArchive.find(key);
  if (it != g_mapArchive.end() && it->second.scrambled) scrambleArchiveData(data, size, path, std::strlen(path));
}

}  // namespace

void loadArchiveIndex() {
  for (int n = 0; n <= 8; ++n) {
    std::string path = g_szBaseDir + "arc" + std::to_string(n) + ".dat";
    FilePtr f(platform::openStream(path, "rb"));
    if (!f) break;  // later numbers are not tried
    if (!readArchiveIndex(f.get(), path)) break;
    g_bArchive = 1;
  }
}

FilePtr openFile(const char* path, uint32_t* size, uint64_t* key) {
  size_t len = std::strlen(path);
  uint64_t k = crc64Buffer(path, static_cast<uint32_t>(len));
  if (g_bArchive) {
    auto it = g_mapArchive.find(k);
    if (it != g_mapArchive.end()) {
      const ArchiveEntry& e = it->second;
      FilePtr f(platform::openStream(e.archivePath, "rb"));
      if (!f) {
        int err = errno;
        errorc(std::string(path) + " " + errorText(err) + "(openFile1)", 1);
        return nullptr;
      }
      uint32_t offset = e.offset ^ pathByte(path, len / 2);
      uint32_t entrySize = e.size ^ pathByte(path, len / 4);
      int64_t archiveSize = streamSize(f.get());
      if (archiveSize < 0 || uint64_t(offset) + entrySize > uint64_t(archiveSize) ||
          fseeko(f.get(), offset, SEEK_SET) != 0) {
        errorc(std::string(path) + " アーカイブの項目が壊れています(openFile1)", 1);
        return nullptr;
      }
      // A size beyond the entry would read the next file's bytes.
      if (*size == 0 || *size > entrySize) *size = entrySize;
      *key = k;
      return f;
    }
  }
  std::string full;
  makeFullPath(full, path, g_szBaseDir.c_str());
  FilePtr f(platform::openStream(full, "rb"));
  if (!f) {
    int err = errno;
    errorc(full + " " + errorText(err) + "(openFile3)", 1);
    return nullptr;
  }
  int64_t fileSize = streamSize(f.get());
  if (fileSize < 0 || fileSize > int64_t(UINT32_MAX)) {
    errorc(full + " " + errorText(fileSize < 0 ? errno : EFBIG) + "(openFile3)", 1);
    return nullptr;
  }
  if (*size == 0 || *size > fileSize) *size = static_cast<uint32_t>(fileSize);
  *key = 0;
  return f;
}

int loadFile(const char* path, uint8_t** buffer, uint32_t* size, uint32_t* capacity) {
  uint64_t key = 0;
  FilePtr f = openFile(path, size, &key);
  if (!f) {
    int err = errno;
    errorc(std::string(path) + " " + errorText(err) + "(loadFile)", 1);
    return 0;
  }
  uint32_t n = *size;
  if (*capacity < n) {
    freeMemory(*buffer);
    *capacity = n;
    *buffer = allocateFileMemory(n);
    // The shared buffer is left empty with capacity 0; a caller's capacity keeps the size wanted
    // until the report below has shown it.
    if (!*buffer && buffer == &g_pFileMemory) *capacity = 0;
  }
  if (!*buffer) {
    errorc(std::string(path) + " メモリを確保出来ませんでした(loadFile)" + std::to_string(*capacity), 1);
    *capacity = 0;
    return 0;
  }
  if (std::fread(*buffer, 1, n, f.get()) != n) {
    errorc(std::string(path) + " 読み込みに失敗しました(loadFile)", 1);
    return 0;
  }
  unscrambleIfNeeded(key, *buffer, n, path);
  return 1;
}

int loadFileString(const char* path, std::string& out) {
  uint32_t size = 0;
  uint64_t key = 0;
  FilePtr f = openFile(path, &size, &key);
  if (!f) return 0;
  out.assign(size, '\0');
  if (std::fread(out.data(), 1, size, f.get()) != size) {
    errorc(std::string(path) + " 読み込みに失敗しました(loadFileString)", 1);
    out.clear();
    return 0;
  }
  unscrambleIfNeeded(key, reinterpret_cast<uint8_t*>(out.data()), size, path);
  return 1;
}

void clearFileIndexes() {
  if (!g_mapArchive.empty()) g_mapArchive.clear();
  if (!g_mapScriptIndex.empty()) g_mapScriptIndex.clear();
}

void getFileMemory(uint8_t*** buffer, uint32_t** capacity) {
  if (buffer) *buffer = &g_pFileMemory;
  if (capacity) *capacity = &g_nFileMemorySize;
}

uint8_t* allocateFileMemory(size_t size) {
  return static_cast<uint8_t*>(::operator new(size, std::align_val_t(16), std::nothrow));
}

void freeMemory(void* buffer) {
  if (buffer) ::operator delete(buffer, std::align_val_t(16));
}

void scrambleArchiveData(uint8_t* data, size_t size, const char* path, size_t pathLength) {
  if (pathLength < 2) return;
  size_t seg = size / pathLength;
  for (size_t i = 0; i + 1 < pathLength; ++i) {
    uint8_t k = static_cast<uint8_t>(path[i]);
    for (size_t j = i * seg; j < (i + 1) * seg; ++j) data[j] ^= k;
  }
}
