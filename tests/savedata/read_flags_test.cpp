// The read-text flags file: its text, the round trip through the file, scripts that changed or
// disappeared, and malformed text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/convert.h"
#include "core/crc.h"
#include "platform/ui/message_box.h"
#include "savedata/read_flags.h"
#include "savedata/settings_store.h"
#include "script_runtime/script_state.h"
#include "support/temp_dir.h"

namespace {

// One script with three blocks is the whole flag table here, so each test can compare the complete
// flag list and the complete list of message boxes.
struct ReadFlagsFixture : testing::Test {
  TempDir dir;
  std::vector<std::string> boxes;
  const uint64_t id = crc64Key("script/story.txt");
  void SetUp() override {
    g_mapScriptInfo.clear();
    // The file text carries one digit per entry in this order and no line numbers, so these flags
    // compose to "101".
    g_mapScriptInfo[id] = {{3, 1}, {10, 0}, {25, 1}};
    g_szSaveFolder = dir.path().string() + "/save/";
    // The provider captures this fixture, so TearDown has to uninstall it before the object is
    // gone. Answering OK lets a report return at once, with its text kept in boxes.
    platform::setMessageBoxProvider([this](const platform::MessageBoxRequest& b) {
      boxes.push_back(b.text);
      return int(platform::kBoxOk);
    });
  }
  void TearDown() override {
    platform::setMessageBoxProvider(nullptr);
    g_mapScriptInfo.clear();
    g_szSaveFolder.clear();
  }
  void setAll(int flag) {
    for (auto& [line, f] : g_mapScriptInfo[id]) f = flag;
  }
  std::vector<int> flags() {
    std::vector<int> out;
    for (auto& [line, f] : g_mapScriptInfo[id]) out.push_back(f);
    return out;
  }
  void apply(const std::string& text) { applyAlreadyText(text.data(), text.size()); }
};

}  // namespace

TEST_F(ReadFlagsFixture, OneLinePerScriptRoundTripsThroughTheFile) {
  const std::string line = "S" + lltos32(id) + "=101\r\n";
  EXPECT_EQ(composeAlreadyText(), line);
  saveAlreadyData();  // makes the save folder
  // Zeroing the flags first means the 1s compared below can only have come from the file.
  setAll(0);
  loadAlreadyData();
  EXPECT_EQ(flags(), (std::vector<int>{1, 0, 1}));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ReadFlagsFixture, ChangedAndVanishedScripts) {
  const std::string key = lltos32(id);
  // SetUp left only the story script in the table, so this id has no entry and its line takes the
  // report path.
  const uint64_t gone = crc64Key("script/old.txt");
  struct Case {
    const char* name;
    std::string text;
    std::vector<int> expected;
    std::vector<std::string> reports;
  } cases[] = {
      {"script gained blocks: the later ones stay 0", "S" + key + "=11\r\n", {1, 1, 0}, {}},
      {"script lost blocks: extra digits ignored", "S" + key + "=11111\r\n", {1, 1, 1}, {}},
      {"vanished script reported, the next line still read",
       "S" + lltos32(gone) + "=1\r\nS" + key + "=111\r\n", {1, 1, 1}, {lltos32(gone) + " が存在しなくなっています"}},
      {"last line without its line feed", "S" + key + "=1", {1, 0, 0}, {}},
      {"no line feed and no digits", "S" + key + "=", {0, 0, 0}, {}},
      {"line without =", "S" + key + "11\r\nS" + key + "=01\r\n", {0, 1, 0}, {}},
      {"overlong identity", "S" + std::string(400, '1') + "=111\r\n", {0, 0, 0}, {}},
      {"empty text", "", {0, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    boxes.clear();
    // Starting from zeros shows which digits were applied: "=11" on three blocks gives 1, 1, 0,
    // the last one untouched.
    setAll(0);
    apply(c.text);
    EXPECT_EQ(flags(), c.expected) << c.name;
    EXPECT_EQ(boxes, c.reports) << c.name;
  }
}

// Nothing has saved yet, so the load finds no file; the flags from SetUp must survive and no box
// may appear.
TEST_F(ReadFlagsFixture, NoFileChangesNothing) {
  loadAlreadyData();
  EXPECT_EQ(flags(), (std::vector<int>{1, 0, 1}));
  EXPECT_TRUE(boxes.empty());
}
