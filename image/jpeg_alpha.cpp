// The JPEG alpha extension: finding and decoding the alpha plane (raw, JPEG, zlib or PNG, in APP2
// segments or appended), and its three encodings.
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "core/inflate_limit.h"
#include "image/image_files.h"
#include "image/jpeg.h"
#include "image/jpeg_memory.h"
#include "image/png_memory.h"
#include "platform/os/byte_reader.h"

// Finds, decodes and encodes the alpha plane that travels with a JPEG. Reading runs from
// readJpegAlpha, which takes a marker offset from findJpegApp2, reads the record there, and either
// gathers its segments into one block or uses a stream elsewhere in the data. decodeAlphaStream
// then picks the decoder by kind and refuses a plane of another size. The three encoders produce
// bare streams, without the segment header that the reader expects around them. The libjpeg and
// libpng parts recover from errors through setjmp, so what they allocate has to be released in the
// recovery branch too.
long findJpegApp2(const uint8_t* data, size_t length) {
  ByteReader in(data, length);
  // Starts after the two-byte start-of-image marker. Bytes other than 0xFF are stepped over
  // singly, so stray bytes between segments do not end the walk.
  for (size_t i = 2; i + 1 < length; ++i) {
    if (data[i] != 0xFF) continue;
    if (data[i + 1] == 0xE2) return long(i);
    uint32_t segment;
    if (!in.u16be(i + 2, &segment)) return -1;
    // A segment length counts its own two bytes but not the marker: a marker at 2 with length 16
    // moves i to 19, and the loop's increment to 20, where the next marker starts.
    i += segment + 1;  // the segment's last byte; the loop steps past it
  }
  return -1;
}

namespace {

// Kinds are 0 raw, 1 JPEG, 2 zlib and 3 PNG. The result is a new block that the caller frees, so
// the input may be released straight afterwards.
uint8_t* decodeAlphaStream(int kind, const uint8_t* data, size_t length, int width, int height) {
  // The decoders take an int length, so anything longer is refused before it is narrowed.
  if (length > size_t(INT32_MAX)) return nullptr;
  int count = width * height;
  int w = 0, h = 0;
  uint8_t* plane = nullptr;
  switch (kind) {
    case 0:
      // Raw data may be longer than the plane, and the surplus is ignored; shorter data is
      // refused.
      if (length < size_t(count)) return nullptr;
      plane = static_cast<uint8_t*>(std::malloc(size_t(count)));
      if (plane) std::memcpy(plane, data, size_t(count));
      return plane;
    case 1: plane = decodeJpegAlpha(data, int(length), &w, &h); break;
    // A zlib stream carries no dimensions, so the byte count is its whole size check.
    case 2: return inflateAlphaPlane(data, int(length), count);
    case 3: plane = decodePngAlpha(data, int(length), &w, &h); break;
    default: return nullptr;
  }
  // JPEG and PNG streams state their own size. A 20x10 plane for a 10x20 image has the right byte
  // count but the wrong rows, so both sides are compared.
  if (plane && (w != width || h != height)) {
    std::free(plane);
    plane = nullptr;
  }
  return plane;
}

}  // namespace

uint8_t* readJpegAlpha(const void* data, int length, int width, int height) {
  if (!data || length < 4 || width < 1 || height < 1) return nullptr;
  const auto* bytes = static_cast<const uint8_t*>(data);
  ByteReader in(data, size_t(length));
  long at = findJpegApp2(bytes, size_t(length));
  uint32_t segment = 0, kind = 0, value = 0;
  // The length must cover itself (2 bytes) and the 8-byte header: "ALP", the kind and a
  // little-endian value.
  if (at < 0 || !in.u16be(size_t(at) + 2, &segment) || segment < 10) return nullptr;
  const uint8_t* header = in.at(size_t(at) + 4, segment - 2);
  if (!header || std::memcmp(header, "ALP", 3) != 0) return nullptr;
  kind = header[3];
  // The value is the total stream size for kinds below 0x10, and an offset from the start of the
  // data for the others. The read needs no check of its own, as header already covers these four
  // bytes.
  in.u32le(size_t(at) + 8, &value);
  if (kind >= 0x10) {
    int encoding = int(kind) - 0x10;  // 1 JPEG, 2 zlib, 3 PNG
    // Kind 0x12 gives encoding 2, zlib. Kind 0x10 would be raw and is refused here, so a raw plane
    // is accepted in segments only.
    if (encoding < 1 || encoding > 3 || value >= uint32_t(length)) return nullptr;
    return decodeAlphaStream(encoding, bytes + value, size_t(length) - value, width, height);
  }
  // In segments: the size is checked against the data before anything is allocated.
  if (value > uint32_t(length)) return nullptr;
  // malloc(0) may give null, which would look like a lack of memory, so an empty stream still gets
  // one byte; the decoders refuse it later.
  auto* gathered = static_cast<uint8_t*>(std::malloc(value ? value : 1));
  if (!gathered) return nullptr;
  size_t have = 0, start = size_t(at);
  size_t part = segment - 10;  // after the 8-byte header
  const uint8_t* from = header + 8;
  for (;;) {
    // The last segment may hold more than is still needed. With value 100000 and a first length of
    // 65535, the first part gives 65525 bytes and the next one 34475.
    size_t take = part < value - have ? part : value - have;
    std::memcpy(gathered + have, from, take);
    have += take;
    if (have == value) break;
    // Still uses the length of the segment just copied, so it has to run before the next length is
    // read into segment.
    start += 2 + segment;
    // The continuation must be another APP2 segment lying wholly inside the data.
    const uint8_t* marker = in.at(start, 2);
    // Continuations have no "ALP" header: their bytes start right after the length. A length below
    // 2 would make segment - 2 wrap round.
    if (!marker || marker[0] != 0xFF || marker[1] != 0xE2 || !in.u16be(start + 2, &segment) || segment < 2 ||
        !(from = in.at(start + 4, segment - 2))) {
      std::free(gathered);
      return nullptr;
    }
    part = segment - 2;
  }
  uint8_t* plane = decodeAlphaStream(int(kind), gathered, have, width, height);
  std::free(gathered);
  return plane;
}

// Sets *width and *height on success alone.
uint8_t* decodeJpegAlpha(const void* data, int length, int* width, int* height) {
  if (!data || length < 2) return nullptr;
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  // The pointer itself is volatile because it changes after setjmp; otherwise its value in the
  // recovery branch would be indeterminate.
  uint8_t* volatile plane = nullptr;
  // Installed before the decompressor is created, since creation can already report an error.
  cinfo.err = setJpegErrors(&errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::free(plane);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  // Has to follow creation, which clears cinfo.src; the source setup tests that field for null.
  setJpegMemorySource(&cinfo, data, size_t(length));
  jpeg_read_header(&cinfo, TRUE);
  // The header's size is checked against the data before a plane of that size is allocated.
  if (cinfo.num_components != 1 || !jpegSizeFitsData(cinfo, size_t(length))) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  cinfo.dct_method = JDCT_FLOAT;
  cinfo.out_color_space = JCS_GRAYSCALE;
  jpeg_start_decompress(&cinfo);
  size_t w = cinfo.output_width, h = cinfo.output_height;
  plane = static_cast<uint8_t*>(std::malloc(w * h));
  if (!plane) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = plane + size_t(cinfo.output_scanline) * w;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  *width = int(w);
  *height = int(h);
  return plane;
}

uint8_t* inflateAlphaPlane(const void* data, int length, int count) {
  if (!data || length < 1 || count < 1) return nullptr;
  auto* plane = static_cast<uint8_t*>(std::malloc(size_t(count)));
  if (!plane) return nullptr;
  uLongf size = uLongf(count);
  // uncompress fails when the output would exceed count, and the size test catches less, so for a
  // 4x3 plane exactly 12 bytes pass.
  if (uncompress(plane, &size, static_cast<const Bytef*>(data), uLong(length)) != Z_OK || size != uLongf(count)) {
    std::free(plane);
    return nullptr;
  }
  return plane;
}

uint8_t* decodePngAlpha(const void* data, int length, int* width, int* height) {
  // 33 bytes are the 8-byte signature plus the whole IHDR chunk (4 length, 4 type, 13 data, 4
  // checksum), so the fixed offsets below lie inside the data.
  if (!data || length < 33) return nullptr;
  ByteReader in(data, size_t(length));
  uint32_t w, h, depth, type, interlace;
  if (!in.u32be(16, &w) || !in.u32be(20, &h) || !in.u8(24, &depth) || !in.u8(25, &type) || !in.u8(28, &interlace))
    return nullptr;
  // 8-bit grey without interlacing means one byte per pixel and a single pass over the rows.
  if (depth != 8 || type != 0 || interlace != 0 || w < 1 || h < 1 || w > uint32_t(kMaxImageSide) ||
      h > uint32_t(kMaxImageSide))
    return nullptr;
  // Each byte of a plane is a byte of the unpacked rows: more than deflate can give is forged.
  if (uint64_t(w) * h > maxInflatedSize(uint64_t(length))) return nullptr;
  if (!pngChunksFitData(data, size_t(length))) return nullptr;
  uint8_t* volatile plane = static_cast<uint8_t*>(std::malloc(size_t(w) * h));
  if (!plane) return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorJump, pngWarningIgnore);
  if (!png) {
    std::free(plane);
    return nullptr;
  }
  // Assigned after setjmp, hence volatile; the recovery branch copies it to a plain variable whose
  // address libpng can take.
  png_infop volatile info = nullptr;
  PngSource source = {static_cast<const uint8_t*>(data), size_t(length), 0};
  if (setjmp(png_jmpbuf(png))) {
    png_infop i = info;
    png_destroy_read_struct(&png, i ? &i : nullptr, nullptr);
    std::free(plane);
    return nullptr;
  }
  info = png_create_info_struct(png);
  if (!info) png_error(png, "no memory");
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, png_alloc_size_t(maxInflatedSize(uint64_t(length))));
  png_set_read_fn(png, &source, pngReadSource);
  png_read_info(png, info);
  // The plane was sized from fields read by hand, so libpng's own view must agree before rows are
  // written into it. A mismatch goes through the recovery branch.
  if (png_get_image_width(png, info) != w || png_get_image_height(png, info) != h ||
      png_get_rowbytes(png, info) != size_t(w))
    png_error(png, "not a grey plane");
  for (uint32_t y = 0; y < h; ++y) png_read_row(png, plane + size_t(y) * w, nullptr);
  png_infop i = info;
  png_destroy_read_struct(&png, &i, nullptr);
  *width = int(w);
  *height = int(h);
  return plane;
}

int encodeJpegAlpha(const uint8_t* plane, int width, int height, int quality, int options, void** buffer, int* size) {
  jpeg_compress_struct cinfo;
  JpegErrors errors;
  // Zeroed so that an error before the sink is opened frees a null pointer.
  JpegSink sink = {};
  cinfo.err = setJpegErrors(&errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(sink.data);
    return 0;
  }
  jpeg_create_compress(&cinfo);
  size_t count = size_t(width) * size_t(height);
  // A 64x64 plane starts with 4096 + 512 + 4 = 4612 bytes; the sink grows if that is too little.
  if (!openJpegSink(&cinfo, &sink, count + count / 8 + 4)) {
    jpeg_destroy_compress(&cinfo);
    return 0;
  }
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  // Takes the component count and colour space set above and resets the other parameters, so the
  // settings below must come after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  cinfo.dct_method = JDCT_FLOAT;
  cinfo.write_JFIF_header = FALSE;
  // The whole value is compared, not its low bits: 5 would select neither mode.
  if (options == 1) cinfo.optimize_coding = TRUE;
  if (options == 2) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(plane) + size_t(cinfo.next_scanline) * size_t(width);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  // Flushes the last bytes and sets sink.size through the destination's finish callback. The data
  // is not from libjpeg's pools, so it outlives the destroy call.
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  *buffer = sink.data;
  *size = int(sink.size);
  return 1;
}

int compressAlphaPlane(const uint8_t* plane, int count, void** buffer, int* size) {
  // compressBound, so that even a tiny plane always fits.
  uLongf bound = compressBound(uLong(count));
  auto* out = static_cast<uint8_t*>(std::malloc(bound));
  if (!out) return 0;
  // bound goes in as the capacity and comes back as the compressed length.
  if (compress2(out, &bound, plane, uLong(count), 9) != Z_OK) {
    std::free(out);
    return 0;
  }
  *buffer = out;
  *size = int(bound);
  return 1;
}

int encodePngAlpha(const uint8_t* plane, int width, int height, void** buffer, int* size) {
  size_t count = size_t(width) * size_t(height);
  PngSink sink;
  if (!openPngSink(&sink, count + count / 8 + 4)) return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngErrorJump, pngWarningIgnore);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Covers a failure of either structure; the destroy call accepts a null png.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::free(sink.data);
    return 0;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::free(sink.data);
    return 0;
  }
  png_set_write_fn(png, &sink, pngWriteSink, nullptr);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, plane + size_t(y) * size_t(width));
  // Writes the closing chunk, so sink.size is complete after this call and not before.
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  *buffer = sink.data;
  *size = int(sink.size);
  return 1;
}
