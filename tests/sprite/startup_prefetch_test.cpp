// The start-up prefetch: which quoted names of the start script's first lines it decodes, that a
// load of a prefetched name gets the same picture without reading the file, and that a missing or
// broken file, a cache budget of 0 or a "z/" variant leave every load and report as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/error_report.h"
#include "core/file_access.h"
#include "display/engine_hooks.h"
#include "display/screen_modes.h"
#include "image/blend.h"
#include "image/image.h"
#include "image/image_files.h"
#include "platform/os/text_encoding.h"
#include "savedata/settings_store.h"
#include "script_runtime/script_container.h"
#include "script_runtime/script_slot.h"
#include "sprite/image_cache.h"
#include "sprite/startup_prefetch.h"
#include "support/box_recorder.h"
#include "support/temp_dir.h"

namespace {

// Bound in bytes for the cases that do not test the size limit. The ones that do pass 0 or a value
// one byte short of their picture.
constexpr uint64_t kBound = kStartupPrefetchBytes;

// What a load gave: its pixels (empty when it failed) and everything it reported.
struct LoadSeen {
  // Tells a failed load from a loaded picture; width, height and pixels keep their defaults when
  // the load gave null.
  bool loaded = false;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  std::vector<std::string> reports, boxes;
  std::string console;
  // Compares every member, so two failed loads are equal only if they also reported, showed and
  // printed the same.
  bool operator==(const LoadSeen&) const = default;
};

// Gives each test an empty base directory of its own, an empty cache and no running prefetch. The
// settings it changes are globals of the whole process, which is why SetUp and TearDown both reset
// the prefetch and the cache.
class StartupPrefetch : public ::testing::Test {
 protected:
  void SetUp() override {
    initImageTables();
    endStartupPrefetch();
    clearImageCache();
    savedBase_ = std::exchange(g_szBaseDir, dir_.path().string() + "/");
    g_szSaveDir = g_szBaseDir;  // the reports' log goes there
    // Large enough to hold the tests' small pictures. With 0 the cache is passed by, which one
    // case below sets on purpose.
    g_nCacheMaxSize = 1 << 20;
    g_fResolutionScale = 1.0f;
    reports().clear();
    // The lambda captures nothing, so it cannot reach the fixture object; it writes to the static
    // list behind reports() instead.
    g_pfnReportObserver = [](const std::string& text) { reports().push_back(text); };
  }
  void TearDown() override {
    endStartupPrefetch();
    clearImageCache();
    g_pfnReportObserver = nullptr;
    g_szBaseDir = savedBase_;
    g_szSaveDir.clear();
    g_nCacheMaxSize = 0;
    g_fResolutionScale = 1.0f;
  }
  // One list for the whole process, so SetUp and every load() empty it before use.
  static std::vector<std::string>& reports() {
    static std::vector<std::string> r;
    return r;
  }
  // A w x h picture of the format its extension names; pixel i is fill + i * 0x010203.
  void picture(const std::string& sjisName, int w = 6, int h = 5, uint32_t fill = 0xFF102030u) {
    Image* img = createImage(w, h, 32);
    // A failed ASSERT here only leaves picture(), not the test that called it; the test then runs
    // on without the file.
    ASSERT_NE(img, nullptr);
    // Neighbouring pixels differ, so shifted or swapped pixels show up in a comparison. With the
    // default fill, pixel 1 is 0xFF112233. In larger pictures the sum carries into the top byte
    // and wraps: from 0xFF405060, pixel 191 is the first whose top byte becomes 0. That does no
    // harm, since the tests compare one load with another and not with these values.
    for (int i = 0; i < w * h; ++i) img->pixels[i] = fill + static_cast<uint32_t>(i) * 0x010203u;
    std::memset(img->name, 0, sizeof img->name);
    const std::string utf8 = platform::sjisToUtf8(sjisName);
    // Names such as "z/hi.png" and "ev/cg01.png" need their folder before the save.
    // std::filesystem gets the UTF-8 name, while saveImage below gets the Shift-JIS one.
    std::filesystem::create_directories(std::filesystem::path(dir_.file(utf8)).parent_path());
    // The test is case-sensitive, and every name not ending in ".jpg", "b.PNG" among them, is
    // saved as PNG.
    const bool jpeg = sjisName.ends_with(".jpg");
    ASSERT_EQ(saveImage(dir_.file(sjisName).c_str(), img, jpeg ? IMAGE_FILE_JPEG : IMAGE_FILE_PNG, jpeg ? 24 : 32,
                        jpeg ? 90 : 1, 0),
              1)
        << utf8;
    freeImage(&img);
  }
  // The start script's lines, cut into statements as the loader cuts them.
  static void script(ScriptSlot& slot, const std::vector<std::string>& lines) {
    slot.clear();
    int n = 0;
    for (const std::string& l : lines) ASSERT_TRUE(addScriptLine(slot, l.data(), static_cast<int>(l.size()), n++));
  }
  // Loads through loadImageCached and collects what a player or the log could notice: pixels,
  // reports, message boxes and console output. The reports are emptied first, so the result holds
  // those of this load alone.
  static LoadSeen load(const std::string& name, int useCache = 1) {
    LoadSeen seen;
    reports().clear();
    BoxRecorder boxes;
    testing::internal::CaptureStdout();
    Image* image = loadImageCached(name.c_str(), nullptr, useCache, 1);
    seen.console = testing::internal::GetCapturedStdout();
    seen.boxes = boxes.texts;
    seen.reports = reports();
    if (image) {
      seen.loaded = true;
      seen.width = image->width;
      seen.height = image->height;
      seen.pixels.assign(image->pixels, image->pixels + image->count);
      // Frees only what the caller was handed: a picture that entered the cache is still counted
      // there afterwards.
      freeImage(&image);
    }
    return seen;
  }
  // Prefetches what the script names, waits for the decodes and keeps what they reported.
  int prefetch(const std::vector<std::string>& lines, uint64_t bound, std::string* said = nullptr) {
    ScriptSlot slot;
    script(slot, lines);
    BoxRecorder boxes;
    testing::internal::CaptureStdout();
    const int started = startStartupPrefetch(findStartupPictures(slot, 0), bound);
    // The decodes must be over before the capture ends, or their output would land in a later
    // capture. It also lets the caller delete the files without racing a decode.
    waitStartupPrefetch();
    std::string console = testing::internal::GetCapturedStdout();
    // Boxes are joined to the console text, so one comparison with "" covers both.
    for (const std::string& b : boxes.texts) console += b;
    if (said) *said = console;
    return started;
  }
  void drop(const std::string& name) { std::filesystem::remove(dir_.file(platform::sjisToUtf8(name))); }

  // Built before SetUp and destroyed after TearDown, so the directory outlives the prefetch and
  // the base directory is restored before it goes.
  TempDir dir_;
  std::string savedBase_;
};

// Checks the scan alone: findStartupPictures returns names in script order, and no decode is
// started.
TEST_F(StartupPrefetch, TakesTheQuotedPicturesUpToTheFirstWait) {
  for (const char* name : {"a.png", "b.PNG", "c.jpg", "d.png", "e.png", "f.png", "hi.png", "z/hi.png",
                           "\x95\x5C.png"})  // 表.png: a trail byte that is '\'
    picture(name);
  dir_.write("notes.txt", "not a picture");
  // One line short of the scan limit. lastLine puts its sprite at index kStartupScanLines - 1, the
  // last one read; pastTheEnd adds one more filler, which moves it to index kStartupScanLines.
  std::vector<std::string> filler(kStartupScanLines - 1, "print 1");
  std::vector<std::string> lastLine = filler, pastTheEnd = filler;
  lastLine.push_back("sp 1, 'a.png'");
  pastTheEnd.push_back("print 1");
  pastTheEnd.push_back("sp 1, 'a.png'");
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> want;
  };
  // Names that must be left out mostly belong to files that exist, so their absence from the
  // result comes from the scan's rules and not from a missing file.
  const Case cases[] = {
      {"one sprite", {"screen 1280, 720, 1280, 2", "sp 1, 'a.png', 0, 0"}, {"a.png"}},
      {"double quotes, any case of extension", {"sp 1, \"b.PNG\""}, {"b.PNG"}},
      {"statements of one line, in order", {"sp 1, 'c.jpg' : sp 2, 'a.png'"}, {"c.jpg", "a.png"}},
      {"a base name after '?'", {"sp 1, 'a.png?d.png'"}, {"a.png"}},
      {"each name once", {"sp 1, 'a.png'", "sp 2, 'a.png'", "sp_mask 1, 'c.jpg'"}, {"a.png", "c.jpg"}},
      {"missing files and other files are no pictures", {"sp 1, 'gone.png'", "loadFile 'notes.txt', $1", "sp 2, 'd.png'"},
       {"d.png"}},
      {"a name with a z/ variant waits for the screen set-up", {"sp 1, 'hi.png'", "sp 2, 'a.png'"}, {"a.png"}},
      {"a Shift-JIS name", {"sp 1, '\x95\x5C.png'"}, {"\x95\x5C.png"}},
      {"labels, comments and empty lines are passed", {"*start", "; 'c.jpg'", "", "sp 1, 'a.png' // 'd.png'"}, {"a.png"}},
      {"a message waits for the player", {"sp 1, 'a.png'", "\x82\xA0\x82\xA2", "sp 2, 'c.jpg'"}, {"a.png"}},
      {"sleep waits", {"sp 1, 'a.png' : sleep 10 : sp 2, 'c.jpg'"}, {"a.png"}},
      {"eventWait waits", {"sp 1, 'a.png'", "eventWait %r", "sp 2, 'c.jpg'"}, {"a.png"}},
      {"an effect waits", {"effect 1, 500", "sp 2, 'c.jpg'"}, {}},
      {"goto goes elsewhere", {"sp 1, 'a.png'", "goto *title", "sp 2, 'c.jpg'"}, {"a.png"}},
      {"end ends", {"end", "sp 2, 'c.jpg'"}, {}},
      {"a few at most",
       {"sp 1, 'a.png' : sp 2, 'c.jpg' : sp 3, 'd.png' : sp 4, 'e.png' : sp 5, 'f.png'"},
       {"a.png", "c.jpg", "d.png", "e.png"}},
      {"the last line read", lastLine, {"a.png"}},
      {"the line after it is not", pastTheEnd, {}},
  };
  for (const Case& c : cases) {
    ScriptSlot slot;
    script(slot, c.lines);
    EXPECT_EQ(findStartupPictures(slot, 0), c.want) << c.what;
  }
  ScriptSlot slot;
  script(slot, {"sp 1, 'a.png'", "sp 2, 'c.jpg'"});
  EXPECT_EQ(findStartupPictures(slot, 1), std::vector<std::string>{"c.jpg"}) << "the scan starts at the position";
}

// The file is gone once the decodes are done: a load that still succeeds took the prefetch's picture.
TEST_F(StartupPrefetch, ALoadTakesThePrefetchedPicture) {
  struct Case {
    const char* what;
    const char* name;
    int width, height;
    uint64_t bound;
    int started;
    bool loaded;
  };
  // At 4 bytes a pixel the 40 x 30 picture takes 4800 bytes, so a bound of 4799 is one too small.
  // That case still counts as started but keeps no picture, whereas a bound of 0 starts nothing.
  const Case cases[] = {
      {"a PNG", "bg.png", 40, 30, kBound, 1, true},
      {"a JPEG", "photo.jpg", 17, 9, kBound, 1, true},
      {"in a folder", "ev/cg01.png", 8, 8, kBound, 1, true},
      {"a picture over the bound is left to the load", "bg.png", 40, 30, 4 * 40 * 30 - 1, 1, false},
      {"no bound: nothing is decoded", "bg.png", 40, 30, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    picture(c.name, c.width, c.height, 0xFF405060u);
    const LoadSeen fresh = load(c.name);  // the file as any load reads it
    ASSERT_TRUE(fresh.loaded);
    // Without this the cache could serve the second load, and the test would pass with no prefetch
    // at all.
    clearImageCache();
    std::string said;
    EXPECT_EQ(prefetch({std::string("sp 1, '") + c.name + "', 0, 0"}, c.bound, &said), c.started);
    EXPECT_EQ(said, "");
    drop(c.name);
    const LoadSeen taken = load(c.name);
    EXPECT_EQ(taken.loaded, c.loaded);
    if (c.loaded) {
      EXPECT_EQ(taken, fresh) << "the same pixels, nothing reported";
    }
    // Several cases use "bg.png"; a picture left over from one would satisfy a later load that is
    // expected to fail.
    endStartupPrefetch();
    clearImageCache();
  }
}

// Each load is made once without and once after a prefetch of the same script line; the file stays.
TEST_F(StartupPrefetch, MissingOrBrokenFilesAndNoBudgetChangeNothing) {
  // The two variants differ in size and colour, so a prefetch that served the wrong one would show
  // in the comparison.
  picture("hi.png", 4, 4, 0xFF0000FFu);
  picture("z/hi.png", 6, 6, 0xFFFF0000u);
  picture("plain.png", 5, 3);
  // Both broken files begin with the true signature of their format and go on with junk, so they
  // look right until they are decoded.
  dir_.write("broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\x07'));
  dir_.write("broken.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(40, '\x01'));
  dir_.write("empty.png", "");
  struct Case {
    const char* what;
    const char* name;
    float resolutionScale;
    uint64_t bound;
    int started;
  };
  // The count follows from the file being there, not from its content: broken and empty files are
  // started, the missing one is not.
  const Case cases[] = {
      {"a missing file", "missing.png", 1.0f, kBound, 0},
      {"a broken PNG", "broken.png", 1.0f, kBound, 1},
      {"a broken JPEG (its decoder prints)", "broken.jpg", 1.0f, kBound, 1},
      {"an empty file", "empty.png", 1.0f, kBound, 1},
      {"a z/ variant taken at a high resolution", "hi.png", 1.5f, kBound, 0},
      {"a z/ variant not taken", "hi.png", 1.0f, kBound, 0},
      {"a cache budget of 0", "plain.png", 1.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_fResolutionScale = c.resolutionScale;
    const LoadSeen before = load(c.name);
    clearImageCache();
    std::string said;
    EXPECT_EQ(prefetch({std::string("sp 1, '") + c.name + "', 0, 0"}, c.bound, &said), c.started);
    EXPECT_EQ(said, "") << "the prefetch reports nothing";
    const LoadSeen after = load(c.name);
    EXPECT_EQ(after, before);
    if (std::string(c.name).starts_with("broken")) {
      // Equality alone would also hold if both loads had failed silently.
      EXPECT_FALSE(after.reports.empty()) << "the load still reports";
    }
    endStartupPrefetch();
    clearImageCache();
  }
}

// The prefetch serves the loads that go through the cache: the first one hands the rest to it.
TEST_F(StartupPrefetch, TheFirstCachedLoadHandsTheRestToTheCache) {
  const std::vector<std::string> lines = {"sp 1, 'a.png' : sp 2, 'b.png' : sp 3, 'c.png'"};
  struct Case {
    const char* what;
    int budget;
    int useCache;
    bool firstLoads;  // the files are gone: only the prefetch can give a.png
    size_t cachedAfterFirst;
  };
  // With the cache in use, loading a.png alone brings the count to 3, because b.png and c.png move
  // over with it. In the other two cases the load fails, as its file is gone, and the prefetch
  // keeps all three.
  const Case cases[] = {
      {"a load through the cache", 1 << 20, 1, true, 3},
      {"no budget yet (before the window): the cache is passed by", 0, 1, false, 0},
      {"a sprite loading past the cache leaves it untouched", 1 << 20, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    picture("a.png", 4, 4);
    picture("b.png", 6, 2);
    picture("c.png", 3, 3);
    ASSERT_EQ(prefetch(lines, kBound), 3);
    for (const char* n : {"a.png", "b.png", "c.png"}) drop(n);
    // Changed only after the prefetch has finished, so the budget affects the load and not the
    // decodes.
    g_nCacheMaxSize = c.budget;
    EXPECT_EQ(load("a.png", c.useCache).loaded, c.firstLoads);
    EXPECT_EQ(getCacheCount(), c.cachedAfterFirst);
    g_nCacheMaxSize = 1 << 20;
    // The files are still gone, so each success comes from the cache or from the prefetch. The
    // order differs from the script's, which shows that any of the names may be asked for first.
    for (const char* n : {"c.png", "b.png", "a.png"}) EXPECT_TRUE(load(n).loaded) << n << " is not lost";
    EXPECT_EQ(getCacheCount(), 3u);
    endStartupPrefetch();
    clearImageCache();
  }
}

TEST_F(StartupPrefetch, TheEndFreesWhatNoLoadTook) {
  picture("a.png");
  ASSERT_EQ(prefetch({"sp 1, 'a.png'"}, kBound), 1);
  drop("a.png");
  // Called with the decoded picture still unclaimed. As the file is gone too, a successful load
  // below could only mean that the picture had survived the end.
  endStartupPrefetch();
  const LoadSeen after = load("a.png");
  EXPECT_FALSE(after.loaded) << "nothing of the ended prefetch is served";
  EXPECT_EQ(getCacheCount(), 0u);
}

}  // namespace
