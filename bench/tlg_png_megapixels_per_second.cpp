// Decoding and encoding speed (megapixels per second) and size (bytes per pixel) of TLG5, TLG6
// and PNG (libpng, level 9) for one 1280x720 32-bit picture: a gradient with noise and flat areas.
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <random>
#include <vector>

#include "image/image.h"
#include "image/tlg.h"
#include "image/tlg_codec.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// rows points into bgra's own buffer, so bgra must not be resized after construction, and a copied
// Picture would still point at the pixels of its source.
struct Picture {
  std::vector<uint8_t> bgra;  // 4 bytes a pixel
  std::vector<const uint8_t*> rows;
  Picture() : bgra(size_t(kWidth) * kHeight * 4), rows(kHeight) {
    // The fixed seed gives the same noise on every run, so sizes and speeds can be compared
    // between runs.
    std::mt19937 random(42);
    for (int y = 0; y < kHeight; ++y) {
      rows[y] = bgra.data() + size_t(y) * kWidth * 4;
      for (int x = 0; x < kWidth; ++x) {
        uint8_t* p = bgra.data() + (size_t(y) * kWidth + x) * 4;
        // The picture is a grid of 8 by 6 blocks of 160x120; a block is flat where column plus row
        // divides by 3. Blocks (0,0), (3,0) and (2,1) are flat, (1,0) is not, which makes 16 of
        // the 48 flat.
        bool flat = (x / 160 + y / 120) % 3 == 0;
        uint32_t noise = flat ? 0 : random();
        // One random number serves three channels through separate bits: 0-1 for blue, 2-3 for
        // green, 4-6 for red.
        p[0] = flat ? 0x30 : uint8_t(x / 5 + (noise & 3));
        p[1] = flat ? 0x60 : uint8_t(y / 3 + (noise >> 2 & 3));
        p[2] = flat ? 0x90 : uint8_t((x + y) / 8 + (noise >> 4 & 7));
        // Outside the flat blocks alpha falls from 255 in the top row to 76 in the last (719 / 4 =
        // 179), so the codecs have a fourth channel with real content.
        p[3] = flat ? 0xFF : uint8_t(255 - y / 4);
      }
    }
  }
};

// Built at the first call and kept until the program ends, so the row pointers given to the
// encoders stay valid and every format compresses the same pixels.
const Picture& picture() {
  static Picture p;
  return p;
}

std::vector<uint8_t> encodeTlg(bool tlg6) {
  TlgSource source{kWidth, kHeight, 4, picture().rows.data()};
  MemoryStream stream;
  if (tlg6)
    SaveTLG6(source, &stream);
  else
    saveTlg5(source, &stream);
  // The bytes are copied out because the stream ends with this function; the copy counts in the
  // encode timings.
  return std::vector<uint8_t>(stream.data(), stream.data() + stream.size());
}

// libpng hands over the file in pieces; each is appended to the vector that encodePng registered
// as the I/O pointer.
void writeToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

std::vector<uint8_t> encodePng() {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // No error handlers were given, so libpng's default one jumps back here on a failure, and the
  // caller gets an empty vector.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, writeToVector, nullptr);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The rows are BGRA in memory while PNG stores RGBA. libpng swaps the channels in its own copy
  // of each row, so the const_cast below does not let it alter the shared picture.
  png_set_bgr(png);
  for (int y = 0; y < kHeight; ++y) png_write_row(png, const_cast<png_bytep>(picture().rows[y]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Like a picture loader, each decode makes a new Image and fills it.
Image* decodePng(const std::vector<uint8_t>& file) {
  png_image info;
  // The simplified read API needs a zeroed structure with its version set before the first call.
  std::memset(&info, 0, sizeof info);
  info.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&info, file.data(), file.size())) return nullptr;
  // Set after the header is read and before the pixels are, so that libpng converts to this byte
  // order while decoding.
  info.format = PNG_FORMAT_BGRA;
  Image* image = createImage(int(info.width), int(info.height), 32);
  if (!image || !png_image_finish_read(&info, nullptr, image->pixels, 0, nullptr)) {
    // png_image_finish_read releases the reader's state itself, but it never runs when createImage
    // fails, so the state is released here.
    png_image_free(&info);
    freeImage(&image);
  }
  return image;
}

void report(benchmark::State& state, size_t fileSize) {
  const double pixels = double(kWidth) * kHeight;
  // The library multiplies this by the iterations and divides by the time: one picture is 0.9216
  // megapixels, so 100 passes in 2 s give 46.08 MP/s.
  state.counters["MP/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes/px"] = double(fileSize) / pixels;
}

void BM_DecodeTlg5(benchmark::State& state) {
  // Encoded once before the loop, so only decoding and freeing the image are timed.
  std::vector<uint8_t> file = encodeTlg(false);
  for (auto _ : state) {
    Image* image = loadTlgImage(file.data(), int(file.size()));
    benchmark::DoNotOptimize(image);
    freeImage(&image);
  }
  report(state, file.size());
}

void BM_DecodeTlg6(benchmark::State& state) {
  std::vector<uint8_t> file = encodeTlg(true);
  for (auto _ : state) {
    Image* image = loadTlgImage(file.data(), int(file.size()));
    benchmark::DoNotOptimize(image);
    freeImage(&image);
  }
  report(state, file.size());
}

void BM_DecodePng(benchmark::State& state) {
  std::vector<uint8_t> file = encodePng();
  for (auto _ : state) {
    Image* image = decodePng(file);
    if (!image) state.SkipWithError("PNG decode failed");
    benchmark::DoNotOptimize(image);
    freeImage(&image);
  }
  report(state, file.size());
}

void BM_EncodeTlg5(benchmark::State& state) {
  // Each pass encodes the same picture; the size of the last result is the one reported.
  size_t size = 0;
  for (auto _ : state) size = encodeTlg(false).size();
  report(state, size);
}

void BM_EncodeTlg6(benchmark::State& state) {
  size_t size = 0;
  for (auto _ : state) size = encodeTlg(true).size();
  report(state, size);
}

void BM_EncodePng(benchmark::State& state) {
  size_t size = 0;
  for (auto _ : state) size = encodePng().size();
  report(state, size);
}

}  // namespace

BENCHMARK(BM_DecodeTlg5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTlg6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeTlg5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeTlg6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);
