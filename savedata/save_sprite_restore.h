// Rebuilding the saved sprites of a save-state text: the slot, its front buffer by kind (text,
// switched image, animation, group, image), its properties and its motion lists.
#pragma once
#include <cstdint>

class SaveText;

// Sprite n from its "Image" line and, when it could be built, its motion lines (their start times
// hold the saved elapsed times until startRestoredMotions). 1 when built; 0 leaves the slot empty.
int restoreSavedSprite(int n, const SaveText& save);
// The first entry of every restored motion list runs, started elapsed ms before now.
void startRestoredMotions(uint32_t now);
