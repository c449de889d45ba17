// Drawing of the scene: every visible sprite in draw order into the current render target, group
// sprites into their render textures first, and the message text between the sprites behind and
// in front of the message window.
#pragma once
#include <map>

#include "platform/gfx/gfx_device.h"

struct Sprite;
struct SpriteSlot;

// The message window's one state word (setWindowVisible): 0 hidden; bit 0 shows the message-window
// sprites and their buttons, bit 1 draws the message text. While it is 0 the play-mode keys do
// nothing; the value 2 (text without the window's sprites) also turns arrow-key navigation off.
extern int g_nWindowVisible;
// Draws the message text and its ruby moved by (offsetX, offsetY); filled by the text code, null
// until then (no text is drawn).
extern void (*g_pfnDrawMessageText)(float offsetX, float offsetY);

// A draw tree (sort key -> sprite number) walked from the largest key down.
using DrawTreeIterator = std::map<int, int>::const_reverse_iterator;

// Draws the whole scene into the device's current render target, which the caller has set to
// *target, after clearing it to opaque black; newScene 1 draws what the next commit will show, 0
// the current state.
void drawScene(int newScene, gfx::Surface** target);
// Draws the sprites of [first, last) around (centreX, centreY) with the target's aspect.
void drawSpriteTree(int newScene, DrawTreeIterator first, DrawTreeIterator last, float centreX, float centreY,
                    float aspect);
// One sprite: the textures of textureSource with the properties of propertySource.
void drawSprite(Sprite** textureSource, Sprite** propertySource, SpriteSlot* slot, float* centreX, float* centreY,
                float* aspect, int newScene);
// A sprite cross-fading from its current buffer to the other one (pixel shaders only).
void drawShaderSprite(Sprite** current, Sprite** other, SpriteSlot* slot, float* centreX, float* centreY,
                      float* aspect, int newScene);

// Texture-stage and shader table index of a colour mode: the device's operation codes run to 26,
// the shader tables have 12 entries.
constexpr int kColorModeTableSize = 12;
