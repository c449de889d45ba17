// One set of textures per picture: sprites that show the same unchanged picture (same file, cell
// grid and mip-mapping, no load-time effect or clip) share its textures and pixels, counted by
// their users and released with the last one. A sprite whose pixels change gets its own first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "sprite/sprite_object.h"

struct SharedPicture {
  std::string key;
  uint32_t users = 0;
  uint32_t* pixels = nullptr;  // owned (malloc family); the users' Sprite::pixels point here
  int width = 0, height = 0, left = 0, top = 0;
  int cellCode = 0, scaleMode = 0;
  int tileCount = 0;
  gfx::Texture* tiles[kMaxSpriteTiles] = {};  // one reference each, the picture's own
};

// The picture shown under key, or null.
SharedPicture* findSharedPicture(const std::string& key);
// Makes the freshly built, unshared sprite the first user of a new picture under key, with the
// image's left/top; it keeps its textures and pixels, which the picture owns from now on.
void shareSpritePicture(Sprite* sprite, const std::string& key, int left, int top);
// Counts one more user (buildSpriteFromPicture does).
void addSharedPictureUser(SharedPicture* picture);
// Ends a user's share (Sprite::pixels and the tiles are the user's to clear); the last user's end
// releases the textures and the pixels.
void releaseSharedPicture(SharedPicture* picture);
size_t sharedPictureCount();
