// The script lookahead: images named by the configured commands in the lines ahead are decoded
// into the image cache by workers (and, during an effect, by the driver thread), stop images end the
// scan, a speaker line preloads the small character image, difference images bring their bases,
// and lookahead2 prefetches the next speaker's voices.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_map>

#include "commands/command_registry.h"
#include "core/cpu_dispatch.h"
#include "core/crc.h"
#include "display/engine_hooks.h"
#include "image/image.h"
#include "image/image_files.h"
#include "platform/os/clock.h"
#include "platform/os/text_encoding.h"
#include "platform/os/thread_start.h"
#include "platform/window/message_pump.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "script_runtime/regex_binding.h"
#include "script_runtime/script_state.h"
#include "slot_fixture.h"
#include "sound/sound_channel.h"
#include "sound/sound_services.h"
#include "sprite/image_cache.h"
#include "sprite/lookahead.h"
#include "sprite/startup_prefetch.h"
#include "support/sound_files.h"

namespace {

class Lookahead : public SlotTest {
 protected:
  void SetUp() override {
    SlotTest::SetUp();
    ASSERT_EQ(loadBregexp(ENGINE_BIN_DIR "/plugin/bregexp.dll"), 1);
    clearImageCache();
    endLookahead();
    g_bLookaHead = 1;
    g_bEndScript = 0;
    savedCpus_ = g_nCpuCount;
    g_nCpuCount = 4;
    g_vecScript.clear();
    g_vecScript.resize(3);
    g_nScriptLine = 0;
    g_nCallDepth = 0;
    g_vecCallStack.clear();
  }
  void TearDown() override {
    endLookahead();
    clearImageCache();
    g_vecScript.clear();
    g_vecScript.resize(3);
    g_nCpuCount = savedCpus_;
    g_bEndScript = 0;
    dropPrefetchedVoices();
    SlotTest::TearDown();
  }
  static void run(const char* name, const std::string& args) {
    std::unordered_map<uint32_t, CommandHandler> commands;
    registerCommands(commands);
    commands.at(crc32_hash(name))(args.c_str(), static_cast<int>(args.size()));
  }
  // A picture under its Shift-JIS game path.
  void picture(const std::string& sjisPath, const char* layerName = "") {
    Image* img = createImage(4, 4, 32);
    ASSERT_NE(img, nullptr);
    for (int i = 0; i < 16; ++i) img->pixels[i] = 0xFF102030u;
    std::memset(img->name, 0, sizeof img->name);
    std::strncpy(img->name, layerName, sizeof img->name - 1);
    // The writer takes a Shift-JIS path as every engine path; the folder is made in UTF-8.
    std::filesystem::create_directories(std::filesystem::path(dir_->file(platform::sjisToUtf8(sjisPath))).parent_path());
    ASSERT_EQ(saveImage(dir_->file(sjisPath).c_str(), img, IMAGE_FILE_PNG, 32, 1, 0), 1);
    freeImage(&img);
  }
  static void dropPrefetchedVoices() { g_mapSoundCache.clear(); }
  static bool cached(const char* path) { return needCacheImage(path, nullptr, nullptr) == 0; }
  // The lines of script slot 2 after the current line 0: a command (word, argument text) or a text line.
  static void lines(std::initializer_list<ScriptLine> ahead) {
    ScriptSlot& slot = g_vecScript[2];
    slot.clear();
    slot.addLine({"print", " 0"});
    for (const ScriptLine& l : ahead) slot.addLine(l);
  }
  void configure() {
    run("lookahead_set", "'bg', 's/^([^,]+).*/bg\\/$1.png/', 0");
    run("lookahead_set", "'fg', 's/^([^,]+).*/fg\\/$1.png/', 1");
  }

  int savedCpus_ = 1;
};

TEST_F(Lookahead, QueuesTheImagesOfConfiguredCommandsAhead) {
  configure();
  picture("bg/森.png");
  picture("bg/two.png");
  picture("bg/behind.png");
  g_vecScript[2].clear();
  for (const ScriptLine& l : std::initializer_list<ScriptLine>{{"bg", " behind,1"}, {"print", " 0"}, {"bg", " 森,1000"},
                                                              {""}, {"*label"}, {"\x82\xA0text"}, {"bg", " two"},
                                                              {"other", " x"}})
    g_vecScript[2].addLine(l);
  g_nScriptLine = 1;
  run("lookahead", "");
  EXPECT_TRUE(cached("bg/森.png"));
  EXPECT_TRUE(cached("bg/two.png"));
  EXPECT_FALSE(cached("bg/behind.png")) << "lines before the current one are not read";
  EXPECT_EQ(getCacheCount(), 2u);
}

TEST_F(Lookahead, NothingRunsWithLookaheadOffOrInJumpMode) {
  configure();
  picture("bg/a.png");
  lines({{"bg", " a"}});
  struct Case {
    int setting, jump;
    bool runs;
  } cases[] = {{0, 0, false}, {1, 1, false}, {1, 0, true}};
  for (const Case& c : cases) {
    clearImageCache();
    g_bLookaHead = c.setting;
    g_nRestoreMode = c.jump;
    run("lookahead", "");
    g_nRestoreMode = 0;
    EXPECT_EQ(cached("bg/a.png"), c.runs) << c.setting << " " << c.jump;
  }
}

TEST_F(Lookahead, StopImageEndsTheScanAndIsAlwaysKept) {
  configure();
  for (const char* p : {"bg/a.png", "bg/stop.png", "bg/b.png", "bg/kept.png"}) picture(p);
  run("lookahead_stop", "'bg/stop.png'");
  run("lookahead_stop", "'bg/kept.png'");
  lines({{"bg", " a"}, {"bg", " stop"}, {"bg", " b"}});
  run("lookahead", "");
  EXPECT_TRUE(cached("bg/a.png"));
  EXPECT_FALSE(cached("bg/b.png"));
  EXPECT_TRUE(cached("bg/stop.png"));
  EXPECT_TRUE(cached("bg/kept.png"));
}

TEST_F(Lookahead, SecondSetOfAWordReplacesItsExpression) {
  run("lookahead_set", "'bg', 's/^(.*)$/first\\/$1.png/', 0");
  run("lookahead_set", "'bg', 's/^(.*)$/second\\/$1.png/', 0");
  picture("first/x.png");
  picture("second/x.png");
  lines({{"bg", " x"}});
  run("lookahead", "");
  EXPECT_FALSE(cached("first/x.png"));
  EXPECT_TRUE(cached("second/x.png"));
}

TEST_F(Lookahead, SpeakerLinePreloadsTheSmallCharacterImage) {
  configure();
  picture("fg/aaaM_bbM.png");
  picture("fg/aaaS_bbS.png");
  struct Case {
    const char* line;
    bool small;
  } cases[] = {
      {"【語り手,a012,x】", true},
      {"【語り手,a012】こんにちは", true},
      {"【語り手,a123,x】", false},    // 123 mod 300 is 100 or more
      {"【語り手,a312,x】", true},     // 312 mod 300 = 12
      {"【語り手】", false},           // no comma
      {"【A,a1,", false},             // the line ends before three characters
      {"【語り手,a0", false},          // no second comma and no closing bracket
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    clearImageCache();
    lines({{"fg", " aaaM_bbM,1"}, {c.line}});
    run("lookahead", "");
    EXPECT_TRUE(cached("fg/aaaM_bbM.png"));
    EXPECT_EQ(cached("fg/aaaS_bbS.png"), c.small);
  }
  // A short argument text clears the character image: the speaker line then has nothing to vary.
  clearImageCache();
  lines({{"fg", " aaaM_bbM,1"}, {"fg", " off"}, {"【語り手,a012,x】"}});
  run("lookahead", "");
  EXPECT_FALSE(cached("fg/aaaS_bbS.png"));
}

TEST_F(Lookahead, DifferenceImagesBringTheirBasesButNotTheBasesOfBases) {
  configure();
  picture("bg/diff.png", "base.png");
  picture("bg/base.png", "root.png");
  picture("bg/root.png");
  lines({{"bg", " diff"}});
  run("lookahead", "");
  EXPECT_TRUE(cached("bg/diff.png"));
  EXPECT_TRUE(cached("bg/base.png"));
  EXPECT_FALSE(cached("bg/root.png"));
}

TEST_F(Lookahead, CacheKeepsOnlyWhatIsWanted) {
  configure();
  picture("bg/a.png");
  picture("other.png");
  Image* img = loadImageCached("other.png", nullptr, 1, 0);
  freeImage(&img);
  img = loadImageCached("bg/a.png", nullptr, 1, 0);
  freeImage(&img);
  ASSERT_EQ(getCacheCount(), 2u);
  lines({{"bg", " a"}, {"bg", " missing"}});
  run("lookahead", "");
  EXPECT_TRUE(cached("bg/a.png"));
  EXPECT_FALSE(cached("other.png"));
  EXPECT_EQ(getCacheCount(), 1u) << "a file that cannot be read leaves nothing behind";
}

// The files are gone once the start-up decodes are done: what the cache holds came from them.
TEST_F(Lookahead, StartUpPicturesJoinTheCacheAndOnlyTheWantedStay) {
  configure();
  struct Case {
    const char* what;
    std::initializer_list<ScriptLine> ahead;
    bool aCached, bCached;
  };
  const Case cases[] = {
      {"one wanted", {{"bg", " a"}}, true, false},
      {"both wanted", {{"bg", " b"}, {"bg", " a"}}, true, true},
      {"none wanted", {{"print", " 1"}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearImageCache();
    picture("bg/a.png");
    picture("bg/b.png");
    ASSERT_EQ(startStartupPrefetch({"bg/a.png", "bg/b.png"}, kStartupPrefetchBytes), 2);
    waitStartupPrefetch();
    std::filesystem::remove(dir_->file("bg/a.png"));
    std::filesystem::remove(dir_->file("bg/b.png"));
    lines(c.ahead);
    run("lookahead", "");
    EXPECT_EQ(cached("bg/a.png"), c.aCached);
    EXPECT_EQ(cached("bg/b.png"), c.bCached);
    EXPECT_EQ(getCacheCount(), size_t(c.aCached) + size_t(c.bCached));
  }
}

TEST_F(Lookahead, WorkersDecodeManyPicturesWithAnyProcessorCount) {
  configure();
  ScriptSlot& slot = g_vecScript[2];
  slot.clear();
    slot.addLine({"print", " 0"});
  for (int i = 0; i < 24; ++i) {
    picture("bg/p" + std::to_string(i) + ".png");
    slot.addLine({"bg", " p" + std::to_string(i)});
  }
  for (int cpus : {1, 2, 5}) {
    SCOPED_TRACE(cpus);
    clearImageCache();
    g_nCpuCount = cpus;
    lookahead(s_now + 1000);  // a deadline ahead: one processor is left free while it lasts
    EXPECT_EQ(getCacheCount(), 24u);
  }
}

TEST_F(Lookahead, CallFrameDecidesWhereTheScanStarts) {
  configure();
  picture("bg/main.png");
  picture("bg/sub.png");
  lines({{"bg", " main"}, {"bg", " sub"}});
  g_nScriptLine = 1;  // inside a subroutine, on the line before bg sub
  g_nCallDepth = 1;
  g_vecCallStack.push_back(CallFrame{0, 0, 0});  // called from line 0
  run("lookahead", "");
  EXPECT_TRUE(cached("bg/main.png"));
  EXPECT_TRUE(cached("bg/sub.png"));
  clearImageCache();
  g_nCallDepth = 0;
  g_vecCallStack.clear();
  run("lookahead", "");
  EXPECT_FALSE(cached("bg/main.png"));
  EXPECT_TRUE(cached("bg/sub.png"));
}

TEST_F(Lookahead, VoicesOfTheNextSpeakerLineArePrefetched) {
  const std::string wave = makeWave(1, 22050, 64, [](int, int) { return int16_t(0); });
  const char* longName = "vo/012/a0123_0045_0123456789.ogg";  // a 21-byte voice name
  for (const char* v : {"vo/012/a0123_0045.ogg", "vo/012/a0124_0001.ogg", longName}) {
    std::filesystem::create_directories(std::filesystem::path(dir_->file(v)).parent_path());
    std::ofstream(dir_->file(v), std::ios::binary) << wave;
  }
  auto prefetched = [](const char* path) { return g_mapSoundCache.contains(crc64String(path)); };
  struct Case {
    const char* what;
    std::vector<ScriptLine> ahead;
    bool first, second;
  } cases[] = {
      {"past a voiceless speaker", {{"【名前】"}, {"【名前,a0123_0045】"}}, true, false},
      {"past commands and labels", {{"bg", " x"}, {"*here"}, {""}, {"【名前,a0123_0045,a0124_0001】"}}, true, true},
      {"stops at plain text", {{"【名前】"}, {"地の文です"}, {"【名前,a0123_0045】"}}, false, false},
      {"past comment lines", {{"; a note"}, {"// another"}, {"【名前,a0123_0045】"}}, true, false},
      {"short and empty fields skipped", {{"【名前,,ab,a0123_0045】"}}, true, false},
      {"long field skipped", {{"【名前,a0124_0001,a0123_0045_0123456789】"}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dropPrefetchedVoices();
    ScriptSlot& slot = g_vecScript[2];
    slot.clear();
    slot.addLine({"print", " 0"});
    for (const ScriptLine& l : c.ahead) slot.addLine(l);
    run("lookahead2", "");
    EXPECT_EQ(prefetched("vo/012/a0123_0045.ogg"), c.first);
    EXPECT_EQ(prefetched("vo/012/a0124_0001.ogg"), c.second);
    EXPECT_FALSE(prefetched(longName));
  }
  EXPECT_EQ(voicePath("a0123_0045"), "vo/012/a0123_0045.ogg");
  EXPECT_EQ(voicePath("abc"), "");
  EXPECT_EQ(voicePath(""), "");
}

TEST_F(Lookahead, VoicesStayBoundedOverManyPagesNeverPlayed) {
  // 60 pages of a speaker line with its own voice and a text line, read through without one `sd`
  // (skipped pages, jump mode): each prefetch keeps only the voices still ahead.
  const std::string wave = makeWave(1, 22050, 4000, [](int, int) { return int16_t(0); });
  constexpr int kPages = 60;
  ScriptSlot& slot = g_vecScript[2];
  slot.clear();
  slot.addLine({"print", " 0"});
  for (int page = 0; page < kPages; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "a0123_%04d", page);
    const std::string path = voicePath(name);
    std::filesystem::create_directories(std::filesystem::path(dir_->file(path)).parent_path());
    std::ofstream(dir_->file(path), std::ios::binary) << wave;
    slot.addLine({std::string("【名前,") + name + "】"});
    slot.addLine({"台詞です"});
  }
  dropPrefetchedVoices();
  size_t most = 0;
  for (int line = 0; line <= 2 * kPages; ++line) {
    g_nScriptLine = line;
    run("lookahead2", "");
    most = std::max(most, g_mapSoundCache.count());
    ASSERT_EQ(g_mapSoundCache.bytes(), g_mapSoundCache.count() * wave.size()) << line;
    if (line % 2 == 1) {
      // On its speaker line the page may still play its voice.
      char name[32];
      std::snprintf(name, sizeof name, "a0123_%04d", line / 2);
      EXPECT_TRUE(g_mapSoundCache.contains(crc64String(voicePath(name).c_str()))) << line;
    }
  }
  EXPECT_EQ(most, 1u) << "only the voice of the next speaker line, or of the line now running";
  // At the last text line nothing is ahead: the cache is empty.
  EXPECT_EQ(g_mapSoundCache.count(), 0u);
  EXPECT_EQ(g_mapSoundCache.bytes(), 0u);
}

// On a system at its thread limit the effect's driver and every worker are refused: the pictures
// are still decoded, on the calling thread (after the effect, as on one processor), and nothing is
// left running.
TEST_F(Lookahead, EffectRunsTheLookaheadBesideItsLoopAndWaitsForIt) {
  configure();
  picture("bg/a.png");
  picture("bg/b.png");
  lines({{"bg", " a"}, {"bg", " b"}});
  // The driver thread reads the clock too.
  static std::atomic<uint32_t> s_clock;
  s_clock = 5000;
  g_pfnGetTime = [] { return s_clock += 5; };
  const char* effect = "1, 40, 0, '', 1, 1";
  const struct {
    int cpus;
    bool threadsRefused;
    const char* command;
    const char* args;
    int refusals;  // the driver and one worker per picture
  } cases[] = {{4, false, "effect", effect, 0},
               {1, false, "effect", effect, 0},
               {4, true, "effect", effect, 3},
               {4, true, "lookahead", "", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " on " + std::to_string(c.cpus) + (c.threadsRefused ? ", no threads" : ""));
    clearImageCache();
    g_nCpuCount = c.cpus;
    const int before = platform::refusedThreadStarts();
    platform::refuseThreadStarts(c.threadsRefused);
    run(c.command, c.args);
    platform::refuseThreadStarts(false);
    EXPECT_EQ(platform::refusedThreadStarts() - before, c.refusals);
    EXPECT_TRUE(cached("bg/a.png"));
    EXPECT_TRUE(cached("bg/b.png"));
    EXPECT_FALSE(lookaheadDriverExists());
    EXPECT_EQ(g_nEffectThreadState.load(), 0);
  }
  // Without the flag nothing is looked ahead.
  clearImageCache();
  run("effect", "1, 40, 0, '', 1, 0");
  EXPECT_FALSE(cached("bg/a.png"));
  // A driver that cannot start says so and leaves nothing to wait for.
  platform::refuseThreadStarts(true);
  EXPECT_FALSE(startLookaheadDriver(0));
  platform::refuseThreadStarts(false);
  EXPECT_EQ(g_nEffectThreadState.load(), 0);
}

TEST_F(Lookahead, QuitDuringTheWaitLeavesTheDriverForTheEnd) {
  configure();
  picture("bg/a.png");
  lines({{"bg", " a"}});
  startLookaheadDriver(0);
  EXPECT_TRUE(lookaheadDriverExists());
  platform::postQuitMessage(0);
  // The driver may already be done; the quit still ends a wait that has to pump.
  while (g_nEffectThreadState.load() != -1) platform::sleepMs(1);
  EXPECT_EQ(waitLookaheadDriver(), 1) << "a finished driver is joined without pumping";
  EXPECT_FALSE(lookaheadDriverExists());
  platform::resetMessageQueue();

  // A driver still running when the quit comes: the wait ends at once and the end of the run joins it.
  ScriptSlot& slot = g_vecScript[2];
  for (int i = 0; i < 40; ++i) {
    picture("bg/q" + std::to_string(i) + ".png");
    slot.addLine({"bg", " q" + std::to_string(i)});
  }
  g_nCpuCount = 1;
  startLookaheadDriver(0);
  platform::postQuitMessage(0);
  const int waited = waitLookaheadDriver();
  if (waited == 0) {
    EXPECT_EQ(g_bEndScript, 1);
  }
  endLookahead();
  EXPECT_FALSE(lookaheadDriverExists());
  EXPECT_EQ(g_nEffectThreadState.load(), 0);
  EXPECT_TRUE(g_mapLookaheadImage.empty());
  EXPECT_TRUE(g_mapLookaheadStop.empty());
  platform::resetMessageQueue();
}

}  // namespace
