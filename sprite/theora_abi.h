// The movie plug-in's C interface, shared by the engine's binding and our plug-in: the callbacks
// the engine hands over, the decoded frame as the colour conversion sees it, and the entry types.
#pragma once
#include <stdint.h>

extern "C" {

// One decoded 4:2:0 picture: the samples of its top-left pixel (first row first when the rows
// are delivered reversed, as the engine asks; otherwise bottom row first with negative strides).
struct TheoraFrameRecord {
  const uint8_t* y;
  const uint8_t* u;
  const uint8_t* v;
  int32_t yStride;   // bytes from one row to the next
  int32_t uvStride;  // bytes from one chroma row to the next (a chroma row serves two rows)
  int32_t width;     // the picture, without the coded frame's padding
  int32_t height;
  int32_t offsetX;  // where the picture lies in the coded frame
  int32_t offsetY;
  uint32_t frameNumber;
};

struct TheoraMovieInfo {
  int32_t width, height;            // picture
  int32_t frameWidth, frameHeight;  // coded frame (multiples of 16)
  int32_t offsetX, offsetY;
  uint32_t fpsNumerator, fpsDenominator;
};

struct TheoraAudioInfo {
  int32_t channels;
  int32_t rate;
};

// Reads up to count bytes of the stream from position (0 = the stream's first byte): bytes read.
typedef int32_t (*TheoraReadFn)(void* context, void* dest, uint32_t position, int32_t count);
// The stream's size in bytes.
typedef uint32_t (*TheoraSizeFn)(void* context);
// Address of a row of the target image.
typedef uint32_t* (*TheoraRowFn)(void* image, int32_t row);
// Told after each frame has been converted into the target.
typedef void (*TheoraFrameDoneFn)(void* image, uint32_t frameNumber);
// Converts a decoded frame into the target image; 1 when it did.
typedef int32_t (*TheoraConvertFn)(void* image, void* reserved, const TheoraFrameRecord* frame);

// Video entries.
typedef void* (*TheoraMCreateFn)(void);
typedef void (*TheoraMFreeFn)(void* handle);
typedef int32_t (*TheoraMInitFn)(void* handle);  // back to the first frame
typedef int32_t (*TheoraMLoadFn)(void* handle, void* context, TheoraReadFn read, TheoraSizeFn size, void* image,
                                 TheoraRowFn row, TheoraFrameDoneFn done, TheoraConvertFn convert);
typedef int32_t (*TheoraMExistsFn)(void* handle);
typedef int32_t (*TheoraMDecodeFrameFn)(void* handle, uint32_t frame);  // 1 converted
typedef void (*TheoraMSetVReversFn)(void* handle, int32_t reversed);
typedef void (*TheoraMSetDecodeModeFn)(void* handle, int32_t postProcessingLevel);
typedef int32_t (*TheoraMNowFrameFn)(void* handle);  // last converted frame, -1 none
typedef int32_t (*TheoraMTotalFrameFn)(void* handle);
typedef int32_t (*TheoraMTotalTimeFn)(void* handle);  // ms
typedef int32_t (*TheoraMInfoFn)(void* handle, TheoraMovieInfo* out);
typedef const char* (*TheoraMCommentFn)(void* handle, int32_t index);  // -1 the vendor; null past the end

// Audio entries (a Vorbis stream of the same file, decoded to 16-bit interleaved samples).
typedef void* (*TheoraWCreateFn)(void);
typedef void (*TheoraWFreeFn)(void* handle);
typedef int32_t (*TheoraWInitFn)(void* handle);
typedef int32_t (*TheoraWLoadFn)(void* handle, void* context, TheoraReadFn read, TheoraSizeFn size);
typedef int32_t (*TheoraWExistsFn)(void* handle);
typedef int32_t (*TheoraWDecodeSampleFn)(void* handle, int16_t* dest, int32_t frames);  // frames written
typedef int64_t (*TheoraWNowSampleFn)(void* handle);
typedef int64_t (*TheoraWTotalSampleFn)(void* handle);
typedef int32_t (*TheoraWTotalTimeFn)(void* handle);
typedef int32_t (*TheoraWInfoFn)(void* handle, TheoraAudioInfo* out);
typedef const char* (*TheoraWCommentFn)(void* handle, int32_t index);

}  // extern "C"
