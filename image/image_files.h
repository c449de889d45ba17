// Image files: loadImage chooses the reader by the first two bytes, saveImage the writer by format
// number; helpers shared by the readers and writers.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

#include "image/image.h"

enum ImageFileFormat : int { IMAGE_FILE_BMP = 0, IMAGE_FILE_PNG = 1, IMAGE_FILE_JPEG = 2, IMAGE_FILE_TLG = 3 };

// Largest width or height a reader accepts from a file header, checked before allocating.
constexpr int kMaxImageSide = 16384;

// BMP, PNG, JPEG or TLG data of `length` bytes; null (no message) for anything else.
Image* loadImage(const void* data, int length);
// Writes image to path in format 0..3 (a, b, c by format: bits, level/quality/TLG6, interlace/options).
int saveImage(const char* path, Image* image, int format, int a, int b, int c);

// The TLG codec's two entries (loadTlgImage and saveTlgImage of image/tlg.h); when null, "TL"
// data gives null and format 3 gives 0.
extern Image* (*g_pfnLoadTlgImage)(const void* data, int length);
extern int (*g_pfnSaveTlgImage)(const char* path, Image* image, int bits, int tlg6);

// Replaces the last three characters of image->name with ext when the character four places from
// the end is '.'; names shorter than four characters are left alone.
void replaceNameExtension(Image* image, const char* ext);
