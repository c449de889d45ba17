// The data-file container: compress, then write a whole temporary file and rename it over the old
// one; read with the stored size and the announced length checked before any buffer is touched.
#include "savedata/data_container.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/error_report.h"
#include "core/file_access.h"
#include "core/inflate_limit.h"
#include "platform/os/atomic_file.h"
#include "platform/os/file_system.h"
#include "platform/os/path.h"
#include "script_runtime/script_container.h"

namespace {

uint8_t* reserveShared(uint32_t size) { return reinterpret_cast<uint8_t*>(reserveFileMemory(size)); }

// A file the script asked for is reported where the script stands.
void reportAt(bool atScriptLine, const std::string& text) {
  if (atScriptLine) errorc(text, 1);
  else showErrorBox(text);
}

// A Documents save folder keeps its stored '\' separators; the player is shown '/' throughout.
void reportFailure(bool atScriptLine, const char* path, const char* what) {
  reportAt(atScriptLine, platform::shownPath(path) + what);
}

// Output buffer of the reader: the shared one when the caller passed it (by address or value),
// else a new block; the caller's old pointer is overwritten, not released.
bool isShared(uint8_t** buffer) { return buffer == &g_pFileMemory || (*buffer && *buffer == g_pFileMemory); }
uint8_t* takeOutputBuffer(uint8_t** buffer, uint32_t size) {
  return *buffer = isShared(buffer) ? reserveShared(size) : allocateFileMemory(size);
}

// Drops a block the reader made for the caller when it fails after making it.
void dropOutputBuffer(uint8_t** buffer) {
  if (!isShared(buffer)) {
    freeMemory(*buffer);
    *buffer = nullptr;
  }
}

}  // namespace

bool fitsDataFileLimit(uint64_t dataSize, int compress, const DataFileLimit& limit) {
  return dataSize <= (compress ? limit.unpacked : limit.stored);
}

int saveDataZlib(const char* path, int compress, std::string data, const DataFileLimit& limit, bool atScriptLine) {
  // Data the reader would refuse is not packed at all.
  if (!fitsDataFileLimit(data.size(), compress, limit)) {
    reportFailure(atScriptLine, path, " の保存に失敗しました");
    return -1;
  }
  std::string bytes;
  if (compress) {
    const uint64_t n = data.size();
    const uint64_t cap = std::max<uint64_t>(n + n / 8 + 12, compressBound(uLong(n)));
    uint8_t* out = n > UINT32_MAX || cap > UINT32_MAX ? nullptr : reserveShared(uint32_t(cap));
    if (!out) {
      reportFailure(atScriptLine, path, " のメモリを確保出来ませんでした");
      return -1;
    }
    uLongf outLen = uLongf(cap);
    if (compress2(out, &outLen, reinterpret_cast<const Bytef*>(data.data()), uLong(n), 9) != Z_OK) {
      reportFailure(atScriptLine, path, " の保存に失敗しました");
      return -1;
    }
    bytes.reserve(size_t(4 + outLen));
    for (int i = 0; i < 4; ++i) bytes.push_back(char(uint8_t(n >> (8 * i))));
    bytes.append(reinterpret_cast<const char*>(out), outLen);
  } else {
    bytes = std::move(data);
  }
  // Written beside the target and renamed over it: a full disk or a crash keeps the old file. A
  // file the reader would refuse is not written at all, or the next start would lose it whole.
  if (bytes.size() > limit.stored || !platform::writeFileAtomically(path, bytes)) {
    reportFailure(atScriptLine, path, " の保存に失敗しました");
    return -1;
  }
  return 0;
}

int loadDataZlib(const char* path, int compressed, uint8_t** buffer, uint32_t* length, const DataFileLimit& limit,
                bool atScriptLine) {
  auto refuse = [&](const char* what) { reportFailure(atScriptLine, path, what); };
  FilePtr f(platform::openStream(path, "rb"));
  if (!f) {
    int err = errno;
    reportAt(atScriptLine, "loadDataZlib\n" + platform::shownPath(path) + " " + std::strerror(err));
    return -1;
  }
  long size = -1;
  if (std::fseek(f.get(), 0, SEEK_END) == 0) size = std::ftell(f.get());
  // A compressed file needs its whole length word.
  const long smallest = compressed ? 4 : 1;
  if (size < smallest || uint64_t(size) > limit.stored || std::fseek(f.get(), 0, SEEK_SET) != 0) {
    refuse(" は不正なファイルです");
    return -1;
  }
  const uint32_t stored = uint32_t(size);
  if (!compressed) {
    uint8_t* out = takeOutputBuffer(buffer, stored + 1);
    if (!out) {
      refuse(" のメモリを確保出来ませんでした");
      return -1;
    }
    if (std::fread(out, 1, stored, f.get()) != stored) {
      dropOutputBuffer(buffer);
      refuse(" の読み込みに失敗しました");
      return -1;
    }
    out[stored] = 0;
    *length = stored;
    return 0;
  }
  std::vector<uint8_t> file(stored);
  if (std::fread(file.data(), 1, stored, f.get()) != stored) {
    refuse(" の読み込みに失敗しました");
    return -1;
  }
  f.reset();
  const uint32_t announced = uint32_t(file[0]) | uint32_t(file[1]) << 8 | uint32_t(file[2]) << 16 |
                             uint32_t(file[3]) << 24;
  // The length word decides the buffer: cap it, so a forged word can neither overflow the size
  // computation nor make the reader take gigabytes.
  if (announced > limit.unpacked) {
    refuse(" は不正なファイルです");
    return -1;
  }
  // Nor more than the stored stream can inflate to: a longer word only means a shorter output,
  // which the reader takes as the real length.
  const uint32_t room = uint32_t(std::min<uint64_t>(announced, maxInflatedSize(stored - 4)));
  uint8_t* out = takeOutputBuffer(buffer, room + room / 8 + 12);
  if (!out) {
    refuse(" のメモリを確保出来ませんでした");
    return -1;
  }
  uLongf produced = room;
  if (uncompress(out, &produced, file.data() + 4, uLong(stored - 4)) != Z_OK) {
    dropOutputBuffer(buffer);
    refuse(" の読み込みに失敗しました");
    return -1;
  }
  out[produced] = 0;
  *length = uint32_t(produced);
  return 0;
}
