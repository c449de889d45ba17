// The after-load restore of the sprites a rollback replay left as stand-ins: pictures rebuilt,
// sprites due to vanish deleted, an animation that played once gone and an endless one restarted,
// message-layer sprites left alone; and the mode words, the window and the queued "load_lb".
#include <gtest/gtest.h>

#include "anim_fixture.h"
#include "commands/backlog_state.h"
#include "core/crc.h"
#include "display/sprite_drawing.h"
#include "savedata/after_load.h"
#include "savedata/save_state.h"
#include "script_runtime/script_state.h"
#include "sprite/anim_sprite.h"

namespace {

using AfterLoad = AnimTest;

TEST_F(AfterLoad, ReplayedSpritesGetTheirPicturesOrGo) {
  writePicture("red.png", 8, 6, 0xFFFF0000u);
  put("loop.mjpg", mjpg({0xFF0000, 0x0000FF}, 200));
  put("once.mjpg", mjpg({0xFF0000, 0x0000FF}, 200));
  g_nRestoreMode = 2;
  ASSERT_EQ(sp(1, "red.png"), 1);
  ASSERT_EQ(sp(2, "red.png"), 1);
  slot(2).deleteAtEnd = 1;  // as a motion added with the delete-at-end mode leaves it
  ASSERT_EQ(playSpriteAnimation(3, "loop.mjpg", 0, 0, 1, 0, 0), 1);
  ASSERT_EQ(playSpriteAnimation(4, "once.mjpg", 0, 1, 1, 0, 0), 1);
  ASSERT_EQ(sp(5, "red.png", kSpriteMessageLayer), 1);
  commitSprite();
  ASSERT_NE(front(1), nullptr);
  EXPECT_NE(front(1)->imageWidth, 8) << "the replay shows stand-ins";
  ASSERT_NE(findAnimStream(3), nullptr);
  EXPECT_FALSE(findAnimStream(3)->hThread.joinable()) << "no decoder runs during the replay";

  restoreAfterLoad();
  commitSprite();
  EXPECT_EQ(g_nRestoreMode, 0);
  ASSERT_NE(front(1), nullptr);
  EXPECT_EQ(front(1)->imageWidth, 8);
  EXPECT_EQ(front(1)->imageHeight, 6);
  ASSERT_NE(back(1), nullptr);
  EXPECT_EQ(front(2), nullptr) << "deleted at the end of its motion";
  EXPECT_EQ(front(4), nullptr) << "an animation that plays once has played";
  EXPECT_EQ(findAnimStream(4), nullptr);
  AnimStream* loop = findAnimStream(3);
  ASSERT_NE(loop, nullptr);
  EXPECT_TRUE(loop->hThread.joinable()) << "the endless animation starts again";
  ASSERT_NE(front(3), nullptr);
  EXPECT_EQ(front(3)->imageWidth, 16);
  ASSERT_NE(front(5), nullptr);
  EXPECT_NE(front(5)->imageWidth, 8) << "message-layer sprites are the message code's";
  EXPECT_TRUE(reports().empty()) << reports().front();
  stopSpriteAnimStream(3);
}

// A slot that showed a text sprite and then a picture or an image switch is that picture again
// after the replay, never a text naming its file.
TEST_F(AfterLoad, APictureThatReplacedATextSpriteIsRebuiltAsThePicture) {
  writePicture("red.png", 8, 6, 0xFFFF0000u);
  g_nRestoreMode = 2;
  for (int n = 1; n <= 2; ++n) {
    ASSERT_EQ(sp(n, "red.png"), 1);
    setTextSpriteSlot(&slot(n), "abc");  // as ssp leaves it
  }
  ASSERT_EQ(sp(1, "red.png"), 1);
  const int switched = 2;
  ASSERT_EQ(switchSpriteImage(&switched, "red.png", 0, 10, 10, 0, 0), 1);
  commitSprite();
  restoreAfterLoad();
  commitSprite();
  ASSERT_NE(front(1), nullptr);
  EXPECT_EQ(front(1)->imageWidth, 8);
  EXPECT_EQ(front(1)->imageHeight, 6);
  ASSERT_NE(front(2), nullptr);
  EXPECT_EQ(front(2)->imageWidth, 10);
  EXPECT_EQ(front(2)->imageHeight, 10);
  EXPECT_TRUE(reports().empty()) << reports().front();
}

TEST_F(AfterLoad, ModesEndTheWindowHidesAndLoadLbIsQueued) {
  const uint32_t loadLb = crc32_hash("load_lb");
  g_mapLabel[loadLb] = ScriptLabel{"load_lb", 0, 3};
  const int32_t saved[4] = {g_aModeState[0], g_aModeState[1], g_aModeState[2], g_aModeState[3]};
  g_aModeState[0] = g_aModeState[1] = g_aModeState[2] = 1;
  g_aModeState[3] = 0;
  g_nWindowVisible = 1;
  g_nRestoreMode = 1;
  // Statement 6 of a line of ten tokens in slot 2: the run goes on with statement 8 of that line.
  g_idSlot2Script = 77;
  g_nScriptSlot = 2;
  g_nScriptLine = 12;
  g_nStatement = 6;
  g_nTokenCount = 10;
  g_nEndOfLine = g_nScriptRequest = 0;
  restoreAfterLoad();
  EXPECT_EQ(g_aModeState[0], 0);
  EXPECT_EQ(g_aModeState[1], 0);
  EXPECT_EQ(g_aModeState[2], 1) << "auto mode keeps its state";
  EXPECT_EQ(g_aModeState[3], 0x41);
  EXPECT_EQ(g_nWindowVisible, 0);
  EXPECT_EQ(g_nRestoreMode, 0);
  EXPECT_EQ(g_nScriptLine, 11) << "the loop steps to the line it stands on";
  EXPECT_EQ(g_nStatement, 8);
  EXPECT_EQ(g_nEndOfLine, 1);
  EXPECT_EQ(g_nScriptRequest, 3) << "the running script, not the start script";
  EXPECT_EQ(g_nPendingLabel, loadLb);
  g_nScriptSlot = g_nScriptLine = g_nStatement = g_nTokenCount = 0;
  g_idSlot2Script = 0;

  g_mapLabel.clear();
  g_nPendingLabel = 0;
  restoreAfterLoad();
  EXPECT_EQ(g_nPendingLabel, 0u) << "a game without load_lb";
  for (int i = 0; i < 4; ++i) g_aModeState[i] = saved[i];
  g_nEndOfLine = g_nScriptRequest = 0;
}

}  // namespace
