// The first frame of an animation file, read with the animation streams' container reader: the
// header tells where the frame chunks begin, and the first chunk must be a frame whose data lies
// inside the file.
#include "sprite/movie_first_frame.h"

#include <cstdint>
#include <vector>

#include "core/error_report.h"
#include "display/engine_hooks.h"
#include "image/image.h"
#include "sprite/anim_container.h"
#include "sprite/anim_stream.h"

namespace {

int refuse(const char* message) {
  reportError(message, 1);
  return 0;
}

}  // namespace

int decodeMovieFirstFrame(const uint8_t* data, size_t size, Image** out) {
  *out = nullptr;
  AnimHeader h;
  const AnimHeaderStatus status = readAnimContainer(data, size, size, &h);
  if (status == AnimHeaderStatus::BadMagic) return refuse("HEADER FORMAT ERROR");
  if (h.magic == kMagicThor) return 1;  // a Theora movie has no still frame to show
  if (size < animHeaderBytes(h.magic)) return refuse("HEADER FORMAT ERROR");
  const uint64_t first = firstChunkOffset(h);
  // A sound passing the file's end leaves no chunk to read.
  const size_t available = status == AnimHeaderStatus::Ok && first < size ? size_t(size - first) : 0;
  const uint8_t* head = available ? data + first : nullptr;
  const uint32_t id = readWord(head, available, 0);
  if (id == kChunkEof) return 1;
  if (id != kChunkFrame) return refuse("CHUNK READ ERROR");
  const ChunkLayout layout = detectChunkLayout(head, available);
  if (layout == kChunkLayoutNone) {
    errord("CHUNK READ ERROR JPEG", 1);
    return 0;
  }
  ChunkInfo chunk;
  if (readChunkHeader(head, available, first, layout, size, INT32_MAX, &chunk) != ChunkKind::Frame || chunk.size == 0)
    return refuse("CHUNK READ ERROR");
  *out = decodeFrameData(data + chunk.dataOffset, chunk.size);
  if (!*out) return refuse("jpeg デコード出来ませんでした");
  return 1;
}

int loadMovieFirstFrame(const char* path, Image** out) {
  if (!out) return 0;
  *out = nullptr;
  std::vector<uint8_t> file;
  if (!path || !readGameFile(path, file)) return 0;  // reported by the loader
  return decodeMovieFirstFrame(file.data(), file.size(), out);
}
