// libpng glue shared by the PNG codec and the JPEG alpha planes: errors that jump back to the
// caller's setjmp without printing, a bounded memory source and a growing memory sink.
#pragma once
#include <png.h>

#include <cstddef>
#include <cstdint>

// Plain data only: these live across setjmp/longjmp.
struct PngSource {
  const uint8_t* data;
  size_t length;
  size_t position;
};

struct PngSink {
  uint8_t* data;  // malloc'd; grows by doubling
  size_t size;
  size_t capacity;
};

// True when every chunk after the signature, up to IEND or the end of the data, lies inside the
// data. libpng reserves a text chunk's claimed length before reading it, so a forged length is
// refused here first.
bool pngChunksFitData(const void* data, size_t length);
// Error handler for png_create_*_struct: jumps to png_jmpbuf without printing.
void pngErrorJump(png_structp png, png_const_charp message);
void pngWarningIgnore(png_structp png, png_const_charp message);
// Read callback over a PngSource (io pointer); a request past the end is a library error.
void pngReadSource(png_structp png, png_bytep out, size_t count);
// Write callback into a PngSink (io pointer); growth failure is a library error.
void pngWriteSink(png_structp png, png_bytep data, size_t count);
// Allocates a sink of the given capacity (at least 1); false when memory runs out.
bool openPngSink(PngSink* sink, size_t capacity);
