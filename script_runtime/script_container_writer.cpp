// The script container writer, the inverse of the loader.
#include "script_runtime/script_container_writer.h"

#include <zlib.h>

#include "core/crc.h"
#include "core/file_access.h"
#include "script_runtime/script_container.h"

namespace {

// Packs scripts into one byte string: masked count, index records, then the scrambled streams.
// Each record is masked with its own id, the way loadLabel undoes it. The result is joined only at
// the end, once all records and streams are complete.
void putLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char(v >> (8 * i)));
}

}  // namespace

std::string buildScriptContainer(const std::vector<std::pair<std::string, std::string>>& scripts, uint64_t key) {
  std::string index, data;
  // Offsets count from the start of the file, so the index's full size must be known before the
  // first record is written.
  const uint32_t headerSize = 4 + uint32_t(scripts.size()) * kArchiveRecordSize;
  for (const auto& [path, text] : scripts) {
    uLongf packedSize = compressBound(uLong(text.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                  reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 9) != Z_OK)
      return {};
    packed.resize(packedSize);
    uint64_t id = crc64Key(path);
    scrambleScriptData(reinterpret_cast<unsigned char*>(packed.data()), uint32_t(packed.size()), id, key);
    uint32_t lo = uint32_t(id);
    for (int i = 0; i < 8; ++i) index.push_back(char(id >> (8 * i)));
    index.push_back(char(0 ^ uint8_t(id)));
    // data does not yet hold this stream, so its size is where the stream will begin; appending
    // must come after.
    putLe32(index, (headerSize + uint32_t(data.size())) ^ lo);
    putLe32(index, uint32_t(packed.size()) ^ lo);
    putLe32(index, uint32_t(text.size()) ^ lo);
    data += packed;
  }
  std::string out;
  putLe32(out, uint32_t(scripts.size()) ^ kArchiveCountMask);
  return out + index + data;
}
