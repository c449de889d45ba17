// Where the device keeps the pixels of its textures: every texture that is no render target is one
// layer of a GL array texture (a page). Small textures of one size, format and level count share
// pages, so draws of different pictures can go out in one draw call; larger ones get a page each.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace gfx {

class Texture;

struct TexturePage {
  uint32_t gl = 0;  // GL_TEXTURE_2D_ARRAY
  uint32_t width = 0, height = 0, format = 0, levels = 1;
  uint32_t capacity = 0;             // layers allocated in GL
  std::vector<Texture*> holders;     // one per layer; null = free
  uint32_t used = 0;
  bool shared = false;               // small-texture page, grows on demand
};

class TexturePages {
 public:
  // Largest side of a texture that shares pages; the layer limit of the driver.
  static constexpr uint32_t kSharedSide = 256;
  static bool sharesSize(uint32_t width, uint32_t height) { return width <= kSharedSide && height <= kSharedSide; }
  explicit TexturePages(uint32_t maxLayers) : maxLayers_(maxLayers < 1 ? 1 : maxLayers) {}
  ~TexturePages();
  TexturePages(const TexturePages&) = delete;
  TexturePages& operator=(const TexturePages&) = delete;

  // Gives t (size, format and levels set) a layer: of a shared page when share is set and its size
  // allows, else of a page of its own. beforeMove runs before a page is replaced by a larger one
  // (pending draws that sample it must go out first). False when GL has no memory.
  bool place(Texture* t, bool share, const std::function<void()>& beforeMove);
  // Frees t's layer; a page left empty is deleted.
  void remove(Texture* t);
  // Uploads the levels of t that changed since the last upload; the caller holds t's staging lock.
  static void uploadLocked(Texture* t);
  // Deletes every page (the device goes; textures still held have lost their layers already).
  void deleteAll();
  size_t pageCount() const;

 private:
  using ClassKey = std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>;  // width, height, format, levels
  TexturePage* newPage(uint32_t width, uint32_t height, uint32_t format, uint32_t levels, uint32_t capacity,
                       bool shared);
  bool grow(TexturePage* page, const std::function<void()>& beforeMove);
  void deletePage(TexturePage* page);
  uint32_t maxLayersFor(const TexturePage& page) const;

  uint32_t maxLayers_;
  std::map<ClassKey, std::vector<TexturePage*>> shared_;
  std::vector<std::unique_ptr<TexturePage>> pages_;
};

}  // namespace gfx
