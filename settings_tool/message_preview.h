// The message preview of the Message page: "サンプルメッセージ" appearing character by character on a
// dark blue message window, with the speed, fade, opacity, face and style the page sets, starting
// again after the auto-mode wait; a click completes or restarts it as MessageClick says.
#pragma once
#include <cstdint>

#include "image/image.h"
#include "platform/ui/dialog_kit.h"
#include "sprite/text_object.h"

namespace setting {

constexpr int kPreviewChars = 9;

struct PreviewState {
  uint32_t start = 0;        // time the reveal began; 0 while none runs
  uint32_t restartBase = 0;  // time from which the wait before the next reveal counts
  int revealed = 0;          // characters that have begun to appear
  int shown = 0;             // characters whose appear time is recorded
  int fadeDone = 0;          // characters fully faded in
  uint32_t appearTime[kPreviewChars] = {};
};
extern PreviewState g_preview;
// The settings page the preview sits on.
constexpr int kMessagePage = 3;
extern ImageControl g_previewControl;
// The preview's text object: face "ＭＳ ゴシック", 24 pixels, no character slots, 32-bit drawers.
extern CString g_strPreviewText;

// The text object the preview draws with (face "ＭＳ ゴシック", 24 pixels); false when it cannot be made.
bool openPreviewText();
// The picture control at (10, 210), 250 x 40, on the main window, and the preview's text colours.
void createPreviewControl();
// The message-window image and the glyph images.
void preparePreviewImages();
// One step at time now: the reveal, the clicks, and a new picture when it changed (the characters'
// pictures are made when a reveal begins or the face or style changed).
void previewStep(uint32_t now);
// Milliseconds from now until a step changes what the preview holds or shows (0: at once); -1 when
// none will before the player acts. While characters fade in, one step per picture the display
// can show.
int previewRestMs(uint32_t now);
// The display's refresh rate (0: unknown, taken as 60 Hz).
void setPreviewFrameRate(int hz);
// How many times the characters' pictures were made in this run (tests).
uint64_t previewGlyphSets();
void paintPreview();
// Releases the images and the text object; the state starts again.
void closePreview();

// The text side of the preview (the text object drawing without a renderer).
void closePreviewText();
// White text with a light yellow gradient and a black edge, whatever the game's colours.
void setPreviewColors();
// FontFile at 24 pixels with the style; the face is opened again only when its name changed.
void selectPreviewFont(int style);
// Character i of "サンプルメッセージ" as its own Shift-JIS text; "" outside 0..8.
const char* previewSampleChar(int i);
// Clears the glyph image and draws character i of the sample into it at (0, 0).
void drawPreviewGlyph(Image* glyph, int i);

// Draws src onto dest at (x, y) with an overall opacity (256 and more: the source's alpha alone; 0:
// nothing), clipped to dest. Returns 1.
int drawImageOpacity(Image* dest, const Image* src, int x, int y, int opacity);

}  // namespace setting
