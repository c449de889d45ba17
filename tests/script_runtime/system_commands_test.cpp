/*
 * Runs short start scripts and checks what the system commands leave behind: printed output,
 * message box texts and numbered integer variables. Output and boxes come back in the run's
 * result, while variables and plug-in records are read from globals once the run is over. The
 * plug-in tests load real shared libraries, whose entries call back into testRecordDeviceCall, so
 * the order of calls can be compared as a list. That list and g_vecPluginLibrary outlive a test,
 * so the tests that count their entries clear them first.
 */
#include "script_runtime/system_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/file_access.h"
#include "display/plugin_library.h"
#include "platform/ui/message_box.h"
#include "script_runner.h"
#include "script_runtime/main_loop.h"
#include "script_runtime/variables.h"

namespace {

std::vector<std::pair<std::string, std::string>> g_deviceCalls;

}  // namespace

// Called by the device probe plug-in through the test program's exports.
extern "C" void testRecordDeviceCall(const char* kind, const char* file) {
  // Only the file name is kept, because the folder in front of it is a temporary one that differs
  // from run to run.
  g_deviceCalls.emplace_back(kind, std::filesystem::path(file).filename().string());
}

TEST(SystemCommands, PrintWritesValuesWithoutSeparators) {
  ScriptRunResult r = runScript0("print 1, 'a', 2, 1.5\n");
  EXPECT_EQ(r.output, "1a21.5");
}

TEST(SystemCommands, ErrorReportsToBoxOrConsole) {
  ScriptRunResult r = runScript0("error 'to the box'\nerror 'to the console', 0\nerror 1, 2, 3\n");
  // Three statements give two boxes: the 0 in the second sends its text to the console, and the
  // third is refused for its three arguments. The number in brackets is the script line, counted
  // from 1.
  ASSERT_EQ(r.boxes.size(), 2u);
  EXPECT_EQ(r.boxes[0], "to the box\r\nscript/0.txt[1] error");
  EXPECT_EQ(r.boxes[1], "引数の数が不正です\r\nscript/0.txt[3] error");
  EXPECT_NE(r.output.find("to the console"), std::string::npos);
}

TEST(SystemCommands, ConfirmAnswers) {
  struct Case {
    int answer;
    int expected;
  };
  for (Case c : {Case{platform::kBoxYes, 1}, Case{platform::kBoxNo, 0}}) {
    resetInterpreter();
    TempDir dir;
    // %0 starts at 5, so both a 1 and a 0 afterwards prove that confirm wrote its answer.
    packScripts(dir, {{"script/0.txt", "cal %0 = 5\nconfirm 'Sure?', %0\n"}});
    g_szBaseDir = dir.path().string() + "/";
    std::string asked;
    platform::setMessageBoxProvider([&](const platform::MessageBoxRequest& box) {
      asked = box.title + ":" + box.text;
      return c.answer;
    });
    runScript();
    // The provider refers to asked and c by reference, so it must be removed before this pass of
    // the loop ends.
    platform::setMessageBoxProvider(nullptr);
    EXPECT_EQ(asked, "Confirm:Sure?");
    EXPECT_EQ(g_aIntVar[0], c.expected);
  }
}

TEST(SystemCommands, WeekdaysAndLocalTime) {
  // Days count from Sunday as 0, so a Saturday is 6.
  EXPECT_EQ(weekdayOf(2000, 1, 1), 6);
  EXPECT_EQ(weekdayOf(2016, 2, 30), 2);  // normalised to 1 March
  EXPECT_EQ(weekdayOf(2024, 13, 1), 3);  // January 2025
  runScript0("getWeek 2000, 1, 1, %0\ngetLocalTime %1, %2, %3, %4, %5, %6\n");
  EXPECT_EQ(g_aIntVar[0], 6);
  EXPECT_GE(g_aIntVar[1], 2026);
  EXPECT_TRUE(g_aIntVar[2] >= 1 && g_aIntVar[2] <= 12);
  EXPECT_TRUE(g_aIntVar[4] >= 0 && g_aIntVar[4] <= 23);
}

TEST(SystemCommands, EndStopsTheRun) {
  ScriptRunResult r = runScript0("print 'a'\nend\nprint 'b'\n");
  EXPECT_EQ(r.output, "a");
}

TEST(PluginLibraries, MissingLibraryLeavesAnEmptyRecord) {
  g_vecPluginLibrary.clear();
  ScriptRunResult r = runScript0("loadLibrary 'plugin/none.dll'\nprint 'on'\n");
  // A failed load still adds a record with a null module, so code walking the list must expect
  // one.
  ASSERT_EQ(g_vecPluginLibrary.size(), 1u);
  EXPECT_EQ(g_vecPluginLibrary[0].module, nullptr);
  ASSERT_EQ(r.boxes.size(), 1u);
  // rfind with position 0 can match only at the start, so this checks the beginning of the text
  // and leaves the rest open.
  EXPECT_EQ(r.boxes[0].rfind("plugin/none.dll 読み込ませんでした", 0), 0u) << r.boxes[0];
  EXPECT_EQ(r.output, "on");
}

// Five plug-ins (copies of one library under other names) are called in loading order, and a
// library without the entries is simply passed over.
TEST(PluginLibraries, DeviceEntriesInLoadingOrder) {
  g_vecPluginLibrary.clear();
  g_deviceCalls.clear();
  TempDir game;
  std::filesystem::create_directories(game.path() / "plugin");
  std::string script;
  for (int i = 1; i <= 5; ++i) {
    // The files on disk end in .so while the script asks for .dll, so the loader has to map the
    // name. Separate copies give each load a library and a file name of its own.
    std::filesystem::copy_file(std::string(ENGINE_TEST_PLUGIN_DIR) + "/device_probe.so",
                               game.path() / "plugin" / ("probe" + std::to_string(i) + ".so"));
    script += "loadLibrary 'plugin/probe" + std::to_string(i) + ".dll'\n";
    // Loaded after the third probe, the plain library takes index 3, between probes that must
    // still be called.
    if (i == 3) {
      std::filesystem::copy_file(std::string(ENGINE_TEST_PLUGIN_DIR) + "/plain_probe.so",
                                 game.path() / "plugin" / "plain.so");
      script += "loadLibrary 'plugin/plain.dll'\n";
    }
  }
  ScriptRunResult r = runScripts(game, {{"script/0.txt", script}});
  EXPECT_TRUE(r.boxes.empty()) << r.boxes[0];
  ASSERT_EQ(g_vecPluginLibrary.size(), 6u);
  EXPECT_EQ(g_vecPluginLibrary[3].deviceLost, nullptr);
  g_deviceCalls.clear();  // the shutdown's renderer release has called them once already
  callPluginDeviceLost();
  callPluginDeviceReset();
  // All five lost calls come before the five resets, ten pairs in all; the plain library adds
  // none.
  std::vector<std::pair<std::string, std::string>> expected;
  for (const char* kind : {"lost", "reset"})
    for (int i = 1; i <= 5; ++i) expected.emplace_back(kind, "probe" + std::to_string(i) + ".so");
  EXPECT_EQ(g_deviceCalls, expected);
  g_vecPluginLibrary.clear();
}
