// Gathering runs of compatible draws into one vertex upload and one multi-draw call.
#include "platform/gfx/gfx_batch.h"

#include <epoxy/gl.h>

#include <cstring>

#include "platform/gfx/gfx_types.h"

namespace gfx {

namespace {

// GL takes a byte offset into the bound buffer in the form of a pointer, so this casts one for
// glVertexAttribPointer.
void* at(size_t offset) { return reinterpret_cast<void*>(offset); }

}  // namespace

void DrawBatch::begin(uint32_t mode, uint32_t vertexSize) {
  clear();
  mode_ = mode;
  vertexSize_ = vertexSize;
}

// Appends one draw, copied, so the caller's memory is free on return. Vertices are packed to
// vertexSize_, which drops any tail a larger stride leaves.
void DrawBatch::add(const void* vertices, uint32_t count, uint32_t stride, const float* transform16,
                    const float (&layers)[3]) {
  const size_t at = bytes_.size();
  bytes_.resize(at + static_cast<size_t>(count) * vertexSize_);
  const uint8_t* from = static_cast<const uint8_t*>(vertices);
  if (stride == vertexSize_) {
    std::memcpy(&bytes_[at], from, static_cast<size_t>(count) * stride);
  } else {
    for (uint32_t i = 0; i < count; ++i)
      std::memcpy(&bytes_[at + static_cast<size_t>(i) * vertexSize_], from + static_cast<size_t>(i) * stride,
                  vertexSize_);
  }
  const size_t e = extra_.size();
  extra_.resize(e + static_cast<size_t>(count) * kExtraFloats);
  // The transform is repeated for each vertex, which lets draws with different transforms share a
  // call. A quad of 4 vertices adds 4 * 19 = 76 floats.
  for (uint32_t i = 0; i < count; ++i) {
    float* x = &extra_[e + static_cast<size_t>(i) * kExtraFloats];
    std::memcpy(x, transform16, 16 * sizeof(float));
    std::memcpy(x + 16, layers, sizeof layers);
  }
  // The start is taken before the count grows: draws of 4 and 6 vertices give firsts 0, 4 and
  // counts 4, 6.
  firsts_.push_back(static_cast<int32_t>(vertexCount_));
  counts_.push_back(static_cast<int32_t>(count));
  vertexCount_ += count;
}

void DrawBatch::issue(uint32_t vbo, uint32_t fvf) {
  if (empty()) return;
  const size_t rawBytes = bytes_.size(), extraBytes = extra_.size() * sizeof(float);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  // Allocating anew with null data lets the driver leave the old storage to draws still reading
  // it.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(rawBytes + extraBytes), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(rawBytes), bytes_.data());
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(rawBytes), static_cast<GLsizeiptr>(extraBytes),
                  extra_.data());

  // The caller's vertices, laid out by the vertex format.
  const uint32_t position = fvf & FVF_POSITION_MASK;
  const uint32_t texCount = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
  const GLsizei s = static_cast<GLsizei>(vertexSize_);
  // The offsets follow the order of the vertex format: a four-float position, diffuse and one
  // texture pair lie at 0, 16 and 20 in 28 bytes.
  size_t offset = 0;
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, position == FVF_XYZ ? 3 : 4, GL_FLOAT, GL_FALSE, s, at(offset));
  offset += position == FVF_XYZ ? 12 : 16;
  if (fvf & FVF_DIFFUSE) {
    glEnableVertexAttribArray(1);
    // A 0xAARRGGBB colour lies in little-endian memory as B, G, R, A, hence GL_BGRA.
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, at(offset));
    offset += 4;
  } else {
    glDisableVertexAttribArray(1);
    glVertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f);  // no diffuse colour reads as opaque white
  }
  for (uint32_t i = 0; i < 8; ++i) {
    const GLuint loc = 2 + i;
    if (i < texCount) {
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, 2, GL_FLOAT, GL_FALSE, s, at(offset));
      offset += 8;
    } else {
      glDisableVertexAttribArray(loc);
      glVertexAttrib4f(loc, 0.0f, 0.0f, 0.0f, 1.0f);
    }
  }
  // The transform rows and the layers.
  const GLsizei es = static_cast<GLsizei>(kExtraFloats * sizeof(float));
  // Row 4 starts at byte 64 of the 76 and holds the three layers.
  for (GLuint row = 0; row < 5; ++row) {
    glEnableVertexAttribArray(10 + row);
    glVertexAttribPointer(10 + row, row < 4 ? 4 : 3, GL_FLOAT, GL_FALSE, es, at(rawBytes + row * 16));
  }
  if (counts_.size() == 1)
    glDrawArrays(mode_, firsts_[0], counts_[0]);
  else
    glMultiDrawArrays(mode_, firsts_.data(), counts_.data(), static_cast<GLsizei>(counts_.size()));
  clear();
}

void DrawBatch::clear() {
  bytes_.clear();
  extra_.clear();
  firsts_.clear();
  counts_.clear();
  vertexCount_ = 0;
}

}  // namespace gfx
