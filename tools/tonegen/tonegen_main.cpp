// tonegen OUTDIR: writes the demo game's sounds into OUTDIR/sound: "bgm.ogg" (eight seconds of
// music whose loop tag repeats seconds 2 to 8), "chime.wav" (a bell), "click.wav" (a button's tick)
// and the sung vowels "voice.ogg", "voice_amber.ogg" and "voice_wick.ogg" (one voice per speaker).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/sound_files.h"

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

double noteHz(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

int16_t clip(double v) { return int16_t(std::lround(std::fmax(-32767.0, std::fmin(32767.0, v)))); }

// A soft plucked tone: a few harmonics under a fast attack and an exponential decay.
double pluck(double hz, double t) {
  if (t < 0) return 0;
  const double env = std::fmin(1.0, t * 200.0) * std::exp(-t * 3.0);
  return env * (std::sin(2 * kPi * hz * t) + 0.35 * std::sin(4 * kPi * hz * t) + 0.12 * std::sin(6 * kPi * hz * t));
}

// Four bars of a slow arpeggio over C, A minor, F and G, half a second a note.
std::string music() {
  const std::vector<std::vector<int>> chords = {{-9, -5, -2, 3}, {-12, -9, -5, 0}, {-16, -12, -9, -4}, {-14, -10, -7, -2}};
  const double step = 0.5;
  const int frames = kRate * 8;
  return makeOggVorbis(
      2, kRate, frames,
      [&](int i, int c) {
        const double t = double(i) / kRate;
        double v = 0;
        // The notes still ringing: the last four started.
        const int now = int(t / step);
        for (int k = std::max(0, now - 3); k <= now; ++k) {
          const std::vector<int>& chord = chords[size_t(k / 4) % chords.size()];
          const double hz = noteHz(chord[size_t(k % 4)]);
          const double pan = (k % 2 == 0) == (c == 0) ? 1.0 : 0.7;
          v += pan * pluck(hz, t - k * step);
        }
        return clip(v * 6000.0);
      },
      {"TITLE=demo", "COMMENT=setTime 0,2000,8000"});
}

// A bell: inharmonic partials that fade at different speeds.
std::string chime() {
  const int frames = kRate * 6 / 10;
  return makeWave(2, kRate, frames, [](int i, int) {
    const double t = double(i) / kRate;
    const double hz = noteHz(15);
    const double v = std::exp(-t * 6) * std::sin(2 * kPi * hz * t) + 0.5 * std::exp(-t * 9) * std::sin(2 * kPi * hz * 2.76 * t) +
                     0.25 * std::exp(-t * 14) * std::sin(2 * kPi * hz * 5.4 * t);
    return clip(v * 14000.0);
  });
}

// A short tick for buttons: a high partial under a very fast decay.
std::string click() {
  const int frames = kRate / 20;
  return makeWave(2, kRate, frames, [](int i, int) {
    const double t = double(i) / kRate;
    return clip(std::exp(-t * 120) * std::sin(2 * kPi * 2400 * t) * 12000.0);
  });
}

// A sung "a": a gliding voice pitch (base Hz) through two formants, with a slow vibrato.
std::string voice(double base, double seconds) {
  const int frames = int(kRate * seconds);
  double phase = 0;
  std::vector<int16_t> samples(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    const double pitch = base * (1.0 + 0.08 * std::sin(2 * kPi * 0.4 * t)) * (1.0 + 0.01 * std::sin(2 * kPi * 5.5 * t));
    phase += 2 * kPi * pitch / kRate;
    double v = 0;
    for (int h = 1; h <= 20; ++h) {
      const double f = pitch * h;
      const double formants = std::exp(-std::pow((f - 800) / 200, 2)) + 0.6 * std::exp(-std::pow((f - 1200) / 250, 2)) +
                              0.15 / h;
      v += formants * std::sin(phase * h);
    }
    const double env = std::fmin(1.0, t * 8) * std::fmin(1.0, (seconds - t) * 4);
    samples[size_t(i)] = clip(v * env * 7000.0);
  }
  return makeOggVorbis(1, kRate, frames, [&](int i, int) { return samples[size_t(i)]; }, {"TITLE=demo voice"});
}

bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tonegen OUTDIR\n");
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::path(argv[1]) / "sound";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const bool ok = writeFile(folder / "bgm.ogg", music()) && writeFile(folder / "chime.wav", chime()) &&
                  writeFile(folder / "click.wav", click()) && writeFile(folder / "voice.ogg", voice(220.0, 2.5)) &&
                  writeFile(folder / "voice_amber.ogg", voice(330.0, 1.2)) &&
                  writeFile(folder / "voice_wick.ogg", voice(165.0, 1.2));
  if (!ok) {
    std::fprintf(stderr, "tonegen: cannot write into %s\n", folder.string().c_str());
    return 1;
  }
  return 0;
}
