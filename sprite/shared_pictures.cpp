// The pictures whose textures several sprites share, by their key, with their user counts.
#include "sprite/shared_pictures.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <boost/unordered_map.hpp>

namespace {

boost::unordered_map<std::string, std::unique_ptr<SharedPicture>>& pictures() {
  static boost::unordered_map<std::string, std::unique_ptr<SharedPicture>> map;
  return map;
}

}  // namespace

SharedPicture* findSharedPicture(const std::string& key) {
  auto it = pictures().find(key);
  return it == pictures().end() ? nullptr : it->second.get();
}

void shareSpritePicture(Sprite* sprite, const std::string& key, int left, int top) {
  if (!sprite || sprite->picture || !sprite->pixels || !sprite->tileTexture[0] || findSharedPicture(key)) return;
  auto p = std::make_unique<SharedPicture>();
  p->key = key;
  p->users = 1;
  p->pixels = sprite->pixels;
  p->width = sprite->imageWidth;
  p->height = sprite->imageHeight;
  p->left = left;
  p->top = top;
  p->cellCode = sprite->cellCode;
  p->scaleMode = sprite->scaleMode;
  p->tileCount = sprite->tileCount < 2 ? 1 : std::min(sprite->tileCount, kMaxSpriteTiles);
  for (int n = 0; n < p->tileCount; ++n) {
    p->tiles[n] = sprite->tileTexture[n];
    if (p->tiles[n]) p->tiles[n]->addRef();
  }
  sprite->picture = p.get();
  pictures()[key] = std::move(p);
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
  std::free(picture->pixels);
  picture->pixels = nullptr;
  const std::string key = picture->key;
  pictures().erase(key);  // destroys the record
}

size_t sharedPictureCount() { return pictures().size(); }
