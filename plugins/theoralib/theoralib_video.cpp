// The movie plug-in's video half: a Theora stream read through the caller's callbacks, decoded
// frame by frame with libtheora and handed to the caller's colour conversion.
#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <cstdint>
#include <new>

#include "plugins/theoralib/stream_source.h"
#include "sprite/theora_abi.h"

// Each handle is one Movie that turns Ogg pages into Theora packets, packets into decoded planes,
// and planes into a record for the caller's convert callback. Loading finds the stream, reads its
// headers and allocates the decoder. Frame requests then run forward through the packets, and a
// request further back than the current picture reopens the file and decodes from frame 0. The
// page reader, the stream state and the decoder advance together, so they are also reset together.
// Counting frames works on its own copies and leaves playback where it is.
#define THEORA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using theoralib::StreamSource;

struct Movie {
  StreamSource source;
  void* image = nullptr;
  TheoraRowFn row = nullptr;
  TheoraFrameDoneFn done = nullptr;
  TheoraConvertFn convert = nullptr;

  ogg_sync_state sync{};
  ogg_stream_state stream{};
  bool syncOpen = false, streamOpen = false;
  int serial = 0;
  th_info info{};
  th_comment comment{};
  th_setup_info* setup = nullptr;
  th_dec_ctx* decoder = nullptr;

  int64_t nextFrame = 0;  // the frame the next data packet gives
  // Whether a packet has made a picture: until one has, the decoder's output planes are unset.
  bool havePicture = false;
  // Stays -1 until a conversion succeeds, and goes back to -1 on each reopen.
  int32_t lastConverted = -1;
  bool reversed = false;  // rows first-to-last (top-down) instead of bottom-up
  int ppLevel = 0;
  int32_t totalFrames = -1;  // counted on first request

  ~Movie() { close(); }

  // Runs before each open as well as at the end. The source, the callbacks, ppLevel, reversed and
  // totalFrames are left alone, so a rewind keeps the caller's settings.
  void close() {
    if (decoder) th_decode_free(decoder);
    decoder = nullptr;
    if (setup) th_setup_free(setup);
    setup = nullptr;
    if (streamOpen) ogg_stream_clear(&stream);
    streamOpen = false;
    if (syncOpen) ogg_sync_clear(&sync);
    syncOpen = false;
    th_info_clear(&info);
    th_comment_clear(&comment);
    nextFrame = 0;
    havePicture = false;
    lastConverted = -1;
  }

  // Header packets waiting in the stream; 1 when all three are read, -1 on an error, 0 for more.
  int takeHeaders(int& headers) {
    ogg_packet p;
    // Peeking, and stopping at three, leaves the first video packet in the stream for
    // nextPacket().
    while (headers < 3 && ogg_stream_packetpeek(&stream, &p) == 1) {
      // A result of 0 means video data came before the headers were complete, so it fails just as
      // an error does.
      if (th_decode_headerin(&info, &comment, &setup, &p) <= 0) return -1;
      ogg_stream_packetout(&stream, &p);
      ++headers;
    }
    return headers == 3 ? 1 : 0;
  }

  // The first Theora stream of the file: its three headers and a decoder. Other streams are skipped.
  bool open() {
    close();
    source.position = 0;
    ogg_sync_init(&sync);
    syncOpen = true;
    th_info_init(&info);
    th_comment_init(&comment);
    int headers = 0;
    ogg_page page;
    while (theoralib::nextPage(source, sync, &page)) {
      if (!streamOpen) {
        // A stream's type shows only in its first page, so other pages are passed over until a
        // stream is chosen.
        if (!ogg_page_bos(&page)) continue;
        ogg_stream_init(&stream, ogg_page_serialno(&page));
        ogg_stream_pagein(&stream, &page);
        ogg_packet p;
        // The first packet is tried as a Theora header. A Vorbis stream fails the test, and its
        // state is cleared so that the next first page can be tried.
        if (ogg_stream_packetpeek(&stream, &p) == 1 && th_decode_headerin(&info, &comment, &setup, &p) > 0) {
          ogg_stream_packetout(&stream, &p);
          headers = 1;
          streamOpen = true;
          serial = ogg_page_serialno(&page);
        } else {
          ogg_stream_clear(&stream);
          continue;
        }
      } else if (ogg_page_serialno(&page) == serial) {
        ogg_stream_pagein(&stream, &page);
      } else {
        continue;
      }
      const int r = takeHeaders(headers);
      if (r < 0) break;
      if (r == 1) {
        decoder = th_decode_alloc(&info, setup);
        // A reopen makes a fresh decoder, so the remembered level has to be set again each time.
        if (decoder) th_decode_ctl(decoder, TH_DECCTL_SET_PPLEVEL, &ppLevel, sizeof ppLevel);
        // 4:4:4 is turned down: convertCurrent() halves the chroma x offset and gives one chroma
        // row to each pair of luma rows.
        return decoder != nullptr && (info.pixel_fmt == TH_PF_420 || info.pixel_fmt == TH_PF_422);
      }
    }
    return false;
  }

  bool nextPacket(ogg_packet* p) {
    for (;;) {
      if (ogg_stream_packetout(&stream, p) == 1) return true;
      ogg_page page;
      do {
        // Pages of other streams, such as the sound, are dropped in this loop; only the chosen
        // serial goes on to packet assembly.
        if (!theoralib::nextPage(source, sync, &page)) return false;
      } while (ogg_page_serialno(&page) != serial);
      ogg_stream_pagein(&stream, &page);
    }
  }

  int32_t convertCurrent(uint32_t frame) {
    th_ycbcr_buffer planes;
    if (!havePicture || th_decode_ycbcr_out(decoder, planes) != 0) return 0;
    const int x = int(info.pic_x), y = int(info.pic_y);
    const int height = int(info.pic_height);
    // 4:2:2 has a chroma row per row: every other one serves a pair of rows as 4:2:0 would.
    const bool rowChroma = info.pixel_fmt == TH_PF_422;
    // With y = 16, the chroma starts at row 8 in 4:2:0 and at row 16 in 4:2:2.
    const int chromaRow = rowChroma ? y : y / 2;
    TheoraFrameRecord r{};
    r.y = planes[0].data + ptrdiff_t(y) * planes[0].stride + x;
    r.u = planes[1].data + ptrdiff_t(chromaRow) * planes[1].stride + x / 2;
    r.v = planes[2].data + ptrdiff_t(chromaRow) * planes[2].stride + x / 2;
    r.yStride = planes[0].stride;
    r.uvStride = rowChroma ? planes[1].stride * 2 : planes[1].stride;
    r.width = int32_t(info.pic_width);
    r.height = height;
    r.offsetX = x;
    r.offsetY = y;
    r.frameNumber = frame;
    if (!reversed && height > 0) {
      // Bottom row first, as a bottom-up bitmap would hold it.
      const int lastPair = (height - 1) / 2;
      // With a height of 480, luma starts at row 479 and chroma at pair 239, and the negated
      // strides then walk upwards. In 4:2:2 the doubled stride makes pair 239 chroma row 478.
      r.y += ptrdiff_t(height - 1) * r.yStride;
      r.u += ptrdiff_t(lastPair) * r.uvStride;
      r.v += ptrdiff_t(lastPair) * r.uvStride;
      r.yStride = -r.yStride;
      r.uvStride = -r.uvStride;
    }
    if (!convert || !convert(image, nullptr, &r)) return 0;
    // Set only once convert has accepted the frame, and before done runs, so a done callback that
    // asks for the current frame gets this one.
    lastConverted = int32_t(frame);
    if (done) done(image, frame);
    return 1;
  }

  int32_t decodeFrame(uint32_t frame) {
    if (!decoder) return 0;
    if (int64_t(frame) < nextFrame) {
      // The decoder still holds this picture, so it is converted again without decoding. With
      // nextFrame at 10, frame 9 comes through here, frame 4 reopens the file and decodes 0 to 4,
      // and frame 12 decodes 10 to 12 and converts only the last.
      if (int64_t(frame) + 1 == nextFrame) return convertCurrent(frame);
      if (!open()) return 0;  // back to the start: Theora frames depend on the ones before
    }
    while (nextFrame <= int64_t(frame)) {
      ogg_packet p;
      if (!nextPacket(&p)) return 0;
      // A damaged packet still takes its frame's place, so the numbering stays with the timing.
      if (th_decode_packetin(decoder, &p, nullptr) == 0) havePicture = true;
      ++nextFrame;
    }
    return convertCurrent(frame);
  }

  int32_t countFrames() {
    if (totalFrames >= 0) return totalFrames;
    if (!streamOpen) return 0;
    // The copied source has its own cursor, and the scan its own sync and stream states, so the
    // playing position does not move. The scan reads the whole file, which is why the result is
    // kept.
    StreamSource scan = source;
    scan.position = 0;
    ogg_sync_state s;
    ogg_sync_init(&s);
    ogg_stream_state st;
    ogg_stream_init(&st, serial);
    int64_t packets = 0;
    ogg_page page;
    ogg_packet p;
    while (theoralib::nextPage(scan, s, &page)) {
      if (ogg_page_serialno(&page) != serial) continue;
      ogg_stream_pagein(&st, &page);
      while (ogg_stream_packetout(&st, &p) == 1) ++packets;
    }
    ogg_stream_clear(&st);
    ogg_sync_clear(&s);
    // The three header packets are not frames: 303 packets give 300 frames.
    totalFrames = int32_t(packets > 3 ? packets - 3 : 0);
    return totalFrames;
  }
};

Movie* movieOf(void* handle) { return static_cast<Movie*>(handle); }

}  // namespace

THEORA_EXPORT void* theoralib_m_create(void) { return new (std::nothrow) Movie; }

THEORA_EXPORT void theoralib_m_free(void* handle) { delete movieOf(handle); }

THEORA_EXPORT int32_t theoralib_m_init(void* handle) {
  Movie* m = movieOf(handle);
  return m && m->source.usable() && m->open() ? 1 : 0;
}

THEORA_EXPORT int32_t theoralib_m_load(void* handle, void* context, TheoraReadFn read, TheoraSizeFn size, void* image,
                                       TheoraRowFn row, TheoraFrameDoneFn done, TheoraConvertFn convert) {
  Movie* m = movieOf(handle);
  if (!m || !read || !size) return 0;
  m->source = StreamSource{context, read, size, 0};
  m->image = image;
  m->row = row;
  m->done = done;
  m->convert = convert;
  // open() keeps the count, since a rewind reads the same file; a new source has to drop it here.
  m->totalFrames = -1;
  if (m->open()) return 1;
  // open() can fail with a stream or decoder already made. Closing frees them and makes
  // theoralib_m_exists answer 0.
  m->close();
  return 0;
}

THEORA_EXPORT int32_t theoralib_m_exists(void* handle) {
  Movie* m = movieOf(handle);
  return m && m->decoder ? 1 : 0;
}

THEORA_EXPORT int32_t theoralib_m_decodeframe(void* handle, uint32_t frame) {
  Movie* m = movieOf(handle);
  return m ? m->decodeFrame(frame) : 0;
}

THEORA_EXPORT void theoralib_m_setvrevers(void* handle, int32_t reversed) {
  // Takes effect at the next conversion; a picture already handed over is not redone.
  if (Movie* m = movieOf(handle)) m->reversed = reversed != 0;
}

THEORA_EXPORT void theoralib_m_setdecodemode(void* handle, int32_t level) {
  Movie* m = movieOf(handle);
  if (!m) return;
  int maximum = 0;
  if (m->decoder) th_decode_ctl(m->decoder, TH_DECCTL_GET_PPLEVEL_MAX, &maximum, sizeof maximum);
  // With a maximum of 7, level 9 becomes 7 and -1 becomes 0. Without a decoder there is no maximum
  // to ask for, so only the lower bound is applied.
  m->ppLevel = level < 0 ? 0 : (m->decoder && level > maximum ? maximum : level);
  if (m->decoder) th_decode_ctl(m->decoder, TH_DECCTL_SET_PPLEVEL, &m->ppLevel, sizeof m->ppLevel);
}

THEORA_EXPORT int32_t theoralib_m_nowframe(void* handle) {
  Movie* m = movieOf(handle);
  return m ? m->lastConverted : -1;
}

THEORA_EXPORT int32_t theoralib_m_totalframe(void* handle) {
  Movie* m = movieOf(handle);
  return m ? m->countFrames() : 0;
}

THEORA_EXPORT int32_t theoralib_m_totaltime(void* handle) {
  Movie* m = movieOf(handle);
  if (!m || !m->decoder || m->info.fps_numerator == 0) return 0;
  // Multiplying before dividing in 64 bits keeps the fraction of the rate: 300 frames at
  // 30000/1001 give 10010 ms.
  const int64_t ms = int64_t(m->countFrames()) * 1000 * m->info.fps_denominator / m->info.fps_numerator;
  return ms > INT32_MAX ? INT32_MAX : int32_t(ms);
}

THEORA_EXPORT int32_t theoralib_m_info(void* handle, TheoraMovieInfo* out) {
  Movie* m = movieOf(handle);
  if (!m || !m->decoder || !out) return 0;
  // The pic_ fields give the visible rectangle, the frame_ fields the coded size in multiples of
  // 16: 1080 visible rows need 1088 coded ones.
  out->width = int32_t(m->info.pic_width);
  out->height = int32_t(m->info.pic_height);
  out->frameWidth = int32_t(m->info.frame_width);
  out->frameHeight = int32_t(m->info.frame_height);
  out->offsetX = int32_t(m->info.pic_x);
  out->offsetY = int32_t(m->info.pic_y);
  out->fpsNumerator = m->info.fps_numerator;
  out->fpsDenominator = m->info.fps_denominator;
  return 1;
}

THEORA_EXPORT const char* theoralib_m_comment(void* handle, int32_t index) {
  Movie* m = movieOf(handle);
  if (!m || !m->decoder) return nullptr;
  if (index == -1) return m->comment.vendor;
  if (index < 0 || index >= m->comment.comments) return nullptr;
  // The string belongs to comment, which close() clears, so the pointer is lost on a new load and
  // also when decodeFrame() goes back and reopens.
  return m->comment.user_comments[index];
}
