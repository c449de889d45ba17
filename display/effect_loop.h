// The five screen effects' start and end tables and the timed effect loop that drives the frame
// callback while pumping window messages.
#pragma once
#include <cstdint>

using EffectStartFn = int (*)(const char* name);
using EffectEndFn = int (*)();

constexpr int kEffectSlots = 5;

// Start functions by slot: nonzero when the loop shall run (a transition name for slot 2, a rule
// image for slot 3).
extern EffectStartFn g_pfnEffectStart[kEffectSlots];
// End functions by slot, run once after the loop; each commits the pending sprite changes.
extern EffectEndFn g_pfnEffectEnd[kEffectSlots];

// Draws frames of the effect until the duration has passed, the window asks to close, the quit
// message comes (the script's end flag is set) or, with EffectCancel on, Enter, Ctrl, a click or a
// wheel turn towards the user ends it early. Without a frame callback (no device yet) it returns at
// once, as when the time is up.
void runEffectLoop(int effect, unsigned duration, int param);

// The three tables as the program starts with them (slot 3 draws the fixed-function rule wipe until
// the device start chooses the shader form).
void resetEffectTables();

// Slot 3's draw function for the device just started: the shader form when the pixel shaders exist.
void selectStageEffect();
