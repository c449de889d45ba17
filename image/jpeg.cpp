// JPEG reading and writing through libjpeg's 6b interface, with the layer record (APP1) and the
// alpha plane (APP2 header, stream appended after the JPEG data). Every library call runs under
// the setjmp of our error manager; nothing with a destructor lives across it.
#include "image/jpeg.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "image/blend.h"
#include "image/image_console.h"
#include "image/image_files.h"
#include "image/jpeg_memory.h"
#include "platform/os/atomic_file.h"
#include "platform/os/byte_reader.h"

namespace {

// Converts between images and JPEG data that also carries position, mode, name and alpha. Loading
// decodes the colours into a new image, then merges the alpha plane if one was found. Saving
// compresses the colours into memory with a blank APP2 header, appends the smallest alpha
// encoding, patches its kind and offset into that header, and only then writes the file. A library
// error jumps back to the setjmp of the running function, which frees what it holds.
constexpr size_t kLayerRecordSize = 256;

void readLayerRecord(Image* image, jpeg_saved_marker_ptr marker) {
  // The comparison covers "pos" and its NUL. The 16-byte minimum covers the three numbers read
  // below; a marker that fails either test leaves the image as it was.
  if (!marker || marker->marker != JPEG_APP0 + 1 || marker->data_length < 16 ||
      std::memcmp(marker->data, "pos", 4) != 0)
    return;
  ByteReader in(marker->data, marker->data_length);
  uint32_t left, top, mode;
  in.u32le(4, &left);
  in.u32le(8, &top);
  in.u32le(12, &mode);
  image->left = int32_t(left);
  image->top = int32_t(top);
  image->mode = mode;
  // The name is bounded by the marker's length as well as by the record's field.
  size_t limit = marker->data_length - 16 < 255 ? marker->data_length - 16 : 255;
  // The text may lack a NUL, so the search stops at limit; at most 255 bytes leave room for the
  // terminator.
  size_t n = strnlen(reinterpret_cast<const char*>(marker->data + 16), limit);
  std::memcpy(image->name, marker->data + 16, n);
  image->name[n] = 0;
}

}  // namespace

Image* loadJpegImage(const void* data, int length) {
  if (!data || length < 2) return nullptr;
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  // These pointers change after setjmp; without volatile their values would be indeterminate after
  // a longjmp, and the cleanup could free the wrong address.
  Image* volatile image = nullptr;
  uint8_t* volatile grey = nullptr;
  uint8_t* volatile plane = nullptr;
  cinfo.err = setJpegErrors(&errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::free(grey);
    std::free(plane);
    // freeImage takes a plain Image**, so the volatile pointer is copied first; null is accepted
    // if no image was made yet.
    Image* doomed = image;
    freeImage(&doomed);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  setJpegMemorySource(&cinfo, data, size_t(length));
  // Must come before jpeg_read_header, which meets these markers and discards those not asked for.
  for (int app = 1; app <= 11; ++app) jpeg_save_markers(&cinfo, JPEG_APP0 + app, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  // Checked before decompression starts and before createImage, so a refused size costs no pixel
  // block.
  if (!jpegSizeFitsData(cinfo, size_t(length))) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  cinfo.dct_method = JDCT_FLOAT;
  // Greyscale data arrives as one byte per pixel and is widened below; other data is decoded as
  // four bytes straight into the image's rows.
  cinfo.out_color_space = cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_EXT_BGRX;
  jpeg_start_decompress(&cinfo);
  int width = int(cinfo.output_width), height = int(cinfo.output_height);
  image = createImage(width, height, 24);
  if (!image) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  readLayerRecord(image, cinfo.marker_list);
  // Null means there is no alpha to merge, and the image then stays at 24 bits.
  plane = readJpegAlpha(data, length, width, height);
  if (cinfo.output_components == 1) {
    grey = static_cast<uint8_t*>(std::malloc(size_t(width)));
    // Jumping to the handler above reuses its cleanup of the image, the plane and the
    // decompressor.
    if (!grey) longjmp(errors.jump, 1);
  }
  // jpeg_read_scanlines advances output_scanline, which both ends the loop and selects the next
  // row.
  while (cinfo.output_scanline < cinfo.output_height) {
    uint32_t* out = image->pixels + size_t(cinfo.output_scanline) * size_t(width);
    JSAMPROW row = grey ? grey : reinterpret_cast<JSAMPROW>(out);
    jpeg_read_scanlines(&cinfo, &row, 1);
    // Multiplying by 0x010101 repeats the grey byte in B, G and R: 0x80 becomes 0x808080.
    if (grey)
      for (int x = 0; x < width; ++x) out[x] = 0xFF000000u | uint32_t(grey[x]) * 0x010101u;
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::free(grey);
  // No library call follows, so no jump can occur and plain copies of the pointers will do.
  if (plane) {
    Image* done = image;
    uint8_t* alpha = plane;
    for (int i = 0; i < done->count; ++i) done->pixels[i] = (done->pixels[i] & 0xFFFFFF) | uint32_t(alpha[i]) << 24;
    std::free(alpha);
    done->bpp = 32;
  }
  return image;
}

namespace {

// Appends the smallest encoding of the image's alpha plane after the JPEG data of *sink and fills
// the APP2 header written before the image data. False when no encoding could be made.
bool appendAlphaPlane(Image* image, int quality, int options, JpegSink* sink) {
  size_t count = size_t(image->count);
  auto* plane = static_cast<uint8_t*>(std::malloc(count));
  if (!plane) return false;
  for (size_t i = 0; i < count; ++i) plane[i] = uint8_t(image->pixels[i] >> 24);
  // Null entries let the final loop free every stream, whether its encoder succeeded or not.
  void* streams[3] = {};
  int sizes[3] = {};
  // In order of preference on equal sizes: zlib, PNG, JPEG.
  bool made[3] = {compressAlphaPlane(plane, int(count), &streams[0], &sizes[0]) != 0,
                  encodePngAlpha(plane, image->width, image->height, &streams[1], &sizes[1]) != 0,
                  encodeJpegAlpha(plane, image->width, image->height, quality, options, &streams[2], &sizes[2]) != 0};
  std::free(plane);
  // Listed in the order of the attempts above, not by number; the kind must describe the stream at
  // the same index.
  const uint8_t kinds[3] = {0x12, 0x13, 0x11};
  int best = -1;
  // The strict comparison keeps the earlier kind on a tie: sizes 900, 900 and 1000 choose index 0.
  for (int i = 0; i < 3; ++i)
    if (made[i] && (best < 0 || sizes[i] < sizes[best])) best = i;
  bool ok = false;
  // An offset rather than a pointer, so it still holds after realloc moves the block.
  long app2 = findJpegApp2(sink->data, sink->size);
  if (best >= 0 && app2 >= 0 && sink->size + size_t(sizes[best]) <= size_t(INT32_MAX)) {
    // If this fails, sink->data is still the old block and the caller frees it.
    auto* grown = static_cast<uint8_t*>(std::realloc(sink->data, sink->size + size_t(sizes[best])));
    if (grown) {
      sink->data = grown;
      sink->capacity = sink->size + size_t(sizes[best]);
      std::memcpy(grown + sink->size, streams[best], size_t(sizes[best]));
      // The first 4 skips the marker and its length field; within the header, byte 3 is the kind
      // and bytes 4 to 7 the stream's offset.
      grown[app2 + 4 + 3] = kinds[best];
      // The offset is the size before the append, so it must be stored before sink->size grows.
      putU32le(grown + app2 + 4 + 4, uint32_t(sink->size));
      sink->size += size_t(sizes[best]);
      ok = true;
    }
  }
  for (void* stream : streams) std::free(stream);
  return ok;
}

}  // namespace

namespace {

// The JPEG data of image into *sink (allocated here); 0 after a console line on failure.
int compressJpeg(Image* image, const int depth, const int quality, const int options, JpegSink* sink) {
  // A depth of 8 or less writes one grey component; anything above passes the pixels as they lie
  // in memory.
  const int bytesPerPixel = depth <= 8 ? 1 : 4;
  const size_t width = size_t(image->width), height = size_t(image->height);
  jpeg_compress_struct cinfo;
  JpegErrors errors;
  uint8_t* volatile grey = nullptr;
  uint8_t record[kLayerRecordSize];
  cinfo.err = setJpegErrors(&errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(grey);
    std::free(sink->data);
    sink->data = nullptr;
    return 0;
  }
  jpeg_create_compress(&cinfo);
  if (bytesPerPixel == 1) grey = static_cast<uint8_t*>(std::malloc(width));
  if (!openJpegSink(&cinfo, sink, width * height * size_t(bytesPerPixel) + 1024) || (bytesPerPixel == 1 && !grey)) {
    std::free(grey);
    jpeg_destroy_compress(&cinfo);
    std::free(sink->data);
    sink->data = nullptr;
    printImageConsole("JPEG: メモリを確保出来ませんでした\n");
    return 0;
  }
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = bytesPerPixel;
  cinfo.in_color_space = bytesPerPixel == 1 ? JCS_GRAYSCALE : JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  cinfo.dct_method = JDCT_FLOAT;
  // These choices follow jpeg_set_defaults, which would otherwise reset them. The low two bits
  // select optimised Huffman tables (1) or progressive scans (2).
  if ((options & 3) == 1) cinfo.optimize_coding = TRUE;
  if ((options & 3) == 2) jpeg_simple_progression(&cinfo);
  if (bytesPerPixel == 4) {
    // 4 halves the chroma horizontally only, 8 keeps it at full size, and 0 or 12 halve it both
    // ways.
    int sampling = options & 12;
    cinfo.comp_info[0].h_samp_factor = sampling == 8 ? 1 : 2;
    cinfo.comp_info[0].v_samp_factor = sampling == 4 || sampling == 8 ? 1 : 2;
    for (int c = 1; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&cinfo, TRUE);
  // Markers must be written after jpeg_start_compress and before the first scanline. An image with
  // neither a name nor a mode gets no record, so its left and top are not stored.
  if (image->name[0] || image->mode != 0) {
    std::memset(record, 0, sizeof record);
    std::memcpy(record, "pos", 4);
    putU32le(record + 4, uint32_t(image->left));
    putU32le(record + 8, uint32_t(image->top));
    putU32le(record + 12, image->mode);
    // This changes the caller's image, not just the record.
    replaceNameExtension(image, "jpg");
    size_t n = strnlen(image->name, 239);  // the record keeps a NUL after at most 239 bytes
    std::memcpy(record + 16, image->name, n);
    // A name cut at 239 bytes has lost its extension, so the kept part is made to end in "jpg"
    // again.
    if (n >= 3) std::memcpy(record + 16 + n - 3, "jpg", 3);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, record, sizeof record);
  }
  // Bit 32 asks for alpha: depth 32 has it, 24 does not. Kind and offset stay 0 until
  // appendAlphaPlane knows them.
  if (depth & 32) {
    const uint8_t header[8] = {'A', 'L', 'P', 0, 0, 0, 0, 0};
    jpeg_write_marker(&cinfo, JPEG_APP0 + 2, header, sizeof header);
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint32_t* src = image->pixels + size_t(cinfo.next_scanline) * width;
    JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(src));
    if (grey) {
      for (size_t x = 0; x < width; ++x) grey[x] = greyOfPixel(src[x]);
      row = grey;
    }
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::free(grey);
  return 1;
}

}  // namespace

// On success the caller owns *buffer and releases it with free; on failure *buffer and *size are
// not written.
int encodeJpegImage(Image* image, int bits, int quality, int options, void** buffer, int* size) {
  if (!image || !buffer || !size) return 0;
  const int depth = bits == 0 ? image->bpp : bits;
  JpegSink sink = {};
  // compressJpeg has already freed the sink when it fails, whereas the later failures here must
  // free it themselves.
  if (!compressJpeg(image, depth, quality, options, &sink)) return 0;
  if ((depth & 32) && !appendAlphaPlane(image, quality, options, &sink)) {
    std::free(sink.data);
    printImageConsole("JPEG: メモリを確保出来ませんでした\n");
    return 0;
  }
  if (sink.size > size_t(INT32_MAX)) {
    std::free(sink.data);
    return 0;
  }
  *buffer = sink.data;
  *size = int(sink.size);
  return 1;
}

int saveJpegImage(const char* path, Image* image, int bits, int quality, int options) {
  if (!image) {
    printImageConsole("JPEG: \"%s\" 画像データが空です\n", path ? path : "");
    return 0;
  }
  void* buffer = nullptr;
  int size = 0;
  if (!encodeJpegImage(image, bits, quality, options, &buffer, &size)) return 0;
  // A null path skips the write and is reported below as a failed save; the buffer is freed either
  // way.
  const bool ok =
      path && platform::writeFileAtomically(path, std::string_view(static_cast<const char*>(buffer), size_t(size)));
  std::free(buffer);
  if (!ok) {
    printImageConsole("JPEG: \"%s\" 画像を保存出来ませんでした\n", path ? path : "");
    return 0;
  }
  return 1;
}
