// Whole scenes through the slot files and the rollback stack with the real writer and reader: a
// sprite, its picture and its place come back with the comment, from a slot and by steps back.
#include <gtest/gtest.h>

#include "savedata/save_files.h"
#include "savedata/save_state.h"
#include "savedata/settings_store.h"
#include "script_runtime/script_state.h"
#include "sprite/slot_fixture.h"

namespace {

// The save text, stack, comment and depth are globals that outlive a test, so they are emptied on
// both sides of each one.
class SaveLoadScene : public SlotTest {
 protected:
  void SetUp() override {
    SlotTest::SetUp();
    writePicture("red.png", 8, 6, 0xFFFF0000u);
    g_szSaveFolder = dir_->path().string() + "/save/";
    clear();
  }
  void TearDown() override {
    clear();
    g_szSaveFolder.clear();
    SlotTest::TearDown();
  }
  static void clear() {
    g_strSaveSnapshot.clear();
    g_strSaveStack.clear();
    g_strSaveComment.clear();
    g_nSaveStackDepth = 0;
    g_nScriptRequest = g_nEndOfLine = 0;
    g_nPendingLabel = 0;
  }
  // Sets both copies, so the place holds without another commit; sprite 3 must be committed first,
  // or front(3) is null.
  static void place(float x) { front(3)->x = back(3)->x = x; }
};

TEST_F(SaveLoadScene, ASavedSceneComesBackFromItsSlot) {
  ASSERT_EQ(sp(3, "red.png"), 1);
  commitSprite();
  place(20.0f);
  front(3)->y = back(3)->y = 30.0f;
  makeSave();
  ASSERT_FALSE(g_strSaveSnapshot.empty());
  // Set after makeSave and still expected from the slot, so the comment has to be picked up by
  // saveSave, not by the snapshot.
  g_strSaveComment = "here";
  saveSave(1, 1);

  // With sprite and comment gone, what is checked below can come only from the slot.
  clearSpriteAll();
  g_strSaveComment.clear();
  ASSERT_EQ(front(3), nullptr);
  loadSave(1, 1);
  commitSprite();
  ASSERT_NE(front(3), nullptr) << "the sprite is back";
  EXPECT_EQ(front(3)->imageWidth, 8);
  EXPECT_EQ(front(3)->x, 20.0f);
  EXPECT_EQ(front(3)->y, 30.0f);
  EXPECT_EQ(g_strSaveComment, "here");
  EXPECT_NE(g_strSaveStack.find("Comment=here\n"), std::string::npos) << "a stack of the one state";
}

// The depth is the index of the newest state: two pushes leave 1, and the first pop brings back x
// = 50 and leaves 0.
TEST_F(SaveLoadScene, StepsBackBringTheStackedScenesBack) {
  ASSERT_EQ(sp(3, "red.png"), 1);
  commitSprite();
  place(20.0f);
  g_strSaveComment = "first";
  pushSave(0, "");
  place(50.0f);
  g_strSaveComment = "second";
  pushSave(1, "");
  ASSERT_EQ(g_nSaveStackDepth, 1);
  // Never pushed, so reading 50 after the pop shows that the stacked place replaced the live one.
  place(90.0f);

  popSave(-1);
  commitSprite();
  ASSERT_NE(front(3), nullptr);
  EXPECT_EQ(front(3)->x, 50.0f) << "the newest stacked scene";
  EXPECT_EQ(g_strSaveComment, "second");
  EXPECT_EQ(g_nSaveStackDepth, 0);
  // At depth 0 a pop still restores the bottom state, and its text remains in the stack.
  popSave(-1);
  commitSprite();
  ASSERT_NE(front(3), nullptr);
  EXPECT_EQ(front(3)->x, 20.0f) << "then the one before it, which stays";
  EXPECT_EQ(g_strSaveComment, "first");
  EXPECT_NE(g_strSaveStack.find("Comment=first\n"), std::string::npos);
}

}  // namespace
