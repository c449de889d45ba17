// Inside platform/gfx only: the GL forms of the device's texture formats.
#pragma once
#include <epoxy/gl.h>

#include <cstdint>

#include "platform/gfx/gfx_types.h"

namespace gfx {

struct GlFormat {
  GLint internal;
  GLenum format, type;
};

inline GlFormat glFormatOf(uint32_t f) {
  switch (f) {
    case FMT_R5G6B5: return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case FMT_A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    default: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
  }
}

// Formats without alpha read alpha as one.
inline bool formatReadsOpaque(uint32_t f) { return f == FMT_X8R8G8B8 || f == FMT_R5G6B5; }

}  // namespace gfx
