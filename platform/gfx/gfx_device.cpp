// The Direct3D-shaped device on OpenGL 3.3 core. Every render target (the back buffer too) is a
// texture with a framebuffer object whose row 0 is the top row, so all drawing, copies and
// read-back work top-down; Present alone flips when it copies the back buffer to the window.
#include "platform/gfx/gfx_device.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/gfx/gfx_batch.h"
#include "platform/gfx/gfx_gl_format.h"
#include "platform/gfx/gfx_pipeline.h"
#include "platform/gfx/gfx_texture_pages.h"
#include "platform/window/end_signals.h"
#include "platform/window/window_sdl.h"

namespace gfx {

// Returns the references left. At zero the object has deleted itself, so a caller must not touch
// it after a result of 0.
uint32_t Object::release() {
  uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

// One instance for the whole process, handed out by mutable reference: createDevice and reset
// count their failure attempts down in it, while the capability checks read it afresh at each
// call.
AdapterHooks& adapterHooks() {
  static AdapterHooks hooks;
  return hooks;
}

namespace {

// The formats textures and offscreen surfaces may have. Back buffers are narrower: createDevice
// and reset also refuse FMT_A4R4G4B4 after this test.
bool knownFormat(uint32_t f) {
  return f == FMT_A8R8G8B8 || f == FMT_X8R8G8B8 || f == FMT_R5G6B5 || f == FMT_A4R4G4B4;
}

// Decides whether a render target stores alpha. For the other formats clear writes alpha as one
// and applyDrawState masks alpha writes, so the stored alpha stays at one.
bool formatHasAlpha(uint32_t f) { return f == FMT_A8R8G8B8 || f == FMT_A4R4G4B4; }

// A linked program with its uniform locations. A location of -1 means the linked program has no
// such uniform, and applyDrawState skips the upload of constants, tfactor and missing in that
// case.
struct Program {
  GLuint id = 0;
  GLint pretransformed = -1, target = -1, constants = -1, tfactor = -1, missing = -1;
};

// Returns 0 after printing the log when the source does not compile. The failed shader object is
// deleted here, so the caller has nothing to clean up.
GLuint compileStage(GLenum kind, const std::string& src) {
  GLuint s = glCreateShader(kind);
  const char* text = src.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "gfx: shader compile failed: %s\n", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Links the shared vertex shader with a new fragment shader. The vertex shader stays the caller's,
// and an id of 0 in the result means failure.
Program linkProgram(GLuint vs, const std::string& fsSource) {
  Program p;
  GLuint fs = compileStage(GL_FRAGMENT_SHADER, fsSource);
  if (!fs) return p;
  GLuint id = glCreateProgram();
  glAttachShader(id, vs);
  glAttachShader(id, fs);
  glLinkProgram(id);
  // The shader is attached to the program, so GL only marks it for deletion here and frees it
  // together with the program.
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(id, sizeof log, nullptr, log);
    std::fprintf(stderr, "gfx: program link failed: %s\n", log);
    glDeleteProgram(id);
    return p;
  }
  p.id = id;
  // glUniform1i writes to the program in use. Sampler units are kept in the program itself, so
  // setting them once here is enough: s0 to s2 read units 0 to 2, the units applyDrawState binds.
  glUseProgram(id);
  const char* const samplers[] = {"s0", "s1", "s2"};
  for (int i = 0; i < 3; ++i) {
    GLint loc = glGetUniformLocation(id, samplers[i]);
    if (loc >= 0) glUniform1i(loc, i);
  }
  p.pretransformed = glGetUniformLocation(id, "u_pretransformed");
  p.target = glGetUniformLocation(id, "u_target");
  p.constants = glGetUniformLocation(id, "c");
  p.tfactor = glGetUniformLocation(id, "u_tfactor");
  p.missing = glGetUniformLocation(id, "u_missing");
  return p;
}

GLenum glBlendFactor(uint32_t b) {
  switch (b) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    // The constant colour is the one applyDrawState sets through glBlendColor from RS_BLENDFACTOR.
    // Factors without a case of their own fall back to GL_ONE.
    case BLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case BLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

GLenum glBlendEquationOf(uint32_t op) {
  switch (op) {
    case BLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case BLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case BLENDOP_MIN: return GL_MIN;
    case BLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// Modes other than mirror and clamp repeat the texture.
GLint glAddress(uint32_t a) {
  switch (a) {
    case TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

// Splits 0xAARRGGBB into red, green, blue and alpha from 0 to 1: 0x80FF0000 gives 1, 0, 0 and 128
// / 255, about 0.502.
void colorOf(uint32_t argb, float out[4]) {
  out[0] = ((argb >> 16) & 0xFF) / 255.0f;
  out[1] = ((argb >> 8) & 0xFF) / 255.0f;
  out[2] = (argb & 0xFF) / 255.0f;
  out[3] = (argb >> 24) / 255.0f;
}

Matrix identity() {
  Matrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

// Plain row-by-column product. With Direct3D's row vectors the left matrix applies first, which is
// why drawPrimitiveUP multiplies world, view and projection in that order.
Matrix multiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

// An empty rectangle counts as outside. The sign tests come first, and right and bottom then
// exceed values of at least zero, so the casts to unsigned cannot turn a negative edge into a huge
// one.
bool rectInside(const Rect& r, uint32_t w, uint32_t h) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         static_cast<uint32_t>(r.right) <= w && static_cast<uint32_t>(r.bottom) <= h;
}

// Rectangles that merely touch do not overlap: one ending at x = 10 and one starting at x = 10
// pass stretchRect's test on a single surface.
bool rectsOverlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Clears the bound draw framebuffer of w x h pixels to the clear colour, all but the rectangle
// `kept` (framebuffer coordinates, top < bottom).
void clearAround(int w, int h, const Rect& kept) {
  // glClear obeys the scissor, which is how a part of the framebuffer is cleared. It is switched
  // off again at the end because a scissor left on would also cut the blits that follow.
  glEnable(GL_SCISSOR_TEST);
  auto clear = [&](int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w);
    y1 = std::min(y1, h);
    if (x1 <= x0 || y1 <= y0) return;
    glScissor(x0, y0, x1 - x0, y1 - y0);
    glClear(GL_COLOR_BUFFER_BIT);
  };
  const int left = std::clamp(kept.left, 0, w), right = std::clamp(kept.right, 0, w);
  const int top = std::clamp(kept.top, 0, h), bottom = std::clamp(kept.bottom, 0, h);
  // When nothing of the kept rectangle lies inside, one clear does it all. Otherwise four strips
  // surround it: in 100x80 with 10,20..90,60 kept, 100x20 above, 100x20 below and 10x40 on each
  // side.
  if (left >= right || top >= bottom) {
    clear(0, 0, w, h);
  } else {
    clear(0, 0, w, top);
    clear(0, bottom, w, h);
    clear(0, top, left, bottom);
    clear(right, top, w, bottom);
  }
  glDisable(GL_SCISSOR_TEST);
}

// The GL names of a render target's storage, deleted and cleared.
void dropTargetStorage(uint32_t& fbo, uint32_t& gl, uint32_t& msFbo, uint32_t& msRenderbuffer) {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (gl) glDeleteTextures(1, &gl);
  if (msFbo) glDeleteFramebuffers(1, &msFbo);
  if (msRenderbuffer) glDeleteRenderbuffers(1, &msRenderbuffer);
  // Zero stands for no storage. createTargetStorage looks at fbo to decide whether to build, so a
  // name left behind here would keep it from making the new one.
  fbo = gl = msFbo = msRenderbuffer = 0;
}

}  // namespace

// The device state as the Direct3D-style calls set it, beside the GL objects used to draw. Setters
// store into it without calling GL; applyDrawState sends it when a run goes out. That is why a
// setter ends the run before it changes a value the run depends on.
struct Device::Impl {
  GLuint vao = 0, vbo = 0, blackTexture = 0, readFbo = 0, drawFbo = 0;
  GLuint samplers[kMaxStages] = {};
  GLuint vertexShader = 0;
  // Keyed by the text of the stage setup. Entries of an unordered_map keep their address when it
  // grows, so batchProgram may point into either map while further programs are added.
  std::unordered_map<std::string, Program> fixedPrograms;
  std::unordered_map<int, Program> shaderPrograms;
  uint32_t rs[RS_COUNT] = {};
  uint32_t tss[kMaxStages][TSS_COUNT] = {};
  uint32_t ss[kMaxStages][SAMP_COUNT] = {};
  Texture* textures[kMaxStages] = {};
  Matrix world = identity(), view = identity(), projection = identity();
  Matrix worldViewProjection = identity();
  // Set by setTransform and cleared by the next draw, which then multiplies the three matrices
  // again.
  bool transformChanged = false;
  uint32_t fvf = 0;
  PixelShader* shader = nullptr;
  float constants[kPixelShaderConstants][4] = {};
  // The gathered run of draws and the program it draws with.
  DrawBatch batch;
  // Chosen when a run begins and used when it goes out. Both stay fixed for the run, since a
  // change of shader, stage state or vertex format ends it first.
  Program* batchProgram = nullptr;
  uint32_t batchFvf = 0;

  // Puts the state back to the start values for a new device and after a reset. It touches no GL
  // state, and textures and shader are simply forgotten, since setTexture and setPixelShader take
  // no references.
  void setDefaults() {
    std::memset(rs, 0, sizeof rs);
    rs[RS_SRCBLEND] = BLEND_ONE;
    rs[RS_DESTBLEND] = BLEND_ZERO;
    rs[RS_BLENDOP] = BLENDOP_ADD;
    rs[RS_CULLMODE] = CULL_CCW;
    rs[RS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[RS_BLENDFACTOR] = 0xFFFFFFFFu;
    rs[RS_LIGHTING] = 1;
    for (int i = 0; i < kMaxStages; ++i) {
      std::memset(tss[i], 0, sizeof tss[i]);
      // Stage 0 starts active and the later ones disabled, so the fixed-function program has one
      // stage until the caller enables more.
      tss[i][TSS_COLOROP] = i == 0 ? TOP_MODULATE : TOP_DISABLE;
      tss[i][TSS_COLORARG1] = TA_TEXTURE;
      tss[i][TSS_COLORARG2] = TA_CURRENT;
      tss[i][TSS_ALPHAOP] = i == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
      tss[i][TSS_ALPHAARG1] = TA_TEXTURE;
      tss[i][TSS_ALPHAARG2] = TA_CURRENT;
      tss[i][TSS_TEXCOORDINDEX] = i;
      std::memset(ss[i], 0, sizeof ss[i]);
      ss[i][SAMP_ADDRESSU] = TADDRESS_WRAP;
      ss[i][SAMP_ADDRESSV] = TADDRESS_WRAP;
      ss[i][SAMP_MAGFILTER] = TEXF_POINT;
      ss[i][SAMP_MINFILTER] = TEXF_POINT;
      ss[i][SAMP_MIPFILTER] = TEXF_NONE;
      textures[i] = nullptr;
    }
    world = view = projection = worldViewProjection = identity();
    transformChanged = false;
    fvf = 0;
    shader = nullptr;
    std::memset(constants, 0, sizeof constants);
  }
};

// ---------------------------------------------------------------- the clock-driven raster

namespace {
// The floor for the visible lines: a back buffer 200 rows high is still timed as 480 lines and a
// blank of 32.
constexpr uint32_t kMinRasterLines = 480;
}  // namespace

// Works out the raster position from the clock alone, without asking the display. A rasterSource_
// replaces the calculation, and the hook that removes the scanline capability makes the call fail.
Result Device::getRasterStatus(uint32_t swapChain, RasterStatus* out) {
  if (swapChain != 0 || !out) return kErrInvalidCall;
  if (adapterHooks().capsRemove & CAPS_READ_SCANLINE) return kErrInvalidCall;
  if (rasterSource_) return rasterSource_(out);
  // The display's frame: its visible lines (the back buffer's height, but at least as many as any
  // monitor has) and a blank of a fifteenth of that, run through at the refresh rate. The clock
  // counts whole milliseconds, so a reading stands for its millisecond: the blank when any part of
  // it lies in the blank, else the line at its middle. Every blank is then seen at a millisecond's
  // polling, and line 0 is the first visible line only as briefly as a real raster shows it, never
  // a whole millisecond after each blank (the pacing would take that for the next blank).
  const uint64_t visible = std::max<uint32_t>(params_.backBufferHeight, kMinRasterLines);
  const uint64_t total = visible + visible / 15;
  // Positions in thousandths of a frame: this millisecond covers [start, start + rate).
  const uint64_t rate = refreshRate_;
  const uint64_t start = (static_cast<uint64_t>(clockNow()) * rate) % 1000;
  if ((start + rate) * total > 1000 * visible) {
    out->inVBlank = 1;
    out->scanLine = 0;
  } else {
    out->inVBlank = 0;
    out->scanLine = static_cast<uint32_t>((2 * start + rate) * total / 2000);
  }
  return kOk;
}

// ---------------------------------------------------------------- surfaces and textures

uint32_t Surface::addRef() {
  // A texture's level shares the count of its texture, so holding the surface keeps the whole
  // texture alive. Other surfaces count for themselves.
  if (texture_) return texture_->addRef();
  return ++ownRefs_;
}

// The last release of a level surface deletes the texture, which owns the surface object. Other
// surfaces delete themselves.
uint32_t Surface::release() {
  if (texture_) return texture_->release();
  uint32_t left = --ownRefs_;
  if (left == 0) delete this;
  return left;
}

// Locks an offscreen surface's own memory, or passes on to the texture for a level. The back
// buffer cannot be locked, and an offscreen surface takes one lock at a time.
Result Surface::lockRect(LockedRect* out, const Rect* rect, uint32_t flags) {
  if (!out) return kErrInvalidCall;
  if (kind_ == Kind::TextureLevel) return texture_->lockRect(level_, out, rect, flags);
  if (kind_ == Kind::BackBuffer || locked_) return kErrInvalidCall;
  int bpp = formatBytes(format_);
  // Rows are packed without padding: 100 pixels of a 16-bit format give a pitch of 200 bytes. A
  // sub-rectangle keeps this pitch and merely starts further in.
  out->pitch = static_cast<int32_t>(width_) * bpp;
  uint8_t* bits = memory_.data();
  if (rect) {
    if (!rectInside(*rect, width_, height_)) return kErrInvalidCall;
    bits += static_cast<size_t>(rect->top) * out->pitch + static_cast<size_t>(rect->left) * bpp;
  }
  out->bits = bits;
  locked_ = true;
  return kOk;
}

Result Surface::unlockRect() {
  if (kind_ == Kind::TextureLevel) return texture_->unlockRect(level_);
  if (!locked_) return kErrInvalidCall;
  locked_ = false;
  return kOk;
}

Texture::~Texture() {
  // A null device_ means that the device has gone or has let this texture go, and then there is
  // nothing to undo and no GL to call.
  if (device_) {
    Device* d = device_;
    // A run that samples this texture goes out before its layer can be given to another.
    d->flushDraws();
    // The stages hold plain pointers without a reference, so the binding has to be cleared here or
    // the next draw would read freed memory.
    for (auto& t : d->impl_->textures)
      if (t == this) t = nullptr;
    // Drawing falls back to the back buffer when the current target goes, unless it is the back
    // buffer itself that is going.
    if (d->renderTarget_ && d->renderTarget_->texture_ == this)
      d->renderTarget_ = (d->backBuffer_ && d->backBuffer_ != this) ? d->backBuffer_->surfaces_[0].get()
                                                                    : nullptr;
    d->textures_.erase(std::remove(d->textures_.begin(), d->textures_.end(), this),
                       d->textures_.end());
    // Keeps the count that reset requires to be zero. The back buffer is left out because
    // createBackBuffer does not count it.
    if (pool_ == POOL_DEFAULT && !backBuffer_) --d->defaultPoolObjects_;
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (gl_) glDeleteTextures(1, &gl_);
    if (msFbo_) glDeleteFramebuffers(1, &msFbo_);
    if (msRenderbuffer_) glDeleteRenderbuffers(1, &msRenderbuffer_);
    if (page_) d->pages_->remove(this);
  }
}

// The surface of a level is made at the first request and then kept, so later calls give the same
// pointer. The caller has to release it, since each successful call adds a reference.
Result Texture::getSurfaceLevel(uint32_t level, Surface** out) {
  if (!out || level >= levels_) return kErrInvalidCall;
  if (!surfaces_[level]) {
    auto s = std::make_unique<Surface>();
    s->kind_ = backBuffer_ ? Surface::Kind::BackBuffer : Surface::Kind::TextureLevel;
    s->device_ = device_;
    s->texture_ = this;
    s->level_ = level;
    // Each level halves the size but stays at least 1: level 5 of a 256x16 texture is 8x1.
    s->width_ = std::max<uint32_t>(width_ >> level, 1);
    s->height_ = std::max<uint32_t>(height_ >> level, 1);
    s->format_ = format_;
    surfaces_[level] = std::move(s);
  }
  // The surface has no count of its own here: the reference goes to the texture, where
  // Surface::release takes it back.
  addRef();
  *out = surfaces_[level].get();
  return kOk;
}

// Gives the caller the level's copy in memory. The change reaches GL later, when a draw finds the
// level marked dirty and syncTexture uploads it. Render targets have no such copy and are refused.
Result Texture::lockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags) {
  if (!out || level >= levels_ || isTarget()) return kErrInvalidCall;
  // Only dynamic textures accept DISCARD, as on Direct3D; managed ones are locked plainly.
  if ((flags & LOCK_DISCARD) && !(usage_ & USAGE_DYNAMIC)) return kErrInvalidCall;
  uint32_t w = std::max<uint32_t>(width_ >> level, 1), h = std::max<uint32_t>(height_ >> level, 1);
  if (rect && !rectInside(*rect, w, h)) return kErrInvalidCall;
  // Draws gathered before the lock show the pixels from before it. (Another thread's lock is
  // caught when the texture is next drawn: its upload waits for the run to go out.)
  if (device_ && device_->onDeviceThread() && drawRun_ == device_->drawRun_) device_->flushDraws();
  // On success the mutex stays held until unlockRect, so an upload on the drawing thread waits for
  // the writer to finish. A std::mutex belongs to its thread: the thread that locked must also
  // unlock. Each failure from here on releases it first.
  staging_mutex_.lock();
  if (lockedLevels_[level]) {
    staging_mutex_.unlock();
    return kErrInvalidCall;
  }
  int bpp = formatBytes(format_);
  if (inGlOnly_[level]) {
    // Its pixels are in GL alone; another thread cannot read them from there.
    if (!device_ || !device_->onDeviceThread()) {
      staging_mutex_.unlock();
      return kErrInvalidCall;
    }
    // The copy was dropped after its upload. The caller may change just part of the level, so the
    // old pixels must be back in memory before it gets the pointer.
    readBackLevel(level);
  }
  lockedLevels_[level] = 1;
  // Stops at 2, since dropUploadedCopies merely asks whether a level was locked exactly once.
  if (lockCounts_[level] < 2) ++lockCounts_[level];
  // The copy in memory is made at the first lock: until then the texture is all zero.
  if (staging_[level].empty()) staging_[level].assign(static_cast<size_t>(w) * h * bpp, 0);
  out->pitch = static_cast<int32_t>(w) * bpp;
  uint8_t* bits = staging_[level].data();
  if (rect) bits += static_cast<size_t>(rect->top) * out->pitch + static_cast<size_t>(rect->left) * bpp;
  out->bits = bits;
  return kOk;
}

Result Texture::unlockRect(uint32_t level) {
  if (level >= levels_ || isTarget() || !lockedLevels_[level]) return kErrInvalidCall;
  // The level is marked dirty before the mutex is released, so a draw that was waiting for it sees
  // the change and uploads it.
  lockedLevels_[level] = 0;
  dirtyLevels_[level] = 1;
  staging_mutex_.unlock();
  return kOk;
}

// Adds up the copies held in memory at this moment; levels not yet locked and levels whose copy
// was dropped count as 0. It waits while another thread holds a lock on the texture.
size_t Texture::stagedBytes() {
  std::lock_guard<std::mutex> hold(staging_mutex_);
  size_t bytes = 0;
  for (const auto& level : staging_) bytes += level.size();
  return bytes;
}

// A picture written once and then only drawn needs no second copy beside GL's. A level locked
// again keeps its copy from then on (movies, text), as do dynamic textures and layers of shared
// pages: a page that grows uploads all its layers again from their copies.
void Texture::dropUploadedCopies() {
  if (!page_ || page_->shared || (usage_ & USAGE_DYNAMIC)) return;
  for (uint32_t l = 0; l < levels_; ++l) {
    // A level qualifies after exactly one lock, once it is uploaded and unlocked. A level never
    // locked has no copy to drop. syncTexture calls this with the mutex held.
    if (lockCounts_[l] != 1 || dirtyLevels_[l] || lockedLevels_[l] || staging_[l].empty()) continue;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(staging_[l]);
    inGlOnly_[l] = 1;
  }
}

// Undoes dropUploadedCopies for one level. It needs the texture's page, the device's thread and
// staging_mutex_, all of which lockRect has seen to.
void Texture::readBackLevel(uint32_t level) {
  const uint32_t w = std::max<uint32_t>(width_ >> level, 1), h = std::max<uint32_t>(height_ >> level, 1);
  const size_t bytes = static_cast<size_t>(w) * h * formatBytes(format_);
  // Reading gives every layer of the page; a page of its own has one.
  std::vector<uint8_t> layers(bytes * page_->capacity);
  const GlFormat gf = glFormatOf(format_);
  glBindTexture(GL_TEXTURE_2D_ARRAY, page_->gl);
  // The copy has no row padding. With GL's default alignment of 4, a row of three 16-bit pixels
  // would be written as 8 bytes instead of 6 and the rows would drift apart.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D_ARRAY, static_cast<GLint>(level), gf.format, gf.type, layers.data());
  if (page_->capacity == 1) {
    staging_[level].swap(layers);
  } else {
    const auto from = layers.begin() + static_cast<std::ptrdiff_t>(bytes * layer_);
    // Cuts this texture's own layer out of the page: a 64x64 level of 4-byte pixels takes 16384
    // bytes, so layer 2 starts at byte 32768.
    staging_[level].assign(from, from + static_cast<std::ptrdiff_t>(bytes));
  }
  inGlOnly_[level] = 0;
}

PixelShader::~PixelShader() {
  if (device_) {
    // Deselects the shader, so later draws use the fixed-function stages. The linked program stays
    // in shaderPrograms: a gathered run may still point at it, and a later shader of the same
    // resource uses it again.
    if (device_->impl_->shader == this) device_->impl_->shader = nullptr;
    auto& list = device_->shaders_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

// ---------------------------------------------------------------- adapter object

Direct* createDirect(uint32_t sdkVersion) {
  // Any other version gets null, so the caller must test the result.
  if (sdkVersion != 32) return nullptr;
  return new Direct();
}

Result Direct::getAdapterIdentifier(uint32_t adapter, uint32_t, AdapterIdentifier* out) {
  if (adapter != 0 || !out) return kErrInvalidCall;
  std::memset(out, 0, sizeof *out);
  const char* driver = SDL_GetCurrentVideoDriver();
  std::snprintf(out->driver, sizeof out->driver, "SDL %s / OpenGL", driver ? driver : "none");
  const char* renderer = nullptr;
  // glGetString needs a current context. Before one exists the description falls back to a general
  // text, so the answer can differ before and after the device is made.
  if (SDL_GL_GetCurrentContext()) renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  std::snprintf(out->description, sizeof out->description, "%s",
                renderer ? renderer : "OpenGL 3.3 device");
  std::snprintf(out->deviceName, sizeof out->deviceName, "display0");
  return kOk;
}

Result Direct::getAdapterDisplayMode(uint32_t adapter, DisplayMode* out) {
  if (adapter != 0 || !out) return kErrInvalidCall;
  SDL_DisplayMode mode{};
  // When SDL cannot tell the desktop mode, 1024x768 at 60 Hz stands in, and a rate reported as 0
  // also becomes 60. The format comes from the hooks in either case.
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
    mode.w = 1024;
    mode.h = 768;
    mode.refresh_rate = 60;
  }
  out->width = static_cast<uint32_t>(mode.w);
  out->height = static_cast<uint32_t>(mode.h);
  out->refreshRate = mode.refresh_rate > 0 ? static_cast<uint32_t>(mode.refresh_rate) : 60;
  out->format = adapterHooks().displayFormat;
  return kOk;
}

Result Direct::getDeviceCaps(uint32_t adapter, uint32_t type, Caps* out) {
  if (adapter != 0 || !out || (type != DEVTYPE_HAL && type != DEVTYPE_REF)) return kErrInvalidCall;
  const AdapterHooks& h = adapterHooks();
  Caps c{};
  c.deviceType = type;
  // The same hook bit makes getRasterStatus fail, so the capability and the call agree.
  c.caps = CAPS_READ_SCANLINE & ~h.capsRemove;
  c.caps2 = CAPS2_CANMANAGERESOURCE | CAPS2_DYNAMICTEXTURES;
  c.caps3 = CAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD | CAPS3_COPY_TO_VIDMEM | CAPS3_COPY_TO_SYSTEMMEM;
  c.presentationIntervals = PRESENT_INTERVAL_IMMEDIATE | PRESENT_INTERVAL_ONE;
  c.devCaps = DEVCAPS_DRAWPRIMTLVERTEX | DEVCAPS_HWTRANSFORMANDLIGHT | DEVCAPS_TEXTURENONLOCALVIDMEM;
  c.primitiveMiscCaps = PMISCCAPS_BLENDOP | PMISCCAPS_SEPARATEALPHABLEND;
  c.srcBlendCaps = c.destBlendCaps = PBLENDCAPS_ZERO | PBLENDCAPS_ONE | PBLENDCAPS_SRCCOLOR |
                                     PBLENDCAPS_INVSRCCOLOR | PBLENDCAPS_SRCALPHA |
                                     PBLENDCAPS_INVSRCALPHA | PBLENDCAPS_INVDESTCOLOR |
                                     PBLENDCAPS_BLENDFACTOR;
  // Removal comes after addition: a bit named in both hooks ends up absent.
  c.textureCaps = ((PTEXTURECAPS_ALPHA | PTEXTURECAPS_MIPMAP) | h.textureCapsAdd) & ~h.textureCapsRemove;
  c.textureFilterCaps = PTFILTERCAPS_MINFPOINT | PTFILTERCAPS_MINFLINEAR | PTFILTERCAPS_MIPFPOINT |
                        PTFILTERCAPS_MIPFLINEAR | PTFILTERCAPS_MAGFPOINT | PTFILTERCAPS_MAGFLINEAR;
  c.textureAddressCaps = PTADDRESSCAPS_MIRROR | PTADDRESSCAPS_CLAMP;
  GLint maxSize = 0;
  if (SDL_GL_GetCurrentContext()) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // Without a current context, or when GL gives no size, 4096 is reported. createTexture and
  // setBackBufferSize use this value as their limit.
  if (maxSize <= 0) maxSize = 4096;
  c.maxTextureWidth = c.maxTextureHeight = static_cast<uint32_t>(maxSize);
  c.maxTextureRepeat = 8192;
  c.textureOpCaps = TEXOPCAPS_DISABLE | TEXOPCAPS_SELECTARG1 | TEXOPCAPS_MODULATE | TEXOPCAPS_ADD |
                    TEXOPCAPS_SUBTRACT | TEXOPCAPS_BLENDCURRENTALPHA;
  c.maxTextureBlendStages = 8;
  c.maxSimultaneousTextures = 8;
  c.vertexShaderVersion = vertexShaderVersion(3, 0);
  c.maxVertexShaderConst = 256;
  c.pixelShaderVersion = pixelShaderVersion(h.pixelShaderMajor, 0);
  c.pixelShader1xMaxValue = 65504.0f;
  c.numSimultaneousRTs = 1;
  c.stretchRectFilterCaps = PTFILTERCAPS_MINFPOINT | PTFILTERCAPS_MAGFPOINT | PTFILTERCAPS_MINFLINEAR |
                            PTFILTERCAPS_MAGFLINEAR;
  c.vertexTextureFilterCaps = 0;
  *out = c;
  return kOk;
}

// Answers from fixed rules and the hooks, without asking the driver. The display and back-buffer
// formats are tested separately and need not match.
Result Direct::checkDeviceType(uint32_t adapter, uint32_t, uint32_t adapterFormat,
                               uint32_t backBufferFormat, int) {
  if (adapter != 0) return kErrInvalidCall;
  const AdapterHooks& h = adapterHooks();
  if (adapterFormat != FMT_X8R8G8B8 && adapterFormat != FMT_R5G6B5) return kErrNotAvailable;
  if (backBufferFormat == FMT_X8R8G8B8 && !h.refuseX8R8G8B8) return kOk;
  if (backBufferFormat == FMT_R5G6B5 && !h.refuseR5G6B5) return kOk;
  return kErrNotAvailable;
}

Result Direct::checkDeviceMultiSampleType(uint32_t adapter, uint32_t, uint32_t format, int,
                                          uint32_t multiSample, uint32_t* qualityLevels) {
  if (adapter != 0 || !knownFormat(format)) return kErrInvalidCall;
  uint32_t limit = adapterHooks().maxMultiSample;
  if (SDL_GL_GetCurrentContext()) {
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    // The lower of the two limits holds: with 8 allowed by the hook and 4 by GL, a request for 8
    // samples is not available. A negative GL answer is raised to 0 before the cast.
    limit = std::min(limit, static_cast<uint32_t>(std::max(samples, 0)));
  }
  if (multiSample < 2 || multiSample > limit) return kErrNotAvailable;
  if (qualityLevels) *qualityLevels = 1;
  return kOk;
}

// Builds the device in steps that depend on each other: the context first, then the GL objects,
// then the default state, and last the back buffer, which needs them all. On success the
// parameters are written back with the sizes filled in.
Result Direct::createDevice(uint32_t adapter, uint32_t type, void* focusWindow, uint32_t flags,
                            PresentParameters* params, Device** out) {
  if (adapter != 0 || !params || !out || !focusWindow) return kErrInvalidCall;
  *out = nullptr;
  AdapterHooks& h = adapterHooks();
  // Each call uses up one of the failures asked for, and this happens before a window or context
  // is touched.
  if (h.failCreateDeviceAttempts > 0) {
    --h.failCreateDeviceAttempts;
    return kErrNotAvailable;
  }
  if (type != DEVTYPE_HAL && type != DEVTYPE_REF) return kErrInvalidCall;
  // A windowed device may leave the format to the display, as Direct3D 9 allows.
  if (params->windowed && params->backBufferFormat == FMT_UNKNOWN) params->backBufferFormat = h.displayFormat;
  if (!knownFormat(params->backBufferFormat) || params->backBufferFormat == FMT_A4R4G4B4)
    return kErrInvalidCall;
  SDL_Window* win = static_cast<SDL_Window*>(focusWindow);
  // Held by a unique_ptr until the end, so a failure on the way destroys the device, and its
  // destructor deletes the GL objects made so far.
  std::unique_ptr<Device> d(new Device());
  d->window_ = win;
  // A context already current on this window is used as it is. ownContext_ then stays unset and
  // the destructor leaves the context alone.
  if (SDL_GL_GetCurrentContext() && SDL_GL_GetCurrentWindow() == win) {
    d->context_ = SDL_GL_GetCurrentContext();
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    d->context_ = platform::createSdlGLContext(win);
    if (!d->context_) return kErrNotAvailable;
    d->ownContext_ = true;
  }
  if (epoxy_gl_version() < 33) return kErrNotAvailable;
  d->createFlags_ = flags;
  SDL_DisplayMode mode{};
  int display = SDL_GetWindowDisplayIndex(win);
  // The rate drives the timing in getRasterStatus. If the display reports none, refreshRate_ keeps
  // the value it has.
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
    d->refreshRate_ = static_cast<uint32_t>(mode.refresh_rate);
  d->impl_ = std::make_unique<Device::Impl>();
  Device::Impl& im = *d->impl_;
  glGenVertexArrays(1, &im.vao);
  // A core profile context draws nothing and takes no attribute pointers without a vertex array
  // bound.
  glBindVertexArray(im.vao);
  glGenBuffers(1, &im.vbo);
  glGenFramebuffers(1, &im.readFbo);
  glGenFramebuffers(1, &im.drawFbo);
  glGenSamplers(kMaxStages, im.samplers);
  glGenTextures(1, &im.blackTexture);
  glBindTexture(GL_TEXTURE_2D_ARRAY, im.blackTexture);
  // One opaque black pixel, bound to stages that have no usable texture. It is an array of one
  // layer because the programs sample every texture as an array.
  const uint32_t black = 0xFF000000u;
  glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 1, 1, 1, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &black);
  // With a single level a mipmapping filter would find the texture incomplete. Limiting the
  // highest level to 0 makes it complete.
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0);
  GLint maxLayers = 0;
  glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &maxLayers);
  d->pages_ = std::make_unique<TexturePages>(static_cast<uint32_t>(std::max(maxLayers, 1)));
  // The creating thread is noted as the one that owns the GL work. lockRect depends on this when
  // it must flush draws or read pixels back.
  d->glThread_ = std::this_thread::get_id();
  // This one vertex shader goes into each program that linkProgram builds, so without it no draw
  // is possible and creation fails.
  im.vertexShader = compileStage(GL_VERTEX_SHADER, vertexProgramSource());
  if (!im.vertexShader) return kErrDriverInternalError;
  im.setDefaults();
  d->params_ = *params;
  Result r = d->createBackBuffer();
  if (failed(r)) return r;
  *params = d->params_;
  *out = d.release();
  return kOk;
}

// ---------------------------------------------------------------- device

Device::~Device() {
  // createDevice makes impl_ before its first GL object, so without it there are none to delete.
  if (!impl_) return;
  // On a window that is gone the context lets its objects go aside, never on the window. With no
  // context current at all (the display lost) GL is not called: its objects go with the context.
  if (platform::sdlWindowGone(static_cast<SDL_Window*>(window_)) && SDL_GL_GetCurrentContext() != context_)
    platform::makeGLCurrentAside(static_cast<SDL_GLContext>(context_));
  // The window's overlay drew with this context: it lets go while the context is still current.
  if (ownContext_) platform::endFrameOverlayContext();
  // The names are deleted while a context is current, and only afterwards are the objects that
  // held them cut loose.
  if (SDL_GL_GetCurrentContext()) deleteGlObjects();
  // Objects the caller still holds outlive the GL names they had.
  for (Texture* t : textures_) {
    t->fbo_ = t->gl_ = 0;
    t->page_ = nullptr;
    t->device_ = nullptr;
    for (auto& s : t->surfaces_)
      if (s) s->device_ = nullptr;
  }
  textures_.clear();
  // Shaders the caller still holds lose their device, so their destructors do not reach into this
  // one.
  for (PixelShader* p : shaders_) p->device_ = nullptr;
  if (backBuffer_) {
    // With device_ cleared the destructor makes no GL calls and does not touch the device being
    // torn down. The back buffer goes whatever its count is.
    backBuffer_->msFbo_ = backBuffer_->msRenderbuffer_ = 0;
    backBuffer_->device_ = nullptr;
    delete backBuffer_;
  }
  if (ownContext_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
}

void Device::deleteGlObjects() {
  for (Texture* t : textures_) {
    if (t->fbo_) glDeleteFramebuffers(1, &t->fbo_);
    if (t->gl_) glDeleteTextures(1, &t->gl_);
  }
  if (backBuffer_) {
    if (backBuffer_->msFbo_) glDeleteFramebuffers(1, &backBuffer_->msFbo_);
    if (backBuffer_->msRenderbuffer_) glDeleteRenderbuffers(1, &backBuffer_->msRenderbuffer_);
  }
  // Textures that are sampled live in pages, and the pages own those GL names. A texture's own gl_
  // is the storage of a render target.
  if (pages_) pages_->deleteAll();
  for (auto& [key, p] : impl_->fixedPrograms) glDeleteProgram(p.id);
  for (auto& [key, p] : impl_->shaderPrograms) glDeleteProgram(p.id);
  glDeleteShader(impl_->vertexShader);
  glDeleteSamplers(kMaxStages, impl_->samplers);
  glDeleteTextures(1, &impl_->blackTexture);
  glDeleteFramebuffers(1, &impl_->readFbo);
  glDeleteFramebuffers(1, &impl_->drawFbo);
  if (tiledFbo_) glDeleteFramebuffers(1, &tiledFbo_);
  if (tiledTexture_) glDeleteTextures(1, &tiledTexture_);
  glDeleteBuffers(1, &impl_->vbo);
  glDeleteVertexArrays(1, &impl_->vao);
}

// A render target is a one-layer array texture (the programs sample every texture as an array)
// with its framebuffer, made when first needed. False when GL has no memory for it or the
// framebuffer is incomplete (nothing is kept then).
bool Device::createTargetStorage(Texture* t) {
  // Callers may ask before every use: once the framebuffer exists this does nothing.
  if (t->fbo_) return true;
  const GlFormat gf = glFormatOf(t->format_);
  // Empties GL's queue of older errors, so the out-of-memory test below speaks of this allocation
  // alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenTextures(1, &t->gl_);
  glBindTexture(GL_TEXTURE_2D_ARRAY, t->gl_);
  glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, gf.internal, static_cast<GLsizei>(t->width_), static_cast<GLsizei>(t->height_),
               1, 0, gf.format, gf.type, nullptr);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0);
  // The swizzle makes samples read alpha as one, whatever the stored byte holds.
  if (formatReadsOpaque(t->format_)) glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  if (glGetError() == GL_OUT_OF_MEMORY) {
    glDeleteTextures(1, &t->gl_);
    t->gl_ = 0;
    return false;
  }
  glGenFramebuffers(1, &t->fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, t->fbo_);
  glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, t->gl_, 0, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!complete) {
    glDeleteFramebuffers(1, &t->fbo_);
    glDeleteTextures(1, &t->gl_);
    t->fbo_ = t->gl_ = 0;
  }
  // Building the storage has bound another framebuffer, so the current render target is bound
  // again for the drawing that follows.
  if (renderTarget_) bindRenderTarget();
  return complete;
}

Result Device::createBackBuffer() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
  // A size of 0 means the drawable size of the window, at least 1. The result is stored in
  // params_, from where createDevice and reset hand it to the caller.
  if (params_.backBufferWidth == 0) params_.backBufferWidth = static_cast<uint32_t>(std::max(w, 1));
  if (params_.backBufferHeight == 0) params_.backBufferHeight = static_cast<uint32_t>(std::max(h, 1));
  if (params_.backBufferCount == 0) params_.backBufferCount = 1;
  // The back buffer is a texture that is entered neither in textures_ nor in the default-pool
  // count, so it does not itself stand in the way of a reset.
  auto* t = new Texture();
  t->device_ = this;
  t->backBuffer_ = true;
  t->width_ = params_.backBufferWidth;
  t->height_ = params_.backBufferHeight;
  t->format_ = params_.backBufferFormat;
  t->usage_ = USAGE_RENDERTARGET;
  t->pool_ = POOL_DEFAULT;
  t->surfaces_.resize(1);
  if (!createTargetStorage(t)) {
    t->device_ = nullptr;
    glDeleteFramebuffers(1, &t->fbo_);
    glDeleteTextures(1, &t->gl_);
    delete t;
    return kErrOutOfVideoMemory;
  }
  Surface* s = nullptr;
  t->getSurfaceLevel(0, &s);  // creates the level record
  // getSurfaceLevel has just added a reference. Setting the count to exactly 1 lets reset see by
  // refs_ > 1 that a caller still holds the back buffer.
  t->refs_ = 1;               // the swap chain's own reference
  backBuffer_ = t;
  renderTarget_ = s;
  createMultisampleBuffer(t);
  bindRenderTarget();
  glViewport(0, 0, static_cast<GLsizei>(t->width_), static_cast<GLsizei>(t->height_));
  // PRESENT_INTERVAL_ONE waits for the display's refresh at each swap; every other interval swaps
  // at once.
  SDL_GL_SetSwapInterval(params_.presentationInterval == PRESENT_INTERVAL_ONE ? 1 : 0);
  return kOk;
}

// With a multisample type in the present parameters the back buffer draws into a multisampled
// renderbuffer of the same size. When the driver cannot make one, the back buffer stays single
// sampled and the parameters say so.
void Device::createMultisampleBuffer(Texture* t) {
  // Types 0 and 1 both mean single sampling here and are written back as 0, so no renderbuffer is
  // made.
  if (params_.multiSampleType < 2) {
    params_.multiSampleType = 0;
    params_.multiSampleQuality = 0;
    return;
  }
  const GlFormat gf = glFormatOf(t->format_);
  glGenRenderbuffers(1, &t->msRenderbuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, t->msRenderbuffer_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(params_.multiSampleType), gf.internal,
                                   static_cast<GLsizei>(t->width_), static_cast<GLsizei>(t->height_));
  glGenFramebuffers(1, &t->msFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, t->msFbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->msRenderbuffer_);
  if (glGetError() != GL_NO_ERROR || glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glDeleteFramebuffers(1, &t->msFbo_);
    glDeleteRenderbuffers(1, &t->msRenderbuffer_);
    t->msFbo_ = t->msRenderbuffer_ = 0;
    params_.multiSampleType = 0;
    params_.multiSampleQuality = 0;
  }
  t->msDirty_ = false;
}

// Gives the framebuffer to draw into. With multisampling that is the one with the samples, and
// asking for it already marks the resolved texture as out of date, since the caller is expected to
// draw.
uint32_t Device::drawFramebuffer(Texture* t) {
  if (!t) return 0;
  if (t->msFbo_) {
    t->msDirty_ = true;
    return t->msFbo_;
  }
  return t->fbo_;
}

// Gives the framebuffer to read from, first resolving the samples into the texture if something
// was drawn since. It may change both framebuffer bindings, so callers bind theirs after the call.
uint32_t Device::readFramebuffer(Texture* t) {
  if (!t) return 0;
  if (t->msFbo_ && t->msDirty_) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t->msFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t->fbo_);
    // A blit obeys the scissor, and one left on would resolve just a part of the picture.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const GLint w = static_cast<GLint>(t->width_), h = static_cast<GLint>(t->height_);
    // Source and destination have the same size because GL does not scale while it resolves
    // samples.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    t->msDirty_ = false;
  }
  return t->fbo_;
}

// Copies the pixels, so the caller's array may go afterwards. Null or a size that is not positive
// removes the background.
void Device::setPresentBackground(const uint32_t* argb, int width, int height) {
  if (!argb || width <= 0 || height <= 0) {
    background_.clear();
    backgroundW_ = backgroundH_ = 0;
  } else {
    background_.assign(argb, argb + static_cast<size_t>(width) * height);
    backgroundW_ = width;
    backgroundH_ = height;
  }
  tiledW_ = tiledH_ = 0;  // tiled again at the next presentation
}

void Device::drawPresentBackground(int left, int width, int height, int top, bool flipped) {
  if (background_.empty() || width <= 0 || height <= 0) return;
  // The target is remembered because this method is used both for the window and for the copy made
  // by getFrontBufferData.
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  // The tiled picture is made once for a size and then used for each frame. setPresentBackground
  // zeroes the stored size to force a new one.
  if (tiledW_ != width || tiledH_ != height) {
    std::vector<uint32_t> tiled(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      const uint32_t* row = &background_[static_cast<size_t>(y % backgroundH_) * backgroundW_];
      // The remainder repeats the picture: with a background 64 pixels wide, column 70 shows
      // column 6. The OR makes each pixel opaque.
      for (int x = 0; x < width; ++x) tiled[static_cast<size_t>(y) * width + x] = row[x % backgroundW_] | 0xFF000000u;
    }
    if (!tiledTexture_) glGenTextures(1, &tiledTexture_);
    glBindTexture(GL_TEXTURE_2D, tiledTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, tiled.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    if (!tiledFbo_) glGenFramebuffers(1, &tiledFbo_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, tiledFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tiledTexture_, 0);
    tiledW_ = width;
    tiledH_ = height;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, tiledFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
  // Exchanging the two destination rows makes the blit turn the picture over, which a bottom-up
  // target needs.
  if (flipped)
    glBlitFramebuffer(0, 0, width, height, left, top + height, left + width, top, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  else
    glBlitFramebuffer(0, 0, width, height, left, top, left + width, top + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Draws a complete frame into the target: black around the edges, then the background, then the
// picture. s is in back-buffer pixels, d is relative to the client area, and flipped says that row
// 0 of the target is at the bottom.
void Device::drawPresentation(uint32_t target, int w, int surfaceH, const Rect& area, const Rect& s, const Rect& d,
                              bool flipped) {
  const int h = std::max(0, area.height());
  // Rows of the client area [top, bottom) on the target.
  auto rows = [&](int top, int bottom) {
    // On a flipped surface 600 high whose client area starts at row 20, client rows 0 to 580
    // become target rows 0 to 580: 600 - 20 - 580 = 0 and 600 - 20 - 0 = 580.
    return flipped ? Rect{0, surfaceH - area.top - bottom, 0, surfaceH - area.top - top}
                   : Rect{0, area.top + top, 0, area.top + bottom};
  };
  // This comes before the target is bound, since resolving the samples binds framebuffers of its
  // own.
  const GLuint back = readFramebuffer(backBuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  // Black only where neither the picture nor the background will be: a software rasteriser would
  // otherwise write the whole window twice a frame.
  const bool background = !background_.empty();
  // A background fills the whole client area, so black is then needed just outside it. Without
  // one, everything around the destination rectangle must be cleared.
  const Rect covered = background ? rows(0, h) : rows(d.top, d.bottom);
  clearAround(w, surfaceH,
              Rect{area.left + (background ? 0 : d.left), covered.top, background ? area.right : area.left + d.right,
                   covered.bottom});
  drawPresentBackground(area.left, area.width(), h, flipped ? surfaceH - area.bottom : area.top, flipped);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, back);
  // At equal size the pixels are copied exactly; a scaled picture is smoothed.
  const bool same = (s.right - s.left) == (d.right - d.left) && (s.bottom - s.top) == (d.bottom - d.top);
  const Rect to = rows(d.top, d.bottom);
  // The window's framebuffer is bottom-up: this is the one flip.
  glBlitFramebuffer(s.left, s.top, s.right, s.bottom, area.left + d.left, flipped ? to.bottom : to.top,
                    area.left + d.right, flipped ? to.top : to.bottom, GL_COLOR_BUFFER_BIT,
                    same ? GL_NEAREST : GL_LINEAR);
}

void Device::bindRenderTarget() {
  // Binds for drawing, so drawFramebuffer marks a multisampled target as changed here too. Without
  // a render target the window's framebuffer 0 is bound.
  glBindFramebuffer(GL_FRAMEBUFFER, renderTarget_ ? drawFramebuffer(renderTarget_->texture_) : 0);
}

// The members that point at the back buffer are cleared before it is deleted. Its storage is
// dropped here and device_ is cleared, so the destructor does not flush draws or delete the names
// a second time.
void Device::destroyBackBuffer() {
  if (!backBuffer_) return;
  Texture* t = backBuffer_;
  backBuffer_ = nullptr;
  backBufferShown_ = false;
  if (renderTarget_ && renderTarget_->texture_ == t) renderTarget_ = nullptr;
  dropTargetStorage(t->fbo_, t->gl_, t->msFbo_, t->msRenderbuffer_);
  t->device_ = nullptr;
  delete t;
}

// A lost device reports kErrDeviceLost until a reset is possible, and then kErrDeviceNotReset,
// which tells the caller to call reset.
Result Device::testCooperativeLevel() {
  if (!lost_) return kOk;
  return resetPossible_ ? kErrDeviceNotReset : kErrDeviceLost;
}

// Replaces the back buffer and puts all state back to its defaults. If the new back buffer cannot
// be made, the device stays lost and has none until a later reset succeeds.
Result Device::reset(PresentParameters* params) {
  if (!params) return kErrInvalidCall;
  if (lost_ && !resetPossible_) return kErrDeviceLost;
  // Turns an asked-for failure into failNextReset_, unless one is already waiting, so both kinds
  // leave through the same branch.
  if (AdapterHooks& h = adapterHooks(); failNextReset_ == kOk && h.failResetAttempts > 0) {
    --h.failResetAttempts;
    failNextReset_ = kErrDriverInternalError;
  }
  if (failNextReset_ != kOk) {
    Result r = failNextReset_;
    // The failure is used up once, so the caller's next attempt can succeed. The device counts as
    // lost in between.
    failNextReset_ = kOk;
    lost_ = true;
    return r;
  }
  // As on Direct3D, every default-pool object and every extra back-buffer reference must be gone.
  if (defaultPoolObjects_ > 0 || (backBuffer_ && backBuffer_->refs_ > 1)) return kErrInvalidCall;
  if (!knownFormat(params->backBufferFormat) || params->backBufferFormat == FMT_A4R4G4B4)
    return kErrInvalidCall;
  // The gathered run draws into the old back buffer, so it has to go out before that buffer is
  // destroyed.
  flushDraws();
  destroyBackBuffer();
  params_ = *params;
  Result r = createBackBuffer();
  if (failed(r)) {
    lost_ = true;
    return r;
  }
  *params = params_;
  // The defaults also unbind textures and shader, so the caller has to set its state again after a
  // reset.
  impl_->setDefaults();
  inScene_ = false;
  lost_ = false;
  return kOk;
}

// Changes the size while keeping the same Texture and Surface objects, so pointers a caller holds
// stay valid and no reset is needed. The picture is lost and replaced by black.
Result Device::setBackBufferSize(uint32_t width, uint32_t height) {
  if (!backBuffer_) return kErrInvalidCall;
  if (lost_) return kErrDeviceLost;
  Caps caps{};
  getDeviceCaps(&caps);
  if (width == 0 || height == 0 || width > caps.maxTextureWidth || height > caps.maxTextureHeight)
    return kErrInvalidCall;
  Texture* t = backBuffer_;
  // Nothing is rebuilt for the same size, and the picture stays as it is.
  if (width == t->width_ && height == t->height_) return kOk;
  flushDraws();
  const uint32_t oldWidth = t->width_, oldHeight = t->height_;
  // The old storage is dropped before the new one is made, so memory for both is not needed at
  // once. Surface and parameters are changed along with the texture to keep the three sizes equal.
  auto sizeTo = [&](uint32_t w, uint32_t h) {
    dropTargetStorage(t->fbo_, t->gl_, t->msFbo_, t->msRenderbuffer_);
    t->width_ = w;
    t->height_ = h;
    t->surfaces_[0]->width_ = w;
    t->surfaces_[0]->height_ = h;
    params_.backBufferWidth = w;
    params_.backBufferHeight = h;
    return createTargetStorage(t);
  };
  Result result = kOk;
  if (!sizeTo(width, height)) {
    result = kErrOutOfVideoMemory;
    // The old size had its memory a moment ago; without it the device is lost until a reset.
    if (!sizeTo(oldWidth, oldHeight)) {
      lost_ = true;
      return result;
    }
  }
  // sizeTo has dropped the multisampled storage as well, so it is made again at the size that was
  // reached, be it the new or the old one.
  createMultisampleBuffer(t);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  // New storage has undefined contents. Both framebuffers are cleared, so msDirty_ can then be
  // false: the texture and the samples agree.
  for (uint32_t fbo : {t->fbo_, t->msFbo_}) {
    if (!fbo) continue;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  t->msDirty_ = false;
  // The picture last presented no longer exists, so presentAgain refuses until the next present.
  backBufferShown_ = false;
  bindRenderTarget();
  if (renderTarget_ && renderTarget_->texture_ == t)
    glViewport(0, 0, static_cast<GLsizei>(t->width_), static_cast<GLsizei>(t->height_));
  return result;
}

// The surface comes with a reference, and reset fails for as long as the caller keeps it.
Result Device::getBackBuffer(uint32_t swapChain, uint32_t index, uint32_t, Surface** out) {
  if (swapChain != 0 || index != 0 || !out || !backBuffer_) return kErrInvalidCall;
  return backBuffer_->getSurfaceLevel(0, out);
}

Result Device::getDeviceCaps(Caps* out) {
  Direct d;
  return d.getDeviceCaps(0, DEVTYPE_HAL, out);
}

Result Device::createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                             uint32_t format, uint32_t pool, Texture** out, void*) {
  if (!out) return kErrInvalidCall;
  *out = nullptr;
  Caps caps{};
  getDeviceCaps(&caps);
  if (width == 0 || height == 0 || width > caps.maxTextureWidth || height > caps.maxTextureHeight)
    return kErrInvalidCall;
  if (!knownFormat(format)) return kErrInvalidCall;
  if ((usage & USAGE_RENDERTARGET) && pool != POOL_DEFAULT) return kErrInvalidCall;
  if (pool > POOL_SYSTEMMEM) return kErrInvalidCall;
  // Counts the levels down to one pixel: 256x16 has 9, since 256 >> 8 is 1 and 256 >> 9 is 0. A
  // request for 0 levels gets the full chain, and a larger request is cut to it.
  uint32_t maxLevels = 1;
  while ((std::max(width, height) >> maxLevels) > 0) ++maxLevels;
  if (levels == 0 || levels > maxLevels) levels = levels == 0 ? maxLevels : maxLevels;
  if (usage & USAGE_RENDERTARGET) levels = 1;
  auto* t = new Texture();
  t->device_ = this;
  t->width_ = width;
  t->height_ = height;
  t->levels_ = levels;
  t->format_ = format;
  t->usage_ = usage;
  t->pool_ = pool;
  t->surfaces_.resize(levels);
  // One entry per level in each list. They are filled for render targets too, although lockRect
  // refuses those.
  t->lockedLevels_.assign(levels, 0);
  t->dirtyLevels_.assign(levels, 0);
  t->lockCounts_.assign(levels, 0);
  t->inGlOnly_.assign(levels, 0);
  // A render target's GL storage is made when it is first drawn into, copied or sampled; a large
  // texture's when it is first drawn. New contents are zero, as a fresh allocation on the other
  // system reads in practice.
  if (!(usage & USAGE_RENDERTARGET)) {
    t->staging_.resize(levels);
    // Marking all levels dirty makes the first draw upload them, so a texture that was never
    // locked still gets defined contents.
    std::fill(t->dirtyLevels_.begin(), t->dirtyLevels_.end(), 1);
    const bool share = adapterHooks().sharedTexturePages && TexturePages::sharesSize(width, height);
    // Sizes that can share a page get their layer now; others get a page in syncTexture. Placing
    // may first need the gathered run to go out, which the callback does.
    if (share && !pages_->place(t, true, [this] { flushDraws(); })) {
      t->device_ = nullptr;
      delete t;
      return kErrOutOfVideoMemory;
    }
  }
  if (pool == POOL_DEFAULT) ++defaultPoolObjects_;
  textures_.push_back(t);
  *out = t;
  return kOk;
}

Result Device::createOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                           uint32_t pool, Surface** out, void*) {
  if (!out || width == 0 || height == 0 || !knownFormat(format) || pool != POOL_SYSTEMMEM)
    return kErrInvalidCall;
  // The product is formed in 64 bits, since 65536 * 65536 would be 0 in 32. The limit of 2^28
  // pixels is 1 GiB at 4 bytes each.
  if (static_cast<uint64_t>(width) * height > (1ull << 28)) return kOutOfMemory;
  auto* s = new Surface();
  s->kind_ = Surface::Kind::Offscreen;
  s->device_ = this;
  s->width_ = width;
  s->height_ = height;
  s->format_ = format;
  s->memory_.assign(static_cast<size_t>(width) * height * formatBytes(format), 0);
  *out = s;
  return kOk;
}

Result Device::createPixelShader(int resource, PixelShader** out) {
  if (!out) return kErrInvalidCall;
  *out = nullptr;
  uint32_t major = adapterHooks().pixelShaderMajor;
  // The hook's major version stands for the hardware: below 2 no shader can be made, and resource
  // 106 needs at least 3.
  if (major < 2 || (resource == 106 && major < 3)) return kErrInvalidCall;
  // Its program is linked when a draw first uses it.
  if (pixelShaderSource(resource).empty()) return kErrInvalidCall;
  auto* ps = new PixelShader();
  ps->device_ = this;
  ps->resource_ = resource;
  // Listed so that the device can clear the shader's device_ when it goes first.
  shaders_.push_back(ps);
  *out = ps;
  return kOk;
}

// Accepts just level 0 of a render-target texture or the back buffer. No reference is taken; if
// the texture goes, its destructor moves the target back to the back buffer.
Result Device::setRenderTarget(uint32_t index, Surface* surface) {
  if (index != 0 || !surface) return kErrInvalidCall;
  Texture* t = surface->texture_;
  if (!t || !t->isTarget() || surface->level_ != 0) return kErrInvalidCall;
  if (!createTargetStorage(t)) return kErrOutOfVideoMemory;
  // flushDraws draws into renderTarget_, so the run has to go out before the member changes. The
  // storage was made before that, so a failure leaves the old target in place.
  if (surface != renderTarget_) flushDraws();
  renderTarget_ = surface;
  bindRenderTarget();
  glViewport(0, 0, static_cast<GLsizei>(surface->width_), static_cast<GLsizei>(surface->height_));
  return kOk;
}

// Adds a reference the caller must release. For the back buffer, keeping it blocks a reset.
Result Device::getRenderTarget(uint32_t index, Surface** out) {
  if (index != 0 || !out || !renderTarget_) return kErrInvalidCall;
  *out = renderTarget_;
  renderTarget_->addRef();
  return kOk;
}

Result Device::clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float,
                     uint32_t) {
  if (!renderTarget_) return kErrInvalidCall;
  if (!(flags & CLEAR_TARGET)) return kOk;  // no depth or stencil buffers exist
  // Draws gathered before the clear must land before it, or they would appear on top of the
  // cleared surface.
  flushDraws();
  noteDrawnInto(renderTarget_->texture_);
  bindRenderTarget();
  float c[4];
  colorOf(color, c);
  // A format without alpha must read as opaque, so the caller's alpha is replaced by one.
  if (!formatHasAlpha(renderTarget_->format_)) c[3] = 1.0f;
  // glClear obeys the colour mask, and the last run may have left alpha writes switched off.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(c[0], c[1], c[2], c[3]);
  if (count == 0 || !rects) {
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
  } else {
    glEnable(GL_SCISSOR_TEST);
    for (uint32_t i = 0; i < count; ++i) {
      const Rect& r = rects[i];
      // The rectangle is cut to the target, because glScissor takes no negative size. One that
      // lies wholly outside is skipped. Row 0 is the top row, so no flip is needed.
      int l = std::max(r.left, 0), t = std::max(r.top, 0);
      int rr = std::min<int>(r.right, static_cast<int>(renderTarget_->width_));
      int b = std::min<int>(r.bottom, static_cast<int>(renderTarget_->height_));
      if (rr <= l || b <= t) continue;
      glScissor(l, t, rr - l, b - t);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
  }
  return kOk;
}

Result Device::stretchRect(Surface* src, const Rect* srcRect, Surface* dest, const Rect* destRect,
                           uint32_t filter) {
  if (!src || !dest || filter > TEXF_LINEAR) return kErrInvalidCall;
  if (!src->texture_ || !src->texture_->isTarget() || !dest->texture_ || !dest->texture_->isTarget())
    return kErrInvalidCall;  // only render targets on both sides
  Rect s = srcRect ? *srcRect : Rect{0, 0, static_cast<int32_t>(src->width_), static_cast<int32_t>(src->height_)};
  Rect d = destRect ? *destRect
                    : Rect{0, 0, static_cast<int32_t>(dest->width_), static_cast<int32_t>(dest->height_)};
  if (!rectInside(s, src->width_, src->height_) || !rectInside(d, dest->width_, dest->height_))
    return kErrInvalidCall;
  // GL leaves the result of a blit between overlapping areas undefined, so it is refused.
  if (src == dest && rectsOverlap(s, d)) return kErrInvalidCall;
  if (!createTargetStorage(src->texture_) || !createTargetStorage(dest->texture_)) return kErrOutOfVideoMemory;
  // Both surfaces may be the target of the gathered run, so it goes out before either is read or
  // written.
  flushDraws();
  Texture* to = dest->texture_;
  noteDrawnInto(to);
  const GLuint from = readFramebuffer(src->texture_);
  // A multisampled target takes no scaled copy: the copy goes into its resolved texture, which
  // then replaces the samples.
  if (to->msFbo_) readFramebuffer(to);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to->fbo_);
  bool same = (s.right - s.left) == (d.right - d.left) && (s.bottom - s.top) == (d.bottom - d.top);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom,
                    GL_COLOR_BUFFER_BIT, (filter == TEXF_LINEAR && !same) ? GL_LINEAR : GL_NEAREST);
  // Copies the finished texture back over the samples, at equal size. After that both hold the
  // same picture and no resolve is due.
  if (to->msFbo_) {
    const GLint w = static_cast<GLint>(to->width_), h = static_cast<GLint>(to->height_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, to->fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to->msFbo_);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    to->msDirty_ = false;
  }
  bindRenderTarget();
  return kOk;
}

// Copies a render target into system memory. Size and format must be equal, since nothing is
// scaled or converted on the way.
Result Device::getRenderTargetData(Surface* renderTarget, Surface* dest) {
  if (!renderTarget || !dest || !renderTarget->texture_ || !renderTarget->texture_->isTarget() ||
      dest->kind_ != Surface::Kind::Offscreen)
    return kErrInvalidCall;
  if (renderTarget->width_ != dest->width_ || renderTarget->height_ != dest->height_ ||
      renderTarget->format_ != dest->format_)
    return kErrInvalidCall;
  if (!createTargetStorage(renderTarget->texture_)) return kErrOutOfVideoMemory;
  flushDraws();
  GlFormat gf = glFormatOf(dest->format_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer(renderTarget->texture_));
  // The surface's rows have no padding, so GL must not round them up to 4 bytes. Row 0 is the top
  // row in GL here too, so the rows come out in the right order.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(dest->width_), static_cast<GLsizei>(dest->height_),
               gf.format, gf.type, dest->memory_.data());
  if (dest->format_ == FMT_X8R8G8B8)
    for (size_t i = 3; i < dest->memory_.size(); i += 4) dest->memory_[i] = 0xFF;
  bindRenderTarget();
  return kOk;
}

Result Device::getFrontBufferData(uint32_t swapChain, Surface* dest) {
  if (swapChain != 0 || !dest || dest->kind_ != Surface::Kind::Offscreen ||
      dest->format_ != FMT_A8R8G8B8 || !backBuffer_)
    return kErrInvalidCall;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &w, &h);
  // The destination must be exactly as large as the window's drawable area, menu strip included.
  if (static_cast<uint32_t>(w) != dest->width_ || static_cast<uint32_t>(h) != dest->height_)
    return kErrInvalidCall;
  flushDraws();
  // Repeat the last presentation into a top-down copy of the window and read that.
  GLuint tex = 0, fbo = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  // What the presentation leaves unwritten shows as magenta, as a window would show an old frame there.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(1, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // Passing flipped as false gives a copy with its top row first, so the pixels read below need no
  // turning. The rectangles are those of the last present, but the picture is what the back buffer
  // holds now.
  drawPresentation(fbo, w, h, platform::clientAreaPixels(static_cast<SDL_Window*>(window_)), lastPresentSrc_,
                   lastPresentDest_, false);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, dest->memory_.data());
  for (size_t i = 3; i < dest->memory_.size(); i += 4) dest->memory_[i] = 0xFF;
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &tex);
  bindRenderTarget();
  return kOk;
}

// Shows the back buffer in the window. A null src means the whole back buffer and a null dest the
// whole client area; dest is counted from the corner of the client area.
Result Device::present(const Rect* src, const Rect* dest, void*, const void*) {
  if (lost_) return kErrDeviceLost;
  if (!backBuffer_) return kErrInvalidCall;
  flushDraws();
  // A window's menu strip takes the top rows of its surface; the client area is the rest, or the
  // middle of it when the desktop imposed a larger surface.
  platform::Point surface;
  const Rect area = platform::clientAreaPixels(static_cast<SDL_Window*>(window_), &surface);
  Rect s = src ? *src
               : Rect{0, 0, static_cast<int32_t>(backBuffer_->width_), static_cast<int32_t>(backBuffer_->height_)};
  Rect d = dest ? *dest : Rect{0, 0, area.width(), area.height()};
  // Empty rectangles are refused before anything is remembered, so lastPresentSrc_ and
  // lastPresentDest_ keep the last usable pair for presentAgain and getFrontBufferData.
  if (s.left >= s.right || s.top >= s.bottom || d.left >= d.right || d.top >= d.bottom)
    return kErrInvalidCall;
  lastPresentSrc_ = s;
  lastPresentDest_ = d;
  showOnWindow(s, d, surface.x, surface.y, area);
  return kOk;
}

void Device::showOnWindow(const Rect& s, const Rect& d, int w, int surfaceH, const Rect& area) {
  // A window that is gone is never drawn into again: the frame is dropped.
  if (platform::sdlWindowGone(static_cast<SDL_Window*>(window_))) return;
  // The driver may stall on a window that went since: an end asked then need not wait for it.
  platform::DriverCall showing;
  // Target 0 is the window's own framebuffer. The overlay comes after the picture, to lie on top
  // of it, and before the swap, to be shown with it.
  drawPresentation(0, w, surfaceH, area, s, d, true);
  platform::drawFrameOverlay(static_cast<SDL_Window*>(window_));
  SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
  // The window's framebuffer is still bound after the swap, so the render target is bound again
  // for later drawing.
  bindRenderTarget();
  backBufferShown_ = true;
}

// Shows the back buffer once more with the rectangles of the last present. It may be called while
// another context is current: the device's own is made current for the work and the former one
// restored.
Result Device::presentAgain() {
  if (lost_) return kErrDeviceLost;
  SDL_Window* window = static_cast<SDL_Window*>(window_);
  SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
  SDL_GLContext previousGl = SDL_GL_GetCurrentContext();
  const bool otherContext = previousGl != context_;
  if (platform::sdlWindowGone(window)) return kOk;  // nothing to show it on
  if (otherContext && SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context_)) != 0) return kErrInvalidCall;
  flushDraws();  // a run waiting for the back buffer is part of the frame under way
  Result r = kErrInvalidCall;
  // Without an earlier present there are no rectangles to repeat. The error is returned at the
  // end, after the former context has been restored.
  if (backBuffer_ && backBufferShown_) {
    platform::Point surface;
    const Rect area = platform::clientAreaPixels(window, &surface);
    showOnWindow(lastPresentSrc_, lastPresentDest_, surface.x, surface.y, area);
    r = kOk;
  }
  if (otherContext) platform::restoreGLCurrent(previousWindow, previousGl);
  return r;
}

Result Device::beginScene() {
  if (inScene_) return kErrInvalidCall;
  inScene_ = true;
  return kOk;
}

// Closes the scene that beginScene opened and sends the gathered run out, so no draw of the scene
// is left waiting.
Result Device::endScene() {
  if (!inScene_) return kErrInvalidCall;
  flushDraws();
  inScene_ = false;
  return kOk;
}

Result Device::setRenderState(uint32_t state, uint32_t value) {
  if (state >= RS_COUNT) return kErrInvalidCall;
  // The run goes out before the value is stored, because applyDrawState reads the stored values at
  // that time. Setting the same value again keeps the run going, and the setters below follow the
  // same rule.
  if (impl_->rs[state] != value) flushDraws();
  impl_->rs[state] = value;
  return kOk;
}

uint32_t Device::renderState(uint32_t state) const { return state < RS_COUNT ? impl_->rs[state] : 0; }

Result Device::setTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  if (stage >= kMaxStages || type >= TSS_COUNT) return kErrInvalidCall;
  if (impl_->tss[stage][type] != value) flushDraws();
  impl_->tss[stage][type] = value;
  return kOk;
}

Result Device::setSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
  if (sampler >= kMaxStages || type >= SAMP_COUNT) return kErrInvalidCall;
  if (impl_->ss[sampler][type] != value) flushDraws();
  impl_->ss[sampler][type] = value;
  return kOk;
}

namespace {

// What a stage binds in GL: textures of one page draw in one run, each at its own layer.
const void* bindingOf(const Texture* t, const TexturePage* page) {
  if (!t) return nullptr;
  return page ? static_cast<const void*>(page) : static_cast<const void*>(t);
}

}  // namespace

Result Device::setTexture(uint32_t stage, Texture* texture) {
  if (stage >= kMaxStages) return kErrInvalidCall;
  Texture* old = impl_->textures[stage];
  // The pages are compared and not the textures: another layer of the same page needs no new
  // binding, since each vertex carries its layer. The pointer is stored without a reference.
  if (bindingOf(old, old ? old->page_ : nullptr) != bindingOf(texture, texture ? texture->page_ : nullptr))
    flushDraws();
  impl_->textures[stage] = texture;
  return kOk;
}

Result Device::setTransform(uint32_t type, const Matrix* matrix) {
  if (!matrix) return kErrInvalidCall;
  // Each draw carries its own transform: no run ends here.
  switch (type) {
    case TS_WORLD: impl_->world = *matrix; break;
    case TS_VIEW: impl_->view = *matrix; break;
    case TS_PROJECTION: impl_->projection = *matrix; break;
    default: return kErrInvalidCall;
  }
  // The product is left to the next draw, so setting all three matrices costs one calculation.
  // Draws already gathered carry their own copy and do not change.
  impl_->transformChanged = true;
  return kOk;
}

Result Device::setFVF(uint32_t fvf) {
  // The vertex format fixes the size and layout of a run's vertices, so one run cannot hold two of
  // them.
  if (impl_->fvf != fvf) flushDraws();
  impl_->fvf = fvf;
  return kOk;
}

Result Device::setPixelShader(PixelShader* shader) {
  if (impl_->shader != shader) flushDraws();
  impl_->shader = shader;
  return kOk;
}

Result Device::setPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
  // start is tested first, so the subtraction cannot go below zero. Testing start + count instead
  // could wrap around for a huge count.
  if (!data || start > kPixelShaderConstants || count > kPixelShaderConstants - start)
    return kErrInvalidCall;
  // All constants are uploaded when the run goes out, so a real change must wait until the run has
  // been drawn with the old ones.
  if (std::memcmp(impl_->constants[start], data, count * 4 * sizeof(float)) != 0) flushDraws();
  std::memcpy(impl_->constants[start], data, count * 4 * sizeof(float));
  return kOk;
}

// With merging off, drawPrimitiveUP sends each draw out by itself. The run gathered so far goes
// out first.
void Device::setDrawMerging(bool on) {
  flushDraws();
  merging_ = on;
}

size_t Device::texturePageCount() const { return pages_ ? pages_->pageCount() : 0; }

// Uploads what locks changed in the texture; a run that samples the texture goes out first, so
// its draws keep the pixels they were given.
bool Device::syncTexture(Texture* t) {
  if (t->isTarget()) return createTargetStorage(t);
  // Waits while another thread holds a level locked, so a half-written picture is not uploaded.
  std::lock_guard<std::mutex> hold(t->staging_mutex_);
  if (std::find(t->dirtyLevels_.begin(), t->dirtyLevels_.end(), 1) == t->dirtyLevels_.end()) return true;
  // An equal number means that the run being gathered already samples this texture. An upload for
  // a texture outside the run leaves the run whole.
  if (t->drawRun_ == drawRun_) flushDraws();
  // A texture that got no shared layer when it was created gets its page here, at its first draw.
  if (!t->page_ && !pages_->place(t, false, nullptr)) return false;
  TexturePages::uploadLocked(t);
  t->dropUploadedCopies();
  return true;
}

namespace {

// The program of the fixed-function stages as they are set; null when GL refuses it.
Program* fixedFunctionProgram(Device::Impl& im) {
  FixedFunctionKey key{};
  key.stageCount = 0;
  for (int i = 0; i < 3; ++i) {
    // The first disabled stage ends the chain, so later stages have no effect and do not lead to a
    // separate program.
    if (im.tss[i][TSS_COLOROP] == TOP_DISABLE) break;
    StageSetup& st = key.stages[i];
    st.colorOp = im.tss[i][TSS_COLOROP];
    st.colorArg1 = im.tss[i][TSS_COLORARG1];
    st.colorArg2 = im.tss[i][TSS_COLORARG2];
    st.alphaOp = im.tss[i][TSS_ALPHAOP];
    st.alphaArg1 = im.tss[i][TSS_ALPHAARG1];
    st.alphaArg2 = im.tss[i][TSS_ALPHAARG2];
    st.texCoordIndex = im.tss[i][TSS_TEXCOORDINDEX];
    key.stageCount = i + 1;
  }
  // The text of the key serves as the cache key, so equal setups share one program.
  std::string text = key.text();
  auto it = im.fixedPrograms.find(text);
  if (it == im.fixedPrograms.end()) {
    Program p = linkProgram(im.vertexShader, fixedFunctionSource(key));
    // A failure is not stored, so the next draw with this setup tries again.
    if (!p.id) return nullptr;
    it = im.fixedPrograms.emplace(text, p).first;
  }
  return &it->second;
}

// GL folds both Direct3D filters into one value: linear within a level and point between levels
// gives GL_LINEAR_MIPMAP_NEAREST. Without further levels the mip filter is ignored.
GLint minFilterOf(uint32_t min, uint32_t mip, bool hasMips) {
  if (!hasMips || mip == TEXF_NONE) return min == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
  if (mip == TEXF_LINEAR) return min == TEXF_LINEAR ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  return min == TEXF_LINEAR ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
}

}  // namespace

// Sends the state of the gathered run to GL just before it is drawn. It needs a render target and
// a batchProgram, which flushDraws checks beforehand.
void Device::applyDrawState() {
  Impl& im = *impl_;
  const Program* prog = im.batchProgram;
  glUseProgram(prog->id);
  // Vertices with FVF_XYZRHW are already in pixels of the target. The vertex program learns which
  // kind it gets here, and the target's size with the next uniform.
  glUniform1i(prog->pretransformed, (im.batchFvf & FVF_POSITION_MASK) == FVF_XYZRHW ? 1 : 0);
  glUniform2f(prog->target, static_cast<float>(renderTarget_->width_), static_cast<float>(renderTarget_->height_));
  if (prog->constants >= 0) glUniform4fv(prog->constants, kPixelShaderConstants, &im.constants[0][0]);
  if (prog->tfactor >= 0) {
    float f[4];
    colorOf(im.rs[RS_TEXTUREFACTOR], f);
    glUniform4fv(prog->tfactor, 1, f);
  }
  if (prog->missing >= 0) {
    GLint missing[3];
    for (int i = 0; i < 3; ++i) missing[i] = im.textures[i] ? 0 : 1;
    glUniform1iv(prog->missing, 3, missing);
  }

  // Textures and samplers of the stages the programs read.
  for (int i = 0; i < 3; ++i) {
    glActiveTexture(GL_TEXTURE0 + i);
    const Texture* t = im.textures[i];
    // A texture whose device is gone, or is a different one, has no name to use here and is drawn
    // as black.
    const bool own = t && t->device_ == this;
    GLuint name = im.blackTexture;
    if (own) name = t->page_ ? t->page_->gl : t->gl_;
    glBindTexture(GL_TEXTURE_2D_ARRAY, name);
    const GLuint smp = im.samplers[i];
    const uint32_t* ss = im.ss[i];
    glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER,
                        minFilterOf(ss[SAMP_MINFILTER], ss[SAMP_MIPFILTER], t && t->levels_ > 1));
    glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER, ss[SAMP_MAGFILTER] == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, glAddress(ss[SAMP_ADDRESSU]));
    glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, glAddress(ss[SAMP_ADDRESSV]));
    // A bound sampler object overrides the filter and wrap settings of the texture, so textures
    // that share a page can be drawn with different settings in different runs.
    glBindSampler(static_cast<GLuint>(i), smp);
  }
  glActiveTexture(GL_TEXTURE0);

  // Output merger.
  bindRenderTarget();
  glViewport(0, 0, static_cast<GLsizei>(renderTarget_->width_), static_cast<GLsizei>(renderTarget_->height_));
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  const bool alphaTarget = formatHasAlpha(renderTarget_->format_);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, alphaTarget ? GL_TRUE : GL_FALSE);
  if (im.rs[RS_ALPHABLENDENABLE]) {
    glEnable(GL_BLEND);
    glBlendEquation(glBlendEquationOf(im.rs[RS_BLENDOP]));
    // The same two factors serve colour and alpha.
    glBlendFunc(glBlendFactor(im.rs[RS_SRCBLEND]), glBlendFactor(im.rs[RS_DESTBLEND]));
    float bf[4];
    colorOf(im.rs[RS_BLENDFACTOR], bf);
    glBlendColor(bf[0], bf[1], bf[2], bf[3]);
  } else {
    glDisable(GL_BLEND);
  }
  // Direct3D's screen space runs y down; ours is stored top-down, so its winding reads mirrored.
  switch (im.rs[RS_CULLMODE]) {
    case CULL_CW: glEnable(GL_CULL_FACE); glFrontFace(GL_CCW); glCullFace(GL_FRONT); break;
    case CULL_CCW: glEnable(GL_CULL_FACE); glFrontFace(GL_CCW); glCullFace(GL_BACK); break;
    default: glDisable(GL_CULL_FACE); break;
  }
  glBindVertexArray(im.vao);
}

// Ends the gathered run: sends the state, draws everything in one call and starts a new run
// number. Whatever changes state, pixels or the target that a run depends on has to call this
// first; with nothing gathered it does no work.
void Device::flushDraws() {
  if (!impl_ || impl_->batch.empty()) return;
  Impl& im = *impl_;
  if (renderTarget_ && im.batchProgram) {
    noteDrawnInto(renderTarget_->texture_);
    applyDrawState();
    im.batch.issue(im.vbo, im.batchFvf);
    ++drawCounts_.glDraws;
  }
  // Also empties a run that could not be drawn because there was no target or program; such draws
  // are dropped.
  im.batch.clear();
  // The new number lets go of the textures of this run at once: the drawRun_ they carry no longer
  // matches, so a later lock or upload does not flush for them.
  ++drawRun_;
}

// Checks a draw, brings its textures up to date and adds it to the gathered run, starting a new
// one if need be. The vertices are copied, so the caller's memory is free afterwards.
Result Device::drawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                               uint32_t stride) {
  if (!vertices || primitiveCount == 0 || !renderTarget_) return kErrInvalidCall;
  Impl& im = *impl_;
  uint32_t count;
  GLenum mode;
  switch (type) {
    // Two triangles take 6 vertices as a list, but 4 as a strip or fan, since each further
    // triangle there adds one vertex.
    case PT_TRIANGLELIST: count = primitiveCount * 3; mode = GL_TRIANGLES; break;
    case PT_TRIANGLESTRIP: count = primitiveCount + 2; mode = GL_TRIANGLE_STRIP; break;
    case PT_TRIANGLEFAN: count = primitiveCount + 2; mode = GL_TRIANGLE_FAN; break;
    default: return kErrInvalidCall;
  }
  const uint32_t fvf = im.fvf;
  const uint32_t position = fvf & FVF_POSITION_MASK;
  if (position != FVF_XYZ && position != FVF_XYZRHW) return kErrInvalidCall;
  const uint32_t texCount = (fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT;
  if (texCount > 8) return kErrInvalidCall;
  // Has to match the offsets DrawBatch::issue steps through: 16 for the position, 4 for diffuse
  // and 8 for one texture pair make 28. The stride may be larger but not smaller.
  const uint32_t size = (position == FVF_XYZ ? 12 : 16) + ((fvf & FVF_DIFFUSE) ? 4 : 0) + texCount * 8;
  if (stride < size) return kErrInvalidCall;

  if (!im.batch.empty() && im.batch.mode() != mode) flushDraws();
  // Textures changed by locks go up now (ending the run first when it samples them).
  float layers[3] = {0, 0, 0};
  // This stands before the test for an empty run because syncTexture can end the run. Done later,
  // the draw would be added to a run without a program or mode.
  for (int i = 0; i < 3; ++i) {
    Texture* t = im.textures[i];
    if (!t || t->device_ != this) continue;
    if (!syncTexture(t)) return kErrOutOfVideoMemory;
    if (t->page_) layers[i] = static_cast<float>(t->layer_);
  }
  if (im.batch.empty()) {
    // A new run: the program of the selected pixel shader, or of the fixed-function stages.
    Program* prog = nullptr;
    if (im.shader) {
      // One program per shader resource, linked at its first draw and kept, so two PixelShader
      // objects of the same resource share it.
      auto it = im.shaderPrograms.find(im.shader->resource_);
      if (it == im.shaderPrograms.end()) {
        Program p = linkProgram(im.vertexShader, pixelShaderSource(im.shader->resource_));
        if (!p.id) return kErrInvalidCall;
        it = im.shaderPrograms.emplace(im.shader->resource_, p).first;
      }
      prog = &it->second;
    } else {
      prog = fixedFunctionProgram(im);
      if (!prog) return kErrUnsupportedColorOperation;
    }
    im.batchProgram = prog;
    im.batchFvf = fvf;
    im.batch.begin(mode, size);
  }
  if (im.transformChanged) {
    im.worldViewProjection = multiply(multiply(im.world, im.view), im.projection);
    im.transformChanged = false;
  }
  im.batch.add(vertices, count, stride, &im.worldViewProjection.m[0][0], layers);
  // Marks the textures as part of this run, so that a later lock or upload sends it out first. It
  // comes after the loop above, where a flush may still have changed the run number.
  for (Texture* t : {im.textures[0], im.textures[1], im.textures[2]})
    if (t && t->device_ == this) t->drawRun_ = drawRun_;
  // draws counts the caller's draws and glDraws the runs sent out; the difference shows how much
  // was merged.
  ++drawCounts_.draws;
  if (!merging_) flushDraws();
  return kOk;
}

}  // namespace gfx
