// Sprite groups: sort keys around draw orders, relinking, delete cascades and orphaned groups.
#include "sprite/sprite_layers.h"

#include <gtest/gtest.h>

namespace {

// Checks the global maps behind sprite groups: g_mapSpriteLayer gives a group's draw order,
// g_mapSpriteChild its members. linkSpriteLayer takes sprite, group and order, and drawOrderOf
// lists the sprite numbers in key order. Each test clears the maps at both ends so that no links
// leak into another.
std::vector<int> drawOrderOf(int group) {
  std::vector<int> out;
  for (auto& e : g_mapSpriteLayer[group]) out.push_back(e.second);
  return out;
}

TEST(SpriteLayers, OrderFirstThenNumber) {
  clearSpriteLayers();
  linkSpriteLayer(5, 0, 0);
  linkSpriteLayer(999, 0, -1);
  linkSpriteLayer(3, 0, 0);
  linkSpriteLayer(0, 0, 1);
  linkSpriteLayer(7, 0, -1);
  // The keys are number + 1024 x order: 7 - 1024 = -1017, 999 - 1024 = -25, then 3, 5 and 1024.
  EXPECT_EQ(drawOrderOf(0), (std::vector<int>{7, 999, 3, 5, 0}));
  linkSpriteLayer(999, 0, 2);  // a new order replaces the old entry
  EXPECT_EQ(drawOrderOf(0), (std::vector<int>{7, 3, 5, 0, 999}));
  EXPECT_EQ(g_mapSpriteChild[0].size(), 5u);
  EXPECT_EQ(spriteSortKey(5, 0), 5);
  EXPECT_EQ(spriteSortKey(5, -1), 5 - 1024);
  EXPECT_EQ(spriteSortKey(1, 0x7FFFFFFF), 0x7FFFFFFF);  // held, not wrapped
  clearSpriteLayers();
}

TEST(SpriteLayers, DeleteReachesMembersFirst) {
  clearSpriteLayers();
  linkSpriteLayer(10, 0, 0);
  linkSpriteLayer(11, 10, 0);
  linkSpriteLayer(12, 10, 0);
  linkSpriteLayer(20, 12, 0);  // nested group
  linkSpriteLayer(30, 0, 0);
  linkSpriteLayer(0, 0, 0);
  // Depth first: 20 belongs to 12, so it comes between 11 and 12.
  EXPECT_EQ(collectSpriteDeletion(10), (std::vector<int>{11, 20, 12, 10}));
  EXPECT_EQ(collectSpriteDeletion(30), (std::vector<int>{30}));
  EXPECT_EQ(collectSpriteDeletion(0), (std::vector<int>{0}));  // group 0's members stay
  linkSpriteLayer(40, 40, 0);  // a group inside itself ends
  EXPECT_EQ(collectSpriteDeletion(40), (std::vector<int>{40}));
  clearSpriteLayers();
}

TEST(SpriteLayers, GroupsWithoutTheirSpriteAreDropped) {
  clearSpriteLayers();
  linkSpriteLayer(10, 0, 0);
  linkSpriteLayer(11, 10, 0);
  linkSpriteLayer(20, 0, 0);
  linkSpriteLayer(21, 20, 0);
  // Unlinking 20 leaves its own group behind with 21 in it; dropOrphanGroups has to remove that.
  unlinkSpriteLayer(20, 0);
  dropOrphanGroups();
  EXPECT_EQ(g_mapSpriteChild.count(10), 1u);
  EXPECT_EQ(g_mapSpriteChild.count(20), 0u);
  EXPECT_EQ(g_mapSpriteLayer.count(20), 0u);
  EXPECT_EQ(drawOrderOf(0), (std::vector<int>{10}));
  clearSpriteLayers();
}

}  // namespace
