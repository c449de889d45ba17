// The play modes: every transition of setAuto and setSkip from the states that matter, the stop at
// a choice, jump mode, and the words getMode and getSkip report.
#include <gtest/gtest.h>

#include "support/command_runner.h"
#include "commands/backlog_state.h"
#include "display/sprite_drawing.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "script_runtime/script_state.h"
#include "script_runtime/variables.h"

namespace {

// Runs the mode commands on hand-set globals and compares the whole state they leave. ModeState is
// a snapshot of the four g_aModeState values and g_nAlreadyReadAutoSkip: setState writes one,
// runCommand acts on it, current reads it back, and the stream operator prints it when a
// comparison fails. These globals outlive a test, so the fixture resets them before and after each
// one.
struct ModeState {
  int instant, skip, autoMode, pending, autoSkip;
  bool operator==(const ModeState&) const = default;
};
std::ostream& operator<<(std::ostream& os, const ModeState& m) {
  // The pending code is printed in hex because its two digits are read separately. std::hex stays
  // set on a stream, so std::dec must follow before the next number.
  return os << "{instant " << m.instant << ", skip " << m.skip << ", auto " << m.autoMode << ", pending 0x" << std::hex
            << m.pending << std::dec << ", AlreadyReadAutoSkip " << m.autoSkip << "}";
}

ModeState current() {
  return {g_aModeState[0], g_aModeState[1], g_aModeState[2], g_aModeState[3], g_nAlreadyReadAutoSkip};
}

void setState(const ModeState& m) {
  g_aModeState[0] = m.instant;
  g_aModeState[1] = m.skip;
  g_aModeState[2] = m.autoMode;
  g_aModeState[3] = m.pending;
  g_nAlreadyReadAutoSkip = m.autoSkip;
}

class PlayModes : public ::testing::Test {
 protected:
  void SetUp() override {
    resetSettings();
    setState({0, 0, 0, 0, 0});
    // With the window hidden, setAuto and setSkip turn nothing on, so visible is the starting
    // point and the cases that need it hidden say so.
    g_nWindowVisible = 1;
    g_bTextAlreadyRead = 0;
    g_nRestoreMode = 0;
    g_idReplayScript = 0;
  }
  void TearDown() override { SetUp(); }
};

// In the pending code the low digit is the change: 1 stop, 2 auto on, 3 skip on. For a stop, the
// high digit tells what was running: 2 skip, 1 auto, 0 nothing, so stopping skip gives 0x21.
// Turning a mode on with argument 1 records the other mode the same way (0x22, 0x13), while a
// toggle leaves the digit 0 (0x02, 0x03). AlreadyReadAutoSkip falling from 3 to 1 is the loss of
// its bit 2 as skip or auto ends.
TEST_F(PlayModes, TransitionsOfSetAutoAndSetSkip) {
  struct Case {
    const char* what;
    const char* command;
    const char* arg;
    int window, alreadyRead, alreadyReadSkip;
    ModeState before, after;
  } cases[] = {
      {"auto on from skip", "setAuto", "1", 1, 0, 0, {1, 1, 0, 0, 3}, {0, 0, 1, 0x22, 1}},
      {"auto on, window hidden", "setAuto", "1", 0, 0, 0, {0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}},
      {"stop from skip", "setAuto", "0", 1, 0, 0, {1, 1, 0, 0, 3}, {0, 0, 0, 0x21, 1}},
      {"stop from auto", "setSkip", "0", 1, 0, 0, {0, 0, 1, 0, 1}, {0, 0, 0, 0x11, 1}},
      // A stop always ends the modes: one turned on just before it runs no longer; a stop already
      // waiting keeps its code, which names the modes that ran before both.
      {"stop while an auto-on waits", "setAuto", "0", 1, 0, 0, {0, 0, 1, 0x02, 0}, {0, 0, 0, 0x11, 0}},
      {"stop while a skip-on waits", "setSkip", "0", 1, 1, 0, {1, 1, 0, 0x13, 3}, {0, 0, 0, 0x21, 1}},
      {"stop while a toggle-off waits", "setAuto", "0", 1, 0, 0, {0, 0, 0, 0x11, 0}, {0, 0, 0, 0x11, 0}},
      {"stop while a stop waits", "setSkip", "0", 1, 0, 0, {0, 0, 0, 0x31, 0}, {0, 0, 0, 0x31, 0}},
      {"stop after a load restore", "setAuto", "0", 1, 0, 0, {0, 0, 1, 0x41, 0}, {0, 0, 0, 0x41, 0}},
      {"stop with nothing on", "setAuto", "0", 1, 0, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0x01, 0}},
      {"auto toggled off", "setAuto", "2", 1, 0, 0, {0, 0, 1, 0, 3}, {0, 0, 0, 0x11, 1}},
      {"auto toggled on", "setAuto", "-1", 1, 0, 0, {1, 1, 0, 0, 0}, {0, 0, 1, 0x02, 0}},
      {"auto toggle, window hidden", "setAuto", "2", 0, 0, 0, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}},
      {"skip on unread text", "setSkip", "1", 1, 0, 0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"skip on read text from auto", "setSkip", "1", 1, 1, 0, {0, 0, 1, 0, 0}, {1, 1, 0, 0x13, 0}},
      {"skip on unread with AlreadyReadSkip", "setSkip", "1", 1, 0, 1, {0, 0, 0, 0, 0}, {1, 1, 0, 0x03, 0}},
      {"skip on, window hidden", "setSkip", "1", 0, 1, 1, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"skip toggled off", "setSkip", "2", 1, 0, 0, {1, 1, 0, 0, 3}, {0, 0, 0, 0x21, 1}},
      {"skip toggled on", "setSkip", "2", 1, 1, 0, {0, 0, 1, 0, 0}, {1, 1, 0, 0x03, 0}},
      {"skip toggle on unread text", "setSkip", "2", 1, 0, 0, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}},
      {"an on-change overwrites a waiting code", "setAuto", "1", 1, 0, 0, {0, 0, 0, 0x21, 0}, {0, 0, 1, 0x02, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case sets every input it depends on, so the cases can be reordered or added to freely.
    g_nWindowVisible = c.window;
    g_bTextAlreadyRead = c.alreadyRead;
    g_nAlreadyReadSkip = c.alreadyReadSkip;
    setState(c.before);
    runCommand(c.command, c.arg);
    EXPECT_EQ(current(), c.after);
  }
}

// Each setting governs its own mode: g_nSelectSkipMode stops skip, g_nSelectAutoMode stops auto.
// With skip on and only selectAuto set, the state stays {1, 1, 0, 0, 0}.
TEST_F(PlayModes, AChoiceStopsTheModesItsSettingsName) {
  struct Case {
    int skip, autoMode, selectSkip, selectAuto, pending;
    ModeState after;
  } cases[] = {
      {1, 0, 1, 0, 0, {0, 0, 0, 0x21, 0}},
      {1, 0, 0, 1, 0, {1, 1, 0, 0, 0}},
      {0, 1, 0, 1, 0, {0, 0, 0, 0x11, 0}},
      {0, 1, 1, 0, 0, {0, 0, 1, 0, 0}},
      {1, 0, 1, 1, 0x03, {0, 0, 0, 0x21, 0}},  // a skip started just before still stops here
      {0, 1, 0, 1, 0x02, {0, 0, 0, 0x11, 0}},  // and so does an auto mode
  };
  for (const Case& c : cases) {
    // skip is passed twice because instant goes on together with it.
    setState({c.skip, c.skip, c.autoMode, c.pending, 0});
    g_nSelectSkipMode = c.selectSkip;
    g_nSelectAutoMode = c.selectAuto;
    runCommand("stopMode");
    EXPECT_EQ(current(), c.after) << c.skip << c.autoMode << c.selectSkip << c.selectAuto;
    EXPECT_EQ(g_nEndOfLine, 0) << "outside jump mode the line goes on";
  }
}

TEST_F(PlayModes, JumpModeAndTheModeWords) {
  setState({1, 1, 0, 0, 0});
  runCommand("setJump");
  EXPECT_EQ(g_nRestoreMode, 1);
  EXPECT_EQ(g_aModeState[1], 0);
  EXPECT_EQ(g_aModeState[2], 0);
  runCommand("getMode", "%0");
  EXPECT_EQ(g_aIntVar[0], 4 + 16) << "instant stays: the jump runs without presentation";

  // getMode adds up bits: 1 auto, 2 skip, 4 instant, 8 a replay target, 16 or 32 for restore mode
  // 1 or 2. The last row is 4 + 8 + 32 = 44. getSkip adds 1 for skip and 2 for instant, so that
  // row gives 2.
  struct Case {
    int instant, skip, autoMode, restore;
    uint64_t target;
    int mode, skipWord;
  } cases[] = {
      {0, 0, 1, 0, 0, 1, 0}, {1, 1, 0, 0, 0, 6, 3}, {0, 0, 0, 0, 5, 8, 0}, {0, 0, 0, 2, 0, 32, 0}, {1, 0, 0, 2, 9, 44, 2},
  };
  for (const Case& c : cases) {
    setState({c.instant, c.skip, c.autoMode, 0, 0});
    g_nRestoreMode = c.restore;
    g_idReplayScript = c.target;
    runCommand("getMode", "%1");
    runCommand("getSkip", "%2");
    EXPECT_EQ(g_aIntVar[1], c.mode);
    EXPECT_EQ(g_aIntVar[2], c.skipWord);
  }

  // In jump mode stopMode ends the jump there: the restore runs and the line's statements end.
  g_idReplayScript = 0;
  g_nRestoreMode = 1;
  g_nEndOfLine = 0;
  runCommand("stopMode");
  EXPECT_EQ(g_nRestoreMode, 0);
  EXPECT_EQ(g_nEndOfLine, 2) << "the load_lb call comes before any script switch";
  g_nEndOfLine = 0;
  // SetUp names neither this request nor the label, so whatever the ended jump left in them is
  // cleared here.
  g_nScriptRequest = 0;
  g_nPendingLabel = 0;
}

}  // namespace
