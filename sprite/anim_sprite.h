// Animation and movie sprites: the engine work of sp_ani (the stream, the sprite's texture, the
// movie and the embedded sound on channel 0, the decoder thread) and the opening of a movie file
// for the plug-in, which the save-state restore calls as well.
#pragma once

struct AnimStream;
struct Sprite;
struct SpriteSlot;

// Sound channel of the movie group, where a container's embedded sound plays.
constexpr int kMovieSoundChannel = 0;

// Makes sprite n show the animation or movie of path. 1 when the stream started (or, in jump mode,
// the blank stand-in was made); 0 after a report.
int playSpriteAnimation(int n, const char* path, int kind, int repeatCount, int streamType, int frameRate, int delayMs);
// Opens the slot's movie file for the plug-in: the file past its header and sound, the plug-in's
// stream and the target image (the sprite's size rounded up to multiples of 32). 1, or 0 after a
// report with the context left empty.
int openMovieSprite(AnimStream* stream, Sprite* sprite, SpriteSlot* slot);
