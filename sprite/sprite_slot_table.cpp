// The sprite slot table, the two buffers of every slot and the save thumbnail, zeroed at start.
#include "sprite/sprite_slots.h"

SpriteSlot g_aSpriteSlot[kSpriteCount];
Sprite* g_apSprite[kSpriteCount * 2];
Image* g_pScreenShot;
