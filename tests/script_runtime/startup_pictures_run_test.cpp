// The start of a run: the first pictures the start script names are decoded before its first
// command, and its first sprite shows them as a load from the file would, with the same reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/crc.h"
#include "savedata/settings_store.h"
#include "script_runtime/script_binding.h"
#include "script_runtime/script_state.h"
#include "sprite/startup_prefetch.h"
#include "sprite_script_fixture.h"

namespace {

std::string* s_gameFolder = nullptr;

// testSettle name, remove: waits for the start-up decodes; with remove 1 the file goes then.
void bodyTestSettle(ScriptContext c) {
  waitStartupPrefetch();
  if (g_scriptBinding.getInt(c, 2)) std::filesystem::remove(*s_gameFolder + g_scriptBinding.getString(c, 1));
}

class StartupPictures : public SpriteScriptTest {
 protected:
  void SetUp() override {
    SpriteScriptTest::SetUp();
    folder_ = dir_.path().string() + "/";
    s_gameFolder = &folder_;
    g_mapCommand[crc32_hash("testSettle")] = ownScriptEntry<bodyTestSettle>;
  }
  void TearDown() override {
    g_mapCommand.erase(crc32_hash("testSettle"));
    s_gameFolder = nullptr;
    g_nCacheAutoSize = 1;
    SpriteScriptTest::TearDown();
  }
  // The cache budget the run starts with: on (sized from the memory, as a first run sizes it) or
  // off, which prefetches nothing.
  static void budget(bool on) {
    g_nCacheAutoSize = on ? 1 : 0;
    g_nCacheMaxSize = on ? 1 << 20 : 0;
  }
  struct RunSeen {
    ScriptRunResult run;
    std::vector<uint32_t> frame;
  };
  RunSeen play(const std::string& name, bool remove) {
    RunSeen s;
    s.run = run("testSettle '" + name + "', " + (remove ? "1" : "0") + "\nsp 1, '" + name + "', 0, 0\ndraw\n");
    EXPECT_EQ(frames().size(), 1u);
    if (!frames().empty()) s.frame = frames().back().pixels;
    frames().clear();
    return s;
  }
  std::string folder_;
};

uint32_t picturePattern(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 29) << 16 | static_cast<uint32_t>(y * 37) << 8 | 0x40u; }

TEST_F(StartupPictures, TheFirstSpriteShowsWhatTheFileHoldsAndReportsAsBefore) {
  enum Content { Good, BrokenPng, BrokenJpeg, None };
  struct Case {
    const char* what;
    const char* name;
    Content content;
    bool budgetOn;
    bool removeAfterDecodes;
    bool sameAsFromTheFile;
  };
  const Case cases[] = {
      {"a prefetched picture: the file is not read again", "pic.png", Good, true, true, true},
      {"no cache budget: nothing is prefetched", "pic.png", Good, false, true, false},
      {"a missing picture", "none.png", None, true, false, true},
      {"a broken PNG", "bad.png", BrokenPng, true, false, true},
      {"a broken JPEG", "bad.jpg", BrokenJpeg, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.content == Good) writePicture(c.name, 8, 8, picturePattern);
    if (c.content == BrokenPng) dir_.write(c.name, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(30, '\x05'));
    if (c.content == BrokenJpeg) dir_.write(c.name, std::string("\xFF\xD8\xFF\xE0", 4) + std::string(30, '\x05'));
    budget(false);
    const RunSeen fromTheFile = play(c.name, false);
    budget(c.budgetOn);
    const RunSeen seen = play(c.name, c.removeAfterDecodes);
    EXPECT_EQ(seen.run.result, 1);
    const bool same = seen.frame == fromTheFile.frame && seen.run.boxes == fromTheFile.run.boxes &&
                      seen.run.output == fromTheFile.run.output;
    EXPECT_EQ(same, c.sameAsFromTheFile) << seen.run.output << "\n" << fromTheFile.run.output;
    if (c.content == Good) {
      EXPECT_EQ(fromTheFile.frame[size_t(24) * 64 + 32] | 0xFF000000u, picturePattern(4, 4)) << "the picture is at the centre";
      EXPECT_TRUE(fromTheFile.run.boxes.empty());
    } else {
      EXPECT_FALSE(fromTheFile.run.boxes.empty()) << "the load reports";
    }
  }
}

}  // namespace
