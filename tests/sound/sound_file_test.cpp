// Sound files: the probe and its refusals, loop tags, the memory reader, PCM positions, the decoder
// plug-in binding, the buffer-size bounds and the bounds of the voice prefetch cache.
#include "core/crc.h"
#include "sound/sound_channel.h"
#include "sound/sound_services.h"
#include "sound/sound_settings.h"
#include "sound_fixtures.h"
#include "support/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Exercises opening, reading and caching of sound files against the real engine state rather than
// mocks. The tests write generated WAVE or Ogg bytes into a temporary folder, drive one of the
// global channels with them, and read back its public fields, positions and return codes.
// Channels, settings, the prefetch cache, the plug-in binding and the error reports are shared by
// the whole process, so the fixture sets the system up and shuts it down around each test. The
// report list is emptied by reading it, which is why tests drain it just before the step they
// check.
extern char** environ;

namespace {

// The folder is a member, so it is destroyed after TearDown has closed the channels, and every
// test starts with an empty one of its own.
class SoundFileTest : public ::testing::Test {
 protected:
  void SetUp() override { startSoundSystem(); }
  void TearDown() override { stopSoundSystem(); }
  TempDir dir_;
};

// Builds the start of an Ogg page: 4 magic bytes and 22 zeros put the segment count at offset 26,
// the segment length at 27 and the packet at 28. Exactly 8 bytes are taken from packet, zeros
// included, so the argument must supply at least that many. The 64 zeros bring the total to 100
// bytes.
std::string oggHead(const char* packet) {
  std::string s = "OggS";
  s.append(22, '\0');
  s += char(1);  // one segment
  s += char(30);
  s.append(packet, 8);
  s.append(64, '\0');
  return s;
}

// Most WAVE cases differ from a plain 16-bit mono file in one respect: another form type, a
// declared data size far beyond the 400 bytes present, a zero block align or a zero byte rate. The
// cut short.ogg ends 5 bytes into its packet, before the codec name is complete.
TEST_F(SoundFileTest, RefusesWhatItCannotPlay) {
  std::string pcm = makeWave(1, 8000, 100, [](int, int) { return int16_t(0); });
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"float.wav", makeWaveRaw("RIFF", "WAVE", 3, 1, 8000, 32000, 4, 32, 400, 400)},
      {"avi.wav", makeWaveRaw("RIFF", "AVI ", 1, 1, 8000, 16000, 2, 16, 400, 400)},
      {"long.wav", makeWaveRaw("RIFF", "WAVE", 1, 1, 8000, 16000, 2, 16, 0x7FFFFFF0, 400)},
      {"align0.wav", makeWaveRaw("RIFF", "WAVE", 1, 1, 8000, 16000, 0, 16, 400, 400)},
      {"rate0.wav", makeWaveRaw("RIFF", "WAVE", 1, 1, 8000, 0, 2, 16, 400, 400)},
      {"short.wav", pcm.substr(0, 30)},
      {"opus.ogg", oggHead("OpusHead")},
      {"short.ogg", oggHead("\x01vorbis\x00").substr(0, 33)},
      {"text.txt", "just some text, not a sound"},
  };
  // One channel takes all the refused files and then a good one, so the last open also shows that
  // a refusal leaves the channel usable.
  SoundChannel& ch = g_aSoundChannel[5];
  for (const Case& c : cases) {
    std::string path = dir_.write(c.name, c.bytes);
    // Drops what earlier steps reported, so that the count of exactly one below belongs to this
    // open.
    takeSoundReports();
    EXPECT_EQ(ch.openSound(path.c_str(), 0, 0), 0) << c.name;
    EXPECT_FALSE(ch.pBuffer8) << c.name;
    EXPECT_EQ(ch.data, nullptr) << c.name;
    EXPECT_EQ(ch.getFileName(), path) << c.name;  // a refused file keeps its name for the caller
    std::vector<std::string> reports = takeSoundReports();
    ASSERT_EQ(reports.size(), 1u) << c.name;
    EXPECT_EQ(reports[0], path + " 未対応の形式です");
  }
  std::string good = dir_.write("good.wav", pcm);
  EXPECT_EQ(ch.openSound(good.c_str(), 0, 0), 1);
  EXPECT_EQ(ch.totalSample(), 100);
  // Status 2 is also what a channel gives when it is open but has not been played.
  EXPECT_EQ(ch.getStatus(), 2);
}

TEST_F(SoundFileTest, MissingFileFailsAndReports) {
  SoundChannel& ch = g_aSoundChannel[5];
  std::string path = dir_.file("nothing.wav");
  std::string log = soundLogFolder() + "Information.txt";
  // The log is shared by all tests of the program and only grows here, so its earlier length is
  // used to cut out the text that this open added. Searching the whole log could match an older
  // entry.
  std::string before = TempDir::read(log);
  EXPECT_EQ(ch.openSound(path.c_str(), 0, 0), 0);
  EXPECT_FALSE(ch.pBuffer8);
  EXPECT_EQ(ch.getFileName(), path);
  std::string added = TempDir::read(log).substr(before.size());
  EXPECT_NE(added.find(path), std::string::npos) << added;
  EXPECT_NE(added.find("(loadFile)"), std::string::npos) << added;
}

// The log folder of the sound tests goes with the program: a run of one of them, with a temporary
// folder of its own, leaves that folder as it found it (empty).
TEST(SoundTestRun, LeavesNothingInTheTemporaryFolder) {
  TempDir temporary;
  // The new TMPDIR goes in first and the inherited one is filtered out below, since a second entry
  // of the same name would leave it open which one the child sees.
  std::vector<std::string> environment{"TMPDIR=" + temporary.path().string()};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TMPDIR=", 7) != 0) environment.push_back(*e);
  // The program runs itself again with a filter for a single test, so that the child's static log
  // folder is created and removed within the child's lifetime.
  const ProcessResult r =
      runProcess("/proc/self/exe", {"--gtest_filter=SoundFileTest.MissingFileFailsAndReports"}, 60000, &environment);
  ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
  // A filter that matches nothing still exits with 0, so the exit code alone would not prove that
  // the test ran.
  ASSERT_NE(r.output.find("[  PASSED  ] 1 test"), std::string::npos) << r.output;
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(temporary.path())) left.push_back(entry.path().string());
  EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
}

// The setTime numbers are milliseconds and become samples at the channel's rate: at 8000 Hz, 1000
// gives 8000 and 10 gives 80. A known keyword with the wrong number of values is reported, while
// an unknown keyword is passed over silently. The key only has to contain COMMENT, as XCOMMENTX
// shows, and text after a second equals sign is ignored.
TEST_F(SoundFileTest, LoopTagFromTheFirstCommentComment) {
  struct Case {
    std::vector<const char*> comments;
    int start, loopStart, loopEnd;  // -1 -1 -1: not taken (defaults stay)
    bool reported;
  } cases[] = {
      {{"TITLE=x", "COMMENT=setSample 100, 200 ,300"}, 100, 200, 300, false},
      {{"COMMENT=setTime 1000,2000,3000"}, 8000, 16000, 24000, false},
      {{"COMMENT=  setTime 10,20,30=ignored"}, 80, 160, 240, false},
      {{"COMMENT=setTime 1,2"}, -1, -1, -1, true},
      {{"COMMENT=setSample 1,2,3,4"}, -1, -1, -1, true},
      {{"COMMENT=loop 1,2,3"}, -1, -1, -1, false},
      {{"COMMENT=play 1,2,3", "COMMENT=setSample 1,2,3"}, -1, -1, -1, false},  // only the first is read
      {{"XCOMMENTX=setSample 5,6,7"}, 5, 6, 7, false},
      {{"COMMENT"}, -1, -1, -1, false},
      {{"COMMENT=   "}, -1, -1, -1, false},
      {{"ARTIST=y"}, -1, -1, -1, false},
  };
  SoundChannel& ch = g_aSoundChannel[6];
  // No file is opened here, so the rate that setTime needs and the name that the reports begin
  // with are set by hand.
  ch.sampleRate = 8000;
  ch.setFileName("bgm.ogg");
  for (const Case& c : cases) {
    std::vector<char*> list;
    for (const char* s : c.comments) list.push_back(const_cast<char*>(s));
    // The list ends with a null pointer as a Vorbis comment list does, but the count passed below
    // leaves it out.
    list.push_back(nullptr);
    // The channel is reused, so the marks are reset for each case. A mark still at -1 afterwards
    // was not written.
    ch.startSample = -1, ch.loopStartSample = -1, ch.loopEndSample = -1;
    takeSoundReports();
    int taken = ch.readLoopComment(list.data(), int(c.comments.size()));
    EXPECT_EQ(taken, c.start != -1 ? 1 : 0) << c.comments.back();
    EXPECT_EQ(ch.startSample.load(), c.start) << c.comments.back();
    EXPECT_EQ(ch.loopStartSample.load(), c.loopStart);
    EXPECT_EQ(ch.loopEndSample.load(), c.loopEnd);
    std::vector<std::string> reports = takeSoundReports();
    if (c.reported) {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0], "bgm.ogg: 再生情報の引数の数が不正です");
    } else {
      EXPECT_TRUE(reports.empty());
    }
  }
}

// The first text has a keyword of 300 letters, which is not recognised. The second pads its values
// with 200 spaces and 100 leading zeros and must still read as 1, 2 and 3.
TEST_F(SoundFileTest, LongLoopTagTextsAreReadWithoutOverflow) {
  std::string longKeyword = "COMMENT=" + std::string(300, 'k') + " 1,2,3";
  std::string longValue = "COMMENT=setSample 1," + std::string(200, ' ') + "2," + std::string(100, '0') + "3";
  SoundChannel& ch = g_aSoundChannel[6];
  ch.sampleRate = 44100;
  char* a[] = {longKeyword.data(), nullptr};
  EXPECT_EQ(ch.readLoopComment(a, 1), 0);
  char* b[] = {longValue.data(), nullptr};
  EXPECT_EQ(ch.readLoopComment(b, 1), 1);
  EXPECT_EQ(ch.loopStartSample.load(), 2);
  EXPECT_EQ(ch.loopEndSample.load(), 3);
}

// Two channels of 16 bits make a block of 4 bytes, and 22050 frames at 22050 Hz last 1000 ms. The
// loop marks come from the file's own comment, read during the open.
TEST_F(SoundFileTest, OggOpensWithItsLoopTagAndTotals) {
  std::string ogg = makeOggVorbis(2, 22050, 22050, [](int i, int c) { return int16_t(((i * 13) % 4000) - 2000 + c); },
                                  {"TITLE=t", "COMMENT=setSample 10,2000,20000"});
  std::string path = dir_.write("loop.ogg", ogg);
  SoundChannel& ch = g_aSoundChannel[1];
  ASSERT_EQ(ch.openSound(path.c_str(), 0, 0), 1);
  EXPECT_EQ(ch.format, kSoundVorbis);
  EXPECT_EQ(ch.sampleRate, 22050);
  EXPECT_EQ(ch.waveFormat.blockAlign, 4);
  EXPECT_EQ(ch.totalSample(), 22050);
  EXPECT_EQ(ch.totalTime(), 1000);
  EXPECT_EQ(ch.startSample.load(), 10);
  EXPECT_EQ(ch.loopStartSample.load(), 2000);
  EXPECT_EQ(ch.loopEndSample.load(), 20000);

  // Without the plug-in an Ogg Vorbis file does not open; WAVE files still do.
  ch.closeSound();
  freeWuvorbis();
  takeSoundReports();
  EXPECT_EQ(ch.openSound(path.c_str(), 0, 0), 0);
  EXPECT_EQ(takeSoundReports(), std::vector<std::string>{path + " コールバックが作成出来ませんでした"});
  EXPECT_EQ(bindWuvorbisPlugin(), 1);
}

// The binding that SetUp made is released first, because a load while bound returns 0 without
// looking at the path. For the same reason the plug-in that succeeds has to be the last case; it
// also leaves the binding that the checks after the loop need.
TEST_F(SoundFileTest, PluginBindingCodes) {
  std::string testPlugins = std::string(ENGINE_BIN_DIR) + "/../test_plugins/";
  ASSERT_EQ(testPlugins[0], '/');
  freeWuvorbis();
  struct Case {
    std::string path;
    int code;
  } cases[] = {
      {testPlugins + "wuvorbis_oversize.so", 3},  // state of 961 bytes
      {testPlugins + "wuvorbis_partial.so", 2},   // lacks the last entry, which is never called
      {"plugin/missing.dll", 1},
      {"plugin/wuvorbis.dll", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loadWuvorbis(c.path.c_str()), c.code) << c.path;
    EXPECT_EQ(g_hWuvorbis != nullptr, c.code == 0) << c.path;
  }
  ASSERT_TRUE(g_pfnQuerySizeofOggVorbisFile);
  EXPECT_LE(g_pfnQuerySizeofOggVorbisFile(), kDecoderStateBytes);
  // Reads the function table as a plain array of pointers, so a missing entry is named by its
  // index. This holds only while the table consists of pointers alone, and the 35 below has to
  // follow its size.
  const void* const* entries = reinterpret_cast<const void* const*>(&g_wuvorbisApi);
  for (int i = 0; i < 35; ++i) EXPECT_NE(entries[i], nullptr) << i;
  void* handle = g_hWuvorbis;
  EXPECT_EQ(loadWuvorbis("plugin/missing.dll"), 0);  // already bound: nothing new is loaded
  EXPECT_EQ(g_hWuvorbis, handle);
  // The bare name is found in the plugin folder too.
  freeWuvorbis();
  EXPECT_EQ(loadWuvorbis(nullptr), 0);
}

// Both calls return success, yet channel 7 stays with the first device and the DirectSound object
// is the same one: repeating the set-up changes nothing.
TEST_F(SoundFileTest, SecondSetUpLeavesChannelsAsTheyWere) {
  SoundDevice other;
  EXPECT_EQ(initChannel(&other, 7), 1);
  EXPECT_EQ(g_aSoundChannel[7].device, &g_soundDevice);
  auto* dev = g_soundDevice.pDirectSound.get();
  EXPECT_EQ(createSoundDevice(44100), 1);
  EXPECT_EQ(g_soundDevice.pDirectSound.get(), dev);
}

TEST_F(SoundFileTest, MemoryReaderStaysInsideTheImage) {
  std::string path = dir_.write("m.wav", makeWave(1, 8000, 10, [](int i, int) { return int16_t(i); }));
  SoundChannel& ch = g_aSoundChannel[8];
  ASSERT_EQ(ch.openSound(path.c_str(), 0, 0), 1);
  WuCallbacks r = soundMemoryReader();
  // The open may have moved the position past the header, so reading starts again from the first
  // byte of the image.
  ch.readPos = 0;
  char buf[128];
  EXPECT_EQ(r.read(buf, 1, 100, &ch), 64u);  // 44 + 20 bytes
  EXPECT_EQ(r.tell(&ch), 64);
  EXPECT_EQ(r.read(buf, 1, 10, &ch), 0u);
  EXPECT_EQ(r.read(buf, 0, 10, &ch), 0u);
  // The cases run in order, each from the position the one before left. From 10, going back 20
  // fails and stops at 0; 4 before the end of 64 gives 60; 5 past the end fails and stops at 64.
  // The extreme offsets must clamp in the same way without overflowing the sum, and the unknown
  // origin 7 leaves the position alone.
  struct Seek {
    int64_t offset;
    int whence, result;
    long pos;
  } seeks[] = {{10, 0, 0, 10}, {-20, 1, -1, 0}, {-4, 2, 0, 60}, {5, 2, -1, 64}, {INT64_MAX, 1, -1, 64},
               {INT64_MIN, 1, -1, 0}, {0, 7, -1, 0}};
  for (const Seek& s : seeks) {
    EXPECT_EQ(r.seek(&ch, s.offset, s.whence), s.result) << s.offset << "," << s.whence;
    EXPECT_EQ(r.tell(&ch), s.pos) << s.offset << "," << s.whence;
  }
  EXPECT_EQ(r.read(buf, 1, 1, nullptr), 0u);
  EXPECT_EQ(r.seek(nullptr, 0, 0), -1);
  EXPECT_EQ(r.close(nullptr), -1);
  EXPECT_EQ(r.tell(nullptr), -1);
}

// A stereo frame of 16-bit samples is 4 bytes, and a position inside one would mix up the
// channels. So 3 ms is 132.3 frames, cut to 132, or 528 bytes. Negative times go to 0 and times
// past the end to the end, 44100 x 4 = 176400.
TEST_F(SoundFileTest, PcmPositionsStayOnWholeFrames) {
  std::string path = dir_.write("p.wav", makeWave(2, 44100, 44100, [](int, int) { return int16_t(0); }));
  SoundChannel& ch = g_aSoundChannel[8];
  ASSERT_EQ(ch.openSound(path.c_str(), 0, 0), 1);
  struct Case {
    int ms;
    uint32_t bytes;
  } cases[] = {{3, 528}, {1, 176}, {-5, 0}, {5000, 176400}};  // 529.2 and 176.4 bytes round down
  for (const Case& c : cases) {
    ch.formatOps->seekTime(ch, c.ms);
    EXPECT_EQ(ch.readPos, c.bytes) << c.ms;
  }
  ch.formatOps->seekSample(ch, 1000);
  EXPECT_EQ(ch.nowSample(), 1000);
  // 1000 frames at 44100 Hz are 22.67 ms, cut to 22.
  EXPECT_EQ(ch.nowTime(), 22);
  EXPECT_EQ(ch.totalTime(), 1000);
}

// The setting counts KiB for one half of the buffer. Zero and negative values fall back to 32, and
// large ones are capped at 128; 1 << 30 times 1024 would not fit an int.
TEST_F(SoundFileTest, StreamBufferSizeIsBounded) {
  std::string path = dir_.write("b.wav", makeWave(2, 44100, 1000, [](int, int) { return int16_t(0); }));
  SoundChannel& ch = g_aSoundChannel[9];
  struct Case {
    int setting, half;
  } cases[] = {{0, 32 * 1024}, {-5, 32 * 1024}, {64, 64 * 1024}, {1 << 30, 128 * 1024}};
  for (const Case& c : cases) {
    g_nStreamBufferSize = c.setting;
    ASSERT_EQ(ch.openSound(path.c_str(), 0, 0), 1);
    EXPECT_EQ(ch.halfBytes, c.half) << c.setting;
    EXPECT_EQ(ch.pBuffer8->size(), uint32_t(2 * c.half));
  }
}

// An open moves the image out of the cache instead of copying it, so count and bytes both fall to
// 0. Preloading the same path twice holds one entry, and a file that does not exist adds none.
TEST_F(SoundFileTest, PreloadedImageIsTakenOverByTheChannel) {
  std::string path = dir_.write("v.wav", makeWave(1, 8000, 800, [](int i, int) { return int16_t(i); }));
  preloadSound(path.c_str());
  ASSERT_EQ(g_mapSoundCache.count(), 1u);
  preloadSound(path.c_str());
  EXPECT_EQ(g_mapSoundCache.count(), 1u);
  std::remove(path.c_str());  // the open must come from the cache
  SoundChannel& ch = g_aSoundChannel[20];
  ASSERT_EQ(ch.openSound(path.c_str(), 0, 0), 1);
  EXPECT_EQ(g_mapSoundCache.count(), 0u);
  EXPECT_EQ(g_mapSoundCache.bytes(), 0u);
  EXPECT_EQ(ch.totalSample(), 800);
  preloadSound(dir_.file("absent.wav").c_str());
  EXPECT_EQ(g_mapSoundCache.count(), 0u);
}

TEST_F(SoundFileTest, PrefetchCacheKeepsWithinItsByteBudgetOldestOut) {
  const std::string wave = makeWave(1, 8000, 2000, [](int, int) { return int16_t(0); });
  const uint64_t size = wave.size();
  // A file is 44 + 4000 = 4044 bytes, so the budget is 14154: three files take 12132, a fourth
  // would make 16176.
  g_mapSoundCache.budget = 3 * size + size / 2;  // room for three
  std::vector<std::string> paths;
  for (int i = 0; i < 8; ++i) paths.push_back(dir_.write("v" + std::to_string(i) + ".wav", wave));
  // Age follows the order of loading, not the script line. Loading 3 pushes out 0, and 4 pushes
  // out 1; when 1 returns it counts as new and 2 goes. Loading 7 then removes 3, although 1 has
  // the lower line.
  struct Case {
    int preload;         // the file preloaded next
    size_t count;        // entries afterwards
    int oldestKept;      // the oldest file still held (the one before it is gone)
  } cases[] = {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 3, 1}, {4, 3, 2}, {1, 3, 3}, {7, 3, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preload);
    preloadSound(paths[size_t(c.preload)].c_str(), {1, c.preload});
    EXPECT_EQ(g_mapSoundCache.count(), c.count);
    EXPECT_EQ(g_mapSoundCache.bytes(), c.count * size);
    EXPECT_LE(g_mapSoundCache.bytes(), g_mapSoundCache.budget);
    EXPECT_TRUE(g_mapSoundCache.contains(crc64String(paths[size_t(c.oldestKept)].c_str())));
    if (c.oldestKept > 0) {
      EXPECT_FALSE(g_mapSoundCache.contains(crc64String(paths[size_t(c.oldestKept - 1)].c_str())));
    }
  }
  // A file larger than the whole budget is not kept, and takes nothing out.
  const std::string big = dir_.write("big.wav", makeWave(1, 8000, 8000, [](int, int) { return int16_t(0); }));
  preloadSound(big.c_str(), {1, 9});
  EXPECT_FALSE(g_mapSoundCache.contains(crc64String(big.c_str())));
  EXPECT_EQ(g_mapSoundCache.count(), 3u);
  g_mapSoundCache.clear();
  // The budget belongs to the global cache, so it is put back for the tests that follow.
  g_mapSoundCache.budget = kSoundCacheBudget;
  EXPECT_EQ(g_mapSoundCache.bytes(), 0u);
}

TEST_F(SoundFileTest, PrefetchCacheDropsThePlacesTheScriptHasPassed) {
  const std::string wave = makeWave(1, 8000, 100, [](int, int) { return int16_t(0); });
  struct Held {
    const char* name;
    SoundCachePlace place;
  } held[] = {{"a.wav", {1, 5}}, {"b.wav", {1, 10}}, {"c.wav", {1, 20}}, {"d.wav", {2, 30}}};
  struct Case {
    SoundCachePlace now;
    const char* kept;  // one letter a file still held
  } cases[] = {{{1, 0}, "abc"}, {{1, 5}, "abc"}, {{1, 6}, "bc"}, {{1, 20}, "c"}, {{1, 21}, ""},
               {{2, 0}, "d"}, {{2, 31}, ""}, {{3, 0}, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.now.script) + ":" + std::to_string(c.now.line));
    g_mapSoundCache.clear();
    for (const Held& h : held) preloadSound(dir_.write(h.name, wave).c_str(), h.place);
    ASSERT_EQ(g_mapSoundCache.count(), 4u);
    g_mapSoundCache.dropPassed(c.now);
    std::string kept;
    // Entries are found by the CRC of the path text, so this path must be spelled exactly as the
    // one given to preloadSound.
    for (const Held& h : held)
      if (g_mapSoundCache.contains(crc64String(dir_.file(h.name).c_str()))) kept += h.name[0];
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(g_mapSoundCache.bytes(), kept.size() * wave.size());
  }
  // A voice wanted again moves to its new place.
  g_mapSoundCache.clear();
  preloadSound(dir_.file("a.wav").c_str(), {1, 5});
  preloadSound(dir_.file("a.wav").c_str(), {1, 40});
  g_mapSoundCache.dropPassed({1, 30});
  EXPECT_EQ(g_mapSoundCache.count(), 1u);
  g_mapSoundCache.clear();
}

// The record holds at most 64 reports and drops from the front. After 500 reports, numbered 0 to
// 499, the first one left is 436.
TEST_F(SoundFileTest, ReportRecordKeepsOnlyTheNewest) {
  takeSoundReports();
  struct Case {
    int reported;
    size_t kept;
  } cases[] = {{3, 3}, {64, 64}, {500, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    for (int i = 0; i < c.reported; ++i) reportSoundError("report " + std::to_string(i));
    const std::vector<std::string> reports = takeSoundReports();
    ASSERT_EQ(reports.size(), c.kept);
    EXPECT_EQ(reports.front(), "report " + std::to_string(c.reported - int(c.kept)));
    EXPECT_EQ(reports.back(), "report " + std::to_string(c.reported - 1));
    // Taking the reports also empties the record, so each case counts from zero.
    EXPECT_TRUE(takeSoundReports().empty());
  }
}

}  // namespace
