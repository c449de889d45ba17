// The image cache: three maps (image by key, stamp by key, key by stamp) behind one mutex, since the
// lookahead fills it while frames may load through it; cached images are shared with their readers.
#include "sprite/image_cache.h"

#include <cstring>
#include <map>
#include <mutex>

#include <boost/unordered_map.hpp>
#include <boost/unordered_set.hpp>

#include "core/crc.h"
#include "core/file_access.h"
#include "display/engine_hooks.h"
#include "display/screen_modes.h"
#include "image/image.h"
#include "image/image_files.h"
#include "platform/os/file_system.h"
#include "savedata/settings_store.h"
#include "sprite/startup_prefetch.h"

float g_fHighResScale = 1.0f;

namespace {

// Frees the record with its last holder, unless takeImage handed the record on.
struct ImageRelease {
  bool handedOn = false;
  void operator()(const Image* image) const {
    if (handedOn) return;
    Image* own = const_cast<Image*>(image);
    freeImage(&own);
  }
};

struct ImageCache {
  std::mutex lock;
  boost::unordered_map<uint64_t, SharedImage> images;  // g_mapCacheImage
  boost::unordered_map<uint64_t, uint32_t> uses;       // g_mapCacheUse
  std::map<uint32_t, uint64_t> lru;                    // g_treeCacheLru: oldest stamp first
  uint32_t counter = 0;                                // g_nCacheCounter
  uint64_t size = 0;                                   // g_nCacheSize

  ~ImageCache() { clear(); }

  void clear() {
    images.clear();
    uses.clear();
    lru.clear();
    size = 0;
  }
  // Gives key the next stamp, dropping its old one.
  void touch(uint64_t key) {
    auto u = uses.find(key);
    if (u != uses.end()) lru.erase(u->second);
    uint32_t stamp = counter++;
    // After 2^32 uses a stamp could meet a live one; renumber all in their order first.
    if (lru.count(stamp)) {
      renumber();
      stamp = counter++;
    }
    uses[key] = stamp;
    lru[stamp] = key;
  }
  void renumber() {
    std::map<uint32_t, uint64_t> old;
    old.swap(lru);
    counter = 0;
    for (auto& e : old) {
      uses[e.second] = counter;
      lru[counter++] = e.second;
    }
  }
  // Drops the cache's hold; a picture still shown keeps the image alive for its sprites.
  void erase(uint64_t key) {
    auto it = images.find(key);
    if (it == images.end()) return;
    size -= 4ull * static_cast<uint32_t>(it->second->count);
    images.erase(it);
    auto u = uses.find(key);
    if (u != uses.end()) {
      lru.erase(u->second);
      uses.erase(u);
    }
  }
  // Holds image under key, evicting the oldest while over the budget. An image larger than the
  // whole budget empties the cache and is kept on its own.
  void store(uint64_t key, SharedImage image, uint64_t budget) {
    erase(key);
    size += 4ull * static_cast<uint32_t>(image->count);
    while (size > budget && !lru.empty()) erase(lru.begin()->second);
    images[key] = std::move(image);
    touch(key);
  }
  // The cached image of key, made the most recently used; null when not cached.
  SharedImage find(uint64_t key) {
    auto it = images.find(key);
    if (it == images.end()) return nullptr;
    touch(key);
    return it->second;
  }
};

ImageCache& cache() {
  static ImageCache c;
  return c;
}

// The budget in bytes; a negative setting disables the cache like 0.
uint64_t budget() { return g_nCacheMaxSize > 0 ? static_cast<uint64_t>(g_nCacheMaxSize) : 0; }

Image* copyImageRecord(const Image* src) {
  Image* copy = createImage(src->width, src->height, src->bpp);
  if (!copy) return nullptr;
  std::memcpy(copy->pixels, src->pixels, static_cast<size_t>(static_cast<uint32_t>(src->count)) * 4);
  std::memcpy(copy->name, src->name, sizeof copy->name);
  copy->left = src->left;
  copy->top = src->top;
  copy->mode = src->mode;
  return copy;
}

bool hasGameFile(const std::string& name) {
  if (g_bArchive && g_mapArchive.count(crc64String(name.c_str()))) return true;
  return platform::pathKind(g_szBaseDir + name) == platform::PathKind::File;
}

}  // namespace

uint64_t getCacheSize() {
  std::lock_guard<std::mutex> g(cache().lock);
  return cache().size;
}

size_t getCacheCount() {
  std::lock_guard<std::mutex> g(cache().lock);
  return cache().images.size();
}

void clearImageCache() {
  std::lock_guard<std::mutex> g(cache().lock);
  cache().clear();
}

std::string getHiResName(const char* path, int* kind) {
  std::string p = path ? path : "";
  if (g_fResolutionScale > 1.0f) {
    std::string z = "z/" + p;
    if (hasGameFile(z)) {
      if (kind) *kind = 2;
      return z;
    }
  }
  if (kind) *kind = 1;
  return p;
}

namespace {

// What a load resolves: the name after the high-resolution rule, its key and whether the cache
// takes part.
struct CacheLookup {
  std::string name;
  uint64_t key = 0;
  bool cached = false;
};

CacheLookup lookUp(const char* path, int* kind, int useCache, int allowHiRes) {
  CacheLookup l;
  int taken = 1;
  l.name = allowHiRes ? getHiResName(path, &taken) : std::string(path ? path : "");
  if (kind) *kind = taken;
  l.key = crc64String(l.name.c_str());
  l.cached = useCache && budget() > 0;
  return l;
}

SharedImage findCached(const CacheLookup& l) {
  if (!l.cached) return nullptr;
  ImageCache& c = cache();
  std::lock_guard<std::mutex> g(c.lock);
  return c.find(l.key);
}

void storeCached(const CacheLookup& l, SharedImage image) {
  ImageCache& c = cache();
  std::lock_guard<std::mutex> g(c.lock);
  c.store(l.key, std::move(image), budget());
}

// The picture the start-up prefetch decoded for this load, else the file read and decoded now;
// null after a report.
Image* decodeFile(const CacheLookup& l) {
  if (l.cached)
    if (Image* early = takeStartupPicture(l.key)) return early;
  bool read = false;
  Image* image = readGameImage(l.name, &read);
  if (!image && read) reportError(l.name + " を読み込めませんでした", 1);
  return image;
}

}  // namespace

SharedImage shareImage(Image* image) {
  if (!image) return nullptr;
  return SharedImage(image, ImageRelease{});
}

Image* takeImage(SharedImage* image) {
  if (!image || !*image) return nullptr;
  // Nobody else holds the record, and nobody can come to: it is handed on without a copy.
  ImageRelease* release = std::get_deleter<ImageRelease>(*image);
  if (release && image->use_count() == 1) {
    Image* own = const_cast<Image*>(image->get());
    release->handedOn = true;
    image->reset();
    return own;
  }
  return copyImageRecord(image->get());
}

int pictureNamed(const char* path) {
  if (path && *path) return 1;
  // Read as it stands, the empty name would open the program folder itself.
  reportError("画像ファイル名が指定されていません", 1);
  return 0;
}

Image* loadImageCached(const char* path, int* kind, int useCache, int allowHiRes) {
  if (!pictureNamed(path)) return nullptr;
  const CacheLookup l = lookUp(path, kind, useCache, allowHiRes);
  if (SharedImage hit = findCached(l)) {
    Image* copy = copyImageRecord(hit.get());
    if (!copy) reportError(l.name + " をキャッシュから読み込めませんでした", 1);
    return copy;
  }
  Image* image = decodeFile(l);
  if (!image || !l.cached) return image;
  // The caller may change its image: the cache keeps a copy.
  if (Image* kept = copyImageRecord(image)) storeCached(l, shareImage(kept));
  return image;
}

SharedImage loadImageShared(const char* path, int* kind, int useCache, int allowHiRes) {
  if (!pictureNamed(path)) return nullptr;
  const CacheLookup l = lookUp(path, kind, useCache, allowHiRes);
  if (SharedImage hit = findCached(l)) return hit;
  SharedImage image = shareImage(decodeFile(l));
  if (image && l.cached) storeCached(l, image);
  return image;
}

Image* readGameImage(const std::string& name, bool* wasRead) {
  // A buffer of the call's own, never the shared one.
  uint8_t* data = nullptr;
  uint32_t size = 0, capacity = 0;
  const bool read = loadFile(name.c_str(), &data, &size, &capacity) != 0;
  if (wasRead) *wasRead = read;
  Image* image = read && size <= 0x7FFFFFFFu ? loadImage(data, static_cast<int>(size)) : nullptr;
  freeMemory(data);
  return image;
}

int needCacheImage(const char* path, std::string* name, uint64_t* key) {
  std::string n = getHiResName(path, nullptr);
  uint64_t k = crc64String(n.c_str());
  if (name) *name = n;
  if (key) *key = k;
  if (budget() == 0) return 1;
  ImageCache& c = cache();
  std::lock_guard<std::mutex> g(c.lock);
  if (!c.images.count(k)) return 1;
  c.touch(k);
  return 0;
}

int insertCacheImage(uint64_t key, Image* image) {
  if (!image || budget() == 0) return 0;
  ImageCache& c = cache();
  std::lock_guard<std::mutex> g(c.lock);
  c.store(key, shareImage(image), budget());
  return 1;
}

void trimCacheImage(const std::vector<std::string>& wanted) {
  boost::unordered_set<uint64_t> keep;
  for (const std::string& p : wanted) keep.insert(crc64String(getHiResName(p.c_str(), nullptr).c_str()));
  ImageCache& c = cache();
  std::lock_guard<std::mutex> g(c.lock);
  std::vector<uint64_t> drop;
  for (auto& e : c.lru)
    if (!keep.count(e.second)) drop.push_back(e.second);
  for (uint64_t k : drop) c.erase(k);
}
