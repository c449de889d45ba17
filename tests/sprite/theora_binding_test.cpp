// The movie plug-in and its binding: where the library is looked for, the 24 entries, the callbacks
// (bounded reads, image rows, the colour conversion through g_pfnYuvToRgb) and our plug-in's
// decoding of Theora video and Vorbis audio streams made at test time.
#include "sprite/theora_binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "anim_fixture.h"
#include "core/error_report.h"
#include "core/file_access.h"
#include "core/yuv.h"
#include "image/image.h"
#include "platform/os/path.h"
#include "support/box_recorder.h"
#include "support/memory_movie.h"
#include "support/ogg_pages.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"
#include "tools/moviemaker/movie_writer.h"

namespace {

const std::string kBuiltPlugin = std::string(ENGINE_BIN_DIR) + "/plugin/TheoraLib.so";

class TheoraBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    g_szBaseDir = dir_.path().string() + "/";
    g_TheoraLib.unload();
  }
  void TearDown() override {
    g_TheoraLib.unload();
    platform::setProgramPath(nullptr);
    g_szBaseDir.clear();
  }
  void bindBuilt() { ASSERT_EQ(g_TheoraLib.loadTheoraLib(kBuiltPlugin.c_str()), 1); }
  TempDir dir_;
};

TEST_F(TheoraBinding, LibraryIsLookedForInThePluginFolderOnly) {
  const std::filesystem::path game = dir_.path() / "game";
  std::filesystem::create_directories(game / "plugin");
  platform::setProgramPath((game / "Release").c_str());
  struct Case {
    const char* name;
    const char* placeAt;  // where a copy of the plug-in lies, relative to the program folder
    int loaded;
  } cases[] = {
      {"nowhere", nullptr, 0},
      {"beside the program only", "TheoraLib.so", 0},  // the bare name does not reach it
      {"in the plugin folder", "plugin/TheoraLib.so", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.placeAt) std::filesystem::copy_file(kBuiltPlugin, game / c.placeAt);
    BoxRecorder boxes;
    EXPECT_EQ(createTheoraLib(), c.loaded);
    EXPECT_EQ(g_TheoraLib.loaded(), c.loaded == 1);
    EXPECT_EQ(boxes.texts, c.loaded ? std::vector<std::string>{}
                                    : std::vector<std::string>{"TheoraLib.dll の読み込みに失敗しました"});
    const std::string inPlugin = c.loaded ? (game / "plugin/TheoraLib.so").string() : "";
    EXPECT_EQ(theoraLibraryPath("plugin/TheoraLib.dll"), inPlugin);
    EXPECT_EQ(theoraLibraryPath("TheoraLib.dll"), inPlugin);
  }
  // Loaded once, it stays: a second call loads nothing again.
  const platform::Library* module = g_TheoraLib.module.get();
  std::filesystem::remove(game / "plugin/TheoraLib.so");
  EXPECT_EQ(createTheoraLib(), 1);
  EXPECT_EQ(g_TheoraLib.module.get(), module);
}

TEST_F(TheoraBinding, EveryEntryIsBoundByName) {
  bindBuilt();
  const void* entries[] = {
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_m_create),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_m_free),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_m_init),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_m_load),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_m_exists),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_m_decodeframe),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_m_setvrevers),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_m_setdecodemode),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_m_nowframe),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_m_totalframe),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_m_totaltime),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_m_info),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_m_comment),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_w_create),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_w_free),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_w_init),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_w_load),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_w_exists),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_w_decodesample),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_w_nowsample),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_w_totalsample),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_w_totaltime),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_w_info),
      reinterpret_cast<const void*>(g_TheoraLib.theoralib_w_comment),
  };
  static_assert(sizeof entries / sizeof entries[0] == 24);
  for (const void* e : entries) EXPECT_NE(e, nullptr);
  // A library without the entries binds too, leaving them null; the movie then cannot open.
  g_TheoraLib.unload();
  const std::string other = std::string(ENGINE_BIN_DIR) + "/plugin/wuvorbis.so";
  ASSERT_EQ(g_TheoraLib.loadTheoraLib(other.c_str()), 1);
  EXPECT_EQ(g_TheoraLib.theoralib_m_load, nullptr);
  MovieContext context;
  BoxRecorder boxes;
  EXPECT_EQ(g_TheoraLib.load(&context), 0);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_NE(boxes.texts[0].find("uTheoraLib::load"), std::string::npos);
}

TEST_F(TheoraBinding, ReadsStayInsideTheStreamFromItsBase) {
  // 10 bytes before what was opened (as an archive entry's offset), 44 + 3 of header and sound.
  std::string file = std::string(10, 'x') + std::string(47, 'h');
  for (int i = 0; i < 20; ++i) file += char('a' + i);
  file += "trailing";
  const std::string path = dir_.write("m.bin", file);
  MovieContext c;
  c.file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(c.file, nullptr);
  c.fileStart = 10;
  c.baseOffset = 47;
  c.dataLength = 20;
  struct Read {
    uint32_t position;
    int32_t count;
    std::string expected;
  } reads[] = {
      {0, 4, "abcd"}, {4, 3, "efg"},  // sequential
      {2, 2, "cd"},   {2, 2, "cd"},   // the same position again reads the same bytes
      {18, 10, "st"},                 // cut at the stream's end, never into what follows
      {20, 4, ""},    {1000, 4, ""}, {0, 0, ""},
  };
  for (const Read& r : reads) {
    char buffer[16] = {};
    const int32_t n = readTheoraFile(&c, buffer, r.position, r.count);
    EXPECT_EQ(std::string(buffer, size_t(std::max(n, 0))), r.expected) << r.position;
  }
  EXPECT_EQ(getTheoraFileSize(&c), 20u);
  closeMovieContext(&c);
  EXPECT_EQ(c.file, nullptr);
}

TEST_F(TheoraBinding, RowsAndConversionThroughTheYuvPointer) {
  Image* image = createImage(64, 4, 32);
  ASSERT_NE(image, nullptr);
  struct Row {
    int32_t row;
    uint32_t* expected;
  } rows[] = {{0, image->pixels}, {3, image->pixels + 192}, {-1, nullptr}, {4, nullptr}};
  for (const Row& r : rows) EXPECT_EQ(getTheoraFrameRow(image, r.row), r.expected) << r.row;
  EXPECT_EQ(getTheoraFrameRow(nullptr, 0), nullptr);

  // Planes of a 40x6 picture inside a padded frame: Y stride 48, chroma stride 24.
  std::vector<uint8_t> y(48 * 6, 235), u(24 * 3, 128), v(24 * 3, 128);
  TheoraFrameRecord frame{y.data(), u.data(), v.data(), 48, 24, 40, 6, 0, 0, 0};
  struct Call {
    const uint8_t* y;
    uint32_t* out;
    int width, height, yAdvance, uvAdvance, yStride;
  };
  static std::vector<Call> calls;
  const YuvToRgbKernel saved = g_pfnYuvToRgb;
  g_pfnYuvToRgb = [](const uint8_t* yp, const uint8_t* up, const uint8_t* vp, uint32_t* out, int width, int height,
                     int ya, int uva, int ys) {
    calls.push_back({yp, out, width, height, ya, uva, ys});
    yuv420ToRgb32(yp, up, vp, out, width, height, ya, uva, ys);
  };
  struct Case {
    const char* name;
    int imageWidth, imageHeight;
    int width, height;  // what the converter is asked for: the picture cut to the image
    bool intoImage;     // straight into the image's rows, or through rows of the picture's width
  } cases[] = {
      {"image as wide as the picture", 40, 4, 40, 4, true},
      {"picture larger than the image", 32, 4, 32, 4, true},
      {"image wider than the picture", 64, 8, 40, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    Image* target = createImage(c.imageWidth, c.imageHeight, 32);
    std::fill(target->pixels, target->pixels + target->count, 0x12345678u);
    EXPECT_EQ(convertTheoraFrame(target, nullptr, &frame), 1);
    ASSERT_EQ(calls.size(), 1u);
    const Call& k = calls[0];
    EXPECT_EQ(k.y, y.data());
    EXPECT_EQ(k.width, c.width);
    EXPECT_EQ(k.height, c.height);
    EXPECT_EQ(k.yAdvance, 2 * 48 - c.width);   // argument 7: twice the Y stride less the width
    EXPECT_EQ(k.uvAdvance, 24 - c.width / 2);  // argument 8: the chroma stride less half the width
    EXPECT_EQ(k.yStride, 48);
    EXPECT_EQ(k.out == target->pixels, c.intoImage);
    for (int r = 0; r < c.imageHeight; ++r)
      for (int x = 0; x < c.imageWidth; ++x) {
        const bool covered = r < c.height && x < c.width;
        ASSERT_EQ(target->pixels[r * c.imageWidth + x], covered ? 0xFFFFFFFFu : 0x12345678u) << x << "," << r;
      }
    freeImage(&target);
  }
  g_pfnYuvToRgb = saved;
  // BT.601 red through the engine's converter.
  std::fill(y.begin(), y.end(), 81);
  std::fill(u.begin(), u.end(), 90);
  std::fill(v.begin(), v.end(), 240);
  ASSERT_EQ(convertTheoraFrame(image, nullptr, &frame), 1);
  EXPECT_TRUE(closeColour(image->pixels[0], 0xFFFF0000u, 3)) << std::hex << image->pixels[0];
  freeImage(&image);
}

// Our plug-in on a Theora stream made at test time: frames by number (forward, skipping, back),
// what it tells about the stream, and the row order it delivers.
TEST_F(TheoraBinding, PluginDecodesFramesByNumber) {
  bindBuilt();
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
  // Each frame: its colour on top, black in the bottom third, so the row order shows.
  MemoryMovie stream{moviewriter::theoraStream(
      40, 24, 4, 10,
      [&](int f) {
        Image* image = moviewriter::solidImage(40, 24, colours[f]);
        std::fill(image->pixels + 16 * 40, image->pixels + 24 * 40, 0xFF000000u);
        return image;
      },
      63)};
  ASSERT_FALSE(stream.bytes.empty());
  Image* target = createImage(64, 32, 32);
  const uTheoraLib& t = g_TheoraLib;
  void* handle = t.theoralib_m_create();
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(t.theoralib_m_load(
                handle, &stream, MemoryMovie::read, MemoryMovie::size, target, getTheoraFrameRow,
                [](void*, uint32_t) {}, convertTheoraFrame),
            1);
  EXPECT_EQ(t.theoralib_m_exists(handle), 1);
  EXPECT_EQ(t.theoralib_m_nowframe(handle), -1);
  EXPECT_EQ(t.theoralib_m_totalframe(handle), 4);
  EXPECT_EQ(t.theoralib_m_totaltime(handle), 400);
  TheoraMovieInfo info{};
  ASSERT_EQ(t.theoralib_m_info(handle, &info), 1);
  EXPECT_EQ(info.width, 40);
  EXPECT_EQ(info.height, 24);
  EXPECT_EQ(info.frameWidth, 48);
  EXPECT_EQ(info.frameHeight, 32);
  EXPECT_EQ(info.fpsNumerator, 10u);
  EXPECT_NE(t.theoralib_m_comment(handle, -1), nullptr);
  EXPECT_EQ(t.theoralib_m_comment(handle, 0), nullptr);

  t.theoralib_m_setvrevers(handle, 1);
  struct Step {
    uint32_t frame;
    int converted;
    uint32_t top;
  } steps[] = {{0, 1, colours[0]}, {2, 1, colours[2]}, {2, 1, colours[2]}, {1, 1, colours[1]},
               {3, 1, colours[3]}, {0, 1, colours[0]}, {9, 0, 0}};
  for (const Step& s : steps) {
    std::fill(target->pixels, target->pixels + target->count, 0u);
    EXPECT_EQ(t.theoralib_m_decodeframe(handle, s.frame), s.converted) << s.frame;
    if (!s.converted) continue;
    EXPECT_EQ(t.theoralib_m_nowframe(handle), int32_t(s.frame));
    EXPECT_TRUE(closeColour(target->pixels[2 * 64 + 2], 0xFF000000u | s.top, 10)) << s.frame;
    EXPECT_TRUE(closeColour(target->pixels[22 * 64 + 2], 0xFF000000u, 10)) << s.frame;
    EXPECT_EQ(target->pixels[2 * 64 + 50], 0u) << "beyond the picture";
  }
  // Rows not reversed come bottom row first.
  t.theoralib_m_setvrevers(handle, 0);
  t.theoralib_m_setdecodemode(handle, 99);
  ASSERT_EQ(t.theoralib_m_decodeframe(handle, 1), 1);
  EXPECT_TRUE(closeColour(target->pixels[2 * 64 + 2], 0xFF000000u, 10));
  EXPECT_TRUE(closeColour(target->pixels[22 * 64 + 2], 0xFF000000u | colours[1], 10));
  EXPECT_EQ(t.theoralib_m_init(handle), 1);
  t.theoralib_m_free(handle);
  freeImage(&target);

  // Not a Theora stream: nothing loads.
  MemoryMovie junk{"OggS but nothing more"};
  handle = t.theoralib_m_create();
  EXPECT_EQ(t.theoralib_m_load(handle, &junk, MemoryMovie::read, MemoryMovie::size, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(t.theoralib_m_exists(handle), 0);
  EXPECT_EQ(t.theoralib_m_decodeframe(handle, 0), 0);
  t.theoralib_m_free(handle);
}

// A stream whose first frame packet is damaged: no frame has been decoded, so there is no picture
// to hand over (the decoder's output is unset until its first frame; found by fuzzing, where it
// pointed into a freed decoder's frames). Asked again, frame 0 still has none.
TEST_F(TheoraBinding, PluginHandsOverNoPictureBeforeAFrameDecodes) {
  bindBuilt();
  std::string bytes = moviewriter::theoraStream(
      16, 16, 3, 10, [](int) { return moviewriter::solidImage(16, 16, 0xFF0000); }, 48);
  bool damaged = false;
  for (const OggPageSpan& page : oggPages(bytes)) {
    // The first page that begins with frame data: its packet is marked as a header, which the
    // decoder refuses in the frames.
    if (page.continued || page.body >= page.at + page.length || (uint8_t(bytes[page.body]) & 0x80) != 0) continue;
    bytes[page.body] = char(uint8_t(bytes[page.body]) | 0x80);
    damaged = true;
    break;
  }
  ASSERT_TRUE(damaged);
  fixOggChecksums(bytes);
  MemoryMovie stream{bytes};
  Image* target = createImage(32, 32, 32);
  std::fill(target->pixels, target->pixels + target->count, 0x12345678u);
  const uTheoraLib& t = g_TheoraLib;
  void* handle = t.theoralib_m_create();
  ASSERT_EQ(t.theoralib_m_load(
                handle, &stream, MemoryMovie::read, MemoryMovie::size, target, getTheoraFrameRow,
                [](void*, uint32_t) {}, convertTheoraFrame),
            1);
  t.theoralib_m_setvrevers(handle, 1);
  EXPECT_EQ(t.theoralib_m_decodeframe(handle, 0), 0);
  EXPECT_EQ(t.theoralib_m_decodeframe(handle, 0), 0);
  EXPECT_EQ(t.theoralib_m_nowframe(handle), -1);
  EXPECT_EQ(target->pixels[0], 0x12345678u);
  t.theoralib_m_free(handle);
  freeImage(&target);
}

TEST_F(TheoraBinding, PluginDecodesVorbisAudio) {
  bindBuilt();
  const uTheoraLib& t = g_TheoraLib;
  auto sample = [](int i, int ch) { return int16_t((i * 37 + ch * 1000) % 20000 - 10000); };
  MemoryMovie ogg{makeOggVorbis(2, 22050, 4410, sample, {"TITLE=tone"})};
  const std::vector<int16_t> reference = decodeOggVorbis(ogg.bytes);
  void* handle = t.theoralib_w_create();
  ASSERT_EQ(t.theoralib_w_load(handle, &ogg, MemoryMovie::read, MemoryMovie::size), 1);
  EXPECT_EQ(t.theoralib_w_exists(handle), 1);
  TheoraAudioInfo info{};
  ASSERT_EQ(t.theoralib_w_info(handle, &info), 1);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.rate, 22050);
  EXPECT_EQ(t.theoralib_w_totalsample(handle), 4410);
  EXPECT_EQ(t.theoralib_w_totaltime(handle), 200);
  EXPECT_EQ(std::string(t.theoralib_w_comment(handle, 0)), "TITLE=tone");
  EXPECT_EQ(t.theoralib_w_comment(handle, 1), nullptr);
  std::vector<int16_t> decoded(4410 * 2 + 100);
  EXPECT_EQ(t.theoralib_w_decodesample(handle, decoded.data(), 5000), 4410);
  decoded.resize(4410 * 2);
  EXPECT_EQ(decoded, reference);
  EXPECT_EQ(t.theoralib_w_nowsample(handle), 4410);
  EXPECT_EQ(t.theoralib_w_init(handle), 1);
  EXPECT_EQ(t.theoralib_w_nowsample(handle), 0);
  t.theoralib_w_free(handle);

  // A movie without sound has no audio stream.
  MemoryMovie video{moviewriter::theoraStream(16, 16, 1, 10, [](int) { return moviewriter::solidImage(16, 16, 1); })};
  handle = t.theoralib_w_create();
  EXPECT_EQ(t.theoralib_w_load(handle, &video, MemoryMovie::read, MemoryMovie::size), 0);
  EXPECT_EQ(t.theoralib_w_exists(handle), 0);
  EXPECT_EQ(t.theoralib_w_decodesample(handle, decoded.data(), 10), 0);
  t.theoralib_w_free(handle);
}

}  // namespace
