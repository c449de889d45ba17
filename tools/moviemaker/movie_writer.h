// Writers of the engine's animation files, for the demo's movies and the tests' fixtures: frame
// chunks, the AVI (motion-JPEG) and own "MJPG"/"THOR" containers, and Theora streams encoded with
// libtheora from generated pictures.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Image;

namespace moviewriter {

// One frame chunk: a 4-byte id ("00dc", "EOF ", "idx1" or anything for a broken file) and its data.
struct Chunk {
  std::string id;
  std::string data;
};
// A frame chunk of data (size 0 repeats the previous frame).
inline Chunk frameChunk(std::string data) { return {"00dc", std::move(data)}; }

// JPEG data of an image (through the engine's encoder over libjpeg); empty when it fails.
std::string encodeJpeg(Image* image, int quality = 90);
// PNG data of an image (exact colours, for frames a test compares).
std::string encodePng(Image* image);
// A w x h picture of one opaque colour (0xRRGGBB), made by the image library.
Image* solidImage(int width, int height, uint32_t rgb);

// Chunks one after another, each with an 8-byte header (id, size) or a 12-byte one (id, 4 zero
// bytes, size); data of odd size is followed directly by the next chunk.
std::string chunkBytes(const std::vector<Chunk>& chunks, int headerBytes = 8);

struct AviInfo {
  uint32_t frames = 0;
  int32_t width = 0, height = 0;
  uint32_t fps = 30;
  std::string fourCc = "MJPG";  // the video compression
};
// An AVI file whose frame chunks (AVI keeps chunk data at even sizes: odd JPEG data is padded
// inside its chunk) begin at byte 2048, with an idx1 index after them.
std::string aviFile(const AviInfo& info, const std::vector<std::string>& jpegFrames);

struct OwnInfo {
  std::string magic = "MJPG";  // or "THOR"
  uint32_t durationMs = 0;
  uint32_t frames = 0;
  int32_t width = 0, height = 0;
};
// The 44-byte header, the sound file (may be empty) and the data (frame chunks or a Theora
// stream); word 1 holds the data's length.
std::string ownContainer(const OwnInfo& info, const std::string& sound, const std::string& data);

// A Theora stream in Ogg of frames from the picture function (32-bit images of width x height,
// made and freed per frame), fps frames per second, quality 0..63.
using PictureFn = std::function<Image*(int frame)>;
std::string theoraStream(int width, int height, int frames, int fps, const PictureFn& picture, int quality = 48);

// A mono 16-bit WAVE of a sine tone.
std::string toneWave(int rate, int milliseconds, double hertz);

}  // namespace moviewriter
