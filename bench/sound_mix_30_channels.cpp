// CPU time to stream and mix 30 playing channels (16 Ogg Vorbis, 14 WAVE, 44.1 kHz stereo) for 10 s
// of audio, and the Vorbis decode speed as a multiple of real time.
#include "sound/sound_channel.h"
#include "sound/sound_settings.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 10;

std::string writeFile(const std::string& name, const std::string& bytes) {
  std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return path;
}

int16_t music(int i, int c) {
  return int16_t(6000 * std::sin(i * 0.02 + c) + 4000 * std::sin(i * 0.0051) + 2000 * std::sin(i * 0.13));
}

std::string makeWaveBytes() {
  std::string s = "RIFF0000WAVEfmt ";
  auto put = [&](uint32_t v, int n) {
    for (int k = 0; k < n; ++k) s += char((v >> (8 * k)) & 0xFF);
  };
  put(16, 4), put(1, 2), put(2, 2), put(kRate, 4), put(kRate * 4, 4), put(4, 2), put(16, 2);
  s += "data";
  put(uint32_t(kRate * kSeconds * 4), 4);
  for (int i = 0; i < kRate * kSeconds; ++i)
    for (int c = 0; c < 2; ++c) put(uint16_t(music(i, c)), 2);
  return s;
}

std::string makeOggBytes() {
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, 2, kRate, 0.4f);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 7);
  std::string out;
  ogg_page og;
  ogg_packet op, h1, h2, h3;
  auto pages = [&](bool flush) {
    while ((flush ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) != 0) {
      out.append(reinterpret_cast<char*>(og.header), size_t(og.header_len));
      out.append(reinterpret_cast<char*>(og.body), size_t(og.body_len));
    }
  };
  vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
  ogg_stream_packetin(&os, &h1);
  ogg_stream_packetin(&os, &h2);
  ogg_stream_packetin(&os, &h3);
  pages(true);
  for (int done = 0; done <= kRate * kSeconds;) {
    int n = std::min(4096, kRate * kSeconds - done);
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, n);
      for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c) buf[c][i] = music(done + i, c) / 32768.0f;
      vorbis_analysis_wrote(&vd, n);
      done += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);
      done = kRate * kSeconds + 1;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        pages(false);
      }
    }
  }
  pages(true);
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

struct Files {
  std::string wave = writeFile("bench_mix.wav", makeWaveBytes());
  std::string ogg = writeFile("bench_mix.ogg", makeOggBytes());
  ~Files() {
    std::remove(wave.c_str());
    std::remove(ogg.c_str());
  }
};
Files& files() {
  static Files f;
  return f;
}

// Opens the 30 channels on a device that mixes only when asked, and starts them as their threads
// would, without the threads, so the work is measured and not the waiting.
std::shared_ptr<platform::AudioDevice> openChannels() {
  if (bindWuvorbisPlugin() != 1) return nullptr;
  auto dev = platform::AudioDevice::openManual(kRate);
  g_soundDevice.pDirectSound = dev;
  for (int i = 0; i < kSoundChannelCount; ++i) {
    initChannel(&g_soundDevice, i);
    SoundChannel& ch = g_aSoundChannel[i];
    ch.openSound(i < 16 ? files().ogg.c_str() : files().wave.c_str(), 0, 0);
    ch.loopsLeft = -1;
    ch.state = 0;
    ch.fillBuffer(0);
    ch.pBuffer8->play(true);
  }
  return dev;
}

void BM_Mix30Channels_10s(benchmark::State& state) {
  std::vector<int16_t> out(2 * 1024);
  for (auto _ : state) {
    state.PauseTiming();
    shutdownSound();
    auto dev = openChannels();
    if (!dev) {
      state.SkipWithError("decoder plug-in not found");
      return;
    }
    int last[kSoundChannelCount] = {};
    state.ResumeTiming();
    for (int done = 0; done < kRate * kSeconds; done += 1024) {
      dev->render(out.data(), 1024);
      for (int i = 0; i < kSoundChannelCount; ++i) {
        SoundChannel& ch = g_aSoundChannel[i];
        uint32_t play = 0;
        ch.pBuffer8->getCurrentPosition(&play, nullptr);
        int half = play < uint32_t(ch.halfBytes) ? 0 : 1;
        if (half == last[i]) {
          last[i] = 1 - half;
          ch.fillBuffer(last[i]);
        }
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  shutdownSound();
  // CPU seconds spent per second of audio.
  state.counters["cpu_s_per_audio_s"] =
      benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mix30Channels_10s)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VorbisDecode_10s(benchmark::State& state) {
  if (bindWuvorbisPlugin() != 1) {
    state.SkipWithError("decoder plug-in not found");
    return;
  }
  g_soundDevice.pDirectSound = platform::AudioDevice::openManual(kRate);
  initChannel(&g_soundDevice, 0);
  SoundChannel& ch = g_aSoundChannel[0];
  std::vector<uint8_t> buf(65536);
  for (auto _ : state) {
    state.PauseTiming();
    ch.openSound(files().ogg.c_str(), 0, 0);
    state.ResumeTiming();
    while (ch.formatOps->read(ch, buf.data(), int(buf.size())) > 0) {
    }
  }
  shutdownSound();
  // Seconds of audio decoded per second: the multiple of real time.
  state.counters["x_realtime"] = benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VorbisDecode_10s)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
