// Script buttons: the 256 button records, the map from sprite number to button that the event
// reader walks, the hit rectangle taken from a sprite, what the hit test reads of a sprite, and the
// bodies of the button commands.
#pragma once
#include <cstdint>
#include <map>

#include "script_runtime/script_binding.h"

constexpr int kButtonCount = 256;

struct ButtonRecord {
  int32_t number = 0;
  int32_t alphaThreshold = 0;  // 0: the rectangle alone decides
  int32_t value = 0;           // bits 8..11 of setBtn's flags, kept for the script
  int32_t keepKeys = 0;        // arrow keys the button handles itself: 1 up, 2 down, 4 left, 8 right
  int32_t sprite = -1;         // -1: a free record or a rectangle-only button
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // game-screen pixels; right and bottom exclusive
  int32_t centerX = 0, centerY = 0;
  char toolTip[256] = {};
  bool lostToDamage = false;  // its last setBtn named a sprite whose picture a damaged archive lost
};

extern ButtonRecord g_aButton[kButtonCount];
// Sprite number -> button number, walked in ascending sprite number; every rectangle-only button
// shares the key -1, so only the last one set is reached.
extern std::map<int, int> g_mapButton;

// The record of a button number; null outside 0..255.
ButtonRecord* buttonRecord(int number);

// Recomputes the rectangle of the sprite's own button (if it has one) from the sprite's back
// buffer and queued motions: what the position commands call after moving the sprite.
void updateBtnRect(int spriteNumber);
// Forgets the button bound to the sprite (the sprite is being deleted): the record is freed and
// the map entry removed.
void forgetSpriteButtons(int spriteNumber);
// Empties the button map (a new screen: clearBtn, a save state read back); no button's help text
// stays on the screen.
void forgetButtonMap();

// What the hit test reads of a sprite's front buffer.
struct SpriteHitView {
  int flags = 0;                      // bit 0: part of the message window
  const uint32_t* pixels = nullptr;   // null: the rectangle alone decides
  int imageWidth = 0, imageHeight = 0;  // the pixel block (every cell)
  int cellLeft = 0, cellTop = 0;        // the shown cell within the block
  int cellWidth = 0, cellHeight = 0;
  float pixelScale = 1.0f;            // pixels of the block per game-screen pixel
};
// Fills the view of a sprite; false when the sprite number is outside the table or its front
// buffer does not exist.
bool getSpriteHitView(int spriteNumber, SpriteHitView& out);
// The alpha test of a button over its sprite at the cursor (game-screen pixels): true when the
// pixel under the cursor is at least as opaque as the threshold. A point outside the shown cell is
// no hit; without pixels the rectangle alone decides.
bool buttonAlphaHit(const ButtonRecord& button, const SpriteHitView& view, int x, int y);

void bodySetBtn(ScriptContext c);
void bodySetBtnRect(ScriptContext c);
void bodyGetBtn(ScriptContext c);
void bodySetBtnTool(ScriptContext c);
void bodyEraseBtn(ScriptContext c);
void bodyClearBtn(ScriptContext c);
void bodyGetBtnNow(ScriptContext c);
void bodySetBtnNow(ScriptContext c);
