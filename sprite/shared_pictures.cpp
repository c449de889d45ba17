// The pictures whose textures several sprites share, by their key, with their user counts.
#include "sprite/shared_pictures.h"

#include <algorithm>
#include <memory>

#include <boost/unordered_map.hpp>

#include "image/image.h"

namespace {

// Keeps one counted record per picture key, so sprites showing the same picture use one set of
// textures. makeSharedPicture files a record with no users or tiles, keepSharedPictureTiles adds
// its own reference to each texture, and the release that brings the count to zero drops the
// textures and erases the record. The map owns records through unique_ptr, so a SharedPicture
// pointer survives a rehash.
boost::unordered_map<std::string, std::unique_ptr<SharedPicture>>& pictures() {
  static boost::unordered_map<std::string, std::unique_ptr<SharedPicture>> map;
  return map;
}

}  // namespace

SharedPicture* findSharedPicture(const std::string& key) {
  auto it = pictures().find(key);
  return it == pictures().end() ? nullptr : it->second.get();
}

SharedPicture* makeSharedPicture(const std::string& key, SharedImage image, int cellCode, int scaleMode) {
  // An existing record wins: the caller gets it back unchanged and the arguments passed here are
  // ignored.
  if (!image || findSharedPicture(key)) return findSharedPicture(key);
  auto p = std::make_unique<SharedPicture>();
  p->key = key;
  p->image = std::move(image);
  p->cellCode = cellCode;
  p->scaleMode = scaleMode;
  SharedPicture* made = p.get();
  pictures()[key] = std::move(p);
  return made;
}

void keepSharedPictureTiles(SharedPicture* picture, gfx::Texture* const* tiles, int count) {
  if (!picture || picture->tileCount > 0) return;
  picture->tileCount = std::clamp(count, 1, kMaxSpriteTiles);
  for (int n = 0; n < picture->tileCount; ++n) {
    picture->tiles[n] = tiles[n];
    if (picture->tiles[n]) picture->tiles[n]->addRef();
  }
}

void addSharedPictureUser(SharedPicture* picture) {
  if (picture) ++picture->users;
}

void releaseSharedPicture(SharedPicture* picture) {
  if (!picture || --picture->users > 0) return;
  for (gfx::Texture*& t : picture->tiles) {
    if (t) t->release();
    t = nullptr;
  }
  // Copied first because the erase destroys the record that holds picture->key.
  const std::string key = picture->key;
  pictures().erase(key);  // destroys the record and its hold on the image
}

size_t sharedPictureCount() { return pictures().size(); }
