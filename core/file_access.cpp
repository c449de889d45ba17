// Archive index, file access through the index then the disk, and the shared file buffer.
#include "core/file_access.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <list>
#include <cstring>
#include <new>
#include <vector>

#include "core/crc.h"
#include "core/error_report.h"
#include "core/paths.h"
#include "platform/os/file_system.h"

ArchiveMap g_mapArchive;
int g_bArchive = 0;
boost::unordered_set<uint64_t> g_setArchiveLost;
boost::unordered_map<std::string, uint64_t> g_mapDamagedArchive;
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

// Size of an open stream; -1 when it cannot be told.
int64_t streamSize(std::FILE* f) {
  auto size = platform::streamSize(f);
  return size && *size <= uint64_t(INT64_MAX) ? int64_t(*size) : -1;
}

std::string errorText(int e) { return std::strerror(e); }

uint8_t pathByte(const char* path, size_t index) { return static_cast<uint8_t>(path[index]); }

constexpr char kDamagedEntry[] = "アーカイブの項目が壊れています";

// Where an entry's bytes begin and end, with the path's bytes taken off offset and size.
uint32_t entryOffset(const ArchiveEntry& e, const char* path, size_t len) { return e.offset ^ pathByte(path, len / 2); }
uint32_t entrySize(const ArchiveEntry& e, const char* path, size_t len) { return e.size ^ pathByte(path, len / 4); }

}  // namespace

bool readArchiveIndexInto(std::FILE* f, const std::string& archivePath, ArchiveMap& index, const char* where,
                          std::vector<uint64_t>* dropped) {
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
    errord(archivePath + " アーカイブが壊れています" + where, 1);
    return false;
  }
  ByteReader r(block.data(), block.size());
  bool damaged = false;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t key = 0;
    uint8_t flag = 0;
    uint32_t offset = 0, size = 0, origSize = 0;
    r.u64(key), r.u8(flag), r.u32(offset), r.u32(size), r.u32(origSize);  // the block holds every record
    uint32_t low = static_cast<uint32_t>(key);
    offset ^= low;
    size ^= low;
    // A path byte still changes the low 8 bits: drop a record that lies past the end whatever they are.
    if (uint64_t(offset & ~0xFFu) + (size & ~0xFFu) > uint64_t(fileSize)) {
      damaged = true;
      if (dropped) dropped->push_back(key);
      continue;
    }
    ArchiveEntry& e = index[key];
    e.archivePath = archivePath;
    e.scrambled = flag ^ static_cast<uint8_t>(key);
    e.offset = offset;
    e.size = size;
    e.origSize = origSize ^ low;
  }
  if (damaged) errord(archivePath + " アーカイブの項目が壊れています" + where, 1);
  return true;
}

namespace {

// Bumped whenever the index is rebuilt or emptied, so no thread keeps reading an archive it opened
// for an older index.
std::atomic<uint32_t> g_archiveGeneration{0};

// Archives stay open per thread while the index lives: the index was read from these very files, and
// a read is then one call instead of an open, a seek and a close per file.
const platform::RandomAccessFile* openArchive(const std::string& path) {
  struct Cache {
    uint32_t generation = 0;
    std::list<std::pair<std::string, platform::RandomAccessFile>> files;
  };
  thread_local Cache cache;
  uint32_t generation = g_archiveGeneration.load(std::memory_order_acquire);
  if (cache.generation != generation) {
    cache.files.clear();
    cache.generation = generation;
  }
  for (auto& [p, f] : cache.files)
    if (p == path) return &f;
  platform::RandomAccessFile f;
  if (!f.open(path)) return nullptr;
  cache.files.emplace_back(path, std::move(f));
  return &cache.files.back().second;
}

// A located game file: a byte range of an open archive, or a stream at its first byte.
struct GameFile {
  const platform::RandomAccessFile* archive = nullptr;
  uint64_t offset = 0;
  FilePtr stream;
  uint64_t key = 0;
  uint32_t wholeSize = 0;  // all of an archive entry's bytes, however many are read

  bool read(void* out, uint32_t n) {
    if (archive) return archive->readAt(offset, out, n) == n;
    return std::fread(out, 1, n, stream.get()) == n;
  }
};

// Reads n bytes and unscrambles a scrambled archive entry, chunk by chunk while the bytes are still in
// the cache (a second pass over a large entry would cost as much as the read). The segments are those
// of the whole entry also when only its first bytes are read (a header, or a sound in front of a
// movie's frames): cut by the bytes read, they would give those bytes back wrong.
bool readGameFile(GameFile& g, uint8_t* out, uint32_t n, const char* path) {
  bool scrambled = false;
  if (g.key != 0) {
    auto it = g_mapArchive.find(g.key);
    scrambled = it != g_mapArchive.end() && it->second.scrambled;
  }
  if (!scrambled) return g.read(out, n);
  size_t len = std::strlen(path);
  constexpr uint32_t kChunk = 256 * 1024;
  for (uint32_t pos = 0; pos < n;) {
    uint32_t step = std::min(kChunk, n - pos);
    if (!g.read(out + pos, step)) return false;
    g.offset += step;
    scrambleArchiveRange(out + pos, pos, pos + step, g.wholeSize, path, len);
    pos += step;
  }
  return true;
}

// Why a game file could not be opened: the path shown, the reason (the error text taken where the
// call failed, before anything else could change errno), the tag of the step that failed, and
// whether a damaged archive, reported already, lost the file.
struct OpenFailure {
  std::string shownPath;
  std::string reason;
  const char* where = "";
  bool lost = false;
};

// What openFile does, reporting nothing: each caller makes one report of the failure. An archive
// entry comes as a range of the thread's open archive, or as a new stream when `stream` is set.
bool locate(const char* path, uint32_t* size, bool stream, GameFile& g, OpenFailure& why) {
  size_t len = std::strlen(path);
  uint64_t k = crc64Buffer(path, static_cast<uint32_t>(len));
  if (g_bArchive) {
    auto it = g_mapArchive.find(k);
    if (it != g_mapArchive.end()) {
      const ArchiveEntry& e = it->second;
      int64_t archiveSize = -1;
      int err = 0;
      if (stream) {
        std::FILE* f = platform::openStream(e.archivePath, "rb");
        err = errno;
        g.stream.reset(f);
        if (g.stream) archiveSize = streamSize(g.stream.get());
      } else {
        g.archive = openArchive(e.archivePath);
        err = errno;
        if (g.archive) archiveSize = int64_t(g.archive->size());
      }
      if (!g.stream && !g.archive) {
        why = {path, errorText(err), "(openFile1)"};
        return false;
      }
      const uint32_t offset = entryOffset(e, path, len);
      const uint32_t bytes = entrySize(e, path, len);
      if (archiveSize < 0 || uint64_t(offset) + bytes > uint64_t(archiveSize) ||
          (g.stream && !platform::seekStream(g.stream.get(), offset))) {
        why = {path, kDamagedEntry, "(openFile1)", g_mapDamagedArchive.count(e.archivePath) != 0};
        return false;
      }
      // A size beyond the entry would read the next file's bytes.
      if (*size == 0 || *size > bytes) *size = bytes;
      g.offset = offset;
      g.key = k;
      g.wholeSize = bytes;
      return true;
    }
    // Listed by a damaged archive and cut off with its end: not a file of the folder.
    if (g_setArchiveLost.count(k)) {
      why = {path, kDamagedEntry, "(openFile1)", true};
      return false;
    }
  }
  std::string full;
  makeFullPath(full, path, g_szBaseDir.c_str());
  std::FILE* f = platform::openStream(full, "rb");
  const int err = errno;
  g.stream.reset(f);
  if (!g.stream) {
    why = {full, errorText(err), "(openFile3)"};
    return false;
  }
  int64_t fileSize = streamSize(g.stream.get());
  if (fileSize < 0 || fileSize > int64_t(UINT32_MAX)) {
    why = {full, errorText(fileSize < 0 ? errno : EFBIG), "(openFile3)"};
    return false;
  }
  if (*size == 0 || *size > fileSize) *size = static_cast<uint32_t>(fileSize);
  g.key = 0;
  return true;
}

// A failure's one report. The damage of an archive is boxed once, when its index is read: what fails
// from it afterwards goes to the log alone.
void reportFailure(const OpenFailure& why, const std::string& text) {
  if (why.lost) errorl(text);
  else errorc(text, 1);
}

// openFile's own report of a failure.
void reportOpenFailure(const OpenFailure& why) { reportFailure(why, why.shownPath + " " + why.reason + why.where); }

}  // namespace

void loadArchiveIndex() {
  g_archiveGeneration.fetch_add(1, std::memory_order_acq_rel);
  for (int n = 0; n <= 8; ++n) {
    std::string path = g_szBaseDir + "arc" + std::to_string(n) + ".dat";
    FilePtr f(platform::openStream(path, "rb"));
    if (!f) break;  // later numbers are not tried
    std::vector<uint64_t> dropped;
    if (!readArchiveIndexInto(f.get(), path, g_mapArchive, "(loadArchiveIndex)", &dropped)) break;
    if (!dropped.empty()) {
      g_setArchiveLost.insert(dropped.begin(), dropped.end());
      g_mapDamagedArchive[path] = uint64_t(std::max<int64_t>(streamSize(f.get()), 0));
    }
    g_bArchive = 1;
  }
}

FilePtr openFile(const char* path, uint32_t* size, uint64_t* key) {
  GameFile g;
  OpenFailure why;
  if (!locate(path, size, true, g, why)) {
    reportOpenFailure(why);
    return nullptr;
  }
  *key = g.key;
  return std::move(g.stream);
}

int loadFile(const char* path, uint8_t** buffer, uint32_t* size, uint32_t* capacity) {
  GameFile g;
  OpenFailure why;
  // One failure, one report: loadFile's own, with the reason of the open that failed.
  if (!locate(path, size, false, g, why)) {
    reportFailure(why, std::string(path) + " " + why.reason + "(loadFile)");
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
  // An empty file into no buffer: nothing was to be allocated, so the report says the file is empty,
  // not that memory ran out.
  if (!*buffer && n == 0) {
    errorc(std::string(path) + " ファイルが空です(loadFile)", 1);
    return 0;
  }
  if (!*buffer) {
    errorc(std::string(path) + " メモリを確保出来ませんでした(loadFile)" + std::to_string(*capacity), 1);
    *capacity = 0;
    return 0;
  }
  if (!readGameFile(g, *buffer, n, path)) {
    errorc(std::string(path) + " 読み込みに失敗しました(loadFile)", 1);
    return 0;
  }
  return 1;
}

int loadFileString(const char* path, std::string& out) {
  uint32_t size = 0;
  GameFile g;
  OpenFailure why;
  if (!locate(path, &size, false, g, why)) {
    reportOpenFailure(why);
    return 0;
  }
  out.assign(size, '\0');
  if (!readGameFile(g, reinterpret_cast<uint8_t*>(out.data()), size, path)) {
    errorc(std::string(path) + " 読み込みに失敗しました(loadFileString)", 1);
    out.clear();
    return 0;
  }
  return 1;
}

int gameFileExists(const char* path) {
  if (gameFileLost(path)) return 0;  // as openFile: neither read nor looked for on disk
  if (g_bArchive && g_mapArchive.count(crc64Buffer(path, static_cast<uint32_t>(std::strlen(path))))) return 1;
  std::string full;
  makeFullPath(full, path, g_szBaseDir.c_str());
  return getPathKind(full.c_str()) == 0 ? 1 : 0;
}

void clearFileIndexes() {
  g_archiveGeneration.fetch_add(1, std::memory_order_acq_rel);
  if (!g_mapArchive.empty()) g_mapArchive.clear();
  if (!g_mapScriptIndex.empty()) g_mapScriptIndex.clear();
  g_setArchiveLost.clear();
  g_mapDamagedArchive.clear();
}

int gameFileLost(const char* path) {
  if (!g_bArchive) return 0;
  const size_t len = std::strlen(path);
  const uint64_t k = crc64Buffer(path, static_cast<uint32_t>(len));
  auto it = g_mapArchive.find(k);
  if (it == g_mapArchive.end()) return g_setArchiveLost.count(k) ? 1 : 0;
  auto damaged = g_mapDamagedArchive.find(it->second.archivePath);
  if (damaged == g_mapDamagedArchive.end()) return 0;
  const ArchiveEntry& e = it->second;
  return uint64_t(entryOffset(e, path, len)) + entrySize(e, path, len) > damaged->second ? 1 : 0;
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

void scrambleArchiveRange(uint8_t* chunk, size_t begin, size_t end, size_t total, const char* path,
                          size_t pathLength) {
  if (pathLength < 2) return;
  size_t seg = total / pathLength;
  if (seg == 0) return;
  size_t limit = seg * (pathLength - 1);  // the last segment and the remainder stay plain
  for (size_t pos = begin; pos < end && pos < limit;) {
    size_t i = pos / seg;
    size_t runEnd = std::min({(i + 1) * seg, end, limit});
    uint8_t k = static_cast<uint8_t>(path[i]);
    uint8_t* p = chunk + (pos - begin);
    uint8_t* stop = chunk + (runEnd - begin);
    // 32 bytes at a time: the byte loop is not vectorised at -O2, and large entries are common.
    typedef uint8_t Block __attribute__((vector_size(32)));
    Block kb;
    for (int b = 0; b < 32; ++b) kb[b] = k;
    for (; stop - p >= 32; p += 32) {
      Block w;
      std::memcpy(&w, p, 32);
      w ^= kb;
      std::memcpy(p, &w, 32);
    }
    for (; p < stop; ++p) *p ^= k;
    pos = runEnd;
  }
}

void scrambleArchiveData(uint8_t* data, size_t size, const char* path, size_t pathLength) {
  scrambleArchiveRange(data, 0, size, size, path, pathLength);
}
