// The animation file writers: chunks, containers, and Theora streams from generated pictures.
#include "tools/moviemaker/movie_writer.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "image/image.h"
#include "image/jpeg.h"
#include "image/png.h"

namespace moviewriter {

namespace {

// Builds movie and sound files in memory as byte strings, with numbers stored low byte first.
// Pictures become JPEG or PNG data, which the container writers wrap in chunks and headers; Theora
// streams instead go through colour planes, the encoder and Ogg pages. Header fields are appended
// strictly in file order, so adding or dropping one shifts every later offset. Sizes not known in
// time are written as zero and patched once the content is in place.
void putWord(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}
void putHalf(std::string& out, uint16_t v) {
  out += char(v & 0xFF);
  out += char(v >> 8);
}
// Overwrites four bytes in place and does not grow the string, so the word at this offset must
// already have been written.
void setWord(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = char((v >> (8 * i)) & 0xFF);
}
// Cuts or pads with spaces to exactly four bytes ("ab" becomes "ab" and two spaces), so an id of
// another length cannot shift the fields behind it.
std::string fourBytes(const std::string& id) {
  std::string s = id.substr(0, 4);
  s.resize(4, ' ');
  return s;
}

// BT.601 limited range, as the engine's converter reads it back.
uint8_t lumaOf(int r, int g, int b) {
  // White gives (220 * 255 + 128) / 256 + 16 = 235 and black gives 16, the two ends of the limited
  // range.
  return uint8_t(std::clamp((66 * r + 129 * g + 25 * b + 128) / 256 + 16, 0, 255));
}
uint8_t blueOf(int r, int g, int b) {
  // The weights add up to zero, so any grey gives 128. Pure blue gives 28688 / 256 + 128 = 240.
  // The division rounds negative sums toward zero, which a right shift would not do.
  return uint8_t(std::clamp((-38 * r - 74 * g + 112 * b + 128) / 256 + 128, 0, 255));
}
uint8_t redOf(int r, int g, int b) {
  return uint8_t(std::clamp((112 * r - 94 * g - 18 * b + 128) / 256 + 128, 0, 255));
}

// One 4:2:0 picture: full-size luma and two chroma planes of half width and height. The start
// values 16 and 128 are black. v is copied from u, which relies on u being declared before it.
struct Planes {
  int width, height;  // coded (multiples of 16)
  std::vector<uint8_t> y, u, v;
  Planes(int w, int h) : width(w), height(h), y(size_t(w) * h, 16), u(size_t(w / 2) * (h / 2), 128), v(u) {}

  // Covers the whole coded area. Where the image is smaller, its last column and row are repeated:
  // a 20-pixel-wide image in 32-wide planes fills columns 20 to 31 from column 19. Alpha is
  // ignored.
  void fill(const Image* image) {
    const int w = std::min(image->width, width), h = std::min(image->height, height);
    auto rgb = [&](int x, int yy, int& r, int& g, int& b) {
      const uint32_t p = image->pixels[size_t(std::min(yy, h - 1)) * image->width + std::min(x, w - 1)];
      r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
    };
    for (int yy = 0; yy < height; ++yy)
      for (int x = 0; x < width; ++x) {
        int r, g, b;
        rgb(x, yy, r, g, b);
        y[size_t(yy) * width + x] = lumaOf(r, g, b);
      }
    for (int yy = 0; yy < height / 2; ++yy)
      for (int x = 0; x < width / 2; ++x) {
        int rs = 0, gs = 0, bs = 0;
        // The low bit of k picks the column and the high bit the row of a 2x2 block, whose average
        // gives one chroma sample.
        for (int k = 0; k < 4; ++k) {
          int r, g, b;
          rgb(2 * x + (k & 1), 2 * yy + (k >> 1), r, g, b);
          rs += r, gs += g, bs += b;
        }
        u[size_t(yy) * (width / 2) + x] = blueOf(rs / 4, gs / 4, bs / 4);
        v[size_t(yy) * (width / 2) + x] = redOf(rs / 4, gs / 4, bs / 4);
      }
  }
  // Hands out width, height, stride and a pointer into the vectors, so this object must outlive
  // the use of the buffer.
  void buffer(th_ycbcr_buffer b) {
    b[0] = {width, height, width, y.data()};
    b[1] = {width / 2, height / 2, width / 2, u.data()};
    b[2] = {width / 2, height / 2, width / 2, v.data()};
  }
};

// With flush, waiting packets are forced out even on a part-filled page; without it, a page comes
// once enough data has gathered. The page points into the stream's own memory, so it is copied
// before the next call.
void appendPages(ogg_stream_state& os, std::string& out, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
    out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
  }
}

}  // namespace

// The encoder allocates the buffer; it is copied into the string and released with free. The image
// stays with the caller.
std::string encodeJpeg(Image* image, int quality) {
  void* buffer = nullptr;
  int size = 0;
  if (!image || !encodeJpegImage(image, 24, quality, 0, &buffer, &size)) return {};
  std::string out(static_cast<const char*>(buffer), size_t(size));
  std::free(buffer);
  return out;
}

std::string encodePng(Image* image) {
  void* buffer = nullptr;
  int size = 0;
  if (!image || !encodePngImage(image, 32, 6, 0, &buffer, &size)) return {};
  std::string out(static_cast<const char*>(buffer), size_t(size));
  std::free(buffer);
  return out;
}

Image* solidImage(int width, int height, uint32_t rgb) {
  Image* image = createImage(width, height, 32);
  // Whatever the top byte of rgb holds is replaced by full alpha: 0x12ABCDEF fills with
  // 0xFFABCDEF.
  if (image) std::fill(image->pixels, image->pixels + image->count, 0xFF000000u | (rgb & 0xFFFFFF));
  return image;
}

std::string chunkBytes(const std::vector<Chunk>& chunks, int headerBytes) {
  std::string out;
  for (const Chunk& c : chunks) {
    out += fourBytes(c.id);
    // Only the value 12 adds the zero word; any other headerBytes gives the 8-byte header.
    if (headerBytes == 12) putWord(out, 0);
    putWord(out, uint32_t(c.data.size()));
    out += c.data;
  }
  return out;
}

// The frame count in the headers comes from info.frames, not from the length of jpegFrames, so the
// caller has to keep the two in step.
std::string aviFile(const AviInfo& info, const std::vector<std::string>& jpegFrames) {
  std::string out = "RIFF";
  putWord(out, 0);  // set at the end
  out += "AVI LIST";
  // The size of the header list, counted from "hdrl": its 4-byte type, the 8 + 56 main header, the
  // 12-byte start of the inner list, then 8 + 64 and 8 + 40 for the stream, 200 in all.
  putWord(out, 4 + 8 + 56 + 12 + 8 + 64 + 8 + 40);
  out += "hdrlavih";
  putWord(out, 56);
  const uint32_t fps = info.fps;
  // Fourteen words fill the 56 bytes. The first is microseconds per frame, 33333 at 30 fps, with 0
  // fps treated as 1 to avoid dividing by zero; 0x10 announces the index.
  for (uint32_t v : {1000000u / (fps ? fps : 1), 0u, 0u, 0x10u, info.frames, 0u, 1u, 0u, uint32_t(info.width),
                     uint32_t(info.height), 0u, 0u, 0u, 0u})
    putWord(out, v);
  out += "LIST";
  putWord(out, 4 + 8 + 64 + 8 + 40);
  out += "strlstrh";
  putWord(out, 64);  // the 64-byte stream header puts the compression FourCC at byte 196
  out += "vids";
  out += fourBytes(info.fourCc);
  // The fourth and fifth words are scale and rate, so the stream runs at fps / 1 frames per
  // second.
  for (uint32_t v : {0u, 0u, 0u, 1u, fps, 0u, info.frames, 0u, 0xFFFFFFFFu, 0u}) putWord(out, v);
  for (int i = 0; i < 4; ++i) putWord(out, 0);  // the frame rectangle
  out += "strf";
  putWord(out, 40);
  putWord(out, 40);
  putWord(out, uint32_t(info.width));
  putWord(out, uint32_t(info.height));
  putHalf(out, 1);
  putHalf(out, 24);
  out += fourBytes(info.fourCc);
  putWord(out, uint32_t(info.width) * uint32_t(info.height) * 3);
  for (int i = 0; i < 4; ++i) putWord(out, 0);
  // Padding up to the movie list, whose first chunk lies at 2048.
  const size_t movieList = 2048 - 12;
  out += "JUNK";
  // "JUNK" starts at byte 220, so the size is 2036 - 224 - 4 = 1808 and the padding ends exactly
  // at 2036. The 12 bytes of the list's start then lead to 2048.
  putWord(out, uint32_t(movieList - out.size() - 4));
  out.resize(movieList, '\0');
  out += "LIST";
  const size_t listSize = out.size();
  putWord(out, 0);
  out += "movi";
  std::string index;
  for (const std::string& frame : jpegFrames) {
    std::string data = frame;
    // The pad byte joins the data before its size is taken, so chunk and index both state the even
    // size: 5 bytes are stored as 6.
    if (data.size() & 1) data += '\0';
    index += "00dc";
    putWord(index, 0x10);
    // Offsets count from the "movi" tag at byte 2044, so the first frame has offset 4.
    putWord(index, uint32_t(out.size() - (listSize + 4)));
    putWord(index, uint32_t(data.size()));
    out += "00dc";
    putWord(out, uint32_t(data.size()));
    out += data;
  }
  // Has to happen before the index is appended, since the list size must end with the last frame.
  setWord(out, listSize, uint32_t(out.size() - listSize - 4));
  out += "idx1";
  putWord(out, uint32_t(index.size()));
  out += index;
  setWord(out, 4, uint32_t(out.size() - 8));
  return out;
}

// The data starts at 44 plus the sound's length, so 100 bytes of sound put it at byte 144.
std::string ownContainer(const OwnInfo& info, const std::string& sound, const std::string& data) {
  std::string out = fourBytes(info.magic);
  putWord(out, uint32_t(data.size()));
  for (int i = 0; i < 3; ++i) putWord(out, 0);
  putWord(out, info.durationMs);
  putWord(out, info.frames);
  putWord(out, uint32_t(info.width));
  putWord(out, uint32_t(info.height));
  putWord(out, 0);
  putWord(out, uint32_t(sound.size()));
  return out + sound + data;
}

std::string theoraStream(int width, int height, int frames, int fps, const PictureFn& picture, int quality) {
  th_info info;
  th_info_init(&info);
  // Theora codes whole 16-pixel blocks: a width of 100 is coded as 112, while pic_width keeps 100
  // as the visible part.
  info.frame_width = uint32_t((width + 15) & ~15);
  info.frame_height = uint32_t((height + 15) & ~15);
  info.pic_width = uint32_t(width);
  info.pic_height = uint32_t(height);
  info.pic_x = info.pic_y = 0;
  info.fps_numerator = uint32_t(fps);
  info.fps_denominator = 1;
  info.aspect_numerator = info.aspect_denominator = 1;
  info.colorspace = TH_CS_UNSPECIFIED;
  info.pixel_fmt = TH_PF_420;
  info.quality = quality;
  // A bitrate of 0 makes the encoder work by the quality value instead.
  info.target_bitrate = 0;
  th_enc_ctx* encoder = th_encode_alloc(&info);
  th_info_clear(&info);
  if (!encoder) return {};
  ogg_stream_state os;
  ogg_stream_init(&os, 0x7468);
  std::string out;
  th_comment comment;
  th_comment_init(&comment);
  ogg_packet packet;
  bool first = true;
  // The encoder must hand over its header packets, until it returns 0, before it accepts a frame.
  while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
    ogg_stream_packetin(&os, &packet);
    if (first) appendPages(os, out, true);  // the identification header alone on the first page
    first = false;
  }
  // Ends the header pages here so that the first video packet starts a page of its own.
  appendPages(os, out, true);
  th_comment_clear(&comment);
  // The planes must have the same rounded size as frame_width and frame_height, or the encoder
  // refuses the buffer.
  Planes planes(int((width + 15) & ~15), int((height + 15) & ~15));
  for (int f = 0; f < frames; ++f) {
    Image* image = picture(f);
    // When the picture function returns null, the planes keep the previous frame, or black at the
    // start, so the stream still gets its full number of frames.
    if (image) planes.fill(image);
    freeImage(&image);
    th_ycbcr_buffer buffer;
    planes.buffer(buffer);
    // Packets are drained after each frame before the next goes in; on the last frame the flag
    // marks the end of the stream.
    th_encode_ycbcr_in(encoder, buffer);
    while (th_encode_packetout(encoder, f + 1 == frames, &packet) > 0) ogg_stream_packetin(&os, &packet);
    appendPages(os, out, false);
  }
  appendPages(os, out, true);
  ogg_stream_clear(&os);
  th_encode_free(encoder);
  return out;
}

std::string toneWave(int rate, int milliseconds, double hertz) {
  // The 64-bit product matters: 44100 Hz for 60000 ms is 2646000000, beyond a 32-bit int. At 22050
  // Hz, 500 ms gives 11025 samples.
  const uint32_t frames = uint32_t(int64_t(rate) * milliseconds / 1000);
  std::string out = "RIFF";
  // 36 is the "WAVE" tag (4), the format chunk (24) and the data chunk's header (8).
  putWord(out, 36 + frames * 2);
  out += "WAVEfmt ";
  putWord(out, 16);
  putHalf(out, 1);
  putHalf(out, 1);
  putWord(out, uint32_t(rate));
  putWord(out, uint32_t(rate) * 2);
  putHalf(out, 2);
  putHalf(out, 16);
  out += "data";
  putWord(out, frames * 2);
  for (uint32_t i = 0; i < frames; ++i)
    putHalf(out, uint16_t(int16_t(std::lround(8000.0 * std::sin(2.0 * M_PI * hertz * i / rate)))));
  return out;
}

}  // namespace moviewriter
