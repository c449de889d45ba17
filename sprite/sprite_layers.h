// Sprite groups and draw order: the membership maps (group -> member -> sort key, and group ->
// sort key -> member), the sort key, and the order in which a delete reaches a group's members.
#pragma once
#include <map>
#include <vector>

#include <boost/unordered_map.hpp>

constexpr int kSpriteCount = 1000;

// Group number -> member sprite number -> its sort key.
extern boost::unordered_map<int, boost::unordered_map<int, int>> g_mapSpriteChild;
// Group number -> sort key -> member sprite number; members are drawn in descending key, so the
// lowest key (the lowest number within a draw order) is drawn last, in front.
extern std::map<int, std::map<int, int>> g_mapSpriteLayer;

// Draw order 0: the number itself; otherwise number + order * 1024, so orders come first and the
// number decides within one order. Orders beyond what an int key holds are held at its ends.
int spriteSortKey(int spriteNumber, int drawOrder);

// Enters the sprite into the group with its key, replacing an earlier entry of it in that group.
void linkSpriteLayer(int spriteNumber, int group, int drawOrder);
// Removes the sprite from the group in both maps (an emptied group stays until the commit drops it).
void unlinkSpriteLayer(int spriteNumber, int group);
// The numbers a delete of the sprite destroys, members before their group sprite (recursively,
// each once). Sprite 0 never takes group 0's members with it.
std::vector<int> collectSpriteDeletion(int spriteNumber);
// Drops every group other than 0 whose group sprite is no longer a member of group 0.
void dropOrphanGroups();
void clearSpriteLayers();
