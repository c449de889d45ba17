// The read flags at a signal's end (a log-out, a shutdown): a game that keeps them (its flags file
// was there, or saveAlready ran in the run) has the pages read so far written with its settings; a
// game that never writes them is left without a file, as its own ends leave it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "core/convert.h"
#include "core/crc.h"
#include "savedata/data_container.h"
#include "support/process.h"
#include "support/script_games.h"
#include "support/setting_lines.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Two pages, each ended by a blank line; the first waits for the player until the signal comes.
std::string twoPageScript(const char* beforeReading) {
  return std::string("loadSetting 'M', 'g'\n") + beforeReading +
         "setMessLine 0, 2\nsufMessGosub '*page_end'\n"
         "一ページ目です。\n\n二ページ目です。\n\nprint '<past>'\nend\n"
         "*page_end\nprint '<page>'\n*stay\nsleep 10\ngoto *stay\n";
}

// The read-flags line of the start script: its two pages, unread.
std::string unreadLine() { return "S" + lltos32(crc64String("script/0.txt")) + "=00\r\n"; }

// The file's text; "(none)" when there is no file, "(unreadable)" when it cannot be read.
std::string readFlagsText(const TempDir& game) {
  const std::string path = game.file("save/already.dat");
  if (!fs::exists(path)) return "(none)";
  return containerText(path).value_or("(unreadable)");
}

}  // namespace

TEST(ReadFlagsAtASignal, AGameThatKeepsItsFlagsHasThePagesReadWritten) {
  const std::string id = lltos32(crc64String("script/0.txt"));
  const struct {
    const char* what;
    const char* beforeReading;  // start-script lines before the pages
    bool earlierFile;           // an earlier run left the file
    std::string expected;       // the file after the signal
  } cases[] = {
      {"never written: kept for the run only", "", false, "(none)"},
      {"written by saveAlready in this run", "saveAlready\n", false, "S" + id + "=10\r\n"},
      {"left by an earlier run", "", true, "S" + id + "=10\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir game;
    game.write("save.dat", "");
    packScripts(game, {{"script/0.txt", twoPageScript(c.beforeReading)}});
    fs::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game.path() / "Release");
    if (c.earlierFile) {
      fs::create_directories(game.path() / "save");
      ASSERT_EQ(saveDataZlib(game.file("save/already.dat").c_str(), 1, unreadLine()), 0);
    }
    bool sent = false;
    const auto signalAtThePage = [&](int pid, const std::string& out) {
      if (!sent && out.find("<page>") != std::string::npos) {
        kill(pid, SIGTERM);
        sent = true;
      }
      return true;
    };
    const ProcessResult r = runProcessWatched(game.file("Release"), {}, 30000, 10, signalAtThePage);
    ASSERT_TRUE(sent) << r.output << r.errors;
    EXPECT_EQ(r.exitCode, 128 + SIGTERM) << r.errors;
    EXPECT_EQ(r.output.find("<past>"), std::string::npos) << r.output;
    EXPECT_EQ(readFlagsText(game), c.expected);
  }
}
