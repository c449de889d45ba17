// Text sprites: one-line text and log text drawn into a sprite texture by the sprite-text object,
// text drawn onto the pixels of a loaded sprite, and the whole text of each text sprite for redraws.
#pragma once
#include <string>

struct Sprite;
struct SpriteSlot;

// A one-texture sprite holding a one-line text: w = L * f / 2 + 5 and h = f + 5, each made even,
// then 2 * bold added. 1, or 0 when the sprite could not be made.
int createStringSprite(Sprite** buffer, SpriteSlot* slot, const char* text, int length, int fontSize);
// The log's character and line gaps at the rendering resolution.
void logTextGaps(int* gapX, int* gapY);
// A sprite holding a text of `lines` lines laid out as the log lays out its pages, with the
// sprite-text style (logsp): w = (f + gapX) * log width + 5, h = (gapY + f) * lines + 5, each made
// even, then 2 * bold added. 1, or 0 when the sprite could not be made.
int createLogTextSprite(Sprite** buffer, const char* text, int lines);
// The sprite-text and its ruby take the font, size, style and colours the slot's text was made with
// (a rebuild draws it as it was, whatever ssp_set gave since).
void useSlotTextFont(const SpriteSlot& slot);
// Draws the slot's text again into its front buffer with the current sprite-text style (ssp_reset).
void redrawStringSprite(int spriteNumber);
// Draws a text at (x, y) over the kept pixels of the back buffer into its textures (ssp_draw).
void drawStringOnSprite(int spriteNumber, const char* text, int x, int y);

// The slot's whole text: its name holds only what fits, the rest is kept here.
void rememberSpriteText(const SpriteSlot* slot, const char* text);
std::string spriteText(const SpriteSlot* slot);
