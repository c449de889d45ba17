// The sprites and the screen view logged with each backlog page when it ends: up to 16 visible
// sprites per page with what is needed to draw the page's picture again.
#pragma once
#include <cstdint>

#include "commands/backlog_state.h"

constexpr int kLogSpritesPerPage = 16;

// LogSprite::kindBlend, low four bits: how the sprite's picture was made.
constexpr int kLogKindImage = 0, kLogKindSwitched = 1, kLogKindAnimation = 2, kLogKindGroup = 4, kLogKindLog = 8;

struct LogSprite {
  char imageName[64];  // "a" for a group sprite; empty ends the page's list
  char maskName[64];
  int16_t x, y;
  int16_t scaleW, scaleH;  // percent
  int16_t rotation;        // the script's z rotation in whole degrees, remainder of 360
  int16_t clipX, clipY, clipW, clipH;  // clipX -1 centres
  int16_t maskOffsetX, maskOffsetY;
  uint16_t widthWord;   // width * 4 + horizontal anchor (0 left, 1 centre, 2 right)
  uint16_t heightWord;  // height * 4 + vertical anchor
  uint16_t spare1, spare2;  // kept through save and load, never set here
  uint16_t cellWord;        // shown cell * 256 + cell code
  uint8_t alpha;
  uint8_t kindBlend;        // kind + blend mode * 16
  uint8_t effects;          // negative * 16 + grayscale * 8 + flip
  uint32_t maskWord;        // first mask value << 20 | second << 10 | mask mode
  uint32_t spriteGroup;     // sprite number << 16 | group it is drawn into
  uint32_t colorWord;       // colour mode << 24 | RGB
  int32_t brightContrast, colorShift, hsl, blur, mosaic;
};

// The screen view at a page end: offsets in pixels, size in percent.
struct LogView {
  int16_t x, y;
  uint16_t w, h;
};

extern LogSprite g_aLogSprite[kBacklogPages][kLogSpritesPerPage];
extern LogView g_aLogView[kBacklogPages];

// A page index from a count of pages back from the current one, taken modulo the ring for any n.
int backlogPageBack(int pagesBack);

// Fills page's sprite list from the sprites visible now (groups above 0, highest first, then the
// screen, each in draw order; running motions give their end values) and its view values. Sprites
// the page picture cannot draw from a file are left out: text sprites, pictures of pages, and
// sprites whose image or mask name is longer than an entry holds.
void logPageSprites(int page);
// Empties every page's sprites and views.
void clearLogSprites();
