// The nine blend presets: render-state bundles (texture stage 1, blend operation and factors,
// texture factor) that decide how a sprite is combined with what is already drawn.
#pragma once

// Blend modes 0 to 8 of a sprite, in preset order.
constexpr int kBlendPresetCount = 9;

void setBlendCopy();
void setBlendAlpha();
void setBlendAdd();
void setBlendSub();
void setBlendMultiply();
void setBlendScreen();
void setBlendLighten();
void setBlendDarken();
void setBlendExclusion();

// Indexed by a sprite's blend mode.
extern void (*const g_pfnBlendPreset[kBlendPresetCount])();

// A blend mode held to 0..8, so that a stray value from a command or a save file never indexes
// past the table.
int clampBlendMode(int mode);
