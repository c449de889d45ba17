// moviemaker OUTPUT_FOLDER: writes the demo's movies, painted frame by frame: a Theora movie in the
// "THOR" container (movie/opening.thr) and a motion-JPEG animation in the "MJPG" container
// (movie/spinner.mjpg).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/blend.h"
#include "image/image.h"
#include "tools/moviemaker/movie_writer.h"

namespace {

// A sky that darkens into dusk while a sun sets and a band of hills scrolls by.
Image* openingFrame(int frame, int frames, int width, int height) {
  Image* image = createImage(width, height, 32);
  if (!image) return nullptr;
  // Runs from 0 on the first frame to exactly 1 on the last (95 / 95 for 96 frames), so frames
  // must be at least 2.
  const double t = double(frame) / double(frames - 1);
  // At 640x360 the centre moves from (128, 90) to (512, 252) with a radius of 43.2.
  const double sunX = width * (0.2 + 0.6 * t), sunY = height * (0.25 + 0.45 * t), sunR = height * 0.12;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double v = double(y) / height;
      // Red can leave the byte range: on the last frame's bottom row it comes to 297, which
      // without the clamp below would wrap to 41.
      int r = int(60 + 170 * v * (0.4 + t)), g = int(110 + 90 * v * (1.0 - t)), b = int(210 - 120 * t * v);
      const double dx = x - sunX, dy = y - sunY;
      if (dx * dx + dy * dy < sunR * sunR) r = 255, g = int(230 - 90 * t), b = int(150 - 100 * t);
      // Tested after the sun, so the hills cover its lower edge as it sinks. The wave moves 6
      // pixels left a frame.
      const double hill = height * (0.78 + 0.05 * std::sin((x + frame * 6) * 0.02));
      if (y > hill) r = 40, g = int(90 - 40 * t), b = 50;
      image->pixels[size_t(y) * width + x] = 0xFF000000u | uint32_t(std::clamp(r, 0, 255)) << 16 |
                                             uint32_t(std::clamp(g, 0, 255)) << 8 | uint32_t(std::clamp(b, 0, 255));
    }
  return image;
}

// Eight spokes turning round a hub, on a transparent-looking dark square.
Image* spinnerFrame(int frame, int frames, int size) {
  Image* image = createImage(size, size, 32);
  if (!image) return nullptr;
  // Divided by frames, not frames - 1: the last frame stops one step short of a full turn, so
  // looping back to frame 0 repeats no picture.
  const double turn = 2.0 * M_PI * frame / frames;
  const double c = size / 2.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double dx = x - c, dy = y - c, d = std::sqrt(dx * dx + dy * dy);
      double a = std::atan2(dy, dx) - turn;
      // Wraps the angle into one positive turn, -90 degrees becoming 270. fmod keeps the sign, so
      // a negative angle would always pass the lit test below.
      a -= 2.0 * M_PI * std::floor(a / (2.0 * M_PI));
      const int spoke = int(a / (M_PI / 4));
      // The first half of each 45-degree sector is lit, between radii 24 and 72 when size is 160.
      const bool lit = d > size * 0.15 && d < size * 0.45 && std::fmod(a, M_PI / 4) < M_PI / 8;
      uint32_t colour = 0xFF202838u;
      if (lit) colour = 0xFF000000u | uint32_t(80 + spoke * 20) << 16 | uint32_t(200 - spoke * 12) << 8 | 0xF0u;
      if (d <= size * 0.12) colour = 0xFFF0E0B0u;
      image->pixels[size_t(y) * size + x] = colour;
    }
  return image;
}

// A failed open makes the write do nothing, and the stream's state then gives false.
bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: moviemaker OUTPUT_FOLDER\n");
    return 2;
  }
  initImageTables();
  const std::filesystem::path folder = argv[1];
  constexpr int kWidth = 640, kHeight = 360, kFps = 24, kFrames = 96;
  const std::string theora = moviewriter::theoraStream(
      kWidth, kHeight, kFrames, kFps, [&](int f) { return openingFrame(f, kFrames, kWidth, kHeight); }, 40);
  // Multiplied before dividing to keep whole milliseconds: 96 * 1000 / 24 = 4000.
  moviewriter::OwnInfo movie{"THOR", kFrames * 1000 / kFps, kFrames, kWidth, kHeight};
  constexpr int kSpinFrames = 16, kSpinSize = 160;
  std::vector<moviewriter::Chunk> chunks;
  for (int f = 0; f < kSpinFrames; ++f) {
    Image* image = spinnerFrame(f, kSpinFrames, kSpinSize);
    chunks.push_back(moviewriter::frameChunk(moviewriter::encodeJpeg(image, 88)));
    freeImage(&image);
  }
  // Must follow the last frame, as the chunks are joined in this order.
  chunks.push_back({"EOF ", ""});
  moviewriter::OwnInfo spinner{"MJPG", 1000, kSpinFrames, kSpinSize, kSpinSize};
  // An empty Theora stream stops here before either file is written.
  if (theora.empty() || !writeFile(folder / "movie/opening.thr", moviewriter::ownContainer(movie, "", theora)) ||
      !writeFile(folder / "movie/spinner.mjpg",
                 moviewriter::ownContainer(spinner, "", moviewriter::chunkBytes(chunks)))) {
    std::fprintf(stderr, "moviemaker: cannot write the movies into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
