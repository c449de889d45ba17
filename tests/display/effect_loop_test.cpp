// The effect loop's frames by elapsed time and its early ends, and the effect command around it:
// the play modes that only commit, an unknown transition or slot, and the final frame.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "commands/backlog_state.h"
#include "commands/command_registry.h"
#include "core/crc.h"
#include "display/effect_loop.h"
#include "display/engine_hooks.h"
#include "display/frame.h"
#include "display/main_window.h"
#include "display/renderer_device.h"
#include "display/screen_modes.h"
#include "display/screen_effects.h"
#include "display/stage_effect.h"
#include "display/transitions.h"
#include "platform/os/clock.h"
#include "platform/window/message_pump.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/win_ids.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "scene_fixture.h"
#include "script_runtime/script_state.h"
#include "sprite/sprite_slots.h"

namespace {

using namespace scene;

struct Frame {
  int effect;
  unsigned elapsed, duration;
  int param;
  int effectParam;
};
std::vector<Frame> g_frames;
// Every commit runs the due sound requests: counting those calls counts the commits.
int g_commits;
void countCommit(uint32_t) { ++g_commits; }

// Messages the player gives while the first frame is drawn (during the effect).
std::vector<std::pair<uint32_t, uintptr_t>> g_givenAtFirstFrame;

int recordFrame(int effect, unsigned elapsed, unsigned duration, int param) {
  g_frames.push_back({effect, elapsed, duration, param, g_nEffectParam});
  if (g_frames.size() == 1)
    for (const auto& [id, wParam] : g_givenAtFirstFrame) platform::postMessage(nullptr, id, wParam, 0);
  return 1;
}

class EffectLoop : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    g_frames.clear();
    g_commits = 0;
    savedPending_ = g_pfnRunPendingSounds;
    g_pfnRunPendingSounds = countCommit;
    platform::resetMessageQueue();
    g_pfnDrawFrame = recordFrame;
    s_step = 10;
    g_nEffectCancel = 0;
    g_nCloseRequest = 0;
    g_nWheelDelta = 120;
    g_bEndScript = 0;
    g_aModeState[0] = g_aModeState[1] = 0;
    g_nRestoreMode = 0;
    if (g_pMsg) *g_pMsg = MSG{};
  }
  void TearDown() override {
    g_pfnRunPendingSounds = savedPending_;
    platform::resetMessageQueue();
    g_pfnDrawFrame = nullptr;
    g_nEffectCancel = 0;
    g_nCloseRequest = 0;
    g_bEndScript = 0;
    g_aModeState[0] = g_aModeState[1] = 0;
    g_nRestoreMode = 0;
    SceneTest::TearDown();
  }
  static void post(uint32_t message, uintptr_t wParam) { platform::postMessage(nullptr, message, wParam, 0); }
  static CommandHandler command(const char* name) {
    std::unordered_map<uint32_t, CommandHandler> commands;
    registerCommands(commands);
    return commands.at(crc32_hash(name));
  }
  static void run(const char* name, const std::string& args) {
    command(name)(args.c_str(), static_cast<int>(args.size()));
  }
  void (*savedPending_)(uint32_t) = nullptr;
};

TEST_F(EffectLoop, DrawsFramesByElapsedTimeUntilTheDuration) {
  runEffectLoop(1, 42, 7);
  // The clock is read once at the start and once after each frame, 10 ms apart.
  ASSERT_EQ(g_frames.size(), 5u);
  for (size_t i = 0; i < g_frames.size(); ++i) {
    EXPECT_EQ(g_frames[i].effect, 1);
    EXPECT_EQ(g_frames[i].elapsed, 10u * i);
    EXPECT_EQ(g_frames[i].duration, 42u);
    EXPECT_EQ(g_frames[i].param, 7);
  }
  g_frames.clear();
  runEffectLoop(1, 0, 0);
  EXPECT_TRUE(g_frames.empty());
}

TEST_F(EffectLoop, InputEndsTheEffectOnlyWhenCancelIsOn) {
  struct Message {
    uint32_t id;
    uintptr_t wParam;
  };
  struct Case {
    const char* what;
    std::vector<Message> messages;
    int cancel;
    size_t frames;   // drawn before the loop returned
    uint32_t left;   // the message record afterwards
  } cases[] = {
      // Given while the first frame is drawn: the loop ends before the next frame.
      {"Enter", {{WM_KEYDOWN, VK_RETURN}}, 1, 1, 0},
      {"Ctrl", {{WM_KEYDOWN, VK_CONTROL}}, 1, 1, 0},
      {"Enter without cancel", {{WM_KEYDOWN, VK_RETURN}}, 0, 10, 0},
      {"another key", {{WM_KEYDOWN, 'A'}}, 1, 10, 0},
      {"release alone", {{WM_LBUTTONUP, 0}}, 1, 10, 0},
      {"click", {{WM_LBUTTONDOWN, 0}, {WM_LBUTTONUP, 0}}, 1, 2, 0},
      {"wheel towards the user", {{WM_MOUSEWHEEL, static_cast<uintptr_t>(0xFF880000u)}}, 1, 1, WM_MOUSEWHEEL},
      {"half a step twice", {{WM_MOUSEWHEEL, 0xFFC40000u}, {WM_MOUSEWHEEL, 0xFFC40000u}}, 1, 2, WM_MOUSEWHEEL},
      // A full step away resets the sum: the two half steps after it still make one towards the user.
      {"wheel away resets the sum", {{WM_MOUSEWHEEL, 0x00780000u}, {WM_MOUSEWHEEL, 0xFFC40000u},
                                     {WM_MOUSEWHEEL, 0xFFC40000u}}, 1, 3, WM_MOUSEWHEEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_frames.clear();
    platform::resetMessageQueue();
    g_nEffectCancel = c.cancel;
    g_givenAtFirstFrame.clear();
    for (const Message& m : c.messages) g_givenAtFirstFrame.emplace_back(m.id, m.wParam);
    runEffectLoop(1, 100, 0);
    g_givenAtFirstFrame.clear();
    EXPECT_EQ(g_frames.size(), c.frames);
    EXPECT_EQ(g_pMsg->message, c.left);
  }
}

// Input the player gave before the effect began (a click a sleep loop kept for the event wait) ends
// no effect: the loop runs its time, and the input is still queued, in its order, for the event
// wait. What comes during the effect still ends it.
TEST_F(EffectLoop, InputGivenBeforeTheEffectStaysForTheEventWait) {
  g_nEffectCancel = 1;
  const std::vector<std::pair<uint32_t, uintptr_t>> before = {
      {WM_LBUTTONDOWN, 0}, {WM_LBUTTONUP, 0}, {WM_KEYDOWN, VK_RETURN}, {WM_KEYDOWN, VK_CONTROL},
      {WM_MOUSEWHEEL, static_cast<uintptr_t>(0xFF880000u)}};
  for (const auto& [id, wParam] : before) post(id, wParam);
  post(WM_APP, 0);  // not input: the loop takes it
  runEffectLoop(1, 100, 0);
  EXPECT_EQ(g_frames.size(), 10u) << "the effect ran its time";
  std::vector<std::pair<uint32_t, uintptr_t>> left;
  MSG m;
  while (platform::peekMessage(m, true)) left.emplace_back(m.message, m.wParam);
  EXPECT_EQ(left, before);

  g_frames.clear();
  post(WM_LBUTTONDOWN, 0);
  g_givenAtFirstFrame = {{WM_LBUTTONUP, 0}, {WM_KEYDOWN, VK_RETURN}};
  runEffectLoop(1, 100, 0);
  g_givenAtFirstFrame.clear();
  // The release alone is no click (its press came before); Enter after it ends the effect.
  EXPECT_EQ(g_frames.size(), 2u) << "Enter given during the effect ends it";
  ASSERT_TRUE(platform::peekMessage(m, true));
  EXPECT_EQ(m.message, uint32_t(WM_LBUTTONDOWN)) << "the press from before is still there";
}

TEST_F(EffectLoop, QuitAndCloseEndTheLoopAtOnce) {
  platform::postQuitMessage(0);
  runEffectLoop(1, 100, 0);
  EXPECT_TRUE(g_frames.empty());
  EXPECT_EQ(g_bEndScript, 1);
  g_bEndScript = 0;
  g_nCloseRequest = 1;
  runEffectLoop(1, 100, 0);
  EXPECT_TRUE(g_frames.empty());
  EXPECT_EQ(g_bEndScript, 0);
}

TEST_F(EffectLoop, PlayModesOnlyCommit) {
  struct Case {
    const char* mode;
    int32_t* word;
  } cases[] = {{"skip", &g_aModeState[1]}, {"instant", &g_aModeState[0]}, {"jump", &g_nRestoreMode}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    g_frames.clear();
    g_commits = 0;
    *c.word = 1;
    run("effect", "1, 500, 0, '', 1, 0");
    *c.word = 0;
    EXPECT_TRUE(g_frames.empty());
    EXPECT_EQ(g_commits, 1);
  }
}

TEST_F(EffectLoop, EffectRunsTheLoopThenCommitsAndDrawsTheFinalFrame) {
  run("effect", "4, 30, 3, '', 17, 0");
  // duration | 2 = 30: frames at 0, 10, 20; then the final plain frame.
  ASSERT_EQ(g_frames.size(), 4u);
  EXPECT_EQ(g_frames[0].effect, 4);
  EXPECT_EQ(g_frames[0].duration, 30u);
  EXPECT_EQ(g_frames[0].param, 3);
  EXPECT_EQ(g_frames[0].effectParam, 16);
  EXPECT_EQ(g_frames[3].effect, 0);
  EXPECT_EQ(g_frames[3].effectParam, 0);
  EXPECT_EQ(g_commits, 1);
  EXPECT_EQ(g_nEffectParam, 0);
  // Edge 0 gives the widest parameter; a duration of 0 still runs for 2 ms.
  g_frames.clear();
  run("effect", "1, 0, 0, '', 0, 0");
  ASSERT_EQ(g_frames.size(), 2u);
  EXPECT_EQ(g_frames[0].duration, 2u);
  EXPECT_EQ(g_frames[0].effectParam, 511);
}

TEST_F(EffectLoop, NegativeDurationRunsAsTheShortest) {
  // Cast to unsigned, -5 would run the loop for about 49.7 days.
  struct Case {
    const char* duration;
    unsigned runs;
  } cases[] = {{"-5", 2}, {"-1", 2}, {"-2147483647", 2}, {"0", 2}, {"1", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    g_frames.clear();
    g_commits = 0;
    run("effect", std::string("1, ") + c.duration + ", 0, '', 1, 0");
    // One effect frame at 0 (the clock then stands 10 ms on), and the final plain frame.
    ASSERT_EQ(g_frames.size(), 2u);
    EXPECT_EQ(g_frames[0].effect, 1);
    EXPECT_EQ(g_frames[0].duration, c.runs);
    EXPECT_EQ(g_frames[1].effect, 0);
    EXPECT_EQ(g_commits, 1);
  }
}

TEST_F(EffectLoop, WithoutADeviceTheEffectOnlyCommits) {
  // Before `screen`: no frame callback. The real clock, so a loop that waited out the duration
  // would spend it.
  g_pfnDrawFrame = nullptr;
  g_pfnGetTime = platform::timeMs;
  const std::clock_t cpuBefore = std::clock();
  const uint32_t wallBefore = platform::timeMs();
  run("effect", "1, 2000, 0, '', 1, 0");
  const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
  const uint32_t wallMs = platform::timeMs() - wallBefore;
  EXPECT_EQ(g_commits, 1);
  EXPECT_LT(cpuMs, 500.0);
  EXPECT_LT(wallMs, 1000u);
  EXPECT_EQ(g_pMsg->message, 0u);
}

TEST_F(EffectLoop, UnknownTransitionStillCommitsAndDrawsTheFinalFrame) {
  g_nScreenWidth = 64;
  g_nScreenHeight = 48;
  registerTransitions();
  g_vecRendererMessages.clear();
  run("effect", "2, 500, 0, 'slideInLeft', 1, 0");
  ASSERT_EQ(g_frames.size(), 1u);
  EXPECT_EQ(g_frames[0].effect, 0);
  EXPECT_EQ(g_commits, 1);
  ASSERT_EQ(g_vecRendererMessages.size(), 1u);
  EXPECT_EQ(g_vecRendererMessages[0], "slideInLeft 存在しないエフェクトです");
  // A known one runs its frames; a name written with '\' has them turned to '/' first.
  g_frames.clear();
  run("effect", "2, 30, 0, 'SlideInLeft', 1, 0");
  EXPECT_EQ(g_frames.size(), 4u);
}

TEST_F(EffectLoop, SlotOutsideTheTablesIsReportedAndOnlyCommits) {
  std::vector<std::string> seen;
  static std::vector<std::string>* s_seen;
  s_seen = &seen;
  g_pfnReportObserver = [](const std::string& text) { s_seen->push_back(text); };
  for (const char* slot : {"5", "-1", "1000"}) run("effect", std::string(slot) + ", 100, 0, '', 1, 0");
  EXPECT_EQ(g_commits, 3);
  g_pfnReportObserver = nullptr;
  EXPECT_TRUE(g_frames.empty());
  EXPECT_EQ(seen, (std::vector<std::string>{"5 エフェクト番号が不正です", "-1 エフェクト番号が不正です",
                                            "1000 エフェクト番号が不正です"}));
}

TEST_F(EffectLoop, RuleImageThatCannotBeLoadedSkipsTheLoop) {
  run("effect", "3, 500, 0, 'rule\\missing.png', 32, 0");
  ASSERT_EQ(g_frames.size(), 1u);
  EXPECT_EQ(g_frames[0].effect, 0);
  EXPECT_EQ(g_commits, 1);
}

TEST_F(EffectLoop, TablesHoldEveryFunctionAndTheDeviceChoosesSlotThree) {
  for (int i = 0; i < kEffectSlots; ++i) {
    EXPECT_NE(g_pfnEffectStart[i], nullptr) << i;
    EXPECT_NE(g_pfnEffectDraw[i], nullptr) << i;
    EXPECT_NE(g_pfnEffectEnd[i], nullptr) << i;
  }
  g_pfnDrawFrame = nullptr;
  g_nPixelShader = 0;
  ASSERT_EQ(start(), 1);
  EXPECT_EQ(g_pfnEffectDraw[3], StageTransition);
  EXPECT_EQ(g_mapTransition.size(), 74u) << "the device start registers the transitions";
}

}  // namespace
