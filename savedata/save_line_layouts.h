// The save-state lines of sprites, animation streams and sounds: a name for each value's place and
// the description that the writer and the reader of the line share (save_line_format.h).
#pragma once
#include "savedata/save_line_format.h"

struct ImageLoadSettings;

// "Image<n>": one saved sprite. Values from kImageClipX on are extensions.
enum ImageValue : size_t {
  kImageName,
  kImageMaskName,
  kImageFace,  // a text sprite's face; a picture's source kind as one character
  kImageFontSize,
  kImageFontStyle,
  kImageTextColor,  // three
  kImageDrawOrder = kImageTextColor + 3,
  kImageQuakeX,  // seven each: amplitude, count, easing, mode, elapsed ms, period, offset
  kImageQuakeY = kImageQuakeX + 7,
  kImageEffects = kImageQuakeY + 7,  // eight: negative, grayscale, flip, bright-contrast, colour shift, HSL, blur, mosaic
  kImageAttributes = kImageEffects + 8,
  kImageAlpha,
  kImageBlendMode,
  kImageColorMode,
  kImageColor,
  kImageWidth,
  kImageHeight,
  kImageX,
  kImageY,
  kImageScaleW,
  kImageScaleH,
  kImageRotX,
  kImageRotY,
  kImageRotZ,
  kImageAnchorX,
  kImageAnchorY,
  kImageCellWord,  // cell index << 8 | cell code
  kImageGroup,
  kImageMaskValue0,
  kImageMaskValue1,
  kImageMaskMode,
  kImageDeleteAtEnd,
  kImageClipX,  // the sp_cut rectangle
  kImageClipY,
  kImageClipW,
  kImageClipH,
  kImageMaskOffsetX,  // the sp_mask offsets
  kImageMaskOffsetY,
  kImageTextKind,   // kTextSpriteLine or kTextSpriteLog; 0 a picture
  kImageTextLines,  // a log text's lines
  kImageLogPage,    // the backlog page a getImgLog picture shows; -1 none
  // The effects the number gives its next picture, when they are not those of the picture shown
  // (the eight values above): 1, then the eight.
  kImageNextEffectsSet,
  kImageNextEffects,
  kImageValueCount = kImageNextEffects + 8
};
extern const SaveLineFormat kImageLine;
// The eight load-time effect words in their order on the line (negative, grayscale, flip,
// bright-contrast, colour shift, HSL, blur, mosaic), from settings and back.
constexpr size_t kSavedEffectCount = 8;
void effectValues(const ImageLoadSettings& settings, int32_t (&values)[kSavedEffectCount]);
void setEffectValues(ImageLoadSettings& settings, const int32_t (&values)[kSavedEffectCount]);

// Motion lines "Image<letters><n>_<k>"; M adds its second value, S the picture it switches to.
enum MotionValue : size_t {
  kMotionElapsed,
  kMotionMode,
  kMotionRepeat,
  kMotionStartValue,
  kMotionEndValue,
  kMotionDuration,
  kMotionEasing,
  kMotionExtra,
};
extern const SaveLineFormat kMotionLine;
extern const SaveLineFormat kMaskMotionLine;
extern const SaveLineFormat kSwitchMotionLine;
// The line of a MotionType.
const SaveLineFormat& motionLineFormat(int type);

// "ImageF<n>": one animation stream (older saves lack the frame rate).
enum AnimValue : size_t {
  kAnimRepeatCount,
  kAnimType,
  kAnimFrameCount,
  kAnimDuration,
  kAnimSoundLength,
  kAnimFrameRate,
};
extern const SaveLineFormat kAnimLine;

// "Sound<c>": a channel's sound, or the start it waits for. Values from kSoundDelay on are
// extensions.
enum SoundValue : size_t {
  kSoundFile,
  kSoundLoops,  // 0 endless
  kSoundVolume,
  kSoundPan,
  kSoundStart,     // sample frame to start from (a playing channel: where it stands)
  kSoundDelay,     // ms a delayed start still waits; 0 none
  kSoundFade,      // the fade-in of that start
  kSoundPausedAt,  // the sample frame a paused sound stands at; 0 not paused
  kSoundLoopSet,   // 1 when the script set the loop points below (sd_loopTime, sd_loopSample)
  kSoundLoopFirst,  // start, loop start and loop end, in sample frames
  kSoundLoopStart,
  kSoundLoopEnd,
  kSoundVolume2,  // the channel's second volume (sd_volume2), where its fade goes; 100 unless set
  kSoundValueCount
};
extern const SaveLineFormat kSoundLine;
