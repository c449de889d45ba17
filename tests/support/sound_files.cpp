// Sound files written at test time: PCM WAVE files and Ogg Vorbis streams encoded with
// libvorbisenc, and the samples libvorbisfile decodes from them.
#include "support/sound_files.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <stdexcept>

namespace {
// Writes WAVE and Ogg Vorbis files into strings from a sample function, and decodes Vorbis back to
// 16-bit samples through callbacks that read from memory. WAVE numbers go out lowest byte first,
// whatever the host's order.
void put16(std::string& s, uint16_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8);
}
void put32(std::string& s, uint32_t v) {
  put16(s, uint16_t(v & 0xFFFF));
  put16(s, uint16_t(v >> 16));
}
}  // namespace

std::string makeWaveRaw(const char* riff, const char* wave, uint16_t tag, uint16_t channels, uint32_t rate,
                        uint32_t byteRate, uint16_t blockAlign, uint16_t bits, uint32_t declaredLength,
                        uint32_t dataBytes) {
  std::string s(riff, 4);
  // 36 is what follows this field before the data: 4 for the form name, 24 for the format chunk, 8
  // for the data chunk's header.
  put32(s, 36 + dataBytes);
  s.append(wave, 4);
  s += "fmt ";
  put32(s, 16);
  put16(s, tag);
  put16(s, channels);
  put32(s, rate);
  put32(s, byteRate);
  put16(s, blockAlign);
  put16(s, bits);
  s += "data";
  // Written as given, apart from dataBytes, so a header can declare more or less than what follows
  // it.
  put32(s, declaredLength);
  s.append(dataBytes, '\0');
  return s;
}

std::string makeWave(int channels, int rate, int frames, const SampleFn& sample) {
  // Two bytes a sample: 100 stereo frames take 400 bytes, with a block align of 4.
  uint32_t bytes = uint32_t(frames * channels * 2);
  std::string s = makeWaveRaw("RIFF", "WAVE", 1, uint16_t(channels), uint32_t(rate), uint32_t(rate * channels * 2),
                              uint16_t(channels * 2), 16, bytes, 0);
  s.reserve(s.size() + bytes);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) put16(s, uint16_t(sample(i, c)));
  return s;
}

std::string makeOggVorbis(int channels, int rate, int frames, const SampleFn& sample,
                          const std::vector<std::string>& comments) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.5f) != 0) throw std::runtime_error("vorbis_encode_init_vbr");
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  for (const auto& c : comments) vorbis_comment_add(&vc, c.c_str());
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // A fixed serial number, so that it does not vary between runs.
  ogg_stream_init(&os, 12345);
  std::string out;
  ogg_page og;
  ogg_packet op;
  // Without force, a page comes out only once enough packets have gathered; with force, whatever
  // is waiting goes out.
  auto flushPages = [&](bool force) {
    while ((force ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) != 0) {
      out.append(reinterpret_cast<const char*>(og.header), size_t(og.header_len));
      out.append(reinterpret_cast<const char*>(og.body), size_t(og.body_len));
    }
  };
  ogg_packet hdr, hdrComment, hdrCode;
  vorbis_analysis_headerout(&vd, &vc, &hdr, &hdrComment, &hdrCode);
  ogg_stream_packetin(&os, &hdr);
  ogg_stream_packetin(&os, &hdrComment);
  ogg_stream_packetin(&os, &hdrCode);
  // Vorbis wants the audio to begin on a fresh page, so the headers are flushed out first.
  flushPages(true);
  const int chunk = 1024;
  // Runs one round past the last sample to end the stream: 1500 frames go as 1024, 476, then 0,
  // which sets done to 1501 and stops the loop.
  for (int done = 0; done <= frames;) {
    int n = std::min(chunk, frames - done);
    if (n > 0) {
      // The encoder takes one float array per channel, scaled to -1..1, not interleaved samples.
      float** buf = vorbis_analysis_buffer(&vd, n);
      for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buf[c][i] = float(sample(done + i, c)) / 32768.0f;
      vorbis_analysis_wrote(&vd, n);
      done += n;
    } else {
      // Zero samples tell the encoder that the input is over, so that it lets out the last blocks
      // and marks the final packet.
      vorbis_analysis_wrote(&vd, 0);
      done = frames + 1;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        flushPages(false);
      }
    }
  }
  flushPages(true);
  // Cleared in reverse order of setup: the block and the encoder state refer to the info, which
  // goes last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

namespace {
// Borrows the string, which must outlive the decoder; pos stays within 0 and its size.
struct MemSource {
  const std::string* bytes;
  size_t pos;
};
size_t readMem(void* dst, size_t size, size_t count, void* src) {
  auto* m = static_cast<MemSource*>(src);
  // Cut to what is left, so a read at the end gives 0, as fread does.
  size_t n = std::min(size * count, m->bytes->size() - m->pos);
  std::memcpy(dst, m->bytes->data() + m->pos, n);
  m->pos += n;
  return size ? n / size : 0;
}
int seekMem(void* src, ogg_int64_t off, int whence) {
  auto* m = static_cast<MemSource*>(src);
  int64_t base = whence == 0 ? 0 : whence == 1 ? int64_t(m->pos) : int64_t(m->bytes->size());
  int64_t p = base + off;
  // The very end is a valid position; a refused seek leaves pos where it was.
  if (p < 0 || p > int64_t(m->bytes->size())) return -1;
  m->pos = size_t(p);
  return 0;
}
long tellMem(void* src) { return long(static_cast<MemSource*>(src)->pos); }
}  // namespace

std::vector<int16_t> decodeOggVorbis(const std::string& bytes) {
  MemSource src{&bytes, 0};
  OggVorbis_File vf;
  // No close callback, as the source owns nothing.
  ov_callbacks cb{readMem, seekMem, nullptr, tellMem};
  if (ov_open_callbacks(&src, &vf, nullptr, 0, cb) < 0) throw std::runtime_error("ov_open_callbacks");
  std::vector<int16_t> out;
  char buf[8192];
  int bitstream = 0;
  for (;;) {
    // Asks for little-endian, 2-byte, signed samples.
    long n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &bitstream);
    // Zero is the end and a negative value an error; either way the samples so far are returned.
    if (n <= 0) break;
    size_t at = out.size();
    // n counts bytes over all channels: 4096 bytes add 2048 samples, or 1024 stereo frames.
    out.resize(at + size_t(n) / 2);
    std::memcpy(out.data() + at, buf, size_t(n));
  }
  ov_clear(&vf);
  return out;
}

