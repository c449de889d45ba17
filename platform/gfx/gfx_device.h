// The Direct3D-shaped graphics device on OpenGL 3.3 core: adapter object, device, textures,
// surfaces and pixel shaders, with the calls and results the renderer code expects of them.
// All GL work happens on the thread that made the device; texture staging memory may be written
// by other threads between lockRect and unlockRect, the upload happens at the next draw. A level
// filled by one lock keeps no copy in memory once uploaded (unless its page is shared); locking it
// again reads it back from GL, which only the device's thread can do.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/gfx_types.h"

namespace gfx {

class Device;
class Texture;
class TexturePages;
struct TexturePage;

// Reference-counted like the COM objects the renderer code releases.
class Object {
 public:
  uint32_t addRef() { return ++refs_; }
  uint32_t release();
  virtual ~Object() = default;

 protected:
  uint32_t refs_ = 1;
};

struct LockedRect {
  int32_t pitch;
  void* bits;
};

// A surface: level 0 of a texture, the back buffer, or CPU memory for read-back.
class Surface {
 public:
  enum class Kind { TextureLevel, BackBuffer, Offscreen };
  uint32_t addRef();
  uint32_t release();
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t format() const { return format_; }
  Result lockRect(LockedRect* out, const Rect* rect, uint32_t flags);
  Result unlockRect();

 private:
  friend class Device;
  friend class Texture;
  Kind kind_ = Kind::Offscreen;
  Device* device_ = nullptr;
  Texture* texture_ = nullptr;  // owner for TextureLevel and BackBuffer
  uint32_t level_ = 0, width_ = 0, height_ = 0, format_ = 0;
  uint32_t ownRefs_ = 1;         // Offscreen only
  std::vector<uint8_t> memory_;  // Offscreen only
  bool locked_ = false;
};

class Texture : public Object {
 public:
  ~Texture() override;
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t levelCount() const { return levels_; }
  uint32_t format() const { return format_; }
  uint32_t usage() const { return usage_; }
  uint32_t pool() const { return pool_; }
  bool isTarget() const { return (usage_ & USAGE_RENDERTARGET) != 0; }
  Result getSurfaceLevel(uint32_t level, Surface** out);
  Result lockRect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags);
  Result unlockRect(uint32_t level);
  // Bytes of the copies in memory that locks hand out (tests and benchmarks).
  size_t stagedBytes();

 private:
  friend class Device;
  friend class Surface;
  friend class TexturePages;
  Device* device_ = nullptr;
  uint32_t width_ = 0, height_ = 0, levels_ = 1, format_ = 0, usage_ = 0, pool_ = 0;
  // Render targets own a one-layer array texture and its framebuffer; every other texture is a
  // layer of a page.
  uint32_t gl_ = 0, fbo_ = 0;
  TexturePage* page_ = nullptr;
  uint32_t layer_ = 0;
  uint64_t drawRun_ = 0;  // the last run of draws that sampled this texture
  // A multisampled back buffer draws into a renderbuffer of its own; the texture holds the samples
  // resolved, brought up to date whenever the back buffer is read.
  uint32_t msFbo_ = 0, msRenderbuffer_ = 0;
  bool msDirty_ = false;
  bool backBuffer_ = false;
  std::vector<std::vector<uint8_t>> staging_;  // per level, D3D memory layout, tight pitch; empty until locked
  std::vector<uint8_t> lockedLevels_, dirtyLevels_;
  std::vector<uint8_t> lockCounts_;  // per level, up to 2: a level locked once is filled once
  std::vector<uint8_t> inGlOnly_;    // per level: its copy went after the upload
  // Lets go of the copies of levels filled once and uploaded; the caller holds staging_mutex_.
  void dropUploadedCopies();
  // Reads the level's pixels back from its page into its copy (device thread, GL current).
  void readBackLevel(uint32_t level);
  std::vector<std::unique_ptr<Surface>> surfaces_;
  std::mutex staging_mutex_;  // held from lockRect to unlockRect, and while uploading
};

class PixelShader : public Object {
 public:
  ~PixelShader() override;
  int resource() const { return resource_; }

 private:
  friend class Device;
  Device* device_ = nullptr;
  int resource_ = 0;
};

// Conditions a test can impose on the adapter, applied when the adapter object is made.
struct AdapterHooks {
  uint32_t displayFormat = FMT_X8R8G8B8;
  bool refuseX8R8G8B8 = false;
  bool refuseR5G6B5 = false;
  uint32_t capsRemove = 0;        // bits removed from Caps.caps
  uint32_t textureCapsAdd = 0;    // e.g. PTEXTURECAPS_POW2
  uint32_t textureCapsRemove = 0;
  uint32_t pixelShaderMajor = 3;  // 0 = no pixel shaders
  uint32_t maxMultiSample = 4;    // 0 = none accepted
  int failCreateDeviceAttempts = 0;  // the first N createDevice calls fail
  int failResetAttempts = 0;         // the next N Reset calls of any device fail, losing it
  bool sharedTexturePages = true;    // false: every texture gets a page of its own
};
AdapterHooks& adapterHooks();

// The clock the raster status and the frame pacing read; tests replace it.
struct Clock {
  std::function<uint32_t()> now;
  std::function<void(uint32_t)> sleep;
};
Clock& deviceClock();
uint32_t clockNow();
void clockSleep(uint32_t ms);
void resetClock();

// The Direct3D object: adapter queries and device creation.
class Direct : public Object {
 public:
  Result getAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier* out);
  Result getAdapterDisplayMode(uint32_t adapter, DisplayMode* out);
  Result getDeviceCaps(uint32_t adapter, uint32_t type, Caps* out);
  Result checkDeviceType(uint32_t adapter, uint32_t type, uint32_t adapterFormat,
                         uint32_t backBufferFormat, int windowed);
  Result checkDeviceMultiSampleType(uint32_t adapter, uint32_t type, uint32_t format,
                                    int windowed, uint32_t multiSample, uint32_t* qualityLevels);
  // focusWindow is the SDL window (with or without a current GL context of its own).
  Result createDevice(uint32_t adapter, uint32_t type, void* focusWindow, uint32_t flags,
                      PresentParameters* params, Device** out);
};
// Direct3DCreate9's counterpart; null when the SDK version is not the one the code was built for.
Direct* createDirect(uint32_t sdkVersion);

class Device : public Object {
 public:
  ~Device() override;

  Result testCooperativeLevel();
  Result reset(PresentParameters* params);
  // Gives the back buffer another size without a reset, as a window's own presentation surface
  // follows its client area: every other object, state and reference stays; the back buffer's
  // pixels become opaque black and the present parameters take the size.
  Result setBackBufferSize(uint32_t width, uint32_t height);
  Result present(const Rect* src, const Rect* dest, void* windowOverride, const void* dirty);
  // Shows the last presented picture again, as it was presented (a window's repaint while the
  // program cannot draw a frame, such as under a message box); the GL context current before is
  // current again afterwards. kErrInvalidCall when nothing was presented yet or the back buffer has
  // been drawn into since (a frame is under way): the window is left as it is.
  Result presentAgain();
  Result getBackBuffer(uint32_t swapChain, uint32_t index, uint32_t type, Surface** out);
  Result getRasterStatus(uint32_t swapChain, RasterStatus* out);
  Result getDeviceCaps(Caps* out);

  Result createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                       uint32_t format, uint32_t pool, Texture** out, void* shared);
  Result createOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format,
                                     uint32_t pool, Surface** out, void* shared);
  Result createPixelShader(int resource, PixelShader** out);

  Result setRenderTarget(uint32_t index, Surface* surface);
  Result getRenderTarget(uint32_t index, Surface** out);
  Result clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t color, float z,
               uint32_t stencil);
  Result stretchRect(Surface* src, const Rect* srcRect, Surface* dest, const Rect* destRect,
                     uint32_t filter);
  Result getRenderTargetData(Surface* renderTarget, Surface* dest);
  // The window contents as last presented, into an A8R8G8B8 offscreen surface of the client size.
  Result getFrontBufferData(uint32_t swapChain, Surface* dest);

  Result beginScene();
  Result endScene();
  Result setRenderState(uint32_t state, uint32_t value);
  uint32_t renderState(uint32_t state) const;
  Result setTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
  Result setSamplerState(uint32_t sampler, uint32_t type, uint32_t value);
  Result setTexture(uint32_t stage, Texture* texture);
  Result setTransform(uint32_t type, const Matrix* matrix);
  Result setFVF(uint32_t fvf);
  Result setPixelShader(PixelShader* shader);
  Result setPixelShaderConstantF(uint32_t start, const float* data, uint32_t count);
  Result drawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                         uint32_t stride);

  // Draws are gathered into runs that go to GL as one draw call each; any change of state, target,
  // a lock of a texture the run samples, a copy or a read-back sends the run first. Tests can turn
  // the merging off (every draw goes at once) and count what went out.
  struct DrawCounts {
    uint64_t draws = 0;    // drawPrimitiveUP calls accepted
    uint64_t glDraws = 0;  // GL draw calls made for them
  };
  void setDrawMerging(bool on);
  const DrawCounts& drawCounts() const { return drawCounts_; }
  size_t texturePageCount() const;

  // The picture that fills the window around the presented rectangle, tiled from the client
  // area's top-left corner (0xAARRGGBB rows top-down, copied); null or an empty size: black. It
  // is no device object and outlives resets.
  void setPresentBackground(const uint32_t* argb, int width, int height);

  // Test controls: a provoked loss, a device that cannot be reset yet, a Reset that fails.
  void provokeLost() { lost_ = true; }
  void setResetPossible(bool possible) { resetPossible_ = possible; }
  void failNextReset(Result r) { failNextReset_ = r; }
  bool isLost() const { return lost_; }
  uint32_t refreshRate() const { return refreshRate_; }
  void setRefreshRate(uint32_t hz) { refreshRate_ = hz ? hz : 60; }
  // Replaces the clock-derived raster (tests); an empty function restores it.
  void setRasterSource(std::function<Result(RasterStatus*)> source) { rasterSource_ = std::move(source); }
  int liveDefaultPoolObjects() const { return defaultPoolObjects_; }
  const PresentParameters& presentParameters() const { return params_; }
  uint32_t createFlags() const { return createFlags_; }

  struct Impl;

 private:
  friend class Direct;
  friend class Texture;
  friend class Surface;
  friend class PixelShader;
  Device() = default;
  Result createBackBuffer();
  bool createTargetStorage(Texture* t);
  void createMultisampleBuffer(Texture* t);
  void destroyBackBuffer();
  // The framebuffer to draw into (marks a multisampled one as changed) and the one to read from
  // (resolving a multisampled one first).
  uint32_t drawFramebuffer(Texture* t);
  uint32_t readFramebuffer(Texture* t);
  void bindRenderTarget();
  // Sends the gathered run of draws to GL (nothing when none waits).
  void flushDraws();
  bool onDeviceThread() const { return std::this_thread::get_id() == glThread_; }
  // GL state of the gathered run, set just before its draw call.
  void applyDrawState();
  // Fills width x height pixels of the bound draw framebuffer from (left, top) (top counted from the
  // framebuffer's bottom when flipped) with the tiled background.
  void drawPresentBackground(int left, int width, int height, int top, bool flipped);
  // Draws what Present shows into the framebuffer target of the window surface's size (w x
  // surfaceH, the client area at `area` in it, below the menu strip's rows): black around the
  // picture, the background, and the back buffer's rectangle s into the client rectangle d. Rows run
  // bottom-up when flipped (the window), else top-down.
  void drawPresentation(uint32_t target, int w, int surfaceH, const Rect& area, const Rect& s, const Rect& d,
                        bool flipped);
  // Puts the back buffer's rectangle s into the window's client rectangle d, with the overlay, and
  // swaps; the back buffer then holds the picture the window shows.
  void showOnWindow(const Rect& s, const Rect& d, int w, int surfaceH, const Rect& area);
  // The GL objects of the device and of what it made, with its context current.
  void deleteGlObjects();
  // Something draws into t: when t is the back buffer, it no longer holds the presented picture.
  void noteDrawnInto(const Texture* t) {
    if (t && t == backBuffer_) backBufferShown_ = false;
  }
  // Brings what the GL side of t needs up to date (storage made, locked changes uploaded); false
  // when GL has no memory for it.
  bool syncTexture(Texture* t);

  std::unique_ptr<Impl> impl_;
  PresentParameters params_{};
  uint32_t createFlags_ = 0;
  void* window_ = nullptr;
  void* context_ = nullptr;
  bool ownContext_ = false;
  Texture* backBuffer_ = nullptr;
  Surface* renderTarget_ = nullptr;
  bool inScene_ = false, lost_ = false, resetPossible_ = true;
  Result failNextReset_ = kOk;
  uint32_t refreshRate_ = 60;
  std::function<Result(RasterStatus*)> rasterSource_;
  int defaultPoolObjects_ = 0;
  std::vector<Texture*> textures_;
  std::vector<PixelShader*> shaders_;
  Rect lastPresentSrc_{}, lastPresentDest_{};
  bool backBufferShown_ = false;  // the back buffer holds what the last present showed
  std::vector<uint32_t> background_;
  int backgroundW_ = 0, backgroundH_ = 0;
  uint32_t tiledTexture_ = 0, tiledFbo_ = 0;  // the background tiled over a window-size texture
  int tiledW_ = 0, tiledH_ = 0;
  std::unique_ptr<TexturePages> pages_;
  std::thread::id glThread_;
  uint64_t drawRun_ = 1;  // numbers the runs of draws; textures remember the last that sampled them
  bool merging_ = true;
  DrawCounts drawCounts_;
};

// GLSL source of pixel shader resource 102 to 113 (empty for other numbers).
std::string pixelShaderSource(int resource);

}  // namespace gfx
