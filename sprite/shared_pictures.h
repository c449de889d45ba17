// One set of textures per picture: sprites that show the same unchanged picture (same file, cell
// grid and mip-mapping, no load-time effect or clip) share its textures and pixels, counted by
// their users and released with the last one. A sprite whose pixels change gets its own first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "image/image.h"
#include "sprite/image_cache.h"
#include "sprite/sprite_object.h"

struct SharedPicture {
  std::string key;
  uint32_t users = 0;
  // The picture's image, held with the image cache when it came from there unchanged: the users'
  // Sprite::pixels point at its pixels, which nobody writes.
  SharedImage image;
  int cellCode = 0, scaleMode = 0;
  int tileCount = 0;                          // 0 until the first user has made the textures
  gfx::Texture* tiles[kMaxSpriteTiles] = {};  // one reference each, the picture's own

  // Sprite::pixels is not const, though no user writes through it.
  uint32_t* pixels() const { return const_cast<uint32_t*>(image->pixels); }
};

// The picture shown under key, or null.
SharedPicture* findSharedPicture(const std::string& key);
// A new picture of image under key, without users or textures yet: the first sprite built from
// it (buildSpriteFromPicture) makes its textures. image must not be null.
SharedPicture* makeSharedPicture(const std::string& key, SharedImage image, int cellCode, int scaleMode);
// Gives the picture the textures its first user made (one reference each).
void keepSharedPictureTiles(SharedPicture* picture, gfx::Texture* const* tiles, int count);
// Counts one more user (buildSpriteFromPicture does).
void addSharedPictureUser(SharedPicture* picture);
// Ends a user's share (Sprite::pixels and the tiles are the user's to clear); the last user's end
// releases the textures and the picture's hold on the image.
void releaseSharedPicture(SharedPicture* picture);
size_t sharedPictureCount();
