// The launcher's archive index, file opening through the index then the folder, the shared
// buffer, and the picture loader.
#include "launcher/launcher_archive.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/convert.h"
#include "core/crc.h"
#include "core/error_log.h"
#include "core/error_report.h"
#include "core/paths.h"
#include "image/image_files.h"
#include "launcher/launcher_state.h"
#include "platform/os/file_system.h"

namespace launcher {
namespace {

constexpr char kArchiveName[] = "Launcher.dat";

void reportOpenFailure(const char* path, uint64_t key, const std::string& why, const char* where) {
  const std::string text = std::string(path) + ":" + lltos32(key) + " " + why + where;
  // The damaged archive was reported: what follows from it goes to the log alone.
  if (g_bLauncherDamaged) appendErrorLog(text);
  else showErrorBox(text);
}

constexpr char kDamagedEntry[] = "アーカイブの項目が壊れています";

// The archive entry's bytes: offset and size are stored combined with bytes of the path.
FilePtr openArchiveEntry(const char* path, uint64_t key, const ArchiveEntry& entry, uint32_t* size) {
  FilePtr f(platform::openStream(entry.archivePath, "rb"));
  if (!f) {
    reportOpenFailure(path, key, std::strerror(errno), "(loadFile1)");
    return nullptr;
  }
  const size_t length = std::strlen(path);
  const uint32_t offset = entry.offset ^ static_cast<uint8_t>(path[length / 2]);
  const uint32_t entrySize = entry.size ^ static_cast<uint8_t>(path[length / 4]);
  const auto archiveSize = platform::streamSize(f.get());
  if (!archiveSize || uint64_t(offset) + entrySize > *archiveSize || !platform::seekStream(f.get(), offset)) {
    reportOpenFailure(path, key, kDamagedEntry, "(loadFile1)");
    g_bLauncherDamaged = 1;
    return nullptr;
  }
  *size = entrySize;
  return f;
}

bool isScrambledEntry(uint64_t key) {
  auto it = g_mapLauncherIndex.find(key);
  return it != g_mapLauncherIndex.end() && it->second.scrambled;
}

}  // namespace

void readLauncherIndex() {
  const std::string path = g_szLauncherDir + kArchiveName;
  FilePtr f(platform::openStream(path, "rb"));
  if (!f) return;
  g_aLauncherDropped.clear();
  if (readArchiveIndexInto(f.get(), path, g_mapLauncherIndex, "(readLauncherIndex)", &g_aLauncherDropped))
    g_bLauncherIndex = 1;
  else
    g_bLauncherDamaged = 1;
  if (!g_aLauncherDropped.empty()) g_bLauncherDamaged = 1;
}

void clearLauncherIndex() {
  if (!g_mapLauncherIndex.empty()) g_mapLauncherIndex.clear();
  g_bLauncherIndex = 0;
  g_bLauncherDamaged = 0;
  g_aLauncherDropped.clear();
}

FilePtr openArchiveFile(const char* path, uint32_t* size, uint64_t* key) {
  const uint64_t k = crc64String(path);
  if (g_bLauncherIndex) {
    auto it = g_mapLauncherIndex.find(k);
    if (it != g_mapLauncherIndex.end()) {
      FilePtr f = openArchiveEntry(path, k, it->second, size);
      if (f) *key = k;
      return f;
    }
    // Listed by the archive but cut off with its end: not a file of the folder.
    if (std::find(g_aLauncherDropped.begin(), g_aLauncherDropped.end(), k) != g_aLauncherDropped.end()) {
      reportOpenFailure(path, k, kDamagedEntry, "(loadFile1)");
      return nullptr;
    }
  }
  std::string full;
  makeFullPath(full, path, g_szLauncherDir.c_str());
  FilePtr f(platform::openStream(full, "rb"));
  if (!f) {
    reportOpenFailure(path, k, std::strerror(errno), "(loadFile0)");
    return nullptr;
  }
  const auto length = platform::streamSize(f.get());
  if (!length || *length > UINT32_MAX) {
    reportOpenFailure(path, k, std::strerror(length ? EFBIG : errno), "(loadFile0)");
    return nullptr;
  }
  *size = uint32_t(*length);
  *key = 0;
  return f;
}

int loadFile(const char* path, uint8_t** buffer, uint32_t* size, uint32_t* capacity) {
  uint64_t key = 0;
  FilePtr f = openArchiveFile(path, size, &key);
  if (!f) return 0;
  // One byte more than the file, for the terminator the caller writes; a file of 4 GiB - 1 bytes
  // would need a capacity the 32-bit count cannot hold.
  const uint64_t needed = uint64_t(*size) + 1;
  if (*capacity < needed) {
    freeMemory(*buffer);
    *buffer = needed <= UINT32_MAX ? allocateFileMemory(size_t(needed)) : nullptr;
    if (!*buffer) {
      showErrorBox(std::string(path) + " loadFile\nメモリを確保出来ませんでした" + std::to_string(needed));
      *capacity = 0;
      return 0;
    }
    *capacity = uint32_t(needed);
  }
  if (std::fread(*buffer, 1, *size, f.get()) != *size) {
    showErrorBox(std::string(path) + " 読み込みに失敗しました(loadFile)");
    return 0;
  }
  if (key != 0 && isScrambledEntry(key)) scrambleArchiveData(*buffer, *size, path, std::strlen(path));
  return 1;
}

Image* loadLauncherImage(const char* path) {
  uint32_t size = 0;
  if (!loadFile(path, &g_pLauncherBuffer, &size, &g_nLauncherBufferSize)) return nullptr;
  // Chosen by the first two bytes: "TL", "BM", 0x89 'P' or 0xFF 0xD8; every decoder gets the length.
  Image* image = size <= uint32_t(INT32_MAX) ? loadImage(g_pLauncherBuffer, int(size)) : nullptr;
  if (!image) showErrorBox(std::string(path) + " を読み込めませんでした");
  return image;
}

}  // namespace launcher
