// libjpeg error handling through setjmp and a memory destination that grows.
#include "image/jpeg_memory.h"

#include <cstdlib>

#include <jerror.h>

#include "image/image_console.h"

namespace {

// Connects libjpeg to memory and turns its fatal errors into a jump. setJpegErrors installs this
// handler, which prints the message and returns to the caller's setjmp, so that setjmp must have
// run before a library call can fail. The source callbacks hand out one borrowed block and then a
// made-up end of image. The sink callbacks start, double and finally measure a malloc'd block that
// belongs to the caller, on failure as well.
void exitWithJump(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, message);
  printImageConsole("JPEG: %s\n", message);
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// Warnings (such as data padded by the memory source) are not errors and stay quiet.
void dropMessage(j_common_ptr) {}

// pub has to stay the first member, because cinfo->src is cast back to this type.
struct MemorySource {
  jpeg_source_mgr pub;
  JOCTET endOfImage[2];
};

void startSource(j_decompress_ptr) {}
void endSource(j_decompress_ptr) {}

// Returning TRUE tells the library that input is ready, so decoding goes on instead of suspending.
boolean supplyEndOfImage(j_decompress_ptr cinfo) {
  auto* source = reinterpret_cast<MemorySource*>(cinfo->src);
  source->endOfImage[0] = 0xFF;
  source->endOfImage[1] = JPEG_EOI;
  source->pub.next_input_byte = source->endOfImage;
  source->pub.bytes_in_buffer = 2;
  return TRUE;
}

void skipSource(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  // A skip past the end leaves only the end-of-image code, never a pointer beyond the data.
  if (static_cast<unsigned long>(count) >= src->bytes_in_buffer) {
    supplyEndOfImage(cinfo);
    return;
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= size_t(count);
}

void startSink(j_compress_ptr cinfo) {
  auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
  sink->pub.next_output_byte = sink->data;
  sink->pub.free_in_buffer = sink->capacity;
}

boolean growSink(j_compress_ptr cinfo) {
  auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
  size_t used = sink->capacity;  // the library calls this when the block is full
  // The test keeps the doubled capacity from overflowing. If realloc fails, the old block stays in
  // sink->data for the caller's recovery branch to free.
  auto* grown = sink->capacity <= SIZE_MAX / 2 ? static_cast<uint8_t*>(std::realloc(sink->data, sink->capacity * 2)) : nullptr;
  if (!grown) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  sink->data = grown;
  sink->capacity *= 2;
  sink->pub.next_output_byte = grown + used;
  sink->pub.free_in_buffer = sink->capacity - used;
  return TRUE;
}

void finishSink(j_compress_ptr cinfo) {
  auto* sink = reinterpret_cast<JpegSink*>(cinfo->dest);
  // With a capacity of 4096 and 1000 bytes still free, the size is 3096.
  sink->size = sink->capacity - sink->pub.free_in_buffer;
}

}  // namespace

jpeg_error_mgr* setJpegErrors(JpegErrors* errors) {
  // Fills in the default handlers, so the two replacements must follow.
  jpeg_error_mgr* pub = jpeg_std_error(&errors->pub);
  pub->error_exit = exitWithJump;
  pub->output_message = dropMessage;
  return pub;
}

void setJpegMemorySource(j_decompress_ptr cinfo, const void* data, size_t length) {
  // Allocated once from the permanent pool, so it goes away with the decompressor and is reused if
  // a source is set again.
  if (!cinfo->src)
    cinfo->src = static_cast<jpeg_source_mgr*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemorySource)));
  jpeg_source_mgr* src = cinfo->src;
  src->init_source = startSource;
  src->fill_input_buffer = supplyEndOfImage;
  src->skip_input_data = skipSource;
  src->resync_to_restart = jpeg_resync_to_restart;
  src->term_source = endSource;
  src->next_input_byte = static_cast<const JOCTET*>(data);
  src->bytes_in_buffer = data ? length : 0;
}

bool openJpegSink(j_compress_ptr cinfo, JpegSink* sink, size_t capacity) {
  if (capacity < 1024) capacity = 1024;
  sink->data = static_cast<uint8_t*>(std::malloc(capacity));
  if (!sink->data) return false;
  sink->capacity = capacity;
  sink->size = 0;
  sink->pub.init_destination = startSink;
  sink->pub.empty_output_buffer = growSink;
  sink->pub.term_destination = finishSink;
  cinfo->dest = &sink->pub;
  return true;
}
