// CPU time to stream and mix 30 playing channels (16 Ogg Vorbis, 14 WAVE, 44.1 kHz stereo) for 10 s
// of audio, and the Vorbis decode speed as a multiple of real time.
#include "bench/bench_scratch.h"
#include "sound/sound_channel.h"
#include "sound/sound_settings.h"
#include "support/sound_files.h"

#include <benchmark/benchmark.h>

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
  std::string path = (benchScratchFolder() / name).string();
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  return path;
}

int16_t music(int i, int c) {
  return int16_t(6000 * std::sin(i * 0.02 + c) + 4000 * std::sin(i * 0.0051) + 2000 * std::sin(i * 0.13));
}

std::string makeWaveBytes() { return makeWave(2, kRate, kRate * kSeconds, music); }

std::string makeOggBytes() { return makeOggVorbis(2, kRate, kRate * kSeconds, music, {}); }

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
