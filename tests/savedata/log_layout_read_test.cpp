// The log-sprite layout read back from a save: the words a game set are restored, and a save that
// holds a log width of 0 (a game that never ran setMessLog, saved before the layout had its
// defaults) leaves the layout a game gets before setMessLog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "savedata/save_state.h"
#include "sprite/message_layout.h"

namespace {

std::vector<int> logLayout() {
  return {g_nLogWidth, g_nLogHeight, g_nLogFontSize, g_nLogLineHeight, g_nLogCharGap, g_nLogLineGap};
}

TEST(LogLayoutRead, AZeroLogWidthIsTheLayoutBeforeSetMessLog) {
  const std::vector<int> saved = logLayout();
  struct Case {
    const char* window;  // the save's Window line: message words, then the log's
    std::vector<int> layout;
  } cases[] = {
      {"Window=8,16,0,26,26,0,2,23,16,18,22,1,5,30,10\n", {30, 10, 18, 22, 1, 5}},
      {"Window=8,16,0,26,26,0,2,23,16,0,0,0,0,0,0\n", {25, 16, 26, 26, 0, 13}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    g_nLogWidth = g_nLogHeight = g_nLogFontSize = g_nLogLineHeight = g_nLogCharGap = g_nLogLineGap = 7;
    const std::string text = c.window;
    readSaveState(text.data(), text.size(), 0);
    EXPECT_EQ(logLayout(), c.layout);
  }
  g_nLogWidth = saved[0], g_nLogHeight = saved[1], g_nLogFontSize = saved[2];
  g_nLogLineHeight = saved[3], g_nLogCharGap = saved[4], g_nLogLineGap = saved[5];
}

}  // namespace
