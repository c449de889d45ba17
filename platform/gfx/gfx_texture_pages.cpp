// Pages of GL array textures that hold the device's textures one layer each: placing a texture,
// growing a shared page, freeing layers and uploading what a lock changed.
#include "platform/gfx/gfx_texture_pages.h"

#include <algorithm>
#include <mutex>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_gl_format.h"

namespace gfx {

namespace {

// A shared page starts with room for a few layers and doubles while it stays below this size.
constexpr uint64_t kMaxPageBytes = 64ull << 20;
// newPage lowers this count where maxLayersFor allows fewer layers.
constexpr uint32_t kFirstLayers = 4;

// Halving rounds down and stops at 1: level 5 of a 256 x 16 texture is 8 x 1.
uint32_t levelSide(uint32_t side, uint32_t level) { return std::max<uint32_t>(side >> level, 1); }

// Counts one layer with all its mip levels, in 64 bits so that large sides do not overflow.
uint64_t layerBytes(const TexturePage& p) {
  uint64_t total = 0;
  for (uint32_t l = 0; l < p.levels; ++l)
    total += static_cast<uint64_t>(levelSide(p.width, l)) * levelSide(p.height, l) * formatBytes(p.format);
  return total;
}

// GL storage for `capacity` layers of the page's size, format and levels; 0 when GL has no memory.
GLuint allocateArray(const TexturePage& p, uint32_t capacity) {
  const GlFormat gf = glFormatOf(p.format);
  // Drains errors left by earlier calls, so that the check for lost memory below reports on this
  // allocation.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D_ARRAY, name);
  for (uint32_t l = 0; l < p.levels; ++l)
    glTexImage3D(GL_TEXTURE_2D_ARRAY, static_cast<GLint>(l), gf.internal, static_cast<GLsizei>(levelSide(p.width, l)),
                 static_cast<GLsizei>(levelSide(p.height, l)), static_cast<GLsizei>(capacity), 0, gf.format, gf.type,
                 nullptr);
  // Declares the allocated levels to be the whole chain; under mipmap filtering GL treats a
  // texture with levels missing below its maximum as incomplete.
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(p.levels - 1));
  if (formatReadsOpaque(p.format)) glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  if (glGetError() == GL_OUT_OF_MEMORY) {
    glDeleteTextures(1, &name);
    return 0;
  }
  return name;
}

// The scan for the lowest free layer has no bound, so the page must have used < capacity. place()
// sees to that by passing a page with room, one just grown or a new one.
uint32_t takeFreeLayer(TexturePage& p, Texture* t) {
  uint32_t layer = 0;
  while (p.holders[layer]) ++layer;
  p.holders[layer] = t;
  ++p.used;
  return layer;
}

}  // namespace

// Frees the records only. The GL names go in deleteAll, which has to run earlier, while the
// context is still current.
TexturePages::~TexturePages() = default;

// A 256 x 256 layer of four bytes per pixel and one level takes 262144 bytes, so 256 layers fit
// the 64 MiB limit, or fewer if the driver allows fewer. A layer larger than the limit still gets
// a page of one. The clamp needs maxLayers_ to be at least 1, which the constructor ensures.
uint32_t TexturePages::maxLayersFor(const TexturePage& page) const {
  const uint64_t bytes = std::max<uint64_t>(layerBytes(page), 1);
  return static_cast<uint32_t>(std::clamp<uint64_t>(kMaxPageBytes / bytes, 1, maxLayers_));
}

// The page enters pages_ only once GL has given it storage, so a failure leaves nothing to undo.
// The returned pointer stays valid as pages_ grows, because the vector holds owning pointers and
// not the pages themselves.
TexturePage* TexturePages::newPage(uint32_t width, uint32_t height, uint32_t format, uint32_t levels,
                                   uint32_t capacity, bool shared) {
  auto page = std::make_unique<TexturePage>();
  page->width = width;
  page->height = height;
  page->format = format;
  page->levels = levels;
  page->shared = shared;
  capacity = std::min(capacity, maxLayersFor(*page));
  page->gl = allocateArray(*page, capacity);
  if (!page->gl) return nullptr;
  page->capacity = capacity;
  page->holders.assign(capacity, nullptr);
  pages_.push_back(std::move(page));
  return pages_.back().get();
}

// Swaps the GL storage under the same TexturePage, so the page_ and layer_ of its textures stay
// right and only the GL name changes. Returns false with the old storage intact when the page is
// at its limit or GL has no memory.
bool TexturePages::grow(TexturePage* page, const std::function<void()>& beforeMove) {
  const uint32_t capacity = std::min(page->capacity * 2, maxLayersFor(*page));
  if (capacity <= page->capacity) return false;
  // Comes after the limit check, so a page that cannot grow causes no needless flush, and before
  // the old GL name is deleted.
  if (beforeMove) beforeMove();
  const GLuint name = allocateArray(*page, capacity);
  if (!name) return false;
  glDeleteTextures(1, &page->gl);
  page->gl = name;
  page->capacity = capacity;
  page->holders.resize(capacity, nullptr);
  // The staging copies hold every layer's pixels (a layer never locked is zero): each goes up
  // again at its next draw.
  for (Texture* t : page->holders) {
    if (!t) continue;
    // uploadLocked works on the same flags under this mutex. As it is not recursive, a caller of
    // place() must not hold the staging lock of a texture already on the page.
    std::lock_guard<std::mutex> hold(t->staging_mutex_);
    std::fill(t->dirtyLevels_.begin(), t->dirtyLevels_.end(), 1);
  }
  return true;
}

// Expects t to hold no layer, since page_ and layer_ are overwritten. A shared texture first tries
// a page with room, then growing the newest page of its class, then a new page.
bool TexturePages::place(Texture* t, bool share, const std::function<void()>& beforeMove) {
  const uint32_t w = t->width_, h = t->height_, f = t->format_, levels = t->levels_;
  if (!share || !sharesSize(w, h)) {
    TexturePage* page = newPage(w, h, f, levels, 1, false);
    if (!page) return false;
    t->page_ = page;
    t->layer_ = takeFreeLayer(*page, t);
    return true;
  }
  std::vector<TexturePage*>& list = shared_[ClassKey{w, h, f, levels}];
  TexturePage* page = nullptr;
  for (TexturePage* p : list)
    if (p->used < p->capacity) page = p;
  if (!page && !list.empty() && grow(list.back(), beforeMove)) page = list.back();
  if (!page) {
    page = newPage(w, h, f, levels, kFirstLayers, true);
    if (!page) return false;
    list.push_back(page);
  }
  t->page_ = page;
  t->layer_ = takeFreeLayer(*page, t);
  return true;
}

// A second call returns at the null test, and the holder check lets used drop only for a layer
// that t really occupies.
void TexturePages::remove(Texture* t) {
  TexturePage* page = t->page_;
  if (!page) return;
  t->page_ = nullptr;
  if (t->layer_ < page->holders.size() && page->holders[t->layer_] == t) {
    page->holders[t->layer_] = nullptr;
    --page->used;
  }
  if (page->used == 0) deletePage(page);
}

// The bare pointer has to leave shared_ before pages_ destroys the page, both because the key is
// read from the page and because the list would otherwise dangle.
void TexturePages::deletePage(TexturePage* page) {
  if (page->shared) {
    auto it = shared_.find(ClassKey{page->width, page->height, page->format, page->levels});
    if (it != shared_.end()) {
      auto& list = it->second;
      list.erase(std::remove(list.begin(), list.end(), page), list.end());
      if (list.empty()) shared_.erase(it);
    }
  }
  glDeleteTextures(1, &page->gl);
  pages_.erase(std::remove_if(pages_.begin(), pages_.end(), [page](const auto& p) { return p.get() == page; }),
               pages_.end());
}

void TexturePages::uploadLocked(Texture* t) {
  const TexturePage* page = t->page_;
  if (!page) return;
  const GlFormat gf = glFormatOf(t->format_);
  glBindTexture(GL_TEXTURE_2D_ARRAY, page->gl);
  // Staging rows are packed without padding: three 16-bit pixels take 6 bytes, which the default
  // alignment of 4 would step over as 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  std::vector<uint8_t> zeros;
  for (uint32_t l = 0; l < t->levels_; ++l) {
    if (!t->dirtyLevels_[l]) continue;
    t->dirtyLevels_[l] = 0;
    const uint32_t w = levelSide(t->width_, l), h = levelSide(t->height_, l);
    const uint8_t* pixels = t->staging_[l].data();
    if (t->staging_[l].empty()) {  // never locked: zero
      // Storage allocated without data has undefined contents, so the zeros must be sent
      // explicitly.
      zeros.assign(static_cast<size_t>(w) * h * formatBytes(t->format_), 0);
      pixels = zeros.data();
    }
    // In an array texture the z offset selects the layer; a depth of 1 leaves the other layers
    // alone.
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, static_cast<GLint>(l), 0, 0, static_cast<GLint>(t->layer_),
                    static_cast<GLsizei>(w), static_cast<GLsizei>(h), 1, gf.format, gf.type, pixels);
  }
}

// Both containers are emptied together, since shared_ points into the pages that pages_ owns.
void TexturePages::deleteAll() {
  for (auto& p : pages_) glDeleteTextures(1, &p->gl);
  pages_.clear();
  shared_.clear();
}

size_t TexturePages::pageCount() const { return pages_.size(); }

}  // namespace gfx
