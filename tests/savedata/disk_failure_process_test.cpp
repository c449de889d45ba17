// The engine program's data files (settings, a save slot, the read flags) on a disk that fails as a
// full disk, a network file system or a file-size limit does: a write, sync or close error keeps the
// old file whole, leaves no temporary file and is reported; a good write reaches the disk before it
// takes the name, in a save folder that reaches the disk too.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/text_encoding.h"
#include "savedata/data_container.h"
#include "support/process.h"
#include "support/scoped_variable.h"
#include "support/script_games.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The programs run on the offscreen driver, as on a machine with no display: their reports are
// printed where the test reads them, also on a developer's desktop, where a box would wait for an
// answer nobody gives.
class DiskFailure : public testing::Test {
 protected:
  ScopedVariable video{"SDL_VIDEODRIVER", "offscreen"};
};

// The numbers of the call log's lines that are the text.
std::vector<size_t> callLinesOf(const std::vector<std::string>& log, const std::string& text) {
  std::vector<size_t> found;
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i] == text) found.push_back(i);
  return found;
}

std::vector<std::string> readLog(const std::string& path) {
  std::vector<std::string> lines;
  std::stringstream text(TempDir::read(path));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

// A game folder whose start script runs the commands and prints "<done>", with the engine program.
void makeGame(TempDir& game, const std::string& commands) {
  game.write("save.dat", "");
  packScripts(game, {{"script/0.txt", "loadSetting 'M', 'g'\n" + commands + "\nprint '<done>'\n"}});
  fs::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game.path() / "Release");
}

// Runs the game with the disk of the target (an OS path) failing at the call named (none when empty),
// the calls around it noted in the log.
ProcessResult runOnFailingDisk(TempDir& game, const std::string& target, const char* failure,
                               const std::string& log) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  // A preloaded library comes before the sanitizer's runtime in a sanitizer build.
  ScopedVariable asanOptions("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
  ScopedVariable preload("LD_PRELOAD", std::string(ENGINE_TEST_PLUGIN_DIR) + "/failing_disk.so");
  ScopedVariable path("FAILING_DISK_PATH", target);
  ScopedVariable fail("FAILING_DISK_FAIL", failure);
  ScopedVariable calls("FAILING_DISK_LOG", log);
  return runProcess(game.file("Release"), {});
}

// Text that zlib can hardly make smaller: letters of a fixed pseudo-random sequence.
std::string noisyText(size_t size) {
  std::string text(size, ' ');
  uint32_t state = 12345;
  for (char& c : text) {
    state = state * 1103515245u + 12345u;
    c = char('a' + (state >> 16) % 26);
  }
  return text;
}

}  // namespace

TEST_F(DiskFailure, AFailedWriteKeepsTheOldFileWholeAndAGoodOneReachesTheDiskFirst) {
  const struct {
    const char* what;
    const char* file;     // in the save folder
    const char* oldText;  // what an earlier run left in it
    const char* command;  // writes it
  } files[] = {
      {"settings", "setting.dat", "Integer=s_run=1,\r\n", "int s_run = 2\nsaveSetting"},
      {"save slot", "save001.dat", "File=0,0\nComment=old\n", "saveSave 1, 1"},
      {"read flags", "already.dat", "", "saveAlready"},
  };
  const char* failures[] = {"", "write", "fsync", "close"};
  for (const auto& f : files) {
    for (const char* failure : failures) {
      SCOPED_TRACE(std::string(f.what) + (*failure ? ", failing " + std::string(failure) : ", no failure"));
      TempDir game;
      makeGame(game, f.command);
      fs::create_directories(game.path() / "save");
      const std::string folder = fs::canonical(game.path() / "save").string();
      const std::string target = folder + "/" + f.file;
      ASSERT_EQ(saveDataZlib(target.c_str(), 1, f.oldText), 0);
      const std::string before = TempDir::read(target);
      const std::string log = game.file("calls.log");
      const ProcessResult r = runOnFailingDisk(game, target, failure, log);
      const std::string errors = platform::utf8ToSjis(r.errors).value_or("(not Shift-JIS)");
      // A run whose settings could not be written at its end says so in its exit code.
      const bool settingsLost = *failure && std::string(f.file) == "setting.dat";
      EXPECT_EQ(r.exitCode, settingsLost ? 1 : 0) << r.errors;
      EXPECT_EQ(r.output, "<done>");
      EXPECT_FALSE(fs::exists(target + ".tmp"));
      if (*failure) {
        EXPECT_TRUE(TempDir::read(target) == before) << "the old file was replaced";
        EXPECT_NE(errors.find(std::string(f.file) + " の保存に失敗しました"), std::string::npos) << r.errors;
        continue;
      }
      EXPECT_FALSE(TempDir::read(target) == before) << "the file was not written";
      EXPECT_EQ(r.errors, "");
      // The bytes are synced and their descriptor closed before the name is taken, and the folder's
      // entry is synced after it.
      const std::vector<std::string> calls = readLog(log);
      const std::string temp = target + ".tmp";
      const std::vector<size_t> writes = callLinesOf(calls, "write " + temp);
      const std::vector<size_t> syncs = callLinesOf(calls, "fsync " + temp);
      const std::vector<size_t> closes = callLinesOf(calls, "close " + temp);
      const std::vector<size_t> renames = callLinesOf(calls, "rename " + temp + " " + target);
      const std::vector<size_t> folderSyncs = callLinesOf(calls, "fsync " + folder);
      std::string shown;
      for (const std::string& line : calls) shown += line + "\n";
      if (writes.empty() || syncs.empty() || closes.empty() || renames.empty() || folderSyncs.empty()) {
        ADD_FAILURE() << "a step is missing:\n" << shown;
        continue;
      }
      EXPECT_LT(writes.front(), syncs.front()) << shown;
      EXPECT_LT(syncs.front(), closes.front()) << shown;
      EXPECT_LT(closes.front(), renames.front()) << shown;
      EXPECT_GT(folderSyncs.back(), renames.front()) << shown;
    }
  }
}

// The save folder that the first save makes is synced into the folder above it before the file
// written into it takes its name, as the file's own entry is synced into the save folder.
TEST_F(DiskFailure, TheSaveFolderTheFirstSaveMakesIsSyncedIntoItsParent) {
  TempDir game;
  makeGame(game, "int s_run = 1\nsaveSetting");
  ASSERT_FALSE(fs::exists(game.path() / "save"));
  const std::string root = fs::canonical(game.path()).string();
  const std::string target = root + "/save/setting.dat";
  const std::string log = game.file("calls.log");
  const ProcessResult r = runOnFailingDisk(game, target, "", log);
  EXPECT_EQ(r.exitCode, 0) << r.errors;
  EXPECT_EQ(r.output, "<done>");
  const std::vector<std::string> calls = readLog(log);
  std::string shown;
  for (const std::string& line : calls) shown += line + "\n";
  const std::vector<size_t> folderSyncs = callLinesOf(calls, "fsync " + root);
  const std::vector<size_t> renames = callLinesOf(calls, "rename " + target + ".tmp " + target);
  ASSERT_FALSE(renames.empty()) << shown;
  ASSERT_FALSE(folderSyncs.empty()) << "the new save folder was not synced into its parent\n" << shown;
  EXPECT_LT(folderSyncs.front(), renames.front()) << shown;
}

// A file-size limit (ulimit -f, as a shell or a service manager may set one) is a failed write like
// a full disk, not the end of the program (SIGXFSZ kills by default): a limit below the settings
// file, or one so small that the first file a run writes meets it, and the run still ends by
// itself with the failure reported, the old settings file whole and no temporary file left.
TEST_F(DiskFailure, AFileSizeLimitIsAReportedFailureNotAKill) {
  const struct {
    const char* what;
    int blocks;          // of 512 bytes, as ulimit -f counts
    const char* screen;  // a game window, whose set-up writes Information.txt
  } limits[] = {{"below the settings", 16, ""}, {"at start-up", 1, "screen 640, 480, 0, 2\n"}};
  // The signal's action as a shell gives a program: the default, which ends it. Only the program
  // under test may change it.
  struct sigaction restore {}, byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ASSERT_EQ(sigaction(SIGXFSZ, &byDefault, &restore), 0);
  for (const auto& l : limits) {
    SCOPED_TRACE(l.what);
    TempDir game;
    makeGame(game, l.screen + ("string s_notes='" + noisyText(24 * 1024) + "'"));
    fs::create_directories(game.path() / "save");
    const std::string target = game.file("save/setting.dat");
    ASSERT_EQ(saveDataZlib(target.c_str(), 1, "Integer=s_run=1,\r\n"), 0);
    const std::string before = TempDir::read(target);
    const ProcessResult r = runProcess(
        "/bin/sh", {"-c", "ulimit -f " + std::to_string(l.blocks) + " && exec \"$0\"", game.file("Release")});
    const std::string errors = platform::utf8ToSjis(r.errors).value_or("(not Shift-JIS)");
    EXPECT_EQ(r.exitCode, 1) << "killed or not reported: " << r.errors;
    EXPECT_EQ(r.output, "<done>");
    EXPECT_NE(errors.find("setting.dat の保存に失敗しました"), std::string::npos) << r.errors;
    EXPECT_TRUE(TempDir::read(target) == before) << "the old settings file was replaced";
    EXPECT_FALSE(fs::exists(target + ".tmp"));
  }
  sigaction(SIGXFSZ, &restore, nullptr);
}

// The error log under a file-size limit: a log cut short is said once on standard error (the log
// cannot say it itself), whatever number of reports meets the limit afterwards, and the run goes on.
TEST_F(DiskFailure, ALogCutByAFileSizeLimitIsSaidOnce) {
  struct sigaction restore {}, byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ASSERT_EQ(sigaction(SIGXFSZ, &byDefault, &restore), 0);
  const struct {
    const char* what;
    int reports;  // distinct ones, of about 60 bytes each in the log
    int said;     // lines about the log on standard error
  } cases[] = {{"within the limit", 4, 0}, {"past the limit", 40, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir game;
    std::string script;
    for (int i = 0; i < c.reports; ++i) script += "bogus_command_" + std::to_string(i) + "\n";
    packScripts(game, {{"script/0.txt", script + "print '<done>'\n"}});
    fs::create_symlink(std::string(ENGINE_BIN_DIR) + "/Release", game.path() / "Release");
    const ProcessResult r = runProcess("/bin/sh", {"-c", "ulimit -f 1 && exec \"$0\"", game.file("Release")});
    const std::string errors = platform::utf8ToSjis(r.errors).value_or("(not Shift-JIS)");
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_EQ(r.output, "<done>");
    int said = 0;
    for (size_t at = 0; (at = errors.find("Information.txt に書き込めませんでした", at)) != std::string::npos; ++at) ++said;
    EXPECT_EQ(said, c.said) << r.errors;
    EXPECT_LE(fs::file_size(game.path() / "Information.txt"), 512u);
  }
  sigaction(SIGXFSZ, &restore, nullptr);
}
