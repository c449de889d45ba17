// The benchmarks' raw-GL reference: an atlas of pictures and a frame of quads in one draw call.
#include "platform/gfx/gfx_reference.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>

namespace gfx {

namespace {

// Draws a frame of rotated, alpha-blended quads straight through GL into an offscreen target. The
// constructor packs equally sized pictures into one square atlas and sets up the GL objects;
// drawFrame then turns the quads into triangles on the processor, uploads them and issues one
// draw. All sizes and GL names live in State from construction to destruction, so construction,
// drawing and destruction each need the GL context current. A shader that fails to compile throws
// nothing: program stays 0 and ready() answers false.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec3 a_uva;
out vec3 v_uva;
void main() {
  gl_Position = vec4(a_pos, 0.0, 1.0);
  v_uva = a_uva;
}
)";

// v_uva carries u, v and the quad's alpha. Only the texel's alpha is scaled here, because the
// blend function multiplies the colour by source alpha later.
const char* kFragment = R"(#version 330 core
in vec3 v_uva;
uniform sampler2D atlas;
out vec4 o_color;
void main() { o_color = texture(atlas, v_uva.xy) * vec4(1.0, 1.0, 1.0, v_uva.z); }
)";

// Returns 0 after deleting a shader that fails to compile; the constructor then skips linking.
GLuint compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    std::fprintf(stderr, "reference: shader compile failed\n");
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

struct AtlasQuadReference::State {
  // columns starts at 1, so an empty picture list still gives a one-cell atlas and the divisions
  // by columns stay defined.
  int width = 0, height = 0, side = 0, columns = 1, atlasSide = 1;
  GLuint program = 0, atlas = 0, target = 0, fbo = 0, vao = 0, vbo = 0;
  std::vector<float> vertices;
};

AtlasQuadReference::AtlasQuadReference(int targetW, int targetH, int side,
                                       const std::vector<std::vector<uint32_t>>& pictures)
    : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.width = targetW;
  s.height = targetH;
  s.side = side;
  while (s.columns * s.columns < static_cast<int>(pictures.size())) ++s.columns;
  // The loop above finds the smallest square grid that holds the pictures: five pictures give
  // three columns, and side 64 then makes an atlas of 192 x 192 texels.
  s.atlasSide = s.columns * side;
  GLuint vs = compile(GL_VERTEX_SHADER, kVertex), fs = compile(GL_FRAGMENT_SHADER, kFragment);
  if (vs && fs) {
    s.program = glCreateProgram();
    glAttachShader(s.program, vs);
    glAttachShader(s.program, fs);
    glLinkProgram(s.program);
  }
  // An attached shader is only marked here and lives until the program goes; the name 0 of a
  // failed compile is ignored.
  glDeleteShader(vs);
  glDeleteShader(fs);

  glGenTextures(1, &s.atlas);
  glBindTexture(GL_TEXTURE_2D, s.atlas);
  // This format and type pair reads each 32-bit word as 0xAARRGGBB whatever the byte order of the
  // machine.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.atlasSide, s.atlasSide, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  for (size_t i = 0; i < pictures.size(); ++i) {
    // Cells fill row by row: with three columns and side 64, picture 4 lands at x = 64, y = 64. GL
    // reads side * side pixels from each picture, so none may be shorter.
    const int x = static_cast<int>(i) % s.columns * side, y = static_cast<int>(i) / s.columns * side;
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, side, side, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pictures[i].data());
  }
  // The default minifying filter wants mipmaps, and with level 0 alone the atlas would be
  // incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

  glGenTextures(1, &s.target);
  glBindTexture(GL_TEXTURE_2D, s.target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, targetW, targetH, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  glGenFramebuffers(1, &s.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.target, 0);

  glGenVertexArrays(1, &s.vao);
  glBindVertexArray(s.vao);
  glGenBuffers(1, &s.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
  glEnableVertexAttribArray(0);
  // The pointer call records the buffer bound at that moment, so the vbo is bound first. drawFrame
  // refills the same buffer name, which keeps this layout valid.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
}

AtlasQuadReference::~AtlasQuadReference() {
  State& s = *state_;
  glDeleteBuffers(1, &s.vbo);
  glDeleteVertexArrays(1, &s.vao);
  glDeleteFramebuffers(1, &s.fbo);
  glDeleteTextures(1, &s.target);
  glDeleteTextures(1, &s.atlas);
  glDeleteProgram(s.program);
}

// Leaves the reference's own framebuffer bound.
bool AtlasQuadReference::ready() const {
  GLint linked = 0;
  if (state_->program) glGetProgramiv(state_->program, GL_LINK_STATUS, &linked);
  glBindFramebuffer(GL_FRAMEBUFFER, state_->fbo);
  return linked && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void AtlasQuadReference::drawFrame(const std::vector<Quad>& quads) {
  State& s = *state_;
  // Two triangles per quad, corners turned on the processor; the atlas cell inset by half a texel.
  s.vertices.clear();
  const float half = s.side * 0.5f, texel = 1.0f / static_cast<float>(s.atlasSide);
  for (const Quad& q : quads) {
    const float c = std::cos(q.angle), n = std::sin(q.angle);
    // With side 64 and three columns, picture 4 spans u from 64.5/192 to 127.5/192, the centres of
    // its first and last texels, which keeps linear filtering out of the neighbouring cells. The
    // picture index must lie inside the grid.
    const float u0 = (q.picture % s.columns * s.side + 0.5f) * texel, v0 = (q.picture / s.columns * s.side + 0.5f) * texel;
    const float u1 = u0 + (s.side - 1) * texel, v1 = v0 + (s.side - 1) * texel;
    const float corner[4][4] = {{-half, -half, u0, v0}, {half, -half, u1, v0}, {-half, half, u0, v1}, {half, half, u1, v1}};
    // Both triangles share the diagonal between corners 1 and 2; their winding is of no concern
    // because culling is turned off below.
    for (int k : {0, 1, 2, 2, 1, 3}) {
      // y grows downwards here, so a positive angle turns the quad clockwise.
      const float x = q.x + corner[k][0] * c - corner[k][1] * n, y = q.y + corner[k][0] * n + corner[k][1] * c;
      // Pixels become clip coordinates with y flipped: in a target 640 wide, x = 160 gives -0.5,
      // and y = 0 gives 1, the top edge.
      s.vertices.insert(s.vertices.end(), {x * 2.0f / s.width - 1.0f, 1.0f - y * 2.0f / s.height, corner[k][2],
                                           corner[k][3], q.alpha});
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  glViewport(0, 0, s.width, s.height);
  // Scissor and colour mask also restrict glClear, so both are reset before it.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glUseProgram(s.program);
  // The atlas uniform is not set anywhere and keeps its default 0, which means this unit.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, s.atlas);
  // A sampler object left on the unit would override the atlas's own filters.
  glBindSampler(0, 0);
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(s.vao);
  glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.vertices.size() * sizeof(float)), s.vertices.data(),
               GL_STREAM_DRAW);
  // Five floats make a vertex, so each quad adds 30 floats and draws six vertices.
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(s.vertices.size() / 5));
  uint32_t pixel = 0;
  glReadPixels(0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &pixel);
}

}  // namespace gfx
