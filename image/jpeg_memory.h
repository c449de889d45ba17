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

struct JpegSink {
  jpeg_destination_mgr pub;
  uint8_t* data;  // malloc'd; grows by doubling
  size_t capacity;
  size_t size;    // set when compression finishes
};

// Allocates the sink's first block and attaches it to cinfo; false when memory runs out.
bool openJpegSink(j_compress_ptr cinfo, JpegSink* sink, size_t capacity);
