// The picture of a backlog page drawn again on the CPU from its logged sprites (getImgLog): each
// entry's image loaded and prepared as the sprite showed it, masked, scaled, turned, anchored and
// blended onto a canvas of the screen or of its group.
#pragma once
#include <map>

struct Image;
struct LogSprite;
struct Sprite;
struct ImageLoadSettings;

// Reads the first frame of an animation file (AVI or "MJPG" container) into *out; 1, or 0 after a
// report. A "THOR" file gives 1 with no image. Set by the engine's wiring.
extern int (*g_pfnLoadMovieFirstFrame)(const char* path, Image** out);

// The factor by which a log is drawn larger than the base screen: the high-resolution scale while
// the resolution scale is above 1, else 1.
float logImageScale();

// Prepares a loaded entry image: the shown cell, the colour mode's constant colour and the
// load-time effects. 1, or 0 when an operation failed.
int prepareLogImage(Image** image, const LogSprite& entry);
// Draws the prepared image onto the canvas as the entry shows it (mask, size and view, rotation,
// anchor, blend at alpha + 1). The view is that of the page the entry belongs to; hiResImage tells
// that the image is already at the high-resolution scale.
void drawLogSprite(Image* canvas, Image* image, const LogSprite& entry, int page, bool hiResImage);
// A canvas of width x height (times logImageScale) with every entry of the page drawn into group
// `group` drawn on it in order; groups[n] holds the picture of group sprite n. Null after a report.
Image* composeLogImage(int page, int group, int width, int height, const std::map<int, Image*>& groups);
// The whole screen of backlog page `page` (0..199): group pictures first, then the screen at the
// base size. Null when the page logged no sprite (or after a report).
Image* renderLogPageAt(int page);
// The same for the page n pages back.
Image* renderLogPage(int pagesBack);
// A page picture built into a sprite buffer as getImgLog shows it; the picture is freed. 1, or 0
// when the sprite could not be made.
int buildLogPicture(Sprite** buffer, Image** picture);
