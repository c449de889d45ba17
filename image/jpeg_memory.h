// libjpeg glue shared by the JPEG codec and the JPEG alpha planes: an error manager that prints
// the library's message and jumps back to the caller's setjmp, a memory source and a growing
// memory destination.
#pragma once
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

struct JpegErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// Installs the handlers into errors and returns its pub for cinfo.err.
jpeg_error_mgr* setJpegErrors(JpegErrors* errors);

// Makes the decompressor read the bytes in memory. Where the data ends (also when a marker's length
// skips past it) the source supplies an end-of-image code, so truncated data ends the picture.
void setJpegMemorySource(j_decompress_ptr cinfo, const void* data, size_t length);

// Every block of 8 x 8 pixels costs the Huffman-coded data at least one bit, so `length` bytes
// cannot hold more pixels than this; a header claiming more is refused before the library reserves
// its buffers (an arithmetic-coded flat picture could pack tighter and is refused as well).
constexpr uint64_t kJpegPixelsPerByte = 512;
// True when the header read into cinfo names a picture within the size limit that `length` bytes
// of data could hold.
bool jpegSizeFitsData(const jpeg_decompress_struct& cinfo, size_t length);

struct JpegSink {
  jpeg_destination_mgr pub;
  uint8_t* data;  // malloc'd; grows by doubling
  size_t capacity;
  size_t size;    // set when compression finishes
};

// Allocates the sink's first block and attaches it to cinfo; false when memory runs out.
bool openJpegSink(j_compress_ptr cinfo, JpegSink* sink, size_t capacity);
