// The descriptions of the save-state lines of sprites, animation streams and sounds, in the order
// and forms makeSave writes their values.
#include "savedata/save_line_layouts.h"

#include <algorithm>
#include <iterator>

#include "sprite/image_loading.h"
#include "sprite/sprite_motion.h"

namespace {

// Constant tables fix the place, number form and fallback of each value, and the SaveLineFormat
// objects below pair each table with its base count and the one text that may contain commas.
// Writer and reader index the tables with the enums of the header, so a row's position is its
// meaning and the static_asserts stop a misplaced row at compile time. Two small converters move
// the load-time effects between ImageLoadSettings and the array order used on the image line.
// Changing the form or order of a base row changes how existing saves are read; new values belong
// at the end as extensions.
constexpr SaveField kImageFields[] = {
    {kImageName, SaveForm::Text, false, 0},
    {kImageMaskName, SaveForm::Text, false, 0},
    {kImageFace, SaveForm::Text, false, 0},
    {kImageFontSize, SaveForm::Dec, false, 0},
    {kImageFontStyle, SaveForm::Dec, false, 0},
    {kImageTextColor, SaveForm::Hex, false, 0},
    {kImageTextColor + 1, SaveForm::Hex, false, 0},
    {kImageTextColor + 2, SaveForm::Hex, false, 0},
    {kImageDrawOrder, SaveForm::Dec, false, 0},
    {kImageQuakeX, SaveForm::Dec, true, 0},
    {kImageQuakeX + 1, SaveForm::Dec, false, 0},
    {kImageQuakeX + 2, SaveForm::Dec, false, 0},
    {kImageQuakeX + 3, SaveForm::Dec, false, 0},
    {kImageQuakeX + 4, SaveForm::Unsigned, false, 0},
    {kImageQuakeX + 5, SaveForm::Unsigned, false, 0},
    {kImageQuakeX + 6, SaveForm::Real, false, 0},
    {kImageQuakeY, SaveForm::Dec, true, 0},
    {kImageQuakeY + 1, SaveForm::Dec, false, 0},
    {kImageQuakeY + 2, SaveForm::Dec, false, 0},
    {kImageQuakeY + 3, SaveForm::Dec, false, 0},
    {kImageQuakeY + 4, SaveForm::Unsigned, false, 0},
    {kImageQuakeY + 5, SaveForm::Unsigned, false, 0},
    {kImageQuakeY + 6, SaveForm::Real, false, 0},
    {kImageEffects, SaveForm::Dec, true, 0},
    {kImageEffects + 1, SaveForm::Dec, false, 0},
    {kImageEffects + 2, SaveForm::Dec, false, 0},
    {kImageEffects + 3, SaveForm::Dec, false, 0},
    {kImageEffects + 4, SaveForm::Dec, false, 0},
    {kImageEffects + 5, SaveForm::Dec, false, 0},
    {kImageEffects + 6, SaveForm::Dec, false, 0},
    {kImageEffects + 7, SaveForm::Dec, false, 0},
    {kImageAttributes, SaveForm::Dec, true, 0},
    {kImageAlpha, SaveForm::Unsigned, false, 0},
    {kImageBlendMode, SaveForm::Dec, false, 0},
    {kImageColorMode, SaveForm::Dec, false, 0},
    {kImageColor, SaveForm::Hex, false, 0},
    {kImageWidth, SaveForm::Dec, false, 0},
    {kImageHeight, SaveForm::Dec, false, 0},
    {kImageX, SaveForm::Real, false, 0},
    {kImageY, SaveForm::Real, false, 0},
    {kImageScaleW, SaveForm::Real, false, 0},
    {kImageScaleH, SaveForm::Real, false, 0},
    {kImageRotX, SaveForm::Real, false, 0},
    {kImageRotY, SaveForm::Real, false, 0},
    {kImageRotZ, SaveForm::Real, false, 0},
    {kImageAnchorX, SaveForm::Dec, false, 0},
    {kImageAnchorY, SaveForm::Dec, false, 0},
    {kImageCellWord, SaveForm::Dec, false, 0},
    {kImageGroup, SaveForm::Dec, false, 0},
    {kImageMaskValue0, SaveForm::Dec, false, 0},
    {kImageMaskValue1, SaveForm::Dec, false, 0},
    {kImageMaskMode, SaveForm::Dec, false, 0},
    {kImageDeleteAtEnd, SaveForm::Dec, true, 0},
    {kImageClipX, SaveForm::Dec, false, 0},
    {kImageClipY, SaveForm::Dec, false, 0},
    {kImageClipW, SaveForm::Dec, false, 0},
    {kImageClipH, SaveForm::Dec, false, 0},
    {kImageMaskOffsetX, SaveForm::Dec, false, 0},
    {kImageMaskOffsetY, SaveForm::Dec, false, 0},
    {kImageTextKind, SaveForm::Dec, false, 0},
    {kImageTextLines, SaveForm::Dec, false, 0},
    {kImageLogPage, SaveForm::Dec, false, -1},
    {kImageNextEffectsSet, SaveForm::Dec, false, 0},
    {kImageNextEffects, SaveForm::Dec, false, 0},
    {kImageNextEffects + 1, SaveForm::Dec, false, 0},
    {kImageNextEffects + 2, SaveForm::Dec, false, 0},
    {kImageNextEffects + 3, SaveForm::Dec, false, 0},
    {kImageNextEffects + 4, SaveForm::Dec, false, 0},
    {kImageNextEffects + 5, SaveForm::Dec, false, 0},
    {kImageNextEffects + 6, SaveForm::Dec, false, 0},
    {kImageNextEffects + 7, SaveForm::Dec, false, 0},
};
// The order check looks only at rows that are present, so the size check is what catches a row
// missing at the end.
static_assert(fieldsInOrder(kImageFields) && std::size(kImageFields) == kImageValueCount);

// Serves two formats: kMotionLine stops before the last row, kMaskMotionLine includes it.
constexpr SaveField kMotionFields[] = {
    {kMotionElapsed, SaveForm::Unsigned, false, 0},   {kMotionMode, SaveForm::Dec, false, 0},
    {kMotionRepeat, SaveForm::Dec, false, 0},         {kMotionStartValue, SaveForm::Dec, true, 0},
    {kMotionEndValue, SaveForm::Dec, false, 0},       {kMotionDuration, SaveForm::Dec, false, 0},
    {kMotionEasing, SaveForm::Dec, false, 0},         {kMotionExtra, SaveForm::Dec, false, 0},
};
static_assert(fieldsInOrder(kMotionFields));

// The same with the picture's path last.
constexpr SaveField kSwitchMotionFields[] = {
    {kMotionElapsed, SaveForm::Unsigned, false, 0},   {kMotionMode, SaveForm::Dec, false, 0},
    {kMotionRepeat, SaveForm::Dec, false, 0},         {kMotionStartValue, SaveForm::Dec, true, 0},
    {kMotionEndValue, SaveForm::Dec, false, 0},       {kMotionDuration, SaveForm::Dec, false, 0},
    {kMotionEasing, SaveForm::Dec, false, 0},         {kMotionExtra, SaveForm::Text, false, 0},
};
// This table differs from kMotionFields only in its last row, which is text here, so a change to
// the first seven rows has to be made in both.
static_assert(fieldsInOrder(kSwitchMotionFields));

// No extensions here: the frame rate is a plain sixth value. A five-value line still reads, with
// has(kAnimFrameRate) false and the rate 0.
constexpr SaveField kAnimFields[] = {
    {kAnimRepeatCount, SaveForm::Dec, false, 0},      {kAnimType, SaveForm::Dec, false, 0},
    {kAnimFrameCount, SaveForm::Unsigned, false, 0},  {kAnimDuration, SaveForm::Unsigned, false, 0},
    {kAnimSoundLength, SaveForm::Unsigned, false, 0}, {kAnimFrameRate, SaveForm::Dec, false, 0},
};
static_assert(fieldsInOrder(kAnimFields));

// The fallback of 100 on the last row works both ways: the writer leaves out a second volume of
// 100 when it ends the line, and the reader supplies 100 when it is absent.
constexpr SaveField kSoundFields[] = {
    {kSoundFile, SaveForm::Text, false, 0},       {kSoundLoops, SaveForm::Dec, false, 0},
    {kSoundVolume, SaveForm::Dec, false, 0},      {kSoundPan, SaveForm::Dec, false, 0},
    {kSoundStart, SaveForm::Dec, false, 0},       {kSoundDelay, SaveForm::Dec, false, 0},
    {kSoundFade, SaveForm::Dec, false, 0},        {kSoundPausedAt, SaveForm::Dec, false, 0},
    {kSoundLoopSet, SaveForm::Dec, false, 0},     {kSoundLoopFirst, SaveForm::Dec, false, 0},
    {kSoundLoopStart, SaveForm::Dec, false, 0},   {kSoundLoopEnd, SaveForm::Dec, false, 0},
    {kSoundVolume2, SaveForm::Dec, false, 100},
};
static_assert(fieldsInOrder(kSoundFields) && std::size(kSoundFields) == kSoundValueCount);

}  // namespace

// 53 base values, then 18 extensions. The log page falls back to -1 so that page 0 still counts as
// a value and is written as +0. If the next picture's effects are all 0 but the shown ones are
// not, the line ends at the +1 of kImageNextEffectsSet and the eight words read back as 0.
const SaveLineFormat kImageLine{kImageFields, std::size(kImageFields), kImageClipX, kImageName};
// With a count of 7 the table's last row lies outside this format, so a writer ignores a value set
// at kMotionExtra.
const SaveLineFormat kMotionLine{kMotionFields, kMotionExtra, kMotionExtra, -1};
const SaveLineFormat kMaskMotionLine{kMotionFields, std::size(kMotionFields), std::size(kMotionFields), -1};
// The picture path is both the last value and the comma text: a path with one comma splits the
// line into nine pieces, which are joined back to eight.
const SaveLineFormat kSwitchMotionLine{kSwitchMotionFields, std::size(kSwitchMotionFields),
                                       std::size(kSwitchMotionFields), kMotionExtra};
const SaveLineFormat kAnimLine{kAnimFields, std::size(kAnimFields), std::size(kAnimFields), -1};
// Five base values, file to start frame; the eight from kSoundDelay on carry a plus.
const SaveLineFormat kSoundLine{kSoundFields, std::size(kSoundFields), kSoundDelay, kSoundFile};

// Types other than M and S share the seven-value line. The formats returned are globals, which
// suits the writer and reader, as they keep the reference.
const SaveLineFormat& motionLineFormat(int type) {
  if (type == MOTION_M) return kMaskMotionLine;
  if (type == MOTION_S) return kSwitchMotionLine;
  return kMotionLine;
}

// The order here must match setEffectValues and the effect rows of kImageFields, since the caller
// stores word i at kImageEffects + i or kImageNextEffects + i. The array is taken by reference
// with its size, so one of another length does not compile.
void effectValues(const ImageLoadSettings& s, int32_t (&values)[kSavedEffectCount]) {
  const int32_t words[kSavedEffectCount] = {s.negative,   s.grayscale, s.flip,          s.brightContrast,
                                            s.colorShift, s.hsl,       int32_t(s.blur), int32_t(s.mosaic)};
  std::copy(std::begin(words), std::end(words), values);
}

// Blur and mosaic pass through the line as signed decimals; the casts back to uint32_t restore the
// same bits, so a word of FFFFFFFF is saved as -1 and returns unchanged. Only these eight members
// of the settings are assigned.
void setEffectValues(ImageLoadSettings& s, const int32_t (&values)[kSavedEffectCount]) {
  s.negative = values[0];
  s.grayscale = values[1];
  s.flip = values[2];
  s.brightContrast = values[3];
  s.colorShift = values[4];
  s.hsl = values[5];
  s.blur = uint32_t(values[6]);
  s.mosaic = uint32_t(values[7]);
}
