// Sound files made at test time: WAVE files from a sample function, Ogg Vorbis streams encoded with
// libvorbisenc (with optional comments), and their decoded reference.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Sample value of channel c at frame i.
using SampleFn = std::function<int16_t(int frame, int channel)>;

// A canonical 44-byte-header PCM WAVE of 16-bit samples.
std::string makeWave(int channels, int rate, int frames, const SampleFn& sample);
// A WAVE header with the given fields over dataBytes bytes of zero samples.
std::string makeWaveRaw(const char* riff, const char* wave, uint16_t tag, uint16_t channels, uint32_t rate,
                        uint32_t byteRate, uint16_t blockAlign, uint16_t bits, uint32_t declaredLength,
                        uint32_t dataBytes);
// An Ogg Vorbis stream (quality 0.5) with the given "NAME=value" comments.
std::string makeOggVorbis(int channels, int rate, int frames, const SampleFn& sample,
                          const std::vector<std::string>& comments);
// The interleaved 16-bit samples libvorbisfile decodes from an Ogg Vorbis file.
std::vector<int16_t> decodeOggVorbis(const std::string& bytes);
