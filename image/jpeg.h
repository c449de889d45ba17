// JPEG reader and writer through libjpeg from and into memory, with the layer record (APP1 "pos")
// and the alpha extension (APP2 "ALP", alpha in segments or appended after the JPEG data).
#pragma once
#include <cstddef>
#include <cstdint>

#include "image/image.h"

// Baseline or progressive JPEG as BGRA pixels (grey as v, v, v, 255); bpp 32 when an alpha plane
// of the image's size is found, else 24. Null, after the library's message, on a library error.
Image* loadJpegImage(const void* data, int length);
// bits 0 = the image's bpp; 8 or less writes grey, the value-32 bit adds the alpha plane.
// quality 0..100 (0 acts as 1); options: bits 0-1 1 optimised, 2 progressive; bits 2-3 luma
// sampling 0 2x2, 4 2x1, 8 1x1, 12 default. 1, or 0 after a console line.
int saveJpegImage(const char* path, Image* image, int bits, int quality, int options);
// The file in memory: *buffer (malloc'd, released by the caller; ignored on entry) and *size.
int encodeJpegImage(Image* image, int bits, int quality, int options, void** buffer, int* size);

// Alpha planes of width x height bytes, rows top-down; the results are malloc'd (release with free).
// The plane of a file's alpha extension, or null when there is none or it does not fit the size.
uint8_t* readJpegAlpha(const void* data, int length, int width, int height);
// One encoding each; the decoders give null for data that is not a plane of the given kind.
uint8_t* decodeJpegAlpha(const void* data, int length, int* width, int* height);
uint8_t* inflateAlphaPlane(const void* data, int length, int count);
uint8_t* decodePngAlpha(const void* data, int length, int* width, int* height);
int encodeJpegAlpha(const uint8_t* plane, int width, int height, int quality, int options, void** buffer, int* size);
int compressAlphaPlane(const uint8_t* plane, int count, void** buffer, int* size);
int encodePngAlpha(const uint8_t* plane, int width, int height, void** buffer, int* size);

// Finds the first APP2 marker by the segment walk of the alpha extension: its offset, or -1.
long findJpegApp2(const uint8_t* data, size_t length);
