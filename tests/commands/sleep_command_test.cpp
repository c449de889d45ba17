// sleep: waits the given time while the window keeps answering, and ends the script when the quit
// message comes instead.
#include <gtest/gtest.h>

#include <unordered_map>

#include "commands/command_registry.h"
#include "core/crc.h"
#include "platform/os/clock.h"
#include "platform/window/message_pump.h"
#include "script_runtime/script_state.h"

namespace {

CommandHandler sleepCommand() {
  std::unordered_map<uint32_t, CommandHandler> commands;
  registerCommands(commands);
  return commands.at(crc32_hash("sleep"));
}

TEST(SleepCommand, WaitsOrEndsOnQuit) {
  const CommandHandler sleep = sleepCommand();
  g_bEndScript = 0;
  const uint32_t start = platform::timeMs();
  sleep(" 30", 3);
  EXPECT_GE(platform::timeMs() - start, 30u);
  EXPECT_EQ(g_bEndScript, 0);

  platform::postQuitMessage(0);
  const uint32_t quitStart = platform::timeMs();
  sleep(" 5000", 5);
  EXPECT_EQ(g_bEndScript, 1);
  EXPECT_LT(platform::timeMs() - quitStart, 5000u) << "the quit message ends the wait at once";
  g_bEndScript = 0;
}

}  // namespace
