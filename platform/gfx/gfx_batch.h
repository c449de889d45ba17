// Inside platform/gfx only: a run of draws that share every device state but their textures'
// layers and their transforms, gathered into one vertex upload and one GL draw call. Each draw keeps
// its own primitive list (one multi-draw entry), so GL assembles exactly the triangles it would
// have assembled for the draw on its own.
#pragma once
#include <cstdint>
#include <vector>

namespace gfx {

class DrawBatch {
 public:
  // Per vertex beside the caller's bytes: the draw's transform (four rows) and the layer of the
  // texture of stages 0 to 2.
  static constexpr uint32_t kExtraFloats = 16 + 3;

  bool empty() const { return counts_.empty(); }
  uint32_t mode() const { return mode_; }
  // Starts a run of GL primitive mode `mode` with vertices of `vertexSize` bytes.
  void begin(uint32_t mode, uint32_t vertexSize);
  void add(const void* vertices, uint32_t count, uint32_t stride, const float* transform16,
           const float (&layers)[3]);
  // Uploads the vertices into vbo, points the attributes at them for the vertex format and
  // draws; the run is empty afterwards.
  void issue(uint32_t vbo, uint32_t fvf);
  void clear();

 private:
  uint32_t mode_ = 0, vertexSize_ = 0, vertexCount_ = 0;
  std::vector<uint8_t> bytes_;
  std::vector<float> extra_;
  std::vector<int32_t> firsts_, counts_;
};

}  // namespace gfx
